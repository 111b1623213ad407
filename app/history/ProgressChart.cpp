#include "history/ProgressChart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <memory>
#include <type_traits>

// The chart module's entry (history/ProgressChartView.h): the chart belongs to `parent`.
extern "C" Q_DECL_EXPORT ProgressChartView* vellora_create_progress_chart_v1(QWidget* parent)
{
    return new ProgressChart(parent);
}
// The entry's type is the one the program calls it through.
static_assert(std::is_same_v<decltype(&vellora_create_progress_chart_v1), CreateProgressChartFunction>);

ProgressChart::ProgressChart(QWidget* parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("progressChart"));
    setAccessibleName(QStringLiteral("練習進度"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(420, 260);
}

void ProgressChart::SetSeries(const ProgressSeries& progress)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("最近 %1 次練習").arg(progress.Points.size()));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));

    // The chart takes ownership of every series and axis added to it.
    auto* speed = new QLineSeries;
    speed->setName(QStringLiteral("每分鐘正確字數"));
    speed->setPointsVisible(true);
    auto* accuracy = new QLineSeries;
    accuracy->setName(QStringLiteral("正確率 %"));
    accuracy->setPointsVisible(true);
    auto* current = new QScatterSeries;
    current->setName(QStringLiteral("本次"));
    current->setMarkerSize(13);
    auto* currentAccuracy = new QScatterSeries;
    currentAccuracy->setMarkerSize(13);

    for (const ProgressPoint& point : progress.Points) {
        speed->append(static_cast<qreal>(point.TimeMs), point.CorrectPerMinute);
        accuracy->append(static_cast<qreal>(point.TimeMs), point.AccuracyPercent);
    }
    if (progress.Current) {
        const ProgressPoint& point = progress.Points[*progress.Current];
        current->append(static_cast<qreal>(point.TimeMs), point.CorrectPerMinute);
        currentAccuracy->append(static_cast<qreal>(point.TimeMs), point.AccuracyPercent);
    }

    auto* time = new QDateTimeAxis;
    time->setTickCount(std::clamp<int>(static_cast<int>(progress.Points.size()), 2, 4));
    time->setFormat(QStringLiteral("MM/dd HH:mm"));
    if (!progress.Points.empty()) {
        // A single run, or runs in one minute, still get a span to draw in.
        const qint64 first = progress.Points.front().TimeMs;
        const qint64 last = std::max<qint64>(progress.Points.back().TimeMs, first + 60'000);
        const qint64 pad = (last - first) / 20;
        time->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                       QDateTime::fromMSecsSinceEpoch(last + pad));
        // Runs spread over days are told apart by the day; the time of day would not fit.
        constexpr qint64 kTwoDaysMs = 2 * 24 * 3600 * 1000LL;
        if (last - first >= kTwoDaysMs) {
            time->setFormat(QStringLiteral("MM/dd"));
        }
    }
    auto* speedAxis = new QValueAxis;
    speedAxis->setRange(0, progress.SpeedCeiling);
    speedAxis->setTickCount(5); // quarters of the round ceiling, level with the accuracy grid
    speedAxis->setLabelFormat(QStringLiteral("%d"));
    speedAxis->setTitleText(QStringLiteral("字／分"));
    auto* accuracyAxis = new QValueAxis;
    accuracyAxis->setRange(0, 100);
    accuracyAxis->setTickCount(5);
    accuracyAxis->setLabelFormat(QStringLiteral("%d"));
    accuracyAxis->setTitleText(QStringLiteral("%"));

    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(speedAxis, Qt::AlignLeft);
    chart->addAxis(accuracyAxis, Qt::AlignRight);
    for (QXYSeries* series : {static_cast<QXYSeries*>(speed), static_cast<QXYSeries*>(current)}) {
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(speedAxis);
    }
    for (QXYSeries* series : {static_cast<QXYSeries*>(accuracy), static_cast<QXYSeries*>(currentAccuracy)}) {
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(accuracyAxis);
    }
    current->setColor(speed->color());
    currentAccuracy->setColor(accuracy->color());
    // One legend entry for the current run is enough.
    const auto markers = chart->legend()->markers(currentAccuracy);
    for (QLegendMarker* marker : markers) {
        marker->setVisible(false);
    }

    // The view releases the chart it replaces without deleting it.
    const std::unique_ptr<QChart> previous(this->chart());
    setChart(chart.release());
}
