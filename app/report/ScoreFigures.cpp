#include "report/ScoreFigures.h"

#include "report/FormatText.h"
#include "session/ScoreTally.h"

ScoreFigures ScoreFigures::Compute(std::int32_t read, std::int32_t correct, std::uint32_t elapsedMs,
                                   int speechLevel)
{
    ScoreFigures figures;
    // The whole run counts: minutes are not taken modulo an hour, so a run of an hour or
    // more neither shows a few seconds nor divides its score by them.
    figures.TestMinutes = elapsedMs / 60000;
    figures.TestSeconds = (elapsedMs / 1000) % 60;
    figures.TestSpan = figures.TestMinutes * 60 + figures.TestSeconds;
    if (read != 0) {
        figures.AccuracyPercent = static_cast<double>(correct) / read * 100;
        figures.UploadRate = static_cast<float>(correct) * 100.0F / static_cast<float>(read);
    }
    if (figures.TestSpan != 0) {
        figures.CorrectPerMinute
            = static_cast<std::int64_t>(static_cast<double>(correct) / (elapsedMs * 0.001) * 60 + 0.5);
        const float perSecond = static_cast<float>(correct) / static_cast<float>(figures.TestSpan);
        figures.UploadScore = static_cast<std::int64_t>(perSecond * 60.0F + 0.5);
    }
    figures.ReadingPerMinute = 10 * speechLevel + 50;
    return figures;
}

ScoreFigures ScoreFigures::Compute(const ScoreTally& tally, int speechLevel)
{
    return Compute(tally.Read, tally.Correct, tally.ElapsedMs, speechLevel);
}

std::string AccuracyFieldText(const ScoreFigures& figures, std::int32_t typed, std::int32_t read)
{
    // Nothing typed, or nothing read to measure against: no percentage to show.
    if (typed == 0 || read == 0) {
        return "0";
    }
    return FormatText("%3.2f", figures.AccuracyPercent);
}

std::string CorrectSpeedFieldText(const ScoreFigures& figures)
{
    if (figures.TestSpan == 0) {
        return "0";
    }
    return FormatText("%3lld", static_cast<long long>(figures.CorrectPerMinute));
}

std::string ReadingSpeedFieldText(const ScoreFigures& figures)
{
    return FormatText("約 %3d 字／分鐘", figures.ReadingPerMinute);
}

std::string ShowTextCaption(int showTextFlag)
{
    switch (showTextFlag) {
        case 1:
            return "全部顯示";
        case 2:
            return "顯示每句開頭";
        default:
            return "不顯示";
    }
}
