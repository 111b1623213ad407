// mvregsvr: registers (or with -u unregisters) an automation module.

#include "platform/Registry.h"
#include "platform/automation/ServerExports.h"
#include "platform/automation/Types.h"

#include <QFileInfo>
#include <QString>
#include <dlfcn.h>
#include <iostream>
#include <memory>

using namespace platform;

namespace {

const char* const kUsage = R"(Usage: mvregsvr [-u] MODULE
Registers the automation module MODULE (a .so file): calls its DllRegisterServer,
which writes its class keys into the registry store ($MORVANE_HOME). With -u,
calls DllUnregisterServer, which removes them.
)";

int fail(const QString& message)
{
    std::cerr << "mvregsvr: " << message.toStdString() << "\n";
    return 1;
}

struct Closer
{
    void operator()(void* handle) const { dlclose(handle); }
};

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    QString module;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (arg == QLatin1String("-u") || arg == QLatin1String("/u")) {
            unregister = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return fail(QStringLiteral("unknown option \"%1\"; see mvregsvr --help").arg(arg));
        } else if (module.isEmpty()) {
            module = arg;
        } else {
            return fail(QStringLiteral("only one MODULE may be given; see mvregsvr --help"));
        }
    }
    if (module.isEmpty())
        return fail(QStringLiteral("no MODULE given; see mvregsvr --help"));

    const QFileInfo info(module);
    if (!info.exists())
        return fail(QStringLiteral("module \"%1\" does not exist").arg(module));
    // A full path, so the module writes (and dlopen loads) the file named here.
    const QString path = info.absoluteFilePath();
    const std::unique_ptr<void, Closer> handle(
        dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!handle)
        return fail(QStringLiteral("cannot load \"%1\": %2").arg(path, QString::fromLocal8Bit(dlerror())));
    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto entry = reinterpret_cast<DllRegisterServerFunction>(dlsym(handle.get(), exportName));
    if (!entry)
        return fail(QStringLiteral("\"%1\" is not an automation module: it does not export %2")
                        .arg(path, QString::fromLatin1(exportName)));
    const HRESULT hr = entry();
    if (FAILED(hr)) {
        QString detail = registryErrorText();
        return fail(QStringLiteral("%1 in \"%2\" failed with %3%4")
                        .arg(QString::fromLatin1(exportName), path, QString::fromLatin1(hresultName(hr)),
                             detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
    }
    std::cout << exportName << " in " << path.toStdString() << " succeeded.\n";
    return 0;
}
