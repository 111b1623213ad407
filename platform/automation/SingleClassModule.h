#pragma once
// The bodies of the four exports of a module that serves one class: the module keeps its
// identity and registration entries and forwards its exports here. None of these lets an
// exception escape.

#include "platform/automation/Server.h"

namespace platform {

// The entries of a module, built on first use (so that building them happens inside the
// exception guard of the caller here).
using ClassEntryFunction = const ClassRegistration& (*)();
using TypeLibraryEntryFunction = const TypeLibraryRegistration& (*)();

// DllGetClassObject of a module serving class `Object` as `servedClsid`: E_POINTER for a
// null `object`, CLASS_E_CLASSNOTAVAILABLE for another class, else a new class factory.
template<typename Object>
HRESULT getClassObject(ServerModule& module, REFCLSID servedClsid, REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == servedClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return ClassFactory<Object>::create(module, riid, object);
}

// DllRegisterServer: the class keys, then the type library keys, both naming the module
// file that contains `addressInModule`. The first failure is returned.
HRESULT registerServer(ClassEntryFunction classEntry, TypeLibraryEntryFunction typeLibraryEntry,
                       const void* addressInModule) noexcept;

// DllUnregisterServer: removes both; the class result wins when it failed.
HRESULT unregisterServer(ClassEntryFunction classEntry, TypeLibraryEntryFunction typeLibraryEntry) noexcept;

} // namespace platform
