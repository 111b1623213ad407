#pragma once
// Pitch-synchronous resynthesis of a syllable's voiced stretch: its glottal pulses are found,
// and the stretch is laid out again pulse by pulse at the spacing of a smooth target pitch,
// each pulse averaged with its neighbours. Creak (pulses of uneven spacing and strength,
// every other one weak) comes out as regular periods, and the pitch can be bent without the
// change of timbre that reading the sound faster or slower brings.

#include "tools/spktab-build/VoiceAudio.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace spktab {

// Sample positions of the glottal pulses between `from` and `to`, one per period, the period
// at each position given by `periodAt` (in samples): starting from the strongest pulse, each
// next one is the strongest peak, in the pulses' polarity, within a quarter period of where
// the period puts it. A pulse missing in creak is thus taken where it should have been.
std::vector<std::size_t> glottalPulses(const std::vector<float>& samples, std::size_t from, std::size_t to,
                                       const std::function<double(double position)>& periodAt);

// The sound with its vowel laid out again at the pitch `targetSemitones(part, measured)`
// gives, in semitones on the scale of foldedSemitones. The vowel is the longest voiced
// stretch pitchTrack finds, widened over the creak or fry around it that it could not
// track (but not over the noise of an aspirated initial). `part` runs from 0 to 1 over the
// vowel, `measured` is the pitch the sound's own pulses keep there. The length stays; what
// lies outside the vowel is kept and joined with short cross-fades. A sound whose pitch
// cannot be measured comes back unchanged.
Sound resynthesiseVoiced(const Sound& sound,
                         const std::function<double(double part, double measured)>& targetSemitones);

// The sound with its own pitch line, made regular: creak's uneven pulses give way to even
// periods along the line the voice was following.
Sound regularisePeriods(const Sound& sound);

// How much of the vowel is creaky: the share of its frames whose signal repeats better after
// two periods than after one (every other pulse differs), hardly repeats at all, or has no
// pitch the tracker can find. 0 for a clean vowel, and for a sound without voice.
double creakiness(const Sound& sound);

// How much of the vowel the tone is heard over: the longest voiced stretch of `track` (the
// sound's pitch track) as a share of the frames where the vowel sounds. A tone the tracker
// loses halfway, in a fast fall or in creak, covers little. 0 for a sound without voice.
double toneCover(const Sound& sound, const std::vector<double>& track);

} // namespace spktab
