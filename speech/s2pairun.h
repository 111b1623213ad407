#pragma once

#include "s2pai.h"

// The one conversion engine of the library. It is installed over the loaded tables and
// converts one chunk at a time.
analysisIntegrator& cvtBase();

// Converts a rewritten chunk into at most maxVoices voice units (and as many index
// entries in vind); returns the number of units produced or -10000.
int getSentencePhon(const char* text, uint8_t* vind, voiceUnit* voice, int maxVoices);
