/*
 * Implements the Encryption automation object by routing both the dual interface and late-bound
 * calls to the scrambling in Scramble.h. Invoke checks the dispatch id and the single argument,
 * then calls the same Encode or Decode that early-bound callers use. Those two turn the BSTR into
 * a view, run encode or decode, and hand back a newly allocated BSTR. Every object registers with
 * the one ServerModule that cryptoModule returns.
 */
#include "crypto/Encryption.h"

#include "crypto/Scramble.h"

#include <exception>

namespace crypto {

using namespace platform;

namespace {

// Names for the member lookup of memberNames; each id must match the DISPID_ constants that Invoke
// tests.
constexpr DispatchName kMembers[] = {{u"Encode", DISPID_Encode}, {u"Decode", DISPID_Decode}};

// A null BSTR is read as an empty text, so encode and decode never receive a null pointer.
std::u16string_view viewOf(BSTR text)
{
    return {text ? text : u"", SysStringLen(text)};
}

} // namespace

// A function-local static, so the module exists before the first object takes a lock on it.
ServerModule& cryptoModule()
{
    static ServerModule module;
    return module;
}

Encryption::Encryption()
    : DispatchObject(cryptoModule())
{ }

std::span<const DispatchName> Encryption::memberNames()
{
    return kMembers;
}

HRESULT Encryption::Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO*, UINT* argError)
{
    // Only ids 1 and 2 exist; anything else is rejected before the argument is read.
    if (dispId != DISPID_Encode && dispId != DISPID_Decode)
        return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = checkMethodCall(flags, params, 1); FAILED(hr))
        return hr;
    Variant text;
    // The argument fetch may throw while converting. The exception is turned into an HRESULT so
    // that it never leaves the module.
    try {
        if (const HRESULT hr = methodArgument(params, 0, VT_BSTR, text, argError); FAILED(hr))
            return hr;
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    Bstr answer;
    const HRESULT hr
        = dispId == DISPID_Encode ? Encode(text.bstrVal, answer.out()) : Decode(text.bstrVal, answer.out());
    if (FAILED(hr))
        return hr;
    // A caller may pass no result slot; the answer is then dropped after a successful call.
    if (result) {
        VariantClear(result);
        result->vt = VT_BSTR;
        result->bstrVal = answer.release();
    }
    return S_OK;
}

// No exception may leave the module: a failed allocation (or a text too long to hold) is
// the result E_OUTOFMEMORY with no string.
HRESULT Encryption::Encode(BSTR plain, BSTR* secret)
{
    if (!secret)
        return E_POINTER;
    *secret = nullptr;
    try {
        const std::u16string encoded = encode(viewOf(plain));
        *secret = SysAllocStringLen(encoded.data(), static_cast<UINT>(encoded.size()));
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return *secret ? S_OK : E_OUTOFMEMORY;
}

HRESULT Encryption::Decode(BSTR secret, BSTR* plain)
{
    if (!plain)
        return E_POINTER;
    *plain = nullptr;
    try {
        const auto decoded = decode(viewOf(secret));
        // The nullopt case is a success with *plain left null, which is not an error.
        if (!decoded)
            return S_OK; // fewer than four digits: a null string
        *plain = SysAllocStringLen(decoded->data(), static_cast<UINT>(decoded->size()));
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return *plain ? S_OK : E_OUTOFMEMORY;
}

} // namespace crypto
