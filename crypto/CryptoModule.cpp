// Exports of crypto.so: the class factory, the unload check and the registration keys.

#include "crypto/Encryption.h"

using namespace platform;

namespace {

const ClassRegistration& classEntry()
{
    static const ClassRegistration entry {crypto::CLSID_Encryption,
                                          QStringLiteral("Encryption Class"),
                                          QStringLiteral("Crypto.Encryption.1"),
                                          QStringLiteral("Crypto.Encryption"),
                                          QStringLiteral("Apartment"),
                                          crypto::LIBID_CRYPTOLib};
    return entry;
}

// The type library carried by the module: CRYPTOLib 1.0, locale 0x409.
const TypeLibraryRegistration& typeLibraryEntry()
{
    static const TypeLibraryRegistration entry {crypto::LIBID_CRYPTOLib, QStringLiteral("1.0"), 0x409,
                                                QStringLiteral("Crypto 1.0 Type Library")};
    return entry;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == crypto::CLSID_Encryption))
        return CLASS_E_CLASSNOTAVAILABLE;
    return ClassFactory<crypto::Encryption>::create(crypto::cryptoModule(), riid, object);
}

HRESULT DllCanUnloadNow()
{
    return crypto::cryptoModule().canUnloadNow();
}

HRESULT DllRegisterServer()
{
    try {
        const QString path = modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
        if (const HRESULT hr = registerClass(classEntry(), path); FAILED(hr))
            return hr;
        return registerTypeLibrary(typeLibraryEntry(), path);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT DllUnregisterServer()
{
    try {
        const HRESULT classResult = unregisterClass(classEntry());
        const HRESULT libraryResult = unregisterTypeLibrary(typeLibraryEntry());
        return FAILED(classResult) ? classResult : libraryResult;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // extern "C"
