#include "platform/Cp950.h"
#include "platform/automation/Automation.h"
#include "shell/RegistryValuesSource.h"

namespace {

constexpr platform::DISPID kEncode = 1;
constexpr platform::DISPID kDecode = 2;

// One call of the scrambling component on a Big5 text.
std::optional<std::string> callScrambler(platform::DISPID method, const std::string& argument)
{
    using namespace platform;
    if (FAILED(CoInitialize())) {
        return std::nullopt;
    }
    std::optional<std::string> answer;
    {
        CLSID clsid;
        ComPtr<IDispatch> encryption;
        if (SUCCEEDED(CLSIDFromProgID(QStringLiteral("Crypto.Encryption.1"), &clsid))
            && SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                          encryption.putVoid()))) {
            Variant result;
            if (SUCCEEDED(
                    invokeMethod(encryption.get(), method, {Variant(Bstr::fromCp950(argument))}, &result))
                && SUCCEEDED(result.changeType(VT_BSTR))) {
                const BSTR text = result.bstrVal;
                answer = utf16ToCp950(std::u16string_view(text ? text : u"", SysStringLen(text)));
            }
        }
    } // the object is released before the layer is left
    CoUninitialize();
    return answer;
}

} // namespace

std::optional<std::string> DecodeScrambledText(const std::string& scrambled)
{
    return callScrambler(kDecode, scrambled);
}

std::optional<std::string> EncodeScrambledText(const std::string& plain)
{
    return callScrambler(kEncode, plain);
}
