#pragma once
// The progress chart: correct characters per minute (left axis) and accuracy (right axis,
// 0-100 %) of the last practice runs over time, the current run marked by larger dots.
// Built into the chart module (libvellora-charts.so) with the chart library; the program
// makes it through CreateProgressChart (history/ProgressChartView.h).

#include "history/ProgressChartView.h"
#include "history/ProgressSeries.h"

#include <QChartView>

class ProgressChart : public QChartView, public ProgressChartView
{
    Q_OBJECT

public:
    explicit ProgressChart(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void SetSeries(const ProgressSeries& progress) override;
};
