#include "platform/Cp950.h"
#include "platform/automation/Automation.h"
#include "shell/RegistryValuesSource.h"

namespace {

constexpr platform::DISPID kDecode = 2;

} // namespace

std::optional<std::string> DecodeScrambledText(const std::string& scrambled)
{
    using namespace platform;
    if (FAILED(CoInitialize())) {
        return std::nullopt;
    }
    std::optional<std::string> plain;
    {
        CLSID clsid;
        ComPtr<IDispatch> encryption;
        if (SUCCEEDED(CLSIDFromProgID(QStringLiteral("Crypto.Encryption.1"), &clsid))
            && SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                          encryption.putVoid()))) {
            Variant result;
            if (SUCCEEDED(
                    invokeMethod(encryption.get(), kDecode, {Variant(Bstr::fromCp950(scrambled))}, &result))
                && SUCCEEDED(result.changeType(VT_BSTR))) {
                const BSTR text = result.bstrVal;
                plain = utf16ToCp950(std::u16string_view(text ? text : u"", SysStringLen(text)));
            }
        }
    } // the object is released before the layer is left
    CoUninitialize();
    return plain;
}
