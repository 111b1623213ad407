#include "history/ReportHistoryPanel.h"

#include "history/CHistory.h"
#include "history/HistoryStore.h"
#include "history/ProgressChartView.h"
#include "history/ProgressSeries.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReportHistoryPanel::ReportHistoryPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("historyPanel"));
    // Children are owned by this widget through the layout.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_chart = CreateProgressChart(this, m_chartError);
    if (m_chart) {
        m_chart->widget()->hide();
        column->addWidget(m_chart->widget(), 1);
    }
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setAccessibleName(QStringLiteral("練習紀錄說明"));
    m_note->setWordWrap(true);
    m_note->hide();
    auto* button = new QPushButton(QStringLiteral("練習紀錄(&H)"), this);
    button->setObjectName(QStringLiteral("historyButton"));
    connect(button, &QPushButton::clicked, this, &ReportHistoryPanel::OnHistory);
    column->addWidget(m_note);
    column->addWidget(button, 0, Qt::AlignRight);
}

QString ReportHistoryPanel::Note() const
{
    return m_note->text();
}

void ReportHistoryPanel::Record(const PracticeRun& run)
{
    HistoryStore store(HistoryStore::DefaultPath());
    m_recordedId = store.Add(run);
    std::optional<std::vector<PracticeRun>> last;
    if (m_recordedId) {
        last = store.LastRuns(kChartRuns);
    }
    if (!last) {
        m_note->setText(store.LastError());
        m_note->show();
        return;
    }
    if (!m_chart) {
        // The note takes the chart's room, so that the path in it stays readable.
        m_note->setMinimumWidth(420);
        m_note->setText(m_chartError);
        m_note->show();
        return;
    }
    m_chart->SetSeries(BuildProgressSeries(std::move(*last), m_recordedId, kChartRuns));
    m_chart->widget()->show();
}

void ReportHistoryPanel::OnHistory()
{
    CHistory history(HistoryStore::DefaultPath(), QDir::current().filePath(QStringLiteral("Subject")), this);
    history.exec();
}
