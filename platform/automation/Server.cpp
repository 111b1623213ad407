#include "platform/automation/Server.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace platform {
namespace {

// Sets the default value (or `name`) of a key, creating it.
bool setText(const QString& path, const QString& text, const QString& name = QString())
{
    RegistryKey key;
    return RegistryKey::create(Hive::ClassesRoot, path, key) == RegStatus::Ok
        && key.setString(name, text) == RegStatus::Ok;
}

bool createEmpty(const QString& path)
{
    RegistryKey key;
    return RegistryKey::create(Hive::ClassesRoot, path, key) == RegStatus::Ok;
}

// Deletes a key tree; a key that is not there counts as deleted.
bool removeTree(const QString& path)
{
    const RegStatus status = RegistryKey::deleteTree(Hive::ClassesRoot, path);
    return status == RegStatus::Ok || status == RegStatus::NotFound;
}

} // namespace

HRESULT registerClass(const ClassRegistration& entry, const QString& modulePath)
{
    const QString clsid = guidToString(entry.clsid);
    const QString classKey = QStringLiteral("CLSID\\") + clsid;
    bool ok = setText(entry.progId, entry.description)
        && setText(entry.progId + QStringLiteral("\\CLSID"), clsid)
        && setText(entry.versionIndependentProgId, entry.description)
        && setText(entry.versionIndependentProgId + QStringLiteral("\\CLSID"), clsid)
        && setText(entry.versionIndependentProgId + QStringLiteral("\\CurVer"), entry.progId);
    ok = ok && removeTree(classKey) && setText(classKey, entry.description)
        && setText(classKey + QStringLiteral("\\ProgID"), entry.progId)
        && setText(classKey + QStringLiteral("\\VersionIndependentProgID"), entry.versionIndependentProgId)
        && removeTree(classKey + QStringLiteral("\\Programmable"))
        && createEmpty(classKey + QStringLiteral("\\Programmable"))
        && setText(classKey + QStringLiteral("\\InprocServer32"), modulePath)
        && setText(classKey + QStringLiteral("\\InprocServer32"), entry.threadingModel,
                   QStringLiteral("ThreadingModel"))
        && setText(classKey + QStringLiteral("\\TypeLib"), guidToString(entry.typeLibrary));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterClass(const ClassRegistration& entry)
{
    const bool ok = removeTree(entry.progId) && removeTree(entry.versionIndependentProgId)
        && removeTree(QStringLiteral("CLSID\\") + guidToString(entry.clsid));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT registerTypeLibrary(const TypeLibraryRegistration& entry, const QString& modulePath)
{
    const QString versionKey
        = QStringLiteral("TypeLib\\%1\\%2").arg(guidToString(entry.libraryId), entry.version);
    const bool ok = removeTree(versionKey) && setText(versionKey, entry.helpString)
        && setText(versionKey + QStringLiteral("\\%1\\linux").arg(entry.locale, 0, 16), modulePath)
        && setText(versionKey + QStringLiteral("\\FLAGS"), QStringLiteral("0"))
        && setText(versionKey + QStringLiteral("\\HELPDIR"), QFileInfo(modulePath).absolutePath());
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary(const TypeLibraryRegistration& entry)
{
    const QString libraryKey = QStringLiteral("TypeLib\\") + guidToString(entry.libraryId);
    if (!removeTree(libraryKey + QLatin1Char('\\') + entry.version))
        return SELFREG_E_TYPELIB;
    RegistryKey key;
    QStringList versions;
    if (RegistryKey::open(Hive::ClassesRoot, libraryKey, RegistryKey::Access::Read, key) == RegStatus::Ok
        && key.subkeyNames(versions) == RegStatus::Ok && versions.isEmpty() && !removeTree(libraryKey))
        return SELFREG_E_TYPELIB;
    return S_OK;
}

QString modulePathOf(const void* address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

} // namespace platform
