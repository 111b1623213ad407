#pragma once
// Automation strings (BSTR): UTF-16 text with a length prefix and a terminating NUL,
// allocated by this layer and freed by whoever receives them; Bstr owns one.

#include "platform/automation/Types.h"

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// Points at the first code unit; the 32-bit byte length sits just before it. nullptr is
// a valid, empty string.
using BSTR = OLECHAR*;

// New string copied from a NUL-terminated text (nullptr gives nullptr).
BSTR SysAllocString(const OLECHAR* text);
// New string of `length` code units copied from `text` (zero-filled when text is nullptr);
// nullptr when memory is exhausted.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a string (nullptr is allowed).
void SysFreeString(BSTR text);
// Length in code units (0 for nullptr).
UINT SysStringLen(BSTR text);
// Length in bytes (0 for nullptr).
UINT SysStringByteLen(BSTR text);

// Owns one BSTR and frees it on destruction.
class Bstr
{
public:
    Bstr() = default;
    explicit Bstr(const QString& text);
    explicit Bstr(std::u16string_view text);
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr& other);
    Bstr& operator=(const Bstr& other);
    Bstr(Bstr&& other) noexcept
        : m_text(other.release())
    { }
    Bstr& operator=(Bstr&& other) noexcept;

    // A string from Big5 bytes (converted to UTF-16) or from UTF-8.
    static Bstr fromCp950(std::string_view big5);
    static Bstr fromUtf8(std::string_view utf8);
    // Takes ownership of an existing string.
    static Bstr attach(BSTR text);

    BSTR get() const { return m_text; }
    // Frees the current string and gives the address to fill, for [out] parameters.
    BSTR* out();
    // Gives up ownership.
    BSTR release();
    bool isNull() const { return m_text == nullptr; }
    UINT length() const { return SysStringLen(m_text); }
    std::u16string_view view() const { return {m_text ? m_text : u"", length()}; }

    QString toQString() const;
    std::string toUtf8() const;
    // Big5 bytes of the whole string.
    std::string toCp950() const;

private:
    BSTR m_text = nullptr;
};

} // namespace platform
