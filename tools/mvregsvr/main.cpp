// mvregsvr: registers (or with -u unregisters) an automation module.

#include "platform/automation/ModuleRegistration.h"

#include <QFileInfo>
#include <QString>
#include <iostream>

using namespace platform;

namespace {

const char* const kUsage = R"(Usage: mvregsvr [-u] MODULE
Registers the automation module MODULE (a .so file): calls its DllRegisterServer,
which writes its class keys into the registry store ($MORVANE_HOME). With -u,
calls DllUnregisterServer, which removes them.
)";

// Prints the message to standard error with the tool's prefix and returns exit status 1, so each
// error path can end with return fail(...).
int fail(const QString& message)
{
    std::cerr << "mvregsvr: " << message.toStdString() << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    QString module;
    // Options and the module may come in any order, and -h or --help exits at once with status 0
    // even when it follows other arguments.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::cout << kUsage;
            return 0;
        }
        // "/u" is matched here, before the dash test, so it is never taken as the module name.
        if (arg == QLatin1String("-u") || arg == QLatin1String("/u")) {
            unregister = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            // Any other argument starting with a dash is rejected, so a module path cannot begin
            // with '-'.
            return fail(QStringLiteral("unknown option \"%1\"; see mvregsvr --help").arg(arg));
        } else if (module.isEmpty()) {
            module = arg;
        } else {
            // A second module argument is an error; it does not replace the first.
            return fail(QStringLiteral("only one MODULE may be given; see mvregsvr --help"));
        }
    }
    if (module.isEmpty())
        return fail(QStringLiteral("no MODULE given; see mvregsvr --help"));

    QString error;
    if (FAILED(registerModuleFile(module, unregister, error)))
        return fail(error);
    // Names the export that was called, e.g. "DllRegisterServer in /abs/dir/mod.so succeeded.".
    // The path is made absolute only for this message; registerModuleFile received it as given.
    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const QString path = QFileInfo(module).absoluteFilePath();
    std::cout << exportName << " in " << path.toStdString() << " succeeded.\n";
    return 0;
}
