#pragma once
// `tvsay voice-report`: measures the voice files (coverage, loudness, clipping, silence at
// the ends, tone shapes) and the speaking rate of rendered sentences at several speeds.

namespace tvsay {

int runVoiceReportCommand(int argc, char** argv);
void printVoiceReportHelp();

} // namespace tvsay
