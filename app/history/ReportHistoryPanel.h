#pragma once
// The practice history beside the figures of a practice report: records the run that just
// ended, shows the progress chart of the last runs with it marked, and opens the history
// window. A history that cannot be written or read, or a chart module that cannot be
// loaded, leaves a note in the panel; the report goes on as without it.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

class QLabel;
class ProgressChartView;
struct PracticeRun;

class ReportHistoryPanel : public QWidget
{
    Q_OBJECT

public:
    // How many runs the chart shows.
    static constexpr int kChartRuns = 20;

    explicit ReportHistoryPanel(QWidget* parent = nullptr);

    // Stores `run` in the history at HistoryStore::DefaultPath() and draws the chart.
    void Record(const PracticeRun& run);

    const std::optional<std::int64_t>& RecordedId() const { return m_recordedId; }
    QString Note() const;

    void OnHistory(); // 練習紀錄: the history window

private:
    ProgressChartView* m_chart; // owned by this widget; null without the chart module
    QString m_chartError; // why there is no chart
    QLabel* m_note;
    std::optional<std::int64_t> m_recordedId;
};
