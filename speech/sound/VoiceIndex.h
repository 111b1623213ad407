#pragma once
// A voice index: 10-byte records (6-byte key, NUL-padded; 4-byte little-endian offset into
// the matching data file) sorted by key, searched by bisection. The recording of record w
// runs from its offset to the offset of record w + 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

class VoiceIndex
{
public:
    static constexpr int RecordBytes = 10;
    static constexpr short NotFound = -9999;

    enum class LoadResult
    {
        Ok,
        CannotOpen, // missing or unreadable file
        CannotRead, // a read failed, too many records, or the records are damaged
    };

    // Loads a whole index file; a remainder of less than a record is ignored. Records must
    // be sorted with offsets that do not decrease, so that every recording is well defined.
    LoadResult load(const std::string& path);
    // Keeps records given in memory (tests and the builder), with the same checks.
    LoadResult assign(std::vector<std::uint8_t> bytes);
    void clear() { m_bytes.clear(); }

    short count() const { return short(m_bytes.size() / RecordBytes); }
    std::string_view name(int record) const;
    std::int32_t offset(int record) const;
    // Bytes of recording `record` (0 for the last record, which only closes the one before).
    std::int32_t length(int record) const;

    // Record number of `key` (compared over 6 bytes as strncmp does), or NotFound.
    short find(std::string_view key) const;

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace speech
