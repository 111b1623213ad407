#pragma once
// The current connection string: the database the exam operations use. One process-wide
// text of at most 511 bytes (Big5); a longer text is cut there. Empty until the start-up
// decodes the stored value; the server choice of the login replaces it. Each database
// connection copies the value it finds when it is built. One per thread, as the exam records.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kConnectionStringMax = 511;
// Longest stored (scrambled) form of such a text: four characters per UTF-16 unit plus
// four. "Connection" and "Connection2" are read whole up to this length, because a cut
// scrambled value can never be decoded.
inline constexpr std::size_t kScrambledConnectionMax = 4 * kConnectionStringMax + 4;

const std::string& currentConnectionString();
void setCurrentConnectionString(std::string_view text);
