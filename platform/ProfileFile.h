#pragma once
// Profile (INI) files read and written the way the program's settings and score files
// expect: "[section]" headers and "key=value" lines, section and key names compared
// without regard to ASCII letter case (Big5 characters compared exactly), CR LF line
// ends on the lines written, and bytes kept as they are (texts are Big5).

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Value of `key` in `section` of `file` with surrounding blanks (and one pair of matching
// quotes) removed, or `defaultValue` when the file, section or key is missing; cut to
// at most bufferSize - 1 bytes, never inside a two-byte character.
std::string profileString(const QString& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize);

// Integer read of `key`: `defaultValue` when the key is missing, otherwise the decimal
// number the value starts with (an optional minus sign, then digits; 0 when none).
int profileInt(const QString& file, std::string_view section, std::string_view key, int defaultValue);

// True when `file` is missing (nothing to lose) or is a regular file that can be read.
bool profileFileReadable(const QString& file);

// Sets `key` in `section` to `value`, creating the file and the section when missing; the
// file is replaced atomically. False, with the file untouched, when it cannot be written
// (read-only file, missing folder), when an existing file cannot be read (its other
// entries would be lost), and when the section, key or value holds a line end or NUL or
// the key is empty or holds "=" (it would add lines or keys of its own).
bool writeProfileString(const QString& file, std::string_view section, std::string_view key,
                        std::string_view value);

// Removes `key` from `section`; true when the file is as asked afterwards.
bool deleteProfileKey(const QString& file, std::string_view section, std::string_view key);

// Removes a whole section with its keys; true when the file is as asked afterwards.
bool deleteProfileSection(const QString& file, std::string_view section);

// The user's profile file (WIN.INI) that holds fallback settings: "WIN.INI" in the
// registry store folder.
QString winIniPath();
// profileString of WIN.INI.
std::string winIniString(std::string_view section, std::string_view key, std::string_view defaultValue = {},
                         std::size_t bufferSize = 260);

} // namespace platform
