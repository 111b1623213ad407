/*
 * Loads an automation module into this process, runs its registration or unregistration export,
 * and turns each failure into a readable message. The handle is held by a unique_ptr with
 * LibraryCloser, so the module is closed on every return path, including after the export has run.
 */
#include "platform/automation/ModuleRegistration.h"

#include "platform/Registry.h"
#include "platform/automation/ServerExports.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <memory>

namespace platform {

namespace {

struct LibraryCloser
{
    void operator()(void* handle) const { dlclose(handle); }
};

} // namespace

HRESULT registerModuleFile(const QString& path, bool unregister, QString& error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("module \"%1\" does not exist").arg(path);
        return E_FAIL;
    }
    // A full path, so the module writes (and dlopen loads) the file named here.
    const QString fullPath = info.absoluteFilePath();
    const std::unique_ptr<void, LibraryCloser> handle(
        dlopen(QFile::encodeName(fullPath).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        error = QStringLiteral("cannot load \"%1\": %2").arg(fullPath, QString::fromLocal8Bit(dlerror()));
        return E_FAIL;
    }
    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto entry = reinterpret_cast<DllRegisterServerFunction>(dlsym(handle.get(), exportName));
    if (!entry) {
        error = QStringLiteral("\"%1\" is not an automation module: it does not export %2")
                    .arg(fullPath, QString::fromLatin1(exportName));
        return E_FAIL;
    }
    const HRESULT hr = entry();
    if (FAILED(hr)) {
        // This gives the registry's own reason for the failure; when it is empty, no ": " suffix
        // is added to the message.
        const QString detail = registryErrorText();
        error = QStringLiteral("%1 in \"%2\" failed with %3%4")
                    .arg(QString::fromLatin1(exportName), fullPath, QString::fromLatin1(hresultName(hr)),
                         detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    }
    return hr;
}

} // namespace platform
