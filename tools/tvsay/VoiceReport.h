#pragma once
// `tvsay voice-report`: measures the voice files (coverage, loudness, clipping, silence at
// the ends, tone shapes) and the speaking rate of rendered sentences at several speeds.

#include <cstdint>
#include <string>
#include <vector>

namespace tvsay {

// Pitch contour of a recording: F0 in Hz of its voiced 10 ms frames (0 for unvoiced).
std::vector<double> pitchTrack(const std::vector<std::uint8_t>& samples, int rate);
// Change in semitones from the first third to the last third of the voiced frames; false
// when too few frames are voiced to tell.
bool pitchChange(const std::vector<double>& track, double& semitones);

int runVoiceReportCommand(int argc, char** argv);
void printVoiceReportHelp();

} // namespace tvsay
