#include "platform/ProfileFile.h"

#include "platform/AtomicFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <vector>

namespace platform {
namespace {

bool isLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char foldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII letters compare without case; the second byte of a Big5 character is taken as
// it is, since it may look like an ASCII letter.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Position of `wanted` in `text` outside two-byte characters.
std::size_t findSingleByte(std::string_view text, char wanted)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == wanted)
            return i;
        if (isLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return std::string_view::npos;
}

struct Line
{
    std::string text; // without the line end
    std::string end; // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t newline = bytes.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back({bytes.substr(start), ""});
            break;
        }
        std::size_t end = newline;
        std::string ending = "\n";
        if (end > start && bytes[end - 1] == '\r') {
            --end;
            ending = "\r\n";
        }
        lines.push_back({bytes.substr(start, end - start), ending});
        start = newline + 1;
    }
    return lines;
}

std::optional<std::string_view> sectionName(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const std::string_view inside = text.substr(1);
    return trimmed(inside.substr(0, findSingleByte(inside, ']')));
}

bool isComment(std::string_view line)
{
    const std::string_view text = trimmed(line);
    return !text.empty() && text.front() == ';';
}

struct KeyLine
{
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    if (isComment(line) || sectionName(line) || trimmed(line).empty())
        return std::nullopt;
    const std::size_t equals = findSingleByte(line, '=');
    if (equals == std::string_view::npos)
        return KeyLine {trimmed(line), {}};
    return KeyLine {trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

// A profile file is a regular file; anything else (a folder, a pipe, a device) is never
// opened, so a read cannot block or run without end.
std::optional<std::string> readBytes(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// True when a name or value would break the line structure of the file: a line end in it
// would start a line of its own (an injected key or section).
bool breaksLines(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

// Range of lines [first, last) of the first section named `section`; `first` is the header.
struct SectionRange
{
    std::size_t first = 0;
    std::size_t last = 0;
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].text);
        if (!name || !sameName(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text))
            ++end;
        return SectionRange {i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionRange& range,
                                   std::string_view key)
{
    for (std::size_t i = range.first + 1; i < range.last; ++i) {
        const auto entry = keyLine(lines[i].text);
        if (entry && sameName(entry->key, key))
            return i;
    }
    return std::nullopt;
}

std::string joinLines(const std::vector<Line>& lines)
{
    std::string bytes;
    for (const Line& line : lines)
        bytes += line.text + line.end;
    return bytes;
}

bool replaceFile(const QString& path, const std::vector<Line>& lines)
{
    // A file without write permission is read-only even for a user who could replace it,
    // and a missing folder is not created.
    const QFileInfo info(path);
    if (info.exists() && !info.permission(QFile::WriteOwner))
        return false;
    if (!info.absoluteDir().exists())
        return false;
    const std::string bytes = joinLines(lines);
    return writeFileAtomically(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Cuts `text` to at most `limit` bytes without splitting a two-byte character.
std::string cut(std::string_view text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t step
            = isLeadByte(static_cast<unsigned char>(text[length])) && length + 1 < text.size() ? 2 : 1;
        if (length + step > limit)
            break;
        length += step;
    }
    return std::string(text.substr(0, length));
}

std::optional<std::string> lookUp(const QString& file, std::string_view section, std::string_view key)
{
    const auto bytes = readBytes(file);
    if (!bytes)
        return std::nullopt;
    const std::vector<Line> lines = splitLines(*bytes);
    const auto range = findSection(lines, section);
    if (!range)
        return std::nullopt;
    const auto index = findKey(lines, *range, key);
    if (!index)
        return std::nullopt;
    std::string_view value = keyLine(lines[*index].text)->value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

std::string profileString(const QString& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize)
{
    if (bufferSize == 0)
        return {};
    const auto value = lookUp(file, section, key);
    if (value)
        return cut(*value, bufferSize - 1);
    // Trailing blanks of the default are dropped, leading ones kept.
    while (!defaultValue.empty() && isBlank(defaultValue.back()))
        defaultValue.remove_suffix(1);
    return cut(defaultValue, bufferSize - 1);
}

int profileInt(const QString& file, std::string_view section, std::string_view key, int defaultValue)
{
    const auto value = lookUp(file, section, key);
    if (!value)
        return defaultValue;
    std::string_view text = *value;
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Wraps like a 32-bit accumulator instead of overflowing.
    std::uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    if (negative)
        number = 0u - number;
    return static_cast<int>(number);
}

bool profileFileReadable(const QString& file)
{
    const QFileInfo info(file);
    return (!info.exists() && !info.isSymLink()) || readBytes(file).has_value();
}

bool writeProfileString(const QString& file, std::string_view section, std::string_view key,
                        std::string_view value)
{
    if (breaksLines(section) || breaksLines(key) || breaksLines(value) || key.empty()
        || key.find('=') != std::string_view::npos)
        return false;
    // An existing file that cannot be read is never replaced: its other settings would be lost.
    const auto existing = readBytes(file);
    if (!existing && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()))
        return false;
    std::vector<Line> lines = splitLines(existing.value_or(std::string()));
    const std::string entry = std::string(key) + "=" + std::string(value);
    const auto range = findSection(lines, section);
    if (!range) {
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = "\r\n";
        lines.push_back({"[" + std::string(section) + "]", "\r\n"});
        lines.push_back({entry, "\r\n"});
        return replaceFile(file, lines);
    }
    if (const auto index = findKey(lines, *range, key)) {
        // The key keeps its spelling in the file.
        lines[*index].text = std::string(keyLine(lines[*index].text)->key) + "=" + std::string(value);
        if (lines[*index].end.empty())
            lines[*index].end = "\r\n";
        return replaceFile(file, lines);
    }
    // A new key goes after the last non-blank line of the section.
    std::size_t insertAt = range->last;
    while (insertAt > range->first + 1 && trimmed(lines[insertAt - 1].text).empty())
        --insertAt;
    if (lines[insertAt - 1].end.empty())
        lines[insertAt - 1].end = "\r\n";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line {entry, "\r\n"});
    return replaceFile(file, lines);
}

bool deleteProfileKey(const QString& file, std::string_view section, std::string_view key)
{
    const auto bytes = readBytes(file);
    if (!bytes)
        return !QFileInfo::exists(file);
    std::vector<Line> lines = splitLines(*bytes);
    const auto range = findSection(lines, section);
    const auto index = range ? findKey(lines, *range, key) : std::nullopt;
    if (!index)
        return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*index));
    return replaceFile(file, lines);
}

bool deleteProfileSection(const QString& file, std::string_view section)
{
    const auto bytes = readBytes(file);
    if (!bytes)
        return !QFileInfo::exists(file);
    std::vector<Line> lines = splitLines(*bytes);
    const auto range = findSection(lines, section);
    if (!range)
        return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                lines.begin() + static_cast<std::ptrdiff_t>(range->last));
    return replaceFile(file, lines);
}

QString winIniPath()
{
    return QDir(registryHome()).filePath(QStringLiteral("WIN.INI"));
}

std::string winIniString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferSize)
{
    return profileString(winIniPath(), section, key, defaultValue, bufferSize);
}

} // namespace platform
