// Exports of crypto.so: the class factory, the unload check and the registration keys.

#include "crypto/Encryption.h"

using namespace platform;

namespace {

// The class entry used for registration: class id, display name, version-specific and
// version-independent program ids, apartment threading and the owning type library.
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

// Serves only Encryption objects: getClassObject gets the id the caller asked for alongside
// CLSID_Encryption.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return getClassObject<crypto::Encryption>(crypto::cryptoModule(), crypto::CLSID_Encryption, clsid, riid,
                                              object);
}

HRESULT DllCanUnloadNow()
{
    // The answer depends on the lock count shared by every Encryption object through cryptoModule.
    return crypto::cryptoModule().canUnloadNow();
}

HRESULT DllRegisterServer()
{
    // Passes the address of this function, which lies inside this module.
    return registerServer(classEntry, typeLibraryEntry, reinterpret_cast<const void*>(&DllRegisterServer));
}

HRESULT DllUnregisterServer()
{
    // Uses the same two entries as registration, so the keys removed are the same keys that were
    // added.
    return unregisterServer(classEntry, typeLibraryEntry);
}

} // extern "C"
