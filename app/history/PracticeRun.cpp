#include "history/PracticeRun.h"

#include "report/ScoreFigures.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

PracticeRun MakePracticeRun(const ScoreTally& tally, const TestOptions& options, const ScoreFigures& figures,
                            const std::string& sheet)
{
    PracticeRun run;
    run.StartTime = tally.StartTime;
    run.Topic = options.TopicPath;
    run.TimeLimit = options.ExamTimeSpan;
    run.SpeedLevel = options.SpeechLevel;
    run.Voice = options.VoiceType;
    run.WaitUser = options.WaitUser;
    run.ShowTextFlag = options.ShowTextFlag;
    run.ShowInputFlag = options.ShowInputFlag;
    run.Read = tally.Read;
    run.Typed = tally.Typed;
    run.Correct = tally.Correct;
    run.Wrong = tally.Wrong;
    run.Missing = tally.Missing;
    run.Extra = tally.Extra;
    run.TestSpan = figures.TestSpan;
    run.AccuracyPercent = figures.AccuracyPercent;
    run.CorrectPerMinute = figures.CorrectPerMinute;
    run.Sheet = sheet;
    run.Detail = tally.Detail;
    return run;
}
