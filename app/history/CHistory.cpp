#include "history/CHistory.h"

#include "history/HistoryCsv.h"
#include "history/HistoryStore.h"
#include "history/PracticeTopicWriter.h"
#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/MessageBox.h"
#include "report/CShowText.h"
#include "report/TextReport.h"
#include "ui_CHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <algorithm>

namespace {

void note(const QString& text, QWidget* owner)
{
    platform::messageBox(text, QStringLiteral("Vellora"), platform::MessageIcon::None,
                         platform::MessageButtons::Ok, owner);
}

QTableWidgetItem* cell(const QString& text, bool number = false)
{
    auto item = std::make_unique<QTableWidgetItem>(text);
    if (number) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item.release(); // the table takes it
}

} // namespace

CHistory::CHistory(QString historyPath, QString topicFolder, QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CHistory>())
    , m_historyPath(std::move(historyPath))
    , m_topicFolder(std::move(topicFolder))
{
    m_ui->setupUi(this);
    setFont(platform::mingFont(12));
    connect(m_ui->viewButton, &QPushButton::clicked, this, &CHistory::OnViewRun);
    connect(m_ui->runList, &QTableWidget::cellDoubleClicked, this, &CHistory::OnViewRun);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &CHistory::OnExportCsv);
    connect(m_ui->practiceButton, &QPushButton::clicked, this, &CHistory::OnWritePracticeTopic);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CHistory::accept);
    Load();
}

CHistory::~CHistory() = default;

void CHistory::Load()
{
    // The list needs no texts; only the recent transcripts are read, for the weak characters.
    HistoryStore store(m_historyPath);
    auto runs = store.Runs();
    auto recent = runs ? store.LastRuns(static_cast<int>(kWeakRunCount), true) : std::nullopt;
    if (!runs || !recent) {
        m_ui->statusNote->setText(store.LastError());
    } else {
        m_runs = std::move(*runs);
        std::reverse(m_runs.begin(), m_runs.end());
        WeakCharacterCounter counter;
        for (const PracticeRun& run : *recent) {
            counter.AddTranscript(run.Detail);
        }
        m_weak = counter.Ranked(40);
        m_ui->statusNote->setText(m_runs.empty() ? QStringLiteral("尚無練習紀錄。")
                                                 : QStringLiteral("共 %1 次練習；常錯的字取自最近 %2 次。")
                                                       .arg(m_runs.size())
                                                       .arg(std::min(m_runs.size(), kWeakRunCount)));
    }
    FillRunList();
    FillWeakList();
    m_ui->viewButton->setEnabled(!m_runs.empty());
    m_ui->exportButton->setEnabled(!m_runs.empty());
    m_ui->practiceButton->setEnabled(!m_weak.empty());
}

void CHistory::FillRunList()
{
    QTableWidget* list = m_ui->runList;
    const QStringList headings {QStringLiteral("日期時間"), QStringLiteral("題目"),  QStringLiteral("時間"),
                                QStringLiteral("速度"),     QStringLiteral("朗讀"),  QStringLiteral("正確"),
                                QStringLiteral("錯誤"),     QStringLiteral("漏打"),  QStringLiteral("多打"),
                                QStringLiteral("正確率"),   QStringLiteral("字／分")};
    list->setColumnCount(static_cast<int>(headings.size()));
    list->setHorizontalHeaderLabels(headings);
    list->setRowCount(static_cast<int>(m_runs.size()));
    for (int row = 0; row < list->rowCount(); ++row) {
        const PracticeRun& run = m_runs[static_cast<std::size_t>(row)];
        list->setItem(
            row, 0,
            cell(QDateTime::fromSecsSinceEpoch(run.StartTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        list->setItem(row, 1, cell(QFileInfo(run.Topic).fileName()));
        list->item(row, 1)->setToolTip(run.Topic);
        list->setItem(
            row, 2,
            cell(run.TimeLimit == 0 ? QStringLiteral("到完") : QStringLiteral("%1 分").arg(run.TimeLimit)));
        list->setItem(row, 3, cell(QString::number(run.SpeedLevel), true));
        list->setItem(row, 4, cell(QString::number(run.Read), true));
        list->setItem(row, 5, cell(QString::number(run.Correct), true));
        list->setItem(row, 6, cell(QString::number(run.Wrong), true));
        list->setItem(row, 7, cell(QString::number(run.Missing), true));
        list->setItem(row, 8, cell(QString::number(run.Extra), true));
        list->setItem(row, 9, cell(QString::number(run.AccuracyPercent, 'f', 1) + QLatin1Char('%'), true));
        list->setItem(row, 10, cell(QString::number(run.CorrectPerMinute), true));
    }
    list->resizeColumnsToContents();
    list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch); // the topic
    if (!m_runs.empty()) {
        list->selectRow(0);
    }
}

void CHistory::FillWeakList()
{
    QTableWidget* list = m_ui->weakList;
    list->setColumnCount(4);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("字"), QStringLiteral("打錯"), QStringLiteral("漏打"), QStringLiteral("出現在")});
    list->setRowCount(static_cast<int>(m_weak.size()));
    for (int row = 0; row < list->rowCount(); ++row) {
        const WeakCharacter& weak = m_weak[static_cast<std::size_t>(row)];
        QStringList words;
        for (std::size_t n = 0; n < std::min<std::size_t>(weak.Words.size(), 5); ++n) {
            const auto& [word, count] = weak.Words[n];
            words << (count > 1 ? QStringLiteral("%1 ×%2").arg(platform::fromCp950(word)).arg(count)
                                : platform::fromCp950(word));
        }
        list->setItem(row, 0, cell(platform::fromCp950(weak.Character)));
        list->setItem(row, 1, cell(QString::number(weak.Wrong), true));
        list->setItem(row, 2, cell(QString::number(weak.Missing), true));
        list->setItem(row, 3, cell(words.join(QStringLiteral("、"))));
    }
    list->resizeColumnsToContents();
    list->horizontalHeader()->setStretchLastSection(true);
}

void CHistory::OnViewRun()
{
    const int row = m_ui->runList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_runs.size())) {
        return;
    }
    HistoryStore store(m_historyPath);
    const std::optional<PracticeRun> run = store.Run(m_runs[static_cast<std::size_t>(row)].Id);
    if (!run) {
        note(store.LastError().isEmpty() ? QStringLiteral("這次練習已不在練習紀錄中。") : store.LastError(),
             this);
        return;
    }
    CShowText sheet(this);
    sheet.m_strSheetPart = run->Sheet;
    sheet.m_strDetailPart = "\r\n\r\n" + run->Detail;
    sheet.exec();
}

void CHistory::OnExportCsv()
{
    const QString preset = QDir(ExportFolder(QString())).filePath(QStringLiteral("practice-history.csv"));
    const std::optional<QString> path = ChooseSaveFile(
        this, {preset, QStringLiteral("CSV 檔 (*.csv);;所有檔案 (*)"), QStringLiteral("csv")});
    if (!path) {
        return;
    }
    std::vector<PracticeRun> oldestFirst(m_runs.rbegin(), m_runs.rend());
    QFile file(*path);
    const QByteArray csv = HistoryCsv(oldestFirst);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) != csv.size()
        || !file.flush()) {
        note(QStringLiteral("無法寫入 %1。").arg(QDir::toNativeSeparators(*path)), this);
    }
}

void CHistory::OnWritePracticeTopic()
{
    const PracticeTopicResult result
        = WritePracticeTopic(m_topicFolder, m_weak, platform::currentClock().time());
    if (!result.ok) {
        note(result.error, this);
        return;
    }
    m_ui->statusNote->setText(
        QStringLiteral("練習題目已寫入 %1，可在設定視窗選用。").arg(QDir::toNativeSeparators(result.path)));
}
