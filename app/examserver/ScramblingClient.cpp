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

} // namespace

ScramblingClient::ScramblingClient()
{
    using namespace platform;
    if (const HRESULT hr = CoInitialize(); FAILED(hr)) {
        m_error = failure("cannot start the automation layer", hr);
        return;
    }
    m_entered = true;
    CLSID clsid;
    if (const HRESULT hr = CLSIDFromProgID(kProgId, &clsid); FAILED(hr)) {
        m_error = failure("the scrambling component Crypto.Encryption.1 is not registered", hr);
    } else if (const HRESULT created
               = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, m_component.putVoid());
               FAILED(created)) {
        m_error = failure("cannot create the scrambling component", created);
    }
}

ScramblingClient::~ScramblingClient()
{
    // The component is released before the layer is left, so its module may be unloaded.
    m_component.reset();
    if (m_entered) {
        platform::CoUninitialize();
    }
}

ScrambleResult ScramblingClient::call(platform::DISPID method, const std::string& text) const
{
    using namespace platform;
    ScrambleResult outcome;
    if (!IsReady()) {
        outcome.error = m_error;
        return outcome;
    }
    Variant result;
    if (const HRESULT called
        = invokeMethod(m_component.get(), method, {Variant(Bstr::fromCp950(text))}, &result);
        FAILED(called)) {
        outcome.error = failure("the scrambling component failed", called);
    } else if (const HRESULT changed = result.changeType(VT_BSTR); FAILED(changed)) {
        outcome.error = failure("the scrambling component gave no text", changed);
    } else {
        const BSTR answer = result.bstrVal;
        outcome.text = utf16ToCp950(std::u16string_view(answer ? answer : u"", SysStringLen(answer)));
        outcome.ok = true;
    }
    return outcome;
}

ScrambleResult ScramblingClient::encode(const std::string& plain) const
{
    return call(kEncode, plain);
}

ScrambleResult ScramblingClient::decode(const std::string& scrambled) const
{
    return call(kDecode, scrambled);
}

ScrambleResult ScramblingClient::Encode(const std::string& plain)
{
    return ScramblingClient().encode(plain);
}

ScrambleResult ScramblingClient::Decode(const std::string& scrambled)
{
    return ScramblingClient().decode(scrambled);
}
