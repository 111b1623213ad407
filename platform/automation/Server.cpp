/*
 * Writes and removes the HKCR keys that make a class and its type library findable: ProgID and
 * version-independent ProgID keys that point at the class id, a CLSID key whose InprocServer32
 * names the module, and a TypeLib version key. The class routines and registerTypeLibrary queue
 * their changes in a RegistryBatch and commit once, turning a failed commit into SELFREG_E_CLASS
 * or SELFREG_E_TYPELIB. unregisterTypeLibrary instead deletes in separate steps. modulePathOf
 * gives the absolute file path of the loaded object that holds a given address.
 */
#include "platform/automation/Server.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace platform {
namespace {

// Deletes a key tree; a key that is not there counts as deleted.
bool removeTree(const QString& path)
{
    const RegStatus status = RegistryKey::deleteTree(Hive::ClassesRoot, path);
    // NotFound counts as success, so removing something already absent does not fail the
    // unregistration.
    return status == RegStatus::Ok || status == RegStatus::NotFound;
}

} // namespace

// All keys of a class go in one update, so a failed registration leaves none of them.
HRESULT registerClass(const ClassRegistration& entry, const QString& modulePath)
{
    const QString clsid = guidToString(entry.clsid);
    const QString classKey = QStringLiteral("CLSID\\") + clsid;
    const auto text = [](const QString& value) { return RegValue::string(value); };
    RegistryBatch batch(Hive::ClassesRoot);
    batch.setValue(entry.progId, QString(), text(entry.description));
    batch.setValue(entry.progId + QStringLiteral("\\CLSID"), QString(), text(clsid));
    batch.setValue(entry.versionIndependentProgId, QString(), text(entry.description));
    batch.setValue(entry.versionIndependentProgId + QStringLiteral("\\CLSID"), QString(), text(clsid));
    batch.setValue(entry.versionIndependentProgId + QStringLiteral("\\CurVer"), QString(),
                   text(entry.progId));
    // The class key is deleted before it is rewritten, so subkeys from an earlier registration do
    // not survive; the ProgID keys are only overwritten.
    batch.deleteTree(classKey);
    batch.setValue(classKey, QString(), text(entry.description));
    batch.setValue(classKey + QStringLiteral("\\ProgID"), QString(), text(entry.progId));
    batch.setValue(classKey + QStringLiteral("\\VersionIndependentProgID"), QString(),
                   text(entry.versionIndependentProgId));
    batch.deleteTree(classKey + QStringLiteral("\\Programmable"));
    // Programmable is created as a key with no values; its presence is all it records.
    batch.createKey(classKey + QStringLiteral("\\Programmable"));
    batch.setValue(classKey + QStringLiteral("\\InprocServer32"), QString(), text(modulePath));
    // ThreadingModel is a named value beside the module path, which is the key's default value.
    batch.setValue(classKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                   text(entry.threadingModel));
    batch.setValue(classKey + QStringLiteral("\\TypeLib"), QString(), text(guidToString(entry.typeLibrary)));
    return batch.commit() == RegStatus::Ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterClass(const ClassRegistration& entry)
{
    RegistryBatch batch(Hive::ClassesRoot);
    batch.deleteTree(entry.progId);
    batch.deleteTree(entry.versionIndependentProgId);
    batch.deleteTree(QStringLiteral("CLSID\\") + guidToString(entry.clsid));
    return batch.commit() == RegStatus::Ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT registerTypeLibrary(const TypeLibraryRegistration& entry, const QString& modulePath)
{
    const QString versionKey
        = QStringLiteral("TypeLib\\%1\\%2").arg(guidToString(entry.libraryId), entry.version);
    const auto text = [](const QString& value) { return RegValue::string(value); };
    RegistryBatch batch(Hive::ClassesRoot);
    batch.deleteTree(versionKey);
    batch.setValue(versionKey, QString(), text(entry.helpString));
    // The locale is written in hexadecimal, so locale 0x409 gives the subkey "409\linux" and
    // locale 0 gives "0\linux".
    batch.setValue(versionKey + QStringLiteral("\\%1\\linux").arg(entry.locale, 0, 16), QString(),
                   text(modulePath));
    batch.setValue(versionKey + QStringLiteral("\\FLAGS"), QString(), text(QStringLiteral("0")));
    // HELPDIR is the module's directory, taken from the path passed in.
    batch.setValue(versionKey + QStringLiteral("\\HELPDIR"), QString(),
                   text(QFileInfo(modulePath).absolutePath()));
    return batch.commit() == RegStatus::Ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary(const TypeLibraryRegistration& entry)
{
    const QString libraryKey = QStringLiteral("TypeLib\\") + guidToString(entry.libraryId);
    // Only the version being unregistered is removed first; the library key itself goes only when
    // no version remains under it.
    if (!removeTree(libraryKey + QLatin1Char('\\') + entry.version))
        return SELFREG_E_TYPELIB;
    RegistryKey key;
    QStringList versions;
    // When the library key cannot be opened or listed, it is left in place and the call still
    // succeeds.
    if (RegistryKey::open(Hive::ClassesRoot, libraryKey, RegistryKey::Access::Read, key) == RegStatus::Ok
        && key.subkeyNames(versions) == RegStatus::Ok && versions.isEmpty() && !removeTree(libraryKey))
        return SELFREG_E_TYPELIB;
    return S_OK;
}

QString modulePathOf(const void* address)
{
    Dl_info info {};
    // dladdr returns 0 for an address in no loaded object, and an empty path is returned then.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

} // namespace platform
