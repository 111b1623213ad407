#include "session/ScoringClient.h"

namespace {

// Dispatch ids of the Calculate class, in the order of its interface.
enum : platform::DISPID
{
    DISPID_OnGetWordCount = 0x60020000,
    DISPID_OnTextScore,
    DISPID_GetLoseCount,
    DISPID_GetOverCount,
    DISPID_GetWrongCount,
    DISPID_GetUnTypePos,
    DISPID_OnGetScore,
    DISPID_UnTypeWords,
    DISPID_GetRevisedAns,
};

platform::Variant big5Argument(std::string_view text)
{
    return platform::Variant(platform::Bstr::fromCp950(text));
}

} // namespace

std::unique_ptr<ScoringClient> ScoringClient::create()
{
    platform::CLSID clsid;
    if (platform::FAILED(platform::CLSIDFromString(QString::fromUtf16(kClassIdText), &clsid)))
        return nullptr;
    platform::ComPtr<platform::IDispatch> object;
    if (platform::FAILED(platform::CoCreateInstance(clsid, nullptr, platform::CLSCTX_INPROC_SERVER,
                                                    platform::IID_IDispatch, object.putVoid()))
        || !object)
        return nullptr;
    return std::unique_ptr<ScoringClient>(new ScoringClient(std::move(object)));
}

ScoringClient::ScoringClient(platform::ComPtr<platform::IDispatch> object)
    : m_object(std::move(object))
{ }

// A failed call leaves the result 0, as an untouched [out, retval] would.
int ScoringClient::count(platform::DISPID dispId, std::initializer_list<platform::Variant> args)
{
    platform::Variant result;
    if (platform::FAILED(platform::invokeTyped(m_object.get(), dispId, platform::VT_I4, result, args)))
        return 0;
    return result.lVal;
}

void ScoringClient::OnTextScore(std::string_view exam, std::string_view typed)
{
    platform::Variant result;
    platform::invokeTyped(m_object.get(), DISPID_OnTextScore, platform::VT_EMPTY, result,
                          {big5Argument(exam), big5Argument(typed)});
}

int ScoringClient::OnGetScore()
{
    return count(DISPID_OnGetScore);
}

int ScoringClient::GetOverCount()
{
    return count(DISPID_GetOverCount);
}

int ScoringClient::GetWrongCount()
{
    return count(DISPID_GetWrongCount);
}

int ScoringClient::GetLoseCount()
{
    return count(DISPID_GetLoseCount);
}

int ScoringClient::UnTypeWords()
{
    return count(DISPID_UnTypeWords);
}

int ScoringClient::GetUnTypePos()
{
    return count(DISPID_GetUnTypePos);
}

int ScoringClient::OnGetWordCount(std::string_view text)
{
    return count(DISPID_OnGetWordCount, {big5Argument(text)});
}

std::string ScoringClient::GetRevisedAns()
{
    platform::Variant result;
    if (platform::FAILED(
            platform::invokeTyped(m_object.get(), DISPID_GetRevisedAns, platform::VT_BSTR, result)))
        return {};
    return platform::Bstr::attach(std::exchange(result.bstrVal, nullptr)).toCp950();
}
