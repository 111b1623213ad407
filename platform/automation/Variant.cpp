#include "platform/automation/Variant.h"

#include <cstring>
#include <limits>
#include <optional>

namespace platform {
namespace {

// A by-reference variant read as the value it points to (not owned).
std::optional<VARIANT> dereferenced(const VARIANT& source)
{
    if (!(source.vt & VT_BYREF))
        return source;
    VARIANT value;
    value.vt = source.vt & ~VT_BYREF;
    switch (value.vt) {
        case VT_I2:
            value.iVal = source.piVal ? *source.piVal : 0;
            break;
        case VT_I4:
        case VT_INT:
            value.lVal = source.plVal ? *source.plVal : 0;
            break;
        case VT_UI4:
        case VT_UINT:
            value.ulVal = source.pulVal ? *source.pulVal : 0;
            break;
        case VT_BOOL:
            value.boolVal = source.pboolVal ? *source.pboolVal : VARIANT_FALSE;
            break;
        case VT_BSTR:
            value.bstrVal = source.pbstrVal ? *source.pbstrVal : nullptr;
            break;
        case VT_VARIANT:
            if (!source.pvarVal)
                return std::nullopt;
            return dereferenced(*source.pvarVal);
        default:
            return std::nullopt;
    }
    return value;
}

bool isInteger(VARTYPE type)
{
    return type == VT_I2 || type == VT_I4 || type == VT_UI4 || type == VT_INT || type == VT_UINT
        || type == VT_BOOL;
}

std::int64_t integerOf(const VARIANT& value)
{
    switch (value.vt) {
        case VT_I2:
            return value.iVal;
        case VT_I4:
        case VT_INT:
            return value.lVal;
        case VT_UI4:
        case VT_UINT:
            return value.ulVal;
        case VT_BOOL:
            return value.boolVal;
        default:
            return 0;
    }
}

// Stores a number in an integer type, checking its range.
HRESULT storeInteger(VARIANT& dest, std::int64_t number, VARTYPE type)
{
    const auto fits = [&](std::int64_t low, std::int64_t high) { return number >= low && number <= high; };
    switch (type) {
        case VT_I2:
            if (!fits(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()))
                return DISP_E_OVERFLOW;
            dest.iVal = static_cast<std::int16_t>(number);
            break;
        case VT_I4:
        case VT_INT:
            if (!fits(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
                return DISP_E_OVERFLOW;
            dest.lVal = static_cast<std::int32_t>(number);
            break;
        case VT_UI4:
        case VT_UINT:
            if (!fits(0, std::numeric_limits<std::uint32_t>::max()))
                return DISP_E_OVERFLOW;
            dest.ulVal = static_cast<std::uint32_t>(number);
            break;
        case VT_BOOL:
            dest.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    dest.vt = type;
    return S_OK;
}

// Text to number: optional blanks and sign, decimal digits, optional blanks.
std::optional<std::int64_t> parseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 20)
        return std::nullopt;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

void VariantInit(VARIANT* variant)
{
    if (variant) {
        variant->vt = VT_EMPTY;
        variant->bstrVal = nullptr;
    }
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_INVALIDARG;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (dest == source)
        return S_OK;
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, std::uint16_t flags, VARTYPE type)
{
    if (!dest || !source)
        return E_INVALIDARG;
    const auto value = dereferenced(*source);
    if (!value)
        return DISP_E_BADVARTYPE;
    VARIANT result;
    if (value->vt == type) {
        if (const HRESULT hr = VariantCopy(&result, &*value); FAILED(hr))
            return hr;
    } else if (type == VT_EMPTY) {
        // Anything can be dropped.
    } else if (value->vt == VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    } else if (type == VT_BSTR) {
        QString text;
        if (value->vt == VT_BOOL && (flags & VARIANT_ALPHABOOL))
            text = value->boolVal ? QStringLiteral("True") : QStringLiteral("False");
        else if (isInteger(value->vt))
            text = QString::number(integerOf(*value));
        else if (value->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                                           static_cast<UINT>(text.size()));
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
    } else if (isInteger(type)) {
        std::int64_t number = 0;
        if (isInteger(value->vt)) {
            number = integerOf(*value);
        } else if (value->vt == VT_BSTR) {
            const QString text = QString::fromUtf16(value->bstrVal ? value->bstrVal : u"",
                                                    static_cast<qsizetype>(SysStringLen(value->bstrVal)));
            if (type == VT_BOOL && text.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
                number = 1;
            else if (type == VT_BOOL
                     && text.trimmed().compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
                number = 0;
            else if (const auto parsed = parseNumber(text))
                number = *parsed;
            else
                return DISP_E_TYPEMISMATCH;
        } else if (value->vt != VT_EMPTY) {
            return DISP_E_TYPEMISMATCH;
        }
        if (const HRESULT hr = storeInteger(result, number, type); FAILED(hr))
            return hr;
    } else {
        return DISP_E_BADVARTYPE;
    }
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

Variant::Variant(std::int32_t value)
{
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(bool value)
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(const QString& text)
    : Variant(Bstr(text))
{ }

Variant::Variant(Bstr text)
{
    vt = VT_BSTR;
    bstrVal = text.release();
}

Variant::Variant(const Variant& other)
    : VARIANT()
{
    VariantCopy(this, &other);
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other)
        VariantCopy(this, &other);
    return *this;
}

Variant::Variant(Variant&& other) noexcept
    : VARIANT(other)
{
    VariantInit(&other);
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    return *this;
}

VARIANT* Variant::out()
{
    VariantClear(this);
    return this;
}

HRESULT Variant::changeType(VARTYPE type, std::uint16_t flags)
{
    return VariantChangeType(this, this, flags, type);
}

QString Variant::toQString() const
{
    VARIANT text;
    if (FAILED(VariantChangeType(&text, this, 0, VT_BSTR)))
        return {};
    const Bstr owned = Bstr::attach(text.bstrVal);
    return owned.toQString();
}

} // namespace platform
