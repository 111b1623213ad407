#pragma once
// VARIANT, the tagged value passed through IDispatch, with the types this system uses and
// the standard coercions between them; Variant owns one and clears it on destruction.

#include "platform/automation/Bstr.h"
#include "platform/automation/Types.h"

#include <QString>

namespace platform {

using VARTYPE = std::uint16_t;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    union {
        std::int16_t iVal;
        std::int32_t lVal; // VT_I4
        std::uint32_t ulVal; // VT_UI4
        std::int32_t intVal; // VT_INT
        std::uint32_t uintVal; // VT_UINT
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        std::int16_t* piVal; // VT_BYREF | VT_I2
        std::int32_t* plVal; // VT_BYREF | VT_I4 (or VT_INT)
        std::uint32_t* pulVal; // VT_BYREF | VT_UI4 (or VT_UINT)
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        VARIANT* pvarVal; // VT_BYREF | VT_VARIANT
    };
    VARIANT()
        : bstrVal(nullptr)
    { }
};

// Arguments of an Invoke call: `rgvarg` holds them from last to first.
struct DISPPARAMS
{
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

// Error details a server may fill when Invoke returns DISP_E_EXCEPTION.
struct EXCEPINFO
{
    WORD wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    HRESULT scode = S_OK;
};

// VariantChangeType flag: a Boolean becomes "True"/"False" instead of "-1"/"0".
constexpr std::uint16_t VARIANT_ALPHABOOL = 0x2;

// Sets a variant to VT_EMPTY without freeing anything.
void VariantInit(VARIANT* variant);
// Frees what a variant owns (its BSTR) and sets it to VT_EMPTY.
HRESULT VariantClear(VARIANT* variant);
// Deep copy of `source` into `dest` (cleared first).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// `source` coerced to `type` into `dest` (may be the same variant): integers, Booleans and
// strings convert both ways; DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW when they cannot.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, std::uint16_t flags, VARTYPE type);

// Owns one VARIANT.
class Variant : public VARIANT
{
public:
    Variant() = default;
    explicit Variant(std::int32_t value);
    explicit Variant(bool value);
    // A byte string would silently become a Boolean; say whether it is UTF-8 or Big5
    // through QString or Bstr::fromCp950 instead.
    explicit Variant(const char*) = delete;
    explicit Variant(const QString& text);
    explicit Variant(Bstr text);
    ~Variant() { VariantClear(this); }
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;

    // Frees the current value and gives the address to fill, for [out] parameters.
    VARIANT* out();
    // Coerces the value in place; on failure the value is unchanged.
    HRESULT changeType(VARTYPE type, std::uint16_t flags = 0);
    // The value as text (coerced; empty on failure).
    QString toQString() const;
};

} // namespace platform
