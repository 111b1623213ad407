#pragma once
// The speech queue: one block of 48 + 24 × n bytes holding n entries, laid out as the
// engine has always kept it (header, then the arrays at fixed offsets). It lives in this
// process only; the fields are reached through accessors because the arrays sit at
// offsets that need not be aligned for their element type.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace speech {

class TvWavData
{
public:
    static constexpr int DefaultEntries = 2000;
    static constexpr std::size_t HeaderBytes = 48;
    static constexpr std::size_t BytesPerEntry = 24;
    static constexpr short PauseMarker = -2;

    explicit TvWavData(int entries);

    int capacity() const { return m_entries; }
    const std::vector<std::uint8_t>& block() const { return m_block; }

    // Header: number of queued entries, next entry to play, device state.
    short max() const { return get<short>(0); }
    void setMax(short v) { put<short>(0, v); }
    short idx() const { return get<short>(2); }
    void setIdx(short v) { put<short>(2, v); }
    int playing() const { return get<int>(4); }
    void setPlaying(int v) { put<int>(4, v); }

    // Arrays, entry e.
    char count(int e) const { return get<char>(off(48, 1, e)); }
    void setCount(int e, char v) { put<char>(off(48, 1, e), v); }
    char isEnd(int e) const { return get<char>(off(48 + 1 * n(), 1, e)); }
    void setIsEnd(int e, char v) { put<char>(off(48 + 1 * n(), 1, e), v); }
    short index(int e) const { return get<short>(off(48 + 2 * n(), 2, e)); }
    void setIndex(int e, short v) { put<short>(off(48 + 2 * n(), 2, e), v); }
    short nextP(int e) const { return get<short>(off(48 + 4 * n(), 2, e)); }
    void setNextP(int e, short v) { put<short>(off(48 + 4 * n(), 2, e), v); }
    short cutC0(int e) const { return get<short>(off(48 + 6 * n(), 2, e)); }
    void setCutC0(int e, short v) { put<short>(off(48 + 6 * n(), 2, e), v); }
    short cutP1(int e) const { return get<short>(off(48 + 8 * n(), 2, e)); }
    void setCutP1(int e, short v) { put<short>(off(48 + 8 * n(), 2, e), v); }
    short cutN1(int e) const { return get<short>(off(48 + 10 * n(), 2, e)); }
    void setCutN1(int e, short v) { put<short>(off(48 + 10 * n(), 2, e), v); }
    short cutN2(int e) const { return get<short>(off(48 + 12 * n(), 2, e)); }
    void setCutN2(int e, short v) { put<short>(off(48 + 12 * n(), 2, e), v); }
    int custom(int e) const { return get<int>(off(48 + 14 * n(), 4, e)); }
    void setCustom(int e, int v) { put<int>(off(48 + 14 * n(), 4, e), v); }
    // The 6-byte tone record of a pause marker's unit.
    const std::uint8_t* sTone(int e) const { return m_block.data() + off(48 + 18 * n(), 6, e); }
    void setSTone(int e, const std::uint8_t* tone6)
    {
        std::memcpy(m_block.data() + off(48 + 18 * n(), 6, e), tone6, 6);
    }

    // Empties the queue (max and idx back to 0).
    void clear();

private:
    std::size_t n() const { return std::size_t(m_entries); }
    static std::size_t off(std::size_t base, std::size_t size, int e) { return base + size * std::size_t(e); }
    template<typename T> T get(std::size_t at) const
    {
        T v;
        std::memcpy(&v, m_block.data() + at, sizeof v);
        return v;
    }
    template<typename T> void put(std::size_t at, T v) { std::memcpy(m_block.data() + at, &v, sizeof v); }

    int m_entries;
    std::vector<std::uint8_t> m_block;
};

} // namespace speech
