/*
 * Implements the scoring object's dispatch side. Invoke maps each dispatch id to a typed method
 * after checking the call flags and argument count, then wraps the method's out value in the
 * result VARIANT when the caller supplies one. OnTextScore converts both UTF-16 texts to Cp950
 * bytes, runs compareTexts and stores every count and the revised answer in members. The count
 * getters and GetRevisedAns only read that stored state, so they give zeros until a scoring call
 * succeeds. OnGetWordCount keeps no state, and running out of memory anywhere becomes
 * E_OUTOFMEMORY.
 */
#include "scoring/Calculate.h"

#include "platform/Cp950.h"
#include "scoring/Comparison.h"

#include <new>

namespace scoring {

using namespace platform;

namespace {

// Name-to-id table returned by memberNames; every id listed here has a case in Invoke, and an id
// outside it falls to DISP_E_MEMBERNOTFOUND.
constexpr DispatchName kMembers[]
    = {{u"OnGetWordCount", DISPID_OnGetWordCount}, {u"OnTextScore", DISPID_OnTextScore},
       {u"GetLoseCount", DISPID_GetLoseCount},     {u"GetOverCount", DISPID_GetOverCount},
       {u"GetWrongCount", DISPID_GetWrongCount},   {u"GetUnTypePos", DISPID_GetUnTypePos},
       {u"OnGetScore", DISPID_OnGetScore},         {u"UnTypeWords", DISPID_UnTypeWords},
       {u"GetRevisedAns", DISPID_GetRevisedAns}};

// A text argument in the system code page. A null string is an empty text, and a string
// is read up to its first NUL, as the text it stands for ends there.
std::string big5Of(BSTR text)
{
    if (!text)
        return {};
    // The length comes from the BSTR's own length rather than a NUL scan, so the cut on the next
    // line is what stops at an embedded NUL.
    std::u16string_view view(text, SysStringLen(text));
    view = view.substr(0, view.find(u'\0'));
    return utf16ToCp950(view);
}

// Shared by the six count getters: a null out pointer gives E_POINTER and writes nothing,
// otherwise the stored count is copied out.
HRESULT giveCount(std::int32_t value, int* retval)
{
    if (!retval)
        return E_POINTER;
    *retval = value;
    return S_OK;
}

} // namespace

ServerModule& ardenixModule()
{
    // A function-local static, built on the first call; every Calculate passes this same instance
    // to DispatchObject.
    static ServerModule module;
    return module;
}

Calculate::Calculate()
    : DispatchObject(ardenixModule())
{ }

std::span<const DispatchName> Calculate::memberNames()
{
    return kMembers;
}

HRESULT Calculate::Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO*, UINT* argError)
{
    switch (dispId) {
        case DISPID_OnGetWordCount: {
            // Flags and argument count are checked before any argument is read, so a call with the
            // wrong arity fails without touching the texts.
            if (const HRESULT hr = checkMethodCall(flags, params, 1); FAILED(hr))
                return hr;
            Variant text;
            if (const HRESULT hr = methodArgument(params, 0, VT_BSTR, text, argError); FAILED(hr))
                return hr;
            int count = 0;
            if (const HRESULT hr = OnGetWordCount(text.bstrVal, &count); FAILED(hr))
                return hr;
            // The result pointer may be null when the caller drops the return value; VariantClear
            // releases whatever the caller left in it before it is overwritten.
            if (result) {
                VariantClear(result);
                result->vt = VT_INT;
                result->intVal = count;
            }
            return S_OK;
        }
        case DISPID_OnTextScore: {
            if (const HRESULT hr = checkMethodCall(flags, params, 2); FAILED(hr))
                return hr;
            Variant exam;
            Variant typed;
            if (const HRESULT hr = methodArgument(params, 0, VT_BSTR, exam, argError); FAILED(hr))
                return hr;
            if (const HRESULT hr = methodArgument(params, 1, VT_BSTR, typed, argError); FAILED(hr))
                return hr;
            // Any failure, such as running out of memory, is returned as is and the stored results
            // stay unchanged.
            if (const HRESULT hr = OnTextScore(exam.bstrVal, typed.bstrVal); FAILED(hr))
                return hr;
            // OnTextScore has no return value, so the result is only cleared, leaving it VT_EMPTY.
            if (result)
                VariantClear(result);
            return S_OK;
        }
        case DISPID_GetLoseCount:
        case DISPID_GetOverCount:
        case DISPID_GetWrongCount:
        case DISPID_GetUnTypePos:
        case DISPID_OnGetScore:
        case DISPID_UnTypeWords:
            if (const HRESULT hr = checkMethodCall(flags, params, 0); FAILED(hr))
                return hr;
            // The dispId is passed on so invokeCounter can choose the getter; all six share the
            // same VT_INT packing.
            return invokeCounter(dispId, result);
        case DISPID_GetRevisedAns: {
            if (const HRESULT hr = checkMethodCall(flags, params, 0); FAILED(hr))
                return hr;
            Bstr answer;
            if (const HRESULT hr = GetRevisedAns(answer.out()); FAILED(hr))
                return hr;
            if (result) {
                VariantClear(result);
                result->vt = VT_BSTR;
                // release passes the string into the VARIANT, which the caller then owns and
                // frees.
                result->bstrVal = answer.release();
            }
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

// The six count getters: the result is an int (VT_INT), which callers coerce to VT_I4.
HRESULT Calculate::invokeCounter(DISPID dispId, VARIANT* result)
{
    int value = 0;
    HRESULT hr = S_OK;
    switch (dispId) {
        case DISPID_GetLoseCount:
            hr = GetLoseCount(&value);
            break;
        case DISPID_GetOverCount:
            hr = GetOverCount(&value);
            break;
        case DISPID_GetWrongCount:
            hr = GetWrongCount(&value);
            break;
        case DISPID_GetUnTypePos:
            hr = GetUnTypePos(&value);
            break;
        case DISPID_OnGetScore:
            hr = OnGetScore(&value);
            break;
        // Invoke sends only the six count ids here, so the default is reached only by
        // DISPID_UnTypeWords.
        default:
            hr = UnTypeWords(&value);
            break;
    }
    if (FAILED(hr))
        return hr;
    if (result) {
        VariantClear(result);
        result->vt = VT_INT;
        result->intVal = value;
    }
    return S_OK;
}

HRESULT Calculate::OnGetWordCount(BSTR m_String, int* retval)
{
    if (!retval)
        return E_POINTER;
    try {
        *retval = countWords(big5Of(m_String));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Calculate::OnTextScore(BSTR m_cExam, BSTR m_cAns)
{
    // The state is replaced only once the whole comparison has succeeded, so a call that
    // runs out of memory reports it and leaves the previous results as they were.
    try {
        std::string exam = big5Of(m_cExam);
        // The exam text is kept in a local because it is both compared and stored, while the typed
        // text is converted inline and then dropped.
        ScoreResult result = compareTexts(exam, big5Of(m_cAns));
        m_nScore = result.score;
        m_nWrongCount = result.wrongCount;
        m_nLoseCount = result.loseCount;
        m_nOverCount = result.overCount;
        m_nUnTypeWords = result.unTypeWords;
        m_nUnTypePos = result.unTypePos;
        m_cAnsText = std::move(result.revisedAnswer);
        m_cExamText = std::move(exam);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Calculate::GetLoseCount(int* retval)
{
    return giveCount(m_nLoseCount, retval);
}

HRESULT Calculate::GetOverCount(int* retval)
{
    return giveCount(m_nOverCount, retval);
}

HRESULT Calculate::GetWrongCount(int* retval)
{
    return giveCount(m_nWrongCount, retval);
}

HRESULT Calculate::GetUnTypePos(int* retval)
{
    return giveCount(m_nUnTypePos, retval);
}

HRESULT Calculate::OnGetScore(int* retval)
{
    return giveCount(m_nScore, retval);
}

HRESULT Calculate::UnTypeWords(int* retval)
{
    return giveCount(m_nUnTypeWords, retval);
}

HRESULT Calculate::GetRevisedAns(BSTR* retval)
{
    if (!retval)
        return E_POINTER;
    try {
        // The stored Big5 answer is converted back on every call, and each successful call hands
        // the caller a new BSTR to free.
        const std::u16string text = cp950ToUtf16(m_cAnsText);
        *retval = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        // SysAllocStringLen returns null when allocation fails, which is reported the same way as
        // a bad_alloc from the conversion.
        return *retval ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        *retval = nullptr;
        return E_OUTOFMEMORY;
    }
}

} // namespace scoring
