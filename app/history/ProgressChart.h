#pragma once
// The progress chart: correct characters per minute (left axis) and accuracy (right axis,
// 0-100 %) of the last practice runs over time, the current run marked by larger dots.

#include "history/ProgressSeries.h"

#include <QChartView>

class ProgressChart : public QChartView
{
    Q_OBJECT

public:
    explicit ProgressChart(QWidget* parent = nullptr);

    void SetSeries(const ProgressSeries& progress);
};
