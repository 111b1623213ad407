#pragma once
// Object creation: the per-thread initialisation, creation of objects of registered
// classes (HKCR\CLSID\{...}\InprocServer32 names the module, which is loaded with dlopen),
// and unloading of modules no longer in use.

#include "platform/automation/Interfaces.h"

#include <QString>

namespace platform {

// Starts use of the automation layer on this thread: S_OK the first time, S_FALSE when it
// was already started (each call needs its CoUninitialize).
HRESULT CoInitialize(void* reserved = nullptr);
// Ends one CoInitialize; when no thread uses the layer any more, modules that report
// they can be unloaded are unloaded.
void CoUninitialize();

// The class factory of a registered class, from its module.
HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, void* reserved, REFIID riid, void** object);
// A new object of a registered class, asking for interface `riid`. CO_E_NOTINITIALIZED
// without CoInitialize; REGDB_E_CLASSNOTREG when the class or its module path is not
// registered; HRESULT_MOD_NOT_FOUND when the module cannot be loaded;
// CLASS_E_CLASSNOTAVAILABLE when the module does not serve the class.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID riid, void** object);
// Unloads every loaded module whose DllCanUnloadNow returns S_OK.
void CoFreeUnusedLibraries();

// Readable reason of the last failed creation on this thread (module path, loader error).
QString automationErrorText();
// Number of modules currently loaded by the layer.
int loadedModuleCount();

} // namespace platform
