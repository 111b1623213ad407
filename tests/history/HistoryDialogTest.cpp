// The practice history in the windows, offscreen: the report records a practice run and
// draws its chart, a damaged history leaves a note and the report goes on, exam runs are
// not recorded; the history window lists runs, opens a sheet, exports CSV and writes a
// practice topic the topic checker accepts; the set-up dialog opens it.
#include "examserver/ExamineeInfo.h"
#include "history/CHistory.h"
#include "history/HistoryCsv.h"
#include "history/HistoryStore.h"
#include "history/ProgressChart.h"
#include "history/ReportHistoryPanel.h"
#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBox.h"
#include "report/CReport.h"
#include "report/CShowText.h"
#include "report/TextReport.h"
#include "scoring/Comparison.h"
#include "session/ScoreTally.h"
#include "session/TranscriptBlock.h"
#include "session/text/TranscriptWrap.h"
#include "setup/CLogin.h"
#include "setup/TestOptions.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

std::string b5(const std::string& utf8)
{
    return platform::utf8ToCp950(utf8);
}

std::string transcript(const std::string& examUtf8, const std::string& typedUtf8)
{
    const std::string exam = b5(examUtf8);
    const std::string typed = b5(typedUtf8);
    const scoring::ScoreResult result = scoring::compareTexts(exam, typed);
    std::string marks = result.revisedAnswer;
    for (int n = 0; n < result.unTypeWords; ++n) {
        marks += b5("□");
    }
    return TranscriptBlock(session::WrapTranscript(exam, 8), session::WrapTranscript(typed, 8),
                           session::WrapTranscript(marks, 8),
                           {4, result.score, result.wrongCount, result.loseCount, result.overCount, 2});
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class History : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_historyPath = m_dir.filePath(QStringLiteral("data/history.sqlite"));
        m_previousHistory = qgetenv("VELLORA_HISTORY");
        qputenv("VELLORA_HISTORY", m_historyPath.toUtf8());
        platform::setClock(&m_clock);
        m_clock.setDateTime(QDateTime(QDate(2024, 5, 12), QTime(14, 40, 0)));
        scoreTally() = ScoreTally {};
        ScoreTally& tally = scoreTally();
        tally.StartTime = QDateTime(QDate(2024, 5, 12), QTime(14, 30, 5)).toSecsSinceEpoch();
        tally.ElapsedMs = 60'000;
        tally.Read = 4;
        tally.Typed = 4;
        tally.Correct = 3;
        tally.Wrong = 1;
        tally.Detail = transcript("法院公告", "法院公高");
        testOptions() = TestOptions {};
        testOptions().Mode = 1;
        testOptions().SpeechLevel = 5;
        testOptions().TopicPath = QStringLiteral("Subject/court.txt");
        testOptions().ReportDir = m_dir.filePath(QStringLiteral("reports"));
        QDir().mkpath(testOptions().ReportDir);
        examineeInfo() = ExamineeInfo {};
    }
    void TearDown() override
    {
        platform::setClock(nullptr);
        qputenv("VELLORA_HISTORY", m_previousHistory);
    }

    std::size_t storedRuns()
    {
        HistoryStore store(m_historyPath);
        const auto runs = store.Runs();
        return runs ? runs->size() : 0;
    }

    QTemporaryDir m_dir;
    QString m_historyPath;
    QByteArray m_previousHistory;
    platform::FakeClock m_clock;
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(History, PracticeReportRecordsTheRunAndChartsItAmongTheEarlierOnes)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        scoreTally().StartTime += 600;
        m_clock.setTickCount(static_cast<std::uint32_t>(run) * 1000); // a text report of its own
        CReport report;
        report.OnInitDialog();
        const auto* panel = report.findChild<ReportHistoryPanel*>(QStringLiteral("historyPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->RecordedId().has_value());
        EXPECT_TRUE(panel->Note().isEmpty()) << panel->Note().toStdString();
        const auto* chart = report.findChild<ProgressChart*>(QStringLiteral("progressChart"));
        ASSERT_NE(chart, nullptr);
        EXPECT_TRUE(chart->isVisibleTo(&report));
        const auto series = chart->chart()->series();
        ASSERT_EQ(series.size(), 4);
        EXPECT_EQ(qobject_cast<QLineSeries*>(series[0])->count(), run) << "one point per recorded run";
        EXPECT_EQ(qobject_cast<QXYSeries*>(series[1])->count(), 1) << "the current run marked";
        EXPECT_EQ(qobject_cast<QXYSeries*>(series[1])->at(0).x(),
                  static_cast<qreal>(scoreTally().StartTime * 1000));
    }
    HistoryStore store(m_historyPath);
    const auto runs = store.Runs(true);
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ(runs->back().Detail, scoreTally().Detail);
    EXPECT_EQ(runs->back().Topic, QStringLiteral("Subject/court.txt"));
    EXPECT_EQ(runs->back().Correct, 3);
    EXPECT_TRUE(m_boxes.shown().empty()) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(History, DamagedHistoryLeavesANoteAndTheReportGoesOn)
{
    QDir().mkpath(QFileInfo(m_historyPath).absolutePath());
    const QByteArray garbage(2048, 'x');
    {
        QFile file(m_historyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    CReport report;
    report.OnInitDialog();
    const auto* panel = report.findChild<ReportHistoryPanel*>(QStringLiteral("historyPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->RecordedId().has_value());
    EXPECT_TRUE(panel->Note().contains(QStringLiteral("損壞"))) << panel->Note().toStdString();
    EXPECT_FALSE(report.findChild<ProgressChart*>()->isVisibleTo(&report));
    EXPECT_TRUE(m_boxes.shown().empty()) << "no box holds up the report";
    EXPECT_EQ(QDir(testOptions().ReportDir).entryList(QDir::Files).size(), 1) << "the text report is saved";
    EXPECT_EQ(contents(m_historyPath), garbage);
}

TEST_F(History, ExamRunsAreNotRecorded)
{
    testOptions().Mode = 2;
    CReport report;
    report.OnInitDialog();
    EXPECT_EQ(report.findChild<ReportHistoryPanel*>(), nullptr);
    EXPECT_FALSE(QFile::exists(m_historyPath));
}

class HistoryWindow : public History
{
protected:
    void SetUp() override
    {
        History::SetUp();
        HistoryStore store(m_historyPath);
        PracticeRun first;
        first.StartTime = 1'700'000'000;
        first.Topic = QStringLiteral("Subject/a.txt");
        first.CorrectPerMinute = 30;
        first.Sheet = b5("第一次成績單\r\n");
        first.Detail = transcript("法院公告拍賣", "法院公高拍");
        PracticeRun second = first;
        second.StartTime += 3600;
        second.CorrectPerMinute = 40;
        second.Sheet = b5("第二次成績單\r\n");
        second.Detail = transcript("依法公告", "依法公高");
        ASSERT_TRUE(store.Add(first));
        ASSERT_TRUE(store.Add(second));
        m_topics = m_dir.filePath(QStringLiteral("Subject"));
        QDir().mkpath(m_topics);
        QFile topic(m_topics + QStringLiteral("/court.txt"));
        ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
        topic.write(
            QByteArray::fromStdString(b5("本院公告拍賣事項。\r\n與此無關的句子。\r\n依法告知當事人。\r\n")));
    }
    QString m_topics;
};

TEST_F(HistoryWindow, ListsRunsNewestFirstWithTheirWeakCharacters)
{
    CHistory window(m_historyPath, m_topics);
    auto* list = window.findChild<QTableWidget*>(QStringLiteral("runList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 10)->text(), QStringLiteral("40"));
    EXPECT_EQ(list->item(1, 10)->text(), QStringLiteral("30"));
    auto* weak = window.findChild<QTableWidget*>(QStringLiteral("weakList"));
    ASSERT_NE(weak, nullptr);
    ASSERT_EQ(weak->rowCount(), 2);
    EXPECT_EQ(weak->item(0, 0)->text(), QStringLiteral("告"));
    EXPECT_EQ(weak->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_TRUE(weak->item(0, 3)->text().contains(QStringLiteral("公告拍")))
        << weak->item(0, 3)->text().toStdString();
    EXPECT_EQ(weak->item(1, 0)->text(), QStringLiteral("賣"));
    EXPECT_EQ(weak->item(1, 2)->text(), QStringLiteral("1"));
}

TEST_F(HistoryWindow, OpensTheSelectedRunsSheetAndTranscript)
{
    CHistory window(m_historyPath, m_topics);
    window.findChild<QTableWidget*>(QStringLiteral("runList"))->selectRow(1);
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CShowText*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        shown = platform::findControl<QPlainTextEdit>(sheet, 1021)->toPlainText();
        sheet->reject();
    });
    window.findChild<QPushButton*>(QStringLiteral("viewButton"))->click();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("第一次成績單"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("公高拍"))) << "the transcript follows";
}

TEST_F(HistoryWindow, ExportsTheListAsCsv)
{
    const QString target = m_dir.filePath(QStringLiteral("out.csv"));
    const SaveFileChooser previous = SetSaveFileChooser(
        [&](QWidget*, const SaveFileRequest&) { return std::optional<QString>(target); });
    CHistory window(m_historyPath, m_topics);
    window.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
    SetSaveFileChooser(previous);
    HistoryStore store(m_historyPath);
    EXPECT_EQ(contents(target), HistoryCsv(*store.Runs()));
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(HistoryWindow, WritesAPracticeTopicTheCheckerAccepts)
{
    CHistory window(m_historyPath, m_topics);
    window.findChild<QPushButton*>(QStringLiteral("practiceButton"))->click();
    ASSERT_TRUE(m_boxes.shown().empty()) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
    const QStringList written
        = QDir(m_topics).entryList({QStringLiteral("weak-characters-*.txt")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    const QString path = m_topics + QLatin1Char('/') + written.front();
    EXPECT_EQ(contents(path).toStdString(), b5("本院公告拍賣事項。\r\n依法告知當事人。\r\n"));

    QProcess checker;
    checker.start(QStringLiteral(VELLORA_BIN_DIR "/vellora-topic"), {QStringLiteral("check"), path});
    ASSERT_TRUE(checker.waitForFinished(30'000));
    EXPECT_EQ(checker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(checker.exitCode(), 0) << checker.readAllStandardOutput().toStdString()
                                     << checker.readAllStandardError().toStdString();
}

TEST_F(History, SetupDialogOpensTheHistoryWindow)
{
    CLogin login;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<CHistory*>(QApplication::activeModalWidget());
        opened = window != nullptr;
        if (window) {
            window->accept();
        }
    });
    auto* button = login.findChild<QPushButton*>(QStringLiteral("historyButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(opened);
}

} // namespace
