#pragma once
// The progress chart as the report's history panel sees it. The chart itself lives in
// the chart module (libvellora-charts.so, history/ProgressChart), loaded when the first
// chart is made, so that the chart library is not loaded when the program starts.

#include <QString>

class QWidget;
struct ProgressSeries;

class ProgressChartView
{
public:
    virtual QWidget* widget() = 0;
    virtual void SetSeries(const ProgressSeries& progress) = 0;

protected:
    ~ProgressChartView() = default; // the widget belongs to its parent
};

// The module's file and its one entry: `ProgressChartView* (QWidget* parent)`.
inline constexpr char kChartModuleFile[] = "libvellora-charts.so";
inline constexpr char kCreateProgressChartEntry[] = "vellora_create_progress_chart_v1";
using CreateProgressChartFunction = ProgressChartView* (*)(QWidget* parent);

// A chart owned by `parent`, loading the chart module first. Nullptr when the module
// cannot be loaded; `error` then holds the note the panel shows instead.
ProgressChartView* CreateProgressChart(QWidget* parent, QString& error);
