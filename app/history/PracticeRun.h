#pragma once
// One finished practice run as the history keeps it: when, on what topic and under which
// conditions it ran, its six counts and two figures, and its sheet and transcript.

#include <QString>
#include <cstdint>
#include <string>

struct PracticeRun
{
    std::int64_t Id = 0; // row number in the history; 0 until stored
    std::int64_t StartTime = 0; // calendar time of Start, seconds
    QString Topic; // topic file path as the set-up dialog named it
    int TimeLimit = 0; // minutes; 0 = until the whole text has been read
    int SpeedLevel = 0;
    char Voice = 0; // 'm' male, 'w' female
    bool WaitUser = false; // pace: wait for Enter after every sentence
    int ShowTextFlag = 0; // display mode of the text read
    int ShowInputFlag = 0; // display mode of the typed text
    std::int32_t Read = 0;
    std::int32_t Typed = 0;
    std::int32_t Correct = 0;
    std::int32_t Wrong = 0;
    std::int32_t Missing = 0;
    std::int32_t Extra = 0;
    std::int64_t TestSpan = 0; // whole seconds of the run
    double AccuracyPercent = 0;
    std::int64_t CorrectPerMinute = 0;
    std::string Sheet; // the score sheet, Big5
    std::string Detail; // the transcript, Big5
};

struct ScoreFigures;
struct ScoreTally;
struct TestOptions;

// The record of the run that just ended, from the process-wide records and the report's
// figures and sheet.
PracticeRun MakePracticeRun(const ScoreTally& tally, const TestOptions& options, const ScoreFigures& figures,
                            const std::string& sheet);
