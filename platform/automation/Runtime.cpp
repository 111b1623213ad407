/*
 * Counts per-thread initialisation, finds class objects through HKCR\CLSID\{...}\InprocServer32,
 * and keeps a process-wide table of modules opened with dlopen. CoInitialize and CoUninitialize
 * keep a thread-local nesting count plus a shared count of initialised threads, and the last
 * thread to leave runs freeUnused. CoGetClassObject needs the calling thread initialised; it reads
 * the module path, then loads or reuses the module under the table mutex before asking its
 * DllGetClassObject for the factory. CoCreateInstance goes through it to get IClassFactory.
 * Failure messages go to a thread-local text that automationErrorText returns.
 */
#include "platform/automation/Runtime.h"

#include "platform/Registry.h"
#include "platform/automation/ServerExports.h"

#include <QFile>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace platform {
namespace {

// CoInitialize nesting depth on this thread; only its first call and its last matching
// CoUninitialize touch the shared thread count.
thread_local int threadInitCount = 0;
// Only fail writes this, so a later success leaves the previous failure's text in place.
thread_local QString lastError;

struct Module
{
    void* handle = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
};

// Loaded modules by path, and how many threads use the layer.
struct ModuleTable
{
    std::mutex mutex;
    std::map<QString, Module> modules;
    int initialisedThreads = 0;
};

ModuleTable& table()
{
    static ModuleTable instance;
    return instance;
}

HRESULT fail(HRESULT hr, const QString& message)
{
    lastError = message;
    return hr;
}

// Path of the module serving `clsid`, from HKCR\CLSID\{...}\InprocServer32.
HRESULT modulePath(REFCLSID clsid, QString& path)
{
    const QString keyPath = QStringLiteral("CLSID\\%1\\InprocServer32").arg(guidToString(clsid));
    RegistryKey key;
    const RegStatus status = RegistryKey::open(Hive::ClassesRoot, keyPath, RegistryKey::Access::Read, key);
    // A damaged or unreadable store counts as a read error; any other open failure, or a missing,
    // non-string or blank default value, counts as an unregistered class.
    if (status == RegStatus::StoreDamaged || status == RegStatus::IoError)
        return fail(REGDB_E_READREGDB, registryErrorText());
    RegValue value;
    if (status != RegStatus::Ok || key.queryValue(QString(), value) != RegStatus::Ok
        || value.type != RegType::String || value.text.trimmed().isEmpty())
        return fail(
            REGDB_E_CLASSNOTREG,
            QStringLiteral("Class %1 is not registered (no HKCR\\%2)").arg(guidToString(clsid), keyPath));
    path = value.text.trimmed();
    return S_OK;
}

// Loads a module once; later calls find it in the table. The caller holds the mutex.
HRESULT loadModule(const QString& path, Module& module)
{
    auto& modules = table().modules;
    // Entries are keyed by the path text as registered, and a hit returns the stored handle and
    // functions without calling dlopen again.
    if (const auto found = modules.find(path); found != modules.end()) {
        module = found->second;
        return S_OK;
    }
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return fail(
            HRESULT_MOD_NOT_FOUND,
            QStringLiteral("Cannot load module \"%1\": %2").arg(path, QString::fromLocal8Bit(dlerror())));
    Module loaded;
    loaded.handle = handle;
    loaded.getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    loaded.canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    // DllCanUnloadNow is optional but DllGetClassObject is not; a module without the latter is
    // closed at once and never enters the table.
    if (!loaded.getClassObject) {
        dlclose(handle);
        return fail(HRESULT_PROC_NOT_FOUND,
                    QStringLiteral("Module \"%1\" does not export DllGetClassObject").arg(path));
    }
    // The module stays loaded until freeUnused removes it, and callers get a copy holding the same
    // handle and functions.
    modules.emplace(path, loaded);
    module = loaded;
    return S_OK;
}

void freeUnused()
{
    std::lock_guard lock(table().mutex);
    auto& modules = table().modules;
    for (auto it = modules.begin(); it != modules.end();) {
        // A module without DllCanUnloadNow cannot tell, so it stays.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

HRESULT CoInitialize(void*)
{
    // Post-increment: the first call sees 0 and goes on to register the thread, while nested calls
    // return S_FALSE.
    if (threadInitCount++ > 0)
        return S_FALSE;
    std::lock_guard lock(table().mutex);
    ++table().initialisedThreads;
    return S_OK;
}

void CoUninitialize()
{
    // An unmatched call (count already 0) does nothing, and nested calls only decrement.
    if (threadInitCount == 0 || --threadInitCount > 0)
        return;
    bool last = false;
    {
        std::lock_guard lock(table().mutex);
        last = --table().initialisedThreads == 0;
    }
    // freeUnused takes the mutex itself, so it runs only after the scope above has released it;
    // calling it under the lock would deadlock on std::mutex.
    if (last)
        freeUnused();
}

HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, void*, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only this thread's count matters; initialisation on another thread does not allow the call.
    if (threadInitCount == 0)
        return fail(CO_E_NOTINITIALIZED, QStringLiteral("CoInitialize was not called on this thread"));
    if (!(context & CLSCTX_INPROC_SERVER))
        return fail(REGDB_E_CLASSNOTREG, QStringLiteral("Only in-process servers are available"));
    QString path;
    if (const HRESULT hr = modulePath(clsid, path); FAILED(hr))
        return hr;
    // The lock covers both loading and DllGetClassObject, so freeUnused cannot close the module
    // during the call and two threads cannot add the same path at once.
    std::lock_guard lock(table().mutex);
    Module module;
    if (const HRESULT hr = loadModule(path, module); FAILED(hr))
        return hr;
    const HRESULT hr = module.getClassObject(clsid, riid, object);
    if (FAILED(hr))
        return fail(hr,
                    QStringLiteral("Module \"%1\" does not serve class %2 (%3)")
                        .arg(path, guidToString(clsid), QString::fromLatin1(hresultName(hr))));
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    // The factory's reference is released when factory goes out of scope, after CreateInstance has
    // filled object.
    if (const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.putVoid());
        FAILED(hr))
        return hr;
    const HRESULT hr = factory->CreateInstance(outer, riid, object);
    if (FAILED(hr))
        return fail(hr,
                    QStringLiteral("Creating an object of class %1 failed (%2)")
                        .arg(guidToString(clsid), QString::fromLatin1(hresultName(hr))));
    return hr;
}

void CoFreeUnusedLibraries()
{
    freeUnused();
}

QString automationErrorText()
{
    return lastError;
}

int loadedModuleCount()
{
    std::lock_guard lock(table().mutex);
    return static_cast<int>(table().modules.size());
}

} // namespace platform
