#pragma once
// Pitch of a recorded syllable, for checking and mending tone shapes: a first tone stays
// level and a fourth tone falls.

#include "tools/spktab-build/VoiceAudio.h"

#include <optional>
#include <utility>
#include <vector>

namespace spktab {

// F0 in Hz of each 10 ms frame (0 where unvoiced or too quiet to tell). Each frame offers
// several period candidates; the track takes the path through them that best combines
// periodicity with smoothness, so a creaky or breathy stretch does not jump an octave.
std::vector<double> pitchTrack(const Sound& sound);

// Each frame's pitch in semitones with creaky octave jumps folded (see below); NaN where
// the frame is unvoiced.
std::vector<double> foldedSemitones(const std::vector<double>& track);

// The voiced frames as semitones along one continuous line: a jump of about an octave,
// which creaky voice makes, is folded back onto the octave that continues the line.
std::vector<double> continuousContour(const std::vector<double>& track);

// The pitch line of every frame in semitones (on the scale of foldedSemitones): octave
// jumps folded, gaps between voiced frames bridged straight, the ends held, smoothed over
// 50 ms so that a single odd frame does not warble. Empty when fewer than six frames are
// voiced.
std::vector<double> smoothPitchLine(const std::vector<double>& track);

// Change in semitones from 15-40 % to 60-85 % of the voiced frames, the contour between
// onset and release; nothing when too few frames are voiced to tell.
std::optional<double> pitchChange(const std::vector<double>& track);

// Whether a change has the shape of its tone (tone in the code's numbering: 0 first,
// 3 fourth); other tones are not checked and always hold.
bool toneShapeHolds(int tone, double semitones);

// The frames where the tone is heard: the first and last of the longest run of voiced
// frames with gaps of at most three, leaving out stray frames of creak far from the rest.
std::optional<std::pair<std::size_t, std::size_t>> voicedStretch(const std::vector<double>& track);

// The first frame of three voiced in a row: where the vowel (or a voiced initial) begins.
std::optional<std::size_t> voiceOnset(const std::vector<double>& track);

// The sound at `seconds` length with its pitch kept. As in slower speech the vowel takes
// up the length and an unvoiced initial keeps its own, at most a third of the whole: the
// faster speeds cut every syllable at its end, and a vowel pushed late by a long hiss
// would be cut away.
Sound stretchKeepingInitial(const Sound& sound, double seconds);

// Whether a first tone measures level or a fourth tone falling (other tones hold).
bool hasToneShape(const Sound& sound, int tone);

// The recording with its own pitch bent onto the shape of `tone`, keeping its voice: used
// for a recording said in the wrong shape, and for a tone borrowed from another one. A
// recording whose pitch cannot be measured comes back unchanged.
Sound reshapeTone(const Sound& sound, int tone);

// The pitch a tone is bent to in its voice's register, in semitones against the voice's
// median pitch at `part` (0 … 1) of the voiced stretch: first high and level, second rising
// from below the middle, third low, fourth falling from high.
double toneRegisterAt(int tone, double part);

// The recording with its own pitch bent onto its tone's shape and register, against the
// median pitch of its voice: a fourth tone said low is raised to start high, a second tone
// that barely rises is made to rise. Steps are kept within seven semitones, so a recording
// far off (an octave low) is not forced into place and fails the check instead.
Sound reshapeToneInRegister(const Sound& sound, int tone, double voiceMedianHz);

} // namespace spktab
