// The chart and print modules as the program gets them: loaded from the program's folder
// on first use, and, when one is missing, a clear word to the examinee while the rest
// goes on. This test program links neither module.
#include "PdfText.h"
#include "history/PracticeRun.h"
#include "history/ProgressChartView.h"
#include "history/ReportHistoryPanel.h"
#include "platform/OptionalModule.h"
#include "platform/ui/MessageBox.h"
#include "report/SheetPrinter.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const std::int64_t kStart = QDateTime(QDate(2024, 5, 12), QTime(14, 30)).toSecsSinceEpoch();

class OptionalModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousHistory = qgetenv("VELLORA_HISTORY");
        qputenv("VELLORA_HISTORY", m_dir.filePath(QStringLiteral("history.sqlite")).toUtf8());
        m_run.StartTime = kStart;
        m_run.Topic = QStringLiteral("Subject/court.txt");
        m_run.Read = m_run.Typed = 4;
        m_run.Correct = 3;
        m_run.Wrong = 1;
        m_run.TestSpan = 60;
        m_run.AccuracyPercent = 75;
        m_run.CorrectPerMinute = 3;
    }
    void TearDown() override
    {
        platform::OptionalModule::setSearchFolder({});
        qputenv("VELLORA_HISTORY", m_previousHistory);
    }

    QTemporaryDir m_dir;
    QByteArray m_previousHistory;
    PracticeRun m_run;
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(OptionalModules, MissingModulesAreToldAndTheRestGoesOn)
{
    const QTemporaryDir emptyFolder;
    platform::OptionalModule::setSearchFolder(emptyFolder.path());

    // Printing: one box that names the module; nothing printed.
    EXPECT_EQ(PrintScoreText("L1\r\n", kStart, nullptr), PrintOutcome::ModuleMissing);
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_TRUE(m_boxes.shown()[0].text.contains(QStringLiteral("libvellora-print.so")))
        << m_boxes.shown()[0].text.toStdString();
    EXPECT_EQ(m_boxes.shown()[0].caption, QStringLiteral("Vellora"));

    // The PDF file needs no module.
    const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(WriteScorePdf(pdf, "L1\r\nL2\r\n", kStart));
    EXPECT_TRUE(ReadPdfText(pdf).contains(QStringLiteral("L2")));

    // The report's history panel records the run and says why there is no chart, in the
    // panel rather than in a box.
    ReportHistoryPanel panel;
    panel.Record(m_run);
    EXPECT_TRUE(panel.RecordedId().has_value());
    EXPECT_TRUE(panel.Note().contains(QStringLiteral("libvellora-charts.so"))) << panel.Note().toStdString();
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("progressChart")), nullptr);
    EXPECT_EQ(m_boxes.shown().size(), 1u);
}

TEST_F(OptionalModules, ModulesLoadFromTheProgramFolder)
{
    platform::OptionalModule::setSearchFolder(QStringLiteral(VELLORA_BIN_DIR));

    ReportHistoryPanel panel;
    panel.Record(m_run);
    EXPECT_TRUE(panel.Note().isEmpty()) << panel.Note().toStdString();
    const auto* chart = panel.findChild<QWidget*>(QStringLiteral("progressChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_STREQ(chart->metaObject()->className(), "ProgressChart");
    EXPECT_TRUE(chart->isVisibleTo(&panel));

    platform::OptionalModule print {QString::fromLatin1(kPrintModuleFile)};
    EXPECT_NE(print.resolve(kPrintSheetEntry), nullptr) << print.errorText().toStdString();
    // A module without the entry asked for counts as unusable, with the loader's reason.
    EXPECT_EQ(print.resolve("vellora_no_such_entry"), nullptr);
    EXPECT_TRUE(print.errorText().contains(QStringLiteral("vellora_no_such_entry")))
        << print.errorText().toStdString();
    EXPECT_TRUE(m_boxes.shown().empty());
}
