#include "crypto/Encryption.h"

#include "crypto/Scramble.h"

namespace crypto {

using namespace platform;

namespace {

constexpr DispatchName kMembers[] = {{u"Encode", DISPID_Encode}, {u"Decode", DISPID_Decode}};

std::u16string_view viewOf(BSTR text)
{
    return {text ? text : u"", SysStringLen(text)};
}

} // namespace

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
    if (dispId != DISPID_Encode && dispId != DISPID_Decode)
        return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = checkMethodCall(flags, params, 1); FAILED(hr))
        return hr;
    Variant text;
    if (const HRESULT hr = methodArgument(params, 0, VT_BSTR, text, argError); FAILED(hr))
        return hr;
    Bstr answer;
    const HRESULT hr
        = dispId == DISPID_Encode ? Encode(text.bstrVal, answer.out()) : Decode(text.bstrVal, answer.out());
    if (FAILED(hr))
        return hr;
    if (result) {
        VariantClear(result);
        result->vt = VT_BSTR;
        result->bstrVal = answer.release();
    }
    return S_OK;
}

HRESULT Encryption::Encode(BSTR plain, BSTR* secret)
{
    if (!secret)
        return E_POINTER;
    const std::u16string encoded = encode(viewOf(plain));
    *secret = SysAllocStringLen(encoded.data(), static_cast<UINT>(encoded.size()));
    return *secret ? S_OK : E_OUTOFMEMORY;
}

HRESULT Encryption::Decode(BSTR secret, BSTR* plain)
{
    if (!plain)
        return E_POINTER;
    *plain = nullptr;
    const auto decoded = decode(viewOf(secret));
    if (!decoded)
        return S_OK; // fewer than four digits: a null string
    *plain = SysAllocStringLen(decoded->data(), static_cast<UINT>(decoded->size()));
    return *plain ? S_OK : E_OUTOFMEMORY;
}

} // namespace crypto
