#pragma once
// What an automation module needs besides its own classes: its lock count (objects and
// server locks alive), a class factory, a reference count, and writing and removing its
// registration keys in HKCR.

#include "platform/automation/Interfaces.h"

#include <QString>
#include <atomic>
#include <new>
#include <type_traits>

namespace platform {

// Lock count of one module; DllCanUnloadNow returns S_OK while it is zero. Each module
// keeps its own instance.
class ServerModule
{
public:
    void lock() { ++m_count; }
    void unlock() { --m_count; }
    long lockCount() const { return m_count.load(); }
    HRESULT canUnloadNow() const { return m_count.load() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> m_count {0};
};

// Holds a module lock for the lifetime of the object that contains it.
class ModuleLock
{
public:
    explicit ModuleLock(ServerModule& module)
        : m_module(module)
    {
        m_module.lock();
    }
    ~ModuleLock() { m_module.unlock(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    ServerModule& m_module;
};

// Thread-safe reference count starting at zero.
class RefCount
{
public:
    ULONG addRef() { return ++m_count; }
    ULONG release() { return --m_count; }

private:
    std::atomic<ULONG> m_count {0};
};

// The IUnknown of an object implementing `Interface` (which names its `iid`):
// QueryInterface for IUnknown, the interface and, for a dispatch interface, IDispatch; a
// reference count from zero; the object deletes itself when released to zero.
template<typename Interface> class UnknownObject : public Interface
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == Interface::iid
            || (std::is_base_of_v<IDispatch, Interface> && riid == IID_IDispatch)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_refs.addRef(); }
    ULONG Release() override
    {
        const ULONG left = m_refs.release();
        if (left == 0)
            delete this; // the destructor is virtual: this destroys the whole object
        return left;
    }

protected:
    UnknownObject() = default;
    ~UnknownObject() override = default;

private:
    RefCount m_refs;
};

// Class factory for class T, which must be default-constructible, start with a reference
// count of zero and delete itself when released to zero. No aggregation; a failed
// allocation gives E_OUTOFMEMORY; no exception leaves the factory.
template<typename T> class ClassFactory final : public UnknownObject<IClassFactory>
{
public:
    explicit ClassFactory(ServerModule& module)
        : m_module(module)
        , m_lock(module)
    { }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            T* created = new (std::nothrow) T();
            if (!created)
                return E_OUTOFMEMORY;
            created->AddRef();
            const HRESULT hr = created->QueryInterface(riid, object);
            created->Release();
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock)
            m_module.lock();
        else
            m_module.unlock();
        return S_OK;
    }

    // A new factory handed out through `object` as `riid` (for DllGetClassObject).
    static HRESULT create(ServerModule& module, REFIID riid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        auto* factory = new (std::nothrow) ClassFactory(module);
        if (!factory)
            return E_OUTOFMEMORY;
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(riid, object);
        factory->Release();
        return hr;
    }

private:
    ~ClassFactory() override = default;

    ServerModule& m_module;
    ModuleLock m_lock; // a handed-out factory keeps its module loaded
};

// The registration keys of one class:
//   PROGID = description, PROGID\CLSID = {clsid};
//   VIPROGID = description, VIPROGID\CLSID = {clsid}, VIPROGID\CurVer = PROGID;
//   CLSID\{clsid} = description (the key is deleted with its subkeys before it is written),
//   with ProgID, VersionIndependentProgID, Programmable (empty), InprocServer32 = module
//   path with ThreadingModel, and TypeLib = {libid}.
struct ClassRegistration
{
    CLSID clsid;
    QString description;
    QString progId;
    QString versionIndependentProgId;
    QString threadingModel;
    GUID typeLibrary;
};

// The type library of a module, registered as TypeLib\{libid}\VERSION = help string, with
// the module path under VERSION\LOCALE\linux, FLAGS and HELPDIR.
struct TypeLibraryRegistration
{
    GUID libraryId;
    QString version; // "1.0"
    LCID locale = 0;
    QString helpString;
};

// Writes the keys of a class; SELFREG_E_CLASS when the store refuses.
HRESULT registerClass(const ClassRegistration& entry, const QString& modulePath);
// Removes the keys of a class (never the CLSID root key); keys already absent are fine.
HRESULT unregisterClass(const ClassRegistration& entry);
// Writes the keys of a type library; SELFREG_E_TYPELIB when the store refuses.
HRESULT registerTypeLibrary(const TypeLibraryRegistration& entry, const QString& modulePath);
// Removes the version key of a type library, and the library key when no version is left.
HRESULT unregisterTypeLibrary(const TypeLibraryRegistration& entry);

// Full path of the loaded file (module or program) that contains `address`.
QString modulePathOf(const void* address);

} // namespace platform
