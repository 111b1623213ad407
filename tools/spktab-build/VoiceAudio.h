#pragma once
// Sound processing of the voice builder: decoding, resampling, trimming, loudness, and
// the conversion to the engine's 8-bit unsigned samples.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace spktab {

constexpr int VoiceRate = 11025;

struct Sound
{
    std::vector<float> samples; // mono, -1 … 1
    int rate = VoiceRate;
};

// Decodes an Ogg Vorbis file (channels mixed down); false with `error` set on failure.
bool decodeOgg(const std::string& path, Sound& sound, std::string& error);
// Reads a 16-bit PCM WAV file (as espeak-ng writes it).
bool readWav16(const std::string& path, Sound& sound, std::string& error);

// Band-limited resampling to `rate`.
Sound resample(const Sound& in, int rate);

// Takes out the steady offset and the rumble below the lowest voices (a second-order
// high-pass at `cutoffHz`). Some recordings sit well off zero, which would otherwise be
// counted as sound by the trimming, the loudness and the pitch of the voice.
void removeRumble(Sound& sound, double cutoffHz = 55.0);

// Cuts leading and trailing silence (below -35 dB of the loudest 5 ms frame), keeping
// `marginMs` before and after the voice, with short fades so the cut makes no click.
void trimSilence(Sound& sound, int marginMs = 8);

// RMS level in dBFS of the voiced frames (those within 30 dB of the loudest).
double voicedLevelDb(const Sound& sound);
// Scales to `targetDb` voiced level; the gain is lowered when the peak would pass `maxPeak`.
void normaliseLoudness(Sound& sound, double targetDb, double maxPeak = 0.97);

// Neutral tone from a first tone: pitch lowered by `semitones` and cut to `lengthFactor`
// of its length with a fade-out.
Sound neutralFromFirstTone(const Sound& firstTone, double semitones = 2.0, double lengthFactor = 0.6);

// The pitch shape of a tone (0 first … 3 fourth), in semitones about the voice's middle,
// at `part` (0 … 1) of the syllable: level, rising, low dipping, falling.
double toneShapeAt(int tone, double part);

// The sound read at a varying speed so that its pitch moves by `semitonesAt(position)`
// semitones at each input sample position (its length changes with it).
Sound shiftPitchAlong(const Sound& sound, const std::function<double(double)>& semitonesAt);

// The tone contour of a level (first) tone bent into another tone: the pitch follows a
// curve in semitones over the syllable (tone: 1 rising, 2 dipping, 3 falling).
Sound bendFirstToneInto(const Sound& firstTone, int tone);

// The same sound at `seconds` length with its pitch kept: short windows of the input are
// overlap-added at a new spacing, each one shifted within a pitch period so that it joins
// the previous window in phase (waveform-similarity overlap-add).
Sound stretchTo(const Sound& sound, double seconds);

// The 5 ms frames of 8-bit samples that sound: from `first` up to `last` (exclusive),
// leaving out the frames at each end no louder than 1 % (-40 dB) of the loudest one
// (all of them when the samples are silent throughout).
struct SoundingFrames
{
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t frame = 0; // samples in a frame
};
SoundingFrames soundingFrames(const std::vector<std::uint8_t>& samples);

// 8-bit unsigned samples, 128 = silence.
std::vector<std::uint8_t> toUnsigned8(const Sound& sound);

} // namespace spktab
