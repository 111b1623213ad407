#include "setup/TestOptions.h"

TestOptions TestOptions::startupValues()
{
    TestOptions options;
    options.Mode = 0;
    options.ExamTimeSpan = 5;
    options.CustomTime = 3;
    options.ShowTextFlag = 2;
    options.ShowInputFlag = 1;
    options.SpeechLevel = 5;
    options.WaitUser = true;
    options.Ding = true;
    options.ScoreDetail = true;
    options.VoiceType = 'w';
    options.SpeechVolume = 10;
    options.SpeechFreq = 55;
    options.SpeechEcho = 0;
    return options;
}

TestOptions& testOptions()
{
    thread_local TestOptions options;
    return options;
}
