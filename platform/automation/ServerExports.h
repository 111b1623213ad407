#pragma once
// The four functions every automation module exports with C linkage, and their types as
// looked up with dlsym. They never let an exception escape.

#include "platform/automation/Guid.h"

namespace platform {
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
} // namespace platform

extern "C" {
// Class factory for `clsid` (CLASS_E_CLASSNOTAVAILABLE for a class the module lacks).
platform::HRESULT DllGetClassObject(platform::REFCLSID clsid, platform::REFIID riid, void** object);
// S_OK when no object and no server lock of the module is alive, else S_FALSE.
platform::HRESULT DllCanUnloadNow();
// Writes the module's registration keys.
platform::HRESULT DllRegisterServer();
// Removes the module's registration keys.
platform::HRESULT DllUnregisterServer();
}
