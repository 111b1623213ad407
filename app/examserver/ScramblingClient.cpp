#include "examserver/ScramblingClient.h"

#include "platform/Cp950.h"
#include "platform/automation/Automation.h"

namespace {

constexpr platform::DISPID kEncode = 1;
constexpr platform::DISPID kDecode = 2;
constexpr char16_t kProgId[] = u"Crypto.Encryption.1";

QString failure(const char* step, platform::HRESULT hr)
{
    QString text = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(step),
                                                 QString::fromLatin1(platform::hresultName(hr)));
    const QString detail = platform::automationErrorText();
    if (!detail.isEmpty()) {
        text += QStringLiteral(": ") + detail;
    }
    return text;
}

// Creates the component, makes one call with one text and releases the component; the
// automation layer is entered and left around it.
ScrambleResult callComponent(platform::DISPID method, const std::string& text)
{
    using namespace platform;
    ScrambleResult outcome;
    if (const HRESULT hr = CoInitialize(); FAILED(hr)) {
        outcome.error = failure("cannot start the automation layer", hr);
        return outcome;
    }
    {
        CLSID clsid;
        ComPtr<IDispatch> component;
        Variant result;
        if (const HRESULT hr = CLSIDFromProgID(kProgId, &clsid); FAILED(hr)) {
            outcome.error = failure("the scrambling component Crypto.Encryption.1 is not registered", hr);
        } else if (const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                                            IID_IDispatch, component.putVoid());
                   FAILED(created)) {
            outcome.error = failure("cannot create the scrambling component", created);
        } else if (const HRESULT called
                   = invokeMethod(component.get(), method, {Variant(Bstr::fromCp950(text))}, &result);
                   FAILED(called)) {
            outcome.error = failure("the scrambling component failed", called);
        } else if (const HRESULT changed = result.changeType(VT_BSTR); FAILED(changed)) {
            outcome.error = failure("the scrambling component gave no text", changed);
        } else {
            const BSTR answer = result.bstrVal;
            outcome.text = utf16ToCp950(std::u16string_view(answer ? answer : u"", SysStringLen(answer)));
            outcome.ok = true;
        }
    } // the component is released before the layer is left
    CoUninitialize();
    return outcome;
}

} // namespace

ScrambleResult ScramblingClient::Encode(const std::string& plain)
{
    return callComponent(kEncode, plain);
}

ScrambleResult ScramblingClient::Decode(const std::string& scrambled)
{
    return callComponent(kDecode, scrambled);
}
