#pragma once

#include "speech/readings/s2pai.h"

#include <string>

// The one conversion engine of the library. It is installed over the loaded tables and
// converts one chunk at a time.
analysisIntegrator& cvtBase();

// Converts a rewritten chunk into at most maxVoices voice units; vind (vindSize bytes, one
// per byte of text) maps text positions to units. Returns the number of units produced
// or -10000.
int getSentencePhon(const char* text, uint8_t* vind, int vindSize, voiceUnit* voice, int maxVoices);

// The conversion of one chunk on the speaking path: numbers and annotations are
// rewritten, the chunk converted by engine, forced readings applied and syllables
// grouped. Copies at most maxUnits units and returns the number produced (at most
// maxUnits), 0 or less when the chunk yields nothing or does not fit.
int convertChunk(analysisIntegrator& engine, std::string& chunk, voiceUnit* units, int maxUnits,
                 long voiceOfNum2);
