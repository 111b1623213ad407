#pragma once
// Conversion between code page 950 (Big5) bytes and Unicode at the edges of the system.
// A character code page 950 cannot hold becomes "?", and so does an invalid Big5 byte
// sequence in the other direction; no input makes these functions fail. The user-defined
// areas of Big5 (0xFA40-0xFEFE, 0x8E40-0xA0FE, 0x8140-0x8DFE, 0xC6A1-0xC8FE) travel to
// and from the Private Use Area (U+E000-U+F848) as the desktop code page maps them.

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 text to Big5 bytes.
std::string utf8ToCp950(std::string_view utf8);
// Big5 bytes to UTF-8 text.
std::string cp950ToUtf8(std::string_view big5);
// UTF-16 text to Big5 bytes.
std::string utf16ToCp950(std::u16string_view utf16);
// Big5 bytes to UTF-16 text.
std::u16string cp950ToUtf16(std::string_view big5);

// QString to Big5 bytes.
QByteArray toCp950(const QString& text);
// Big5 bytes to QString.
QString fromCp950(const QByteArray& big5);
// Big5 bytes held in a std::string to QString.
QString fromCp950(std::string_view big5);

} // namespace platform
