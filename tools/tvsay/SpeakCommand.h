#pragma once
// `tvsay say`: speak a text on the sound device or render it into a WAV file.

#include <string>

namespace tvsay {

// Speech settings of one rendering, as the test window sets them before a run.
struct SpeakSettings
{
    char voice = 'w';
    int level = 5; // speed level 1–15 (0: take rest and percent as given)
    int volume = 10;
    int rest = -1; // -1: from the speed level
    int percent = -1; // -1: from the speed level
    int freq = 55;
    int echo = 0;
    std::string dataDir; // folder holding SPKTAB/ ("" = the program's folder)
};

// SpeechRest and SpeechPercent of a speed level (1–15); false for another level.
bool speedOfLevel(int level, int& rest, int& percent);

// Speaks Big5 text with the settings, waiting for the end. wavPath empty: the sound device.
// Returns the engine's result code (0 on success); error holds the engine's message.
int speakText(const std::string& big5, const SpeakSettings& settings, const std::string& wavPath,
              std::string& error);

int runSayCommand(int argc, char** argv);
void printSayHelp();

} // namespace tvsay
