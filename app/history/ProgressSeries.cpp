#include "history/ProgressSeries.h"

#include <algorithm>
#include <cmath>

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
    series.SpeedCeiling = std::max(10.0, (std::floor(fastest / 10) + 1) * 10);
    return series;
}
