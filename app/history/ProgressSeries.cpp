#include "history/ProgressSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest top of the speed axis above `fastest` whose quarters are round numbers,
// so its five labels (0, a quarter, a half …) read well and its grid lines meet those of
// the accuracy axis (0, 25, 50, 75, 100).
double RoundSpeedCeiling(double fastest)
{
    static constexpr double kQuarterSteps[] = {1, 1.5, 2, 2.5, 3, 4, 5, 6, 7.5};
    if (!std::isfinite(fastest) || fastest < 20) {
        return 20;
    }
    for (double scale = 10;; scale *= 10) {
        for (const double step : kQuarterSteps) {
            if (4 * step * scale > fastest) {
                return 4 * step * scale;
            }
        }
    }
}

} // namespace

ProgressSeries BuildProgressSeries(std::vector<PracticeRun> runs, std::optional<std::int64_t> currentId,
                                   std::size_t lastCount)
{
    std::stable_sort(runs.begin(), runs.end(), [](const PracticeRun& a, const PracticeRun& b) {
        return a.StartTime != b.StartTime ? a.StartTime < b.StartTime : a.Id < b.Id;
    });
    const std::size_t first = runs.size() > lastCount ? runs.size() - lastCount : 0;

    ProgressSeries series;
    double fastest = 0;
    for (std::size_t n = first; n < runs.size(); ++n) {
        const PracticeRun& run = runs[n];
        if (currentId && run.Id == *currentId) {
            series.Current = series.Points.size();
        }
        series.Points.push_back({run.StartTime * 1000, static_cast<double>(run.CorrectPerMinute),
                                 std::clamp(run.AccuracyPercent, 0.0, 100.0)});
        fastest = std::max(fastest, static_cast<double>(run.CorrectPerMinute));
    }
    series.SpeedCeiling = RoundSpeedCeiling(fastest);
    return series;
}
