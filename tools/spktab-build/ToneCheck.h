#pragma once
// Whether a stored syllable sounds like its tone to a listener: its shape and its register,
// both in semitones against the median pitch of its voice. The measure works on any pitch
// track of 10 ms frames, so the voice report can apply it to the builder's own tracker and
// to an independent one alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace spktab {

// Where a tone sits and how it moves: the median pitch of each fifth of the voiced stretch,
// in semitones against the voice's median.
struct ToneContour
{
    double fifths[5] = {};
    double start() const { return fifths[0]; }
    double end() const { return fifths[4]; }
    double lowest() const;
    double highest() const;
    // The middle three fifths: the body of the tone, away from onset and release.
    double body() const;
};

// The contour of a track in Hz (0 where unvoiced), over the longest voiced stretch; nothing
// when fewer than ten frames are voiced or the median is not positive.
std::optional<ToneContour> toneContour(const std::vector<double>& trackHz, double voiceMedianHz);

// The median of every voiced frame of a voice's tracks, in Hz (0 when none is voiced).
double voiceMedianHz(const std::vector<std::vector<double>>& tracks);

// The limits a tone must keep (tone in the phonetic code's numbering: 0 first, 1 second,
// 2 third, 3 fourth, 4 neutral):
//   first   high and level: body at least at the median, start and end within 2.5 semitones;
//   second  rising: the end at least 3 semitones above the lowest of the first three fifths;
//   third   low: the lowest fifth at least 2 semitones below the median;
//   fourth  falling from high: starting at least 1 semitone above the median and falling by
//           at least 2.5 semitones.
// The neutral tone has no shape of its own and always matches. With a `margin` every limit
// is that many semitones stricter, for a tone that should hold by another ear too.
bool toneMatches(int tone, const ToneContour& contour, double margin = 0.0);

// What toneMatches found wrong, for listing ("low", "flat", …); empty when it matches.
std::string toneFault(int tone, const ToneContour& contour, double margin = 0.0);

// The tone check of one voice on one tracker: per tone (first … fourth), how many syllables
// keep the shape and register of their tone against the median of all the voice's tracks,
// and a line for each that does not ("ㄅㄚ4 starts low: +0.2 … st", "ㄅㄚ3 unmeasured").
struct ToneTally
{
    int total[4] = {};
    int matching[4] = {};
    std::vector<std::string> faults;
    // The share of a tone's syllables that keep it (1 when the voice has none of it).
    double share(int tone) const { return total[tone] > 0 ? double(matching[tone]) / total[tone] : 1.0; }
};
// `codes` are the syllables' phonetic codes (tone in the low three bits), `tracks` their
// pitch tracks in the same order; neutral tones are left out.
ToneTally tallyTones(const std::vector<std::uint16_t>& codes, const std::vector<std::vector<double>>& tracks);

// Praat's pitch tracks of WAV files: runs `praat --run` once over all of them (10 ms frames,
// 60–500 Hz). One track per file, in order; nothing when Praat cannot be run.
std::optional<std::vector<std::vector<double>>> praatPitchTracks(const std::vector<std::string>& wavFiles,
                                                                 const std::string& praat = "praat");

} // namespace spktab
