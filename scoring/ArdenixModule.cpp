// Exports of ardenix.so: the class factory, the unload check and the registration keys.

#include "scoring/Calculate.h"

using namespace platform;

namespace {

const ClassRegistration& classEntry()
{
    static const ClassRegistration entry {scoring::CLSID_Calculate,
                                          QStringLiteral("Calculate Class"),
                                          QStringLiteral("Ardenix.Calculate.1"),
                                          QStringLiteral("Ardenix.Calculate"),
                                          QStringLiteral("Apartment"),
                                          scoring::LIBID_ARDENIXLib};
    return entry;
}

// The type library carried by the module: ARDENIXLib 1.0, locale 0x409.
const TypeLibraryRegistration& typeLibraryEntry()
{
    static const TypeLibraryRegistration entry {scoring::LIBID_ARDENIXLib, QStringLiteral("1.0"), 0x409,
                                                QStringLiteral("Ardenix 1.0 Type Library")};
    return entry;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return getClassObject<scoring::Calculate>(scoring::ardenixModule(), scoring::CLSID_Calculate, clsid, riid,
                                              object);
}

HRESULT DllCanUnloadNow()
{
    return scoring::ardenixModule().canUnloadNow();
}

HRESULT DllRegisterServer()
{
    return registerServer(classEntry, typeLibraryEntry, reinterpret_cast<const void*>(&DllRegisterServer));
}

HRESULT DllUnregisterServer()
{
    return unregisterServer(classEntry, typeLibraryEntry);
}

} // extern "C"
