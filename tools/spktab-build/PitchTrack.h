#pragma once
// Pitch of a recorded syllable, for checking and mending tone shapes: a first tone stays
// level and a fourth tone falls.

#include "tools/spktab-build/VoiceAudio.h"

#include <optional>
#include <vector>

namespace spktab {

// F0 in Hz of each 10 ms frame (0 where unvoiced or too quiet to tell). Each frame offers
// several period candidates; the track takes the path through them that best combines
// periodicity with smoothness, so a creaky or breathy stretch does not jump an octave.
std::vector<double> pitchTrack(const Sound& sound);

// The voiced frames as semitones along one continuous line: a jump of about an octave,
// which creaky voice makes, is folded back onto the octave that continues the line.
std::vector<double> continuousContour(const std::vector<double>& track);

// Change in semitones from 15-40 % to 60-85 % of the voiced frames, the contour between
// onset and release; nothing when too few frames are voiced to tell.
std::optional<double> pitchChange(const std::vector<double>& track);

// Whether a change has the shape of its tone (tone in the code's numbering: 0 first,
// 3 fourth); other tones are not checked and always hold.
bool toneShapeHolds(int tone, double semitones);

} // namespace spktab
