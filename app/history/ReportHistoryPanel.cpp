#include "history/ReportHistoryPanel.h"

#include "history/CHistory.h"
#include "history/HistoryStore.h"
#include "history/ProgressChart.h"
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
    m_chart = new ProgressChart(this);
    m_chart->hide();
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setAccessibleName(QStringLiteral("練習紀錄說明"));
    m_note->setWordWrap(true);
    m_note->hide();
    auto* button = new QPushButton(QStringLiteral("練習紀錄(&H)"), this);
    button->setObjectName(QStringLiteral("historyButton"));
    connect(button, &QPushButton::clicked, this, &ReportHistoryPanel::OnHistory);
    column->addWidget(m_chart, 1);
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
    m_chart->SetSeries(BuildProgressSeries(std::move(*last), m_recordedId, kChartRuns));
    m_chart->show();
}

void ReportHistoryPanel::OnHistory()
{
    CHistory history(HistoryStore::DefaultPath(), QDir::current().filePath(QStringLiteral("Subject")), this);
    history.exec();
}
