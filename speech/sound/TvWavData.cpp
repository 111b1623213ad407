/*
 * Allocates a zero-filled header and entry block; clear resets only the two counters.
 */
#include "speech/sound/TvWavData.h"

namespace speech {

TvWavData::TvWavData(int entries)
    : m_entries(entries)
    , m_block(HeaderBytes + BytesPerEntry * std::size_t(entries), 0)
{ }

void TvWavData::clear()
{
    setMax(0);
    setIdx(0);
}

} // namespace speech
