#include "platform/automation/Bstr.h"

#include "platform/Cp950.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* header(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    if (bytes > 0x7FFFFFF0u)
        return nullptr;
    void* block = std::malloc(kPrefix + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    *static_cast<std::uint32_t*>(block) = static_cast<std::uint32_t>(bytes);
    auto* result = reinterpret_cast<BSTR>(static_cast<char*>(block) + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = u'\0';
    return result;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(header(text));
}

UINT SysStringLen(BSTR text)
{
    return text ? *header(text) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *header(text) : 0;
}

Bstr::Bstr(const QString& text)
    : m_text(
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size())))
{ }

Bstr::Bstr(std::u16string_view text)
    : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
{ }

Bstr::Bstr(const Bstr& other)
    : m_text(other.m_text ? SysAllocStringLen(other.m_text, other.length()) : nullptr)
{ }

Bstr& Bstr::operator=(const Bstr& other)
{
    if (this != &other)
        *this = Bstr(other);
    return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept
{
    if (this != &other) {
        SysFreeString(m_text);
        m_text = other.release();
    }
    return *this;
}

Bstr Bstr::fromCp950(std::string_view big5)
{
    return Bstr(std::u16string_view(cp950ToUtf16(big5)));
}

Bstr Bstr::fromUtf8(std::string_view utf8)
{
    return Bstr(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

Bstr Bstr::attach(BSTR text)
{
    Bstr result;
    result.m_text = text;
    return result;
}

BSTR* Bstr::out()
{
    SysFreeString(m_text);
    m_text = nullptr;
    return &m_text;
}

BSTR Bstr::release()
{
    BSTR text = m_text;
    m_text = nullptr;
    return text;
}

QString Bstr::toQString() const
{
    return QString::fromUtf16(view().data(), static_cast<qsizetype>(length()));
}

std::string Bstr::toUtf8() const
{
    return toQString().toStdString();
}

std::string Bstr::toCp950() const
{
    return utf16ToCp950(view());
}

} // namespace platform
