/*
 * Keeps a voice index as raw 10-byte records in a single vector. load reads whole records from a
 * file and passes them to assign, which validates them before keeping them. name, offset, length
 * and find read the records in place. find bisects over the sorted keys with compareKey, which
 * compares like strncmp over six bytes.
 */
#include "speech/sound/VoiceIndex.h"

#include <cstring>
#include <fstream>

namespace speech {

namespace {

// strncmp over the 6 key bytes, in unsigned byte order, stopping at a NUL.
int compareKey(std::string_view key, const std::uint8_t* record)
{
    for (int i = 0; i < 6; ++i) {
        // Key bytes past the end of the view count as NUL, so "ab" equals a record key of "ab"
        // followed by NUL bytes.
        const unsigned a = i < int(key.size()) ? static_cast<unsigned char>(key[std::size_t(i)]) : 0u;
        const unsigned b = record[i];
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    return 0;
}

} // namespace

VoiceIndex::LoadResult VoiceIndex::load(const std::string& path)
{
    // The index is emptied first, so any failure leaves it empty.
    m_bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return LoadResult::CannotOpen;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return LoadResult::CannotRead;
    in.seekg(0);
    // The size is rounded down to whole records: a 25-byte file reads 20 bytes, which is 2
    // records.
    std::vector<std::uint8_t> bytes(std::size_t(size / RecordBytes) * RecordBytes);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return LoadResult::CannotRead;
    return assign(std::move(bytes));
}

VoiceIndex::LoadResult VoiceIndex::assign(std::vector<std::uint8_t> bytes)
{
    m_bytes.clear();
    bytes.resize(bytes.size() / RecordBytes * RecordBytes);
    const std::size_t records = bytes.size() / RecordBytes;
    // The record count is kept in a signed 16-bit number.
    if (records > 32767)
        return LoadResult::CannotRead;
    // Every offset must be non-negative; from the second record on, the offset must not go down
    // and the key must be strictly greater than the one before, so a duplicate key fails.
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* record = bytes.data() + r * RecordBytes;
        std::int32_t offset;
        std::memcpy(&offset, record + 6, 4);
        if (offset < 0)
            return LoadResult::CannotRead;
        if (r > 0) {
            const std::uint8_t* previous = record - RecordBytes;
            std::int32_t previousOffset;
            std::memcpy(&previousOffset, previous + 6, 4);
            const std::string_view key(reinterpret_cast<const char*>(record),
                                       strnlen(reinterpret_cast<const char*>(record), 6));
            if (offset < previousOffset || compareKey(key, previous) <= 0)
                return LoadResult::CannotRead;
        }
    }
    m_bytes = std::move(bytes);
    return LoadResult::Ok;
}

std::string_view VoiceIndex::name(int record) const
{
    const char* key = reinterpret_cast<const char*>(m_bytes.data() + std::size_t(record) * RecordBytes);
    return {key, strnlen(key, 6)};
}

std::int32_t VoiceIndex::offset(int record) const
{
    std::int32_t value;
    std::memcpy(&value, m_bytes.data() + std::size_t(record) * RecordBytes + 6, 4);
    return value;
}

std::int32_t VoiceIndex::length(int record) const
{
    // The last record has no successor and so reports 0 bytes.
    return record + 1 < count() ? offset(record + 1) - offset(record) : 0;
}

short VoiceIndex::find(std::string_view key) const
{
    short low = 0;
    // For an empty index up starts at -1, the loop never runs and the result is NotFound.
    short up = short(count() - 1);
    while (low <= up) {
        // The sum is computed in int, so two record numbers up to 32766 cannot overflow before the
        // division.
        const short mid = short((low + up) / 2);
        const int c = compareKey(key, m_bytes.data() + std::size_t(mid) * RecordBytes);
        if (c == 0)
            return mid;
        if (c > 0)
            low = short(mid + 1);
        else
            up = short(mid - 1);
    }
    return NotFound;
}

} // namespace speech
