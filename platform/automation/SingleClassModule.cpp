#include "platform/automation/SingleClassModule.h"

namespace platform {

HRESULT registerServer(ClassEntryFunction classEntry, TypeLibraryEntryFunction typeLibraryEntry,
                       const void* addressInModule) noexcept
{
    try {
        const QString path = modulePathOf(addressInModule);
        if (const HRESULT hr = registerClass(classEntry(), path); FAILED(hr))
            return hr;
        return registerTypeLibrary(typeLibraryEntry(), path);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT unregisterServer(ClassEntryFunction classEntry, TypeLibraryEntryFunction typeLibraryEntry) noexcept
{
    try {
        const HRESULT classResult = unregisterClass(classEntry());
        const HRESULT libraryResult = unregisterTypeLibrary(typeLibraryEntry());
        return FAILED(classResult) ? classResult : libraryResult;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace platform
