#pragma once
// TestOptions: how the test runs of this process are conducted. One record for the whole
// process, read and written directly by the dialogs; every field is zero, false or empty
// until the start-up values are set. There is one per thread: the program uses it from its
// user-interface thread only, and the load test runs one exam visit per thread.

#include <QString>

struct TestOptions
{
    int Mode = 0; // 0 none chosen, 1 practice, 2 exam
    int ExamTimeSpan = 0; // minutes; 0 = until the whole text has been read
    int CustomTime = 0; // minutes in the custom box (1-30)
    int ShowTextFlag = 0; // 1 all text read so far, 2 sentence heads, 3 no text
    int ShowInputFlag = 0; // 1 typed text, 2 comparison marks
    int SpeechLevel = 0; // speed level; see SpeedTable.h
    bool WaitUser = false; // wait for Enter after every sentence
    bool Ding = false; // end-of-sentence sound
    char VoiceType = 0; // 'm' male, 'w' female
    bool ScoreDetail = false;
    bool ShowSpeed = false; // live typing speed in the test window

    // May-change flags: the set-up dialog enables the controls of an option only when set.
    int TimeOpen = 0;
    int ShowOpen = 0;
    int ReportOpen = 0;
    int SpeedOpen = 0;
    int VoiceTypeOpen = 0;
    int WaitUserOpen = 0;
    int ExamFileOpen = 0;

    // File-system paths, kept as the file system names them.
    QString TopicPath; // topic folder (settings file) or the topic path field (set-up dialog)
    QString ReportDir; // folder of score files

    // Speech engine parameters.
    int SpeechVolume = 0;
    int SpeechRest = 0;
    int SpeechFreq = 0;
    int SpeechEcho = 0;
    int SpeechPercent = 0;

    // The values a process starts its test runs with.
    static TestOptions startupValues();
};

// The process-wide record.
TestOptions& testOptions();
