#include "platform/Cp950.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace platform {
namespace {

constexpr const char* kUtf16Native = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Length in bytes of the source character at `in` (at least 1), used to step over a
// character that cannot be converted. Each source encoding knows its own sequences.
using CharLength = size_t (*)(const unsigned char* in, size_t left);

size_t utf8Length(const unsigned char* in, size_t left)
{
    const unsigned char lead = in[0];
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    if (length > left)
        return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((in[i] & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

size_t utf16Length(const unsigned char* in, size_t left)
{
    if (left < 2)
        return left;
    char16_t unit = 0;
    std::memcpy(&unit, in, 2);
    if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
        char16_t next = 0;
        std::memcpy(&next, in + 2, 2);
        if (next >= 0xDC00 && next <= 0xDFFF)
            return 4;
    }
    return 2;
}

// A lead byte with a proper trail byte is one (unmapped) character; anything else is a
// single bad byte, so a following ASCII byte such as a line end is kept.
size_t big5Length(const unsigned char* in, size_t left)
{
    const bool lead = in[0] >= 0x81 && in[0] <= 0xFE;
    if (lead && left >= 2) {
        const unsigned char trail = in[1];
        if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))
            return 2;
    }
    return 1;
}

// The replacement "?" in the target encoding.
std::string replacementFor(const char* to)
{
    if (std::string_view(to) == kUtf16Native) {
        const char16_t mark = u'?';
        return std::string(reinterpret_cast<const char*>(&mark), 2);
    }
    return "?";
}

class Converter
{
public:
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
        , m_replacement(replacementFor(to))
    { }
    ~Converter()
    {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string run(std::string_view input, CharLength charLength)
    {
        std::string output;
        if (m_handle == reinterpret_cast<iconv_t>(-1)) {
            // Without the converter every byte is replaced, so nothing passes unconverted.
            for (size_t i = 0; i < input.size();
                 i += charLength(reinterpret_cast<const unsigned char*>(input.data()) + i, input.size() - i))
                output += m_replacement;
            return output;
        }
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        output.reserve(input.size() * 2 + 4);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            if (result != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ (not representable or invalid) or EINVAL (cut short at the end).
            const size_t skip
                = errno == EINVAL ? inLeft : charLength(reinterpret_cast<unsigned char*>(in), inLeft);
            in += skip;
            inLeft -= skip;
            output += m_replacement;
            iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        }
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_handle, nullptr, nullptr, &out, &outLeft);
        output.append(buffer, static_cast<size_t>(out - buffer));
        return output;
    }

private:
    iconv_t m_handle;
    std::string m_replacement;
};

// One converter per direction and thread: iconv handles carry state and are not shared.
Converter& converter(const char* to, const char* from)
{
    if (std::string_view(to) == "CP950") {
        if (std::string_view(from) == "UTF-8") {
            thread_local Converter fromUtf8("CP950", "UTF-8");
            return fromUtf8;
        }
        thread_local Converter fromUtf16("CP950", kUtf16Native);
        return fromUtf16;
    }
    if (std::string_view(to) == "UTF-8") {
        thread_local Converter toUtf8("UTF-8", "CP950");
        return toUtf8;
    }
    thread_local Converter toUtf16(kUtf16Native, "CP950");
    return toUtf16;
}

// The user-defined areas of Big5 (rare characters, names above all) and the Private Use
// Area cells the desktop code page gives them. Each row holds 157 cells: trail bytes
// 0x40-0x7E, then 0xA1-0xFE. glibc's CP950 lacks most of them, so they are mapped here.
struct UserDefinedArea
{
    unsigned char firstLead;
    unsigned char firstTrail;
    unsigned char lastLead;
    char16_t firstCode;
    char16_t lastCode;
};

constexpr int kCellsPerRow = 157;
constexpr UserDefinedArea kUserDefinedAreas[] = {
    {0xFA, 0x40, 0xFE, 0xE000, 0xE310},
    {0x8E, 0x40, 0xA0, 0xE311, 0xEEB7},
    {0x81, 0x40, 0x8D, 0xEEB8, 0xF6B0},
    {0xC6, 0xA1, 0xC8, 0xF6B1, 0xF848},
};

int cellOfTrail(unsigned char trail)
{
    return trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63;
}

unsigned char trailOfCell(int cell)
{
    return static_cast<unsigned char>(cell < 63 ? 0x40 + cell : 0xA1 + cell - 63);
}

// The Private Use Area code of a two-byte Big5 character, or 0 when it is not user-defined.
char16_t userDefinedCode(unsigned char lead, unsigned char trail)
{
    for (const UserDefinedArea& area : kUserDefinedAreas) {
        if (lead < area.firstLead || lead > area.lastLead)
            continue;
        const int offset
            = (lead - area.firstLead) * kCellsPerRow + cellOfTrail(trail) - cellOfTrail(area.firstTrail);
        if (offset >= 0)
            return static_cast<char16_t>(area.firstCode + offset);
    }
    return 0;
}

// The Big5 bytes of a Private Use Area code, or an empty string when it has none.
std::string userDefinedBytes(char32_t code)
{
    for (const UserDefinedArea& area : kUserDefinedAreas) {
        if (code < area.firstCode || code > area.lastCode)
            continue;
        const int index = static_cast<int>(code - area.firstCode) + cellOfTrail(area.firstTrail);
        const char bytes[2] = {static_cast<char>(area.firstLead + index / kCellsPerRow),
                               static_cast<char>(trailOfCell(index % kCellsPerRow))};
        return std::string(bytes, 2);
    }
    return {};
}

void appendUtf8(std::string& out, char16_t code)
{
    // Private Use Area codes are three-byte sequences.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

void appendUtf16(std::string& out, char16_t code)
{
    out.append(reinterpret_cast<const char*>(&code), 2);
}

// Big5 to a Unicode form: user-defined characters go to the Private Use Area, the rest
// through iconv in runs between them.
std::string fromBig5(std::string_view big5, const char* to, void (*appendCode)(std::string&, char16_t))
{
    std::string out;
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < big5.size()) {
        const auto* at = reinterpret_cast<const unsigned char*>(big5.data()) + i;
        const std::size_t length = big5Length(at, big5.size() - i);
        const char16_t code = length == 2 ? userDefinedCode(at[0], at[1]) : 0;
        if (code != 0) {
            out += converter(to, "CP950").run(big5.substr(runStart, i - runStart), big5Length);
            appendCode(out, code);
            runStart = i + length;
        }
        i += length;
    }
    out += converter(to, "CP950").run(big5.substr(runStart), big5Length);
    return out;
}

// A Unicode form to Big5: Private Use Area codes of the user-defined areas become their
// Big5 bytes, the rest goes through iconv in runs between them. `codeAt` gives the code
// point at the start of the rest (0 when it is not one that can be user-defined).
std::string toBig5(std::string_view text, const char* from, CharLength charLength,
                   char32_t (*codeAt)(const unsigned char*, std::size_t))
{
    std::string out;
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + i;
        const std::size_t length = charLength(at, text.size() - i);
        const std::string bytes = userDefinedBytes(codeAt(at, length));
        if (!bytes.empty()) {
            out += converter("CP950", from).run(text.substr(runStart, i - runStart), charLength);
            out += bytes;
            runStart = i + length;
        }
        i += length;
    }
    out += converter("CP950", from).run(text.substr(runStart), charLength);
    return out;
}

char32_t utf8CodeAt(const unsigned char* at, std::size_t length)
{
    if (length != 3)
        return 0;
    return static_cast<char32_t>(((at[0] & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F));
}

char32_t utf16CodeAt(const unsigned char* at, std::size_t length)
{
    if (length != 2)
        return 0;
    char16_t unit = 0;
    std::memcpy(&unit, at, 2);
    return unit;
}

} // namespace

std::string utf8ToCp950(std::string_view utf8)
{
    return toBig5(utf8, "UTF-8", utf8Length, utf8CodeAt);
}

std::string cp950ToUtf8(std::string_view big5)
{
    return fromBig5(big5, "UTF-8", appendUtf8);
}

std::string utf16ToCp950(std::u16string_view utf16)
{
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    return toBig5(bytes, kUtf16Native, utf16Length, utf16CodeAt);
}

std::u16string cp950ToUtf16(std::string_view big5)
{
    const std::string bytes = fromBig5(big5, kUtf16Native, appendUtf16);
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

QByteArray toCp950(const QString& text)
{
    const std::string bytes = utf16ToCp950(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString fromCp950(const QByteArray& big5)
{
    return fromCp950(std::string_view(big5.constData(), static_cast<size_t>(big5.size())));
}

QString fromCp950(std::string_view big5)
{
    const std::u16string text = cp950ToUtf16(big5);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace platform
