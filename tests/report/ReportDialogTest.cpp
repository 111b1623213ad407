// The score report and the score sheet window, offscreen: fields, the automatic and the
// chosen text report, the exam-side hand-over, the sheet window, the menu, the buttons.
#include "examserver/ExamineeInfo.h"
#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/Registry.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBox.h"
#include "report/CReport.h"
#include "report/CShowText.h"
#include "report/ExamScoreHandler.h"
#include "report/ScoreSheet.h"
#include "report/SheetPrinter.h"
#include "report/TextReport.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// The same QString printer as in the PDF test, needed again here because each test file defines it
// for itself.
QT_END_NAMESPACE

namespace {

// Turns UTF-8 literals into CP950 bytes, the encoding that the tally, the examinee fields and the
// sheet strings hold here.
std::string b5(const std::string& utf8)
{
    return platform::utf8ToCp950(utf8);
}

std::string contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker instead of an empty string, so it never matches
    // an empty expectation by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<unreadable>");
}

QString fieldText(const QWidget& dialog, int id)
{
    const auto* field = platform::findControl<QLineEdit>(&dialog, id);
    // A missing control gives text that names its id. An expected empty field therefore cannot
    // pass because the control was not found.
    return field ? field->text() : QStringLiteral("<no control %1>").arg(id);
}

QPushButton* button(const QWidget& dialog, int id)
{
    // This returns null when no push button has the id. Callers dereference the result directly,
    // so a missing button crashes the test instead of failing it.
    return platform::findControl<QPushButton>(&dialog, id);
}

// Records what the exam side is asked to do.
class RecordingExamHandler : public ExamScoreHandler
{
public:
    // The test owns this record. The handler only refers to it, so it must outlive the handler
    // that SetExamScoreHandler installs.
    struct Calls
    {
        std::vector<std::string> scoreFiles; // sheets handed over
        int uploads = 0;
        bool enableOnUpload = true;
    };
    explicit RecordingExamHandler(Calls& calls)
        : m_calls(calls)
    { }
    void WriteScoreFile(const ExamReportData& report, QWidget*) override
    {
        // Only the sheet text is kept, which lets tests compare it with report.Sheet() and count
        // how many times a sheet was handed over.
        m_calls.scoreFiles.push_back(report.sheet);
    }
    void Upload(const ExamReportData&, QWidget*, const std::function<void(bool)>& enableUploadButton) override
    {
        ++m_calls.uploads;
        // The callback is answered with enableOnUpload, so the test decides whether the upload
        // button stays enabled after each upload.
        enableUploadButton(m_calls.enableOnUpload);
    }

private:
    // This is a reference, not a copy. TearDown removes the handler so that it cannot outlive a
    // Calls object on a test's stack.
    Calls& m_calls;
};

// Opens links by recording them instead of starting a browser.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    LinkRecorder()
    {
        // Registering for http, https and file sends QDesktopServices::openUrl to the open slot
        // instead of the desktop. The slot is named by string, so it must match the slot declared
        // below.
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
        }
    }
    ~LinkRecorder() override
    {
        // The handlers are unregistered so that later tests open links normally and never call a
        // destroyed recorder.
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    // Links are appended in the order they were opened.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class Report : public ::testing::Test
{
protected:
    // Every test starts from freshly reset global tally, options and examinee objects plus a fake
    // clock. Values from one test therefore never leak into the next.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::setClock(&m_clock);
        // The tick count, together with the start time, goes into the automatic report's file
        // name, so generatedReport can predict that name.
        m_clock.setTickCount(0x00ABCDEF);
        scoreTally() = ScoreTally {};
        ScoreTally& tally = scoreTally();
        tally.StartTime = QDateTime(QDate(2024, 5, 12), QTime(14, 30, 5)).toSecsSinceEpoch();
        // 65432 ms gives a 65-second span. Reading 120 with 100 correct gives 83.33 % accuracy and
        // a speed field of " 92" (100 × 60000 / 65432 ≈ 91.7).
        tally.ElapsedMs = 65432;
        tally.Read = 120;
        tally.Typed = 110;
        tally.Correct = 100;
        tally.Wrong = 6;
        tally.Missing = 14;
        tally.Extra = 4;
        // A CP950 transcript. It follows the sheet, after a blank line, in saved reports and in
        // the sheet window when ScoreDetail is set.
        tally.Detail = b5("第1句\r\n  法院開庭\r\n");
        testOptions() = TestOptions {};
        TestOptions& options = testOptions();
        options.Mode = 1;
        options.SpeechLevel = 5;
        options.ShowTextFlag = 3;
        options.WaitUser = true;
        options.ScoreDetail = true;
        options.TopicPath = QStringLiteral("Subject/法院01.txt");
        // Pointing the report folder at the temporary directory keeps automatic reports inside it,
        // where filesInReportDir can list them.
        options.ReportDir = m_dir.path();
        examineeInfo() = ExamineeInfo {};
        examineeInfo().Name = b5("王小明");
        examineeInfo().Age = b5("45");
        examineeInfo().UserId = b5("A123");
    }
    void TearDown() override
    {
        platform::setClock(nullptr);
        // Clearing the exam handler drops any RecordingExamHandler before its Calls object goes
        // out of scope.
        SetExamScoreHandler(nullptr);
    }

    QString generatedReport() const
    {
        // The path the dialog is expected to use, computed from the same folder, start time and
        // tick count.
        return TextReportName(m_dir.path(), scoreTally().StartTime, m_clock.tickCount());
    }
    QStringList filesInReportDir() const { return QDir(m_dir.path()).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    platform::FakeClock m_clock;
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(Report, PracticeReportShowsTheRunAndSavesItsTextReportWithoutAsking)
{
    // A chooser that fails the test if it is asked. The automatic report must save without asking.
    const SaveFileChooser previous = SetSaveFileChooser([](QWidget*, const SaveFileRequest&) {
        ADD_FAILURE() << "the automatic report asked for a file";
        return std::optional<QString>();
    });
    CReport report;
    // OnInitDialog fills the fields and, in practice mode, also writes the automatic text report.
    report.OnInitDialog();
    SetSaveFileChooser(previous);

    const struct
    {
        int id;
        QString text;
    } fields[] = {
        {1013, QStringLiteral("王小明")},
        {1022, {}}, // age and account only in exam mode
        {1015, {}},
        {1014, QStringLiteral("Subject/法院01.txt")},
        {1017, QStringLiteral("約 100 字／分鐘")},
        {1018, QStringLiteral("不顯示")},
        {1016, QStringLiteral("1")},
        {1019, QStringLiteral("5")},
        {1020, QStringLiteral("120")},
        {1021, QStringLiteral("100")},
        {1023, QStringLiteral("83.33")},
        {1025, QStringLiteral(" 92")},
    };
    for (const auto& field : fields) {
        EXPECT_EQ(fieldText(report, field.id), field.text) << "control " << field.id;
    }
    // 65432 ms counts as 65 whole seconds.
    EXPECT_EQ(report.m_spanTest, 65);
    EXPECT_TRUE(report.m_bManualSave);
    // In practice mode the upload button stays disabled.
    EXPECT_FALSE(button(report, 1003)->isEnabled());
    EXPECT_EQ(report.Sheet(), BuildScoreSheet(scoreTally(), testOptions(), examineeInfo()));

    EXPECT_TRUE(m_boxes.shown().empty());
    // Exactly one file is written, and it carries the predicted name.
    EXPECT_EQ(filesInReportDir(), QStringList {QFileInfo(generatedReport()).fileName()});
    // The report holds the sheet, a blank line and the transcript, because ScoreDetail is set.
    EXPECT_EQ(contents(generatedReport()), report.Sheet() + "\r\n\r\n" + scoreTally().Detail);
    // The saved report is left read-only for its owner.
    EXPECT_FALSE(QFile(generatedReport()).permissions() & QFileDevice::WriteOwner);
}

TEST_F(Report, AutomaticReportThatCannotBeWrittenSaysSoAndTheReportStillOpens)
{
    for (const bool missingFolder : {true, false}) {
        SCOPED_TRACE(missingFolder ? "missing folder" : "read-only report of the same name");
        m_boxes.clear();
        if (missingFolder) {
            testOptions().ReportDir = m_dir.filePath(QStringLiteral("none"));
        } else {
            testOptions().ReportDir = m_dir.path();
            // An earlier report of the same name, written read-only, blocks the automatic save in
            // the same way that a missing folder does.
            ASSERT_TRUE(WriteTextReport(generatedReport(), "earlier"));
        }
        CReport report;
        report.OnInitDialog();
        // Either failure shows exactly one box, and the fields are still filled afterwards.
        ASSERT_EQ(m_boxes.shown().size(), 1u);
        EXPECT_EQ(m_boxes.shown()[0].text,
                  QStringLiteral("無法儲存報告，\n可能有同檔名的檔案存在，或是儲存目錄不存在。"));
        EXPECT_EQ(m_boxes.shown()[0].caption, QStringLiteral("Vellora"));
        EXPECT_EQ(fieldText(report, 1013), QStringLiteral("王小明"));
    }
    // After the second pass the earlier read-only report still holds its own text.
    EXPECT_EQ(contents(generatedReport()), "earlier");
}

TEST_F(Report, SaveCommandAsksAndReplacesTheChosenFile)
{
    CReport report;
    report.OnInitDialog();
    const QString chosen = m_dir.filePath(QStringLiteral("mine.txt"));
    ASSERT_TRUE(WriteTextReport(chosen, "an older read-only report"));
    std::optional<SaveFileRequest> asked;
    std::optional<QString> answer;
    const SaveFileChooser previous = SetSaveFileChooser([&](QWidget*, const SaveFileRequest& request) {
        asked = request;
        return answer;
    });

    // answer is still empty here, so the chooser cancels. The chosen file must be unchanged, yet
    // the request is still checked.
    report.OnSaveScore(); // cancelled
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->presetPath, generatedReport());
    EXPECT_EQ(asked->defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(contents(chosen), "an older read-only report");

    answer = chosen;
    // This time the chooser answers with the chosen file. The save replaces it even though the
    // older copy is read-only, and leaves the result read-only again.
    report.OnSaveScore();
    SetSaveFileChooser(previous);
    EXPECT_EQ(contents(chosen), report.Sheet() + "\r\n\r\n" + scoreTally().Detail);
    EXPECT_FALSE(QFile(chosen).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(Report, ExamRunHandsScoreFileAndUploadToTheExamSide)
{
    testOptions().Mode = 2;
    RecordingExamHandler::Calls calls;
    // Leaving the button enabled during the first upload stands for a run whose upload may be
    // tried again.
    calls.enableOnUpload = true; // a declined retry
    SetExamScoreHandler(std::make_unique<RecordingExamHandler>(calls));
    CReport report;
    // In exam mode, starting the dialog hands over the sheet once and uploads once.
    report.OnInitDialog();

    EXPECT_EQ(fieldText(report, 1022), QStringLiteral("45"));
    EXPECT_EQ(fieldText(report, 1015), QStringLiteral("A123"));
    ASSERT_EQ(calls.scoreFiles.size(), 1u);
    EXPECT_EQ(calls.scoreFiles[0], report.Sheet());
    EXPECT_EQ(calls.uploads, 1);
    EXPECT_TRUE(filesInReportDir().isEmpty()) << "no text report in exam mode";
    QPushButton* upload = button(report, 1003);
    ASSERT_TRUE(upload->isEnabled());
    // With false, the next upload disables the button.
    calls.enableOnUpload = false; // the later upload succeeds
    upload->click();
    EXPECT_EQ(calls.uploads, 2);
    EXPECT_FALSE(upload->isEnabled());

    // The save command of an exam run writes the sheet alone.
    const QString chosen = m_dir.filePath(QStringLiteral("exam.txt"));
    const SaveFileChooser previous = SetSaveFileChooser(
        [&](QWidget*, const SaveFileRequest&) { return std::optional<QString>(chosen); });
    // The save command of an exam run writes the sheet without the transcript and hands nothing
    // more to the exam side.
    report.OnSaveScore();
    SetSaveFileChooser(previous);
    EXPECT_EQ(contents(chosen), report.Sheet());
    EXPECT_EQ(calls.scoreFiles.size(), 1u);
}

TEST_F(Report, ModesWithoutASaveWriteNothing)
{
    for (const int mode : {2, 0, 3}) {
        // Mode 2 with no handler installed behaves like the unknown modes 0 and 3: no report file,
        // a disabled upload button and no message box.
        testOptions().Mode = mode; // exam mode with no exam side installed, and unknown modes
        CReport report;
        report.OnInitDialog();
        EXPECT_TRUE(filesInReportDir().isEmpty()) << "mode " << mode;
        EXPECT_FALSE(button(report, 1003)->isEnabled());
    }
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(Report, SheetWindowShowsSheetAndTranscriptAndLocksDetailPrintingInExams)
{
    const struct
    {
        int mode;
        bool scoreDetail;
    } cases[] = {{1, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " detail " << c.scoreDetail);
        testOptions().Mode = c.mode;
        testOptions().ScoreDetail = c.scoreDetail;
        CReport report;
        report.OnInitDialog();
        QString shown;
        bool detailEnabled = false;
        QString title;
        // OnViewScore runs the sheet window modally. The zero-delay timer fires inside that loop,
        // reads the window and clicks button 1 so that OnViewScore returns.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CShowText*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            title = sheet->windowTitle();
            shown = platform::findControl<QPlainTextEdit>(sheet, 1021)->toPlainText();
            detailEnabled = button(*sheet, 1084)->isEnabled();
            button(*sheet, 1)->click();
        });
        report.OnViewScore();
        // The transcript is expected only when ScoreDetail is set. The CP950 text is decoded and
        // CRLF turned into LF to match what QPlainTextEdit returns.
        std::string expected
            = report.Sheet() + (c.scoreDetail ? "\r\n\r\n" + scoreTally().Detail : std::string());
        EXPECT_EQ(shown, platform::fromCp950(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_EQ(title, QStringLiteral("Vellora—您的成績單"));
        // The detail button is disabled in exam mode only.
        EXPECT_EQ(detailEnabled, c.mode != 2);
    }
}

TEST_F(Report, SheetWindowPdfHoldsTheTranscriptInPracticeOnly)
{
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        testOptions().Mode = mode;
        const QString pdf = m_dir.filePath(QStringLiteral("sheet%1.pdf").arg(mode));
        const SaveFileChooser previous = SetSaveFileChooser(
            [&](QWidget*, const SaveFileRequest&) { return std::optional<QString>(pdf); });
        CShowText sheet;
        sheet.m_strSheetPart = b5("姓　　名　：王小明\r\n");
        // The detail part starts with the same blank-line separator that the sheet window itself
        // adds.
        sheet.m_strDetailPart = "\r\n\r\n" + scoreTally().Detail;
        sheet.OnInitDialog();
        // Button 1085 exports through the save chooser, which answers with this mode's own PDF
        // path.
        button(sheet, 1085)->click();
        SetSaveFileChooser(previous);

        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString saved = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(saved.contains(QStringLiteral("王小明"))) << saved.toStdString();
        // In practice mode the transcript appears in the PDF; in exam mode it is left out.
        EXPECT_EQ(saved.contains(QStringLiteral("法院開庭")), mode == 1) << saved.toStdString();
    }
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(Report, ScoreMenuCommandsAndPrintingTheSheet)
{
    CReport report;
    report.OnInitDialog();
    QStringList captions;
    QList<int> ids;
    for (QAction* action : report.ScoreMenu()->actions()) {
        captions << action->text();
        ids << action->data().toInt();
    }
    EXPECT_EQ(captions,
              (QStringList {QStringLiteral("察看成績"), QStringLiteral("列印成績"),
                            QStringLiteral("另存成績"), QStringLiteral("另存 PDF")}));
    // The menu ids are compared in the same order as the captions, so each caption keeps its id.
    EXPECT_EQ(ids, (QList<int> {32771, 32772, 32773, 32774}));

    // 列印成績 prints the sheet alone.
    const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
    const PrinterChooser previous = SetPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return PrinterChoice::Chosen;
    });
    // The second action prints through the chooser, which redirects the printer to a PDF that
    // pdftotext can read back.
    report.ScoreMenu()->actions().at(1)->trigger();
    SetPrinterChooser(previous);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("王小明"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("法院開庭")))
        << "the transcript is not on the printed sheet";
}

TEST_F(Report, ButtonsEndTheDialogWithTheFlowsResults)
{
    for (const int id : {platform::IDOK, platform::IDCANCEL}) {
        CReport report;
        // The click is queued on the report, so it runs inside exec's event loop. exec then
        // returns the id of the button that was clicked.
        QTimer::singleShot(0, &report, [&report, id] { button(report, id)->click(); });
        EXPECT_EQ(report.exec(), id);
    }
}

TEST_F(Report, HelpAndPortalPagesOpenThroughTheDesktopAndMissingOnesDoNothing)
{
    LinkRecorder links;
    QTemporaryDir store;
    // The environment variable is pointed at an empty directory, and the current directory becomes
    // the report folder. Doc/Help.htm is created later under that current directory.
    qputenv("MORVANE_HOME", store.path().toUtf8());
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    CReport report;

    // Before any key or help file exists, all three buttons must open nothing.
    button(report, 1005)->click(); // no key at all
    button(report, 1006)->click();
    button(report, 57670)->click(); // no help page
    EXPECT_TRUE(links.opened.isEmpty());

    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser,
                                            QStringLiteral("Software\\Morvane\\Vellora"), key),
              platform::RegStatus::Ok);
    // Only the Portal value is written. Button 1006 uses Portal2, so it must stay silent.
    ASSERT_EQ(key.setString(QStringLiteral("Portal"), QStringLiteral("https://portal.example/clerks")),
              platform::RegStatus::Ok);
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Doc")));
    QFile help(m_dir.filePath(QStringLiteral("Doc/Help.htm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();

    button(report, 1005)->click();
    button(report, 1006)->click(); // Portal2 still missing
    button(report, 57670)->click();
    // The directory and the environment are restored before the assertions. A failed ASSERT would
    // otherwise leave them changed for later tests.
    QDir::setCurrent(oldCurrent);
    qunsetenv("MORVANE_HOME");
    ASSERT_EQ(links.opened.size(), 2);
    EXPECT_EQ(links.opened[0], QUrl(QStringLiteral("https://portal.example/clerks")));
    // The help page opens as a file URL with its absolute path.
    EXPECT_EQ(links.opened[1], QUrl::fromLocalFile(QFileInfo(help).absoluteFilePath()));
}

TEST_F(Report, EveryControlHasAnAccessibleName)
{
    CReport report;
    CShowText sheet;
    for (QWidget* dialog : {static_cast<QWidget*>(&report), static_cast<QWidget*>(&sheet)}) {
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            // Children with control id 0 are skipped, so only the numbered controls need a name.
            if (platform::controlId(control) == 0) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
                << dialog->metaObject()->className() << " control " << platform::controlId(control);
        }
    }
}

#include "ReportDialogTest.moc"
