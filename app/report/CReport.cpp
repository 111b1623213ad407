#include "report/CReport.h"

#include "examserver/ExamineeInfo.h"
#include "history/PracticeRun.h"
#include "history/ReportHistoryPanel.h"
#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/MessageBox.h"
#include "report/CShowText.h"
#include "report/ExamScoreHandler.h"
#include "report/HelpAndPortalPages.h"
#include "report/ScoreSheet.h"
#include "report/SheetPrinter.h"
#include "report/TextReport.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"
#include "ui_CReport.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace {

constexpr int kPracticeMode = 1;
constexpr int kExamMode = 2;

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

CReport::CReport(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CReport>())
    , m_scoreMenu(std::make_unique<QMenu>())
{
    m_ui->setupUi(this);
    setFont(platform::mingFont(16));

    m_scoreMenu->setTitle(QStringLiteral("Score"));
    m_scoreMenu->setFont(font());
    const auto addCommand = [this](const QString& caption, int id, void (CReport::*handler)()) {
        QAction* action = m_scoreMenu->addAction(caption);
        action->setData(id);
        connect(action, &QAction::triggered, this, handler);
    };
    addCommand(QStringLiteral("察看成績"), ID_VIEW_SCORE, &CReport::OnViewScore);
    addCommand(QStringLiteral("列印成績"), ID_PRINT_SCORE, &CReport::OnPrintScore);
    addCommand(QStringLiteral("另存成績"), ID_SAVE_SCORE, &CReport::OnSaveScore);
    addCommand(QStringLiteral("另存 PDF"), ID_SAVE_PDF, &CReport::OnSavePdf);

    connect(m_ui->scoreButton, &QPushButton::clicked, this, &CReport::OnScoreMenu);
    connect(m_ui->uploadButton, &QPushButton::clicked, this, &CReport::OnUpload);
    connect(m_ui->helpButton, &QPushButton::clicked, this, &CReport::OnHelp);
    connect(m_ui->portalButton, &QPushButton::clicked, this, &CReport::OnPortal);
    connect(m_ui->portal2Button, &QPushButton::clicked, this, &CReport::OnPortal2);
    connect(m_ui->againButton, &QPushButton::clicked, this, &CReport::accept);
    connect(m_ui->leaveButton, &QPushButton::clicked, this, &CReport::reject);
}

CReport::~CReport() = default;

int CReport::exec()
{
    OnInitDialog();
    return ModalDialog::exec();
}

void CReport::OnInitDialog()
{
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    setWindowIcon(QApplication::windowIcon()); // the program's icon, set at start-up
    m_figures = ScoreFigures::Compute(scoreTally(), testOptions().SpeechLevel);
    m_spanTest = m_figures.TestSpan;
    FillFields();
    m_strSheet = BuildScoreSheet(scoreTally(), testOptions(), examineeInfo());
    m_bManualSave = false;
    SaveReport();
    m_bManualSave = true;
    if (testOptions().Mode == kPracticeMode) {
        // Practice runs go into the local history (exam runs are the server's to keep).
        auto* history = new ReportHistoryPanel(this); // owned by the dialog
        m_ui->mainRow->insertWidget(1, history, 1);
        history->Record(MakePracticeRun(scoreTally(), testOptions(), m_figures, m_strSheet));
    }
    if (testOptions().Mode == kExamMode) {
        if (ExamScoreHandler* handler = examScoreHandler()) {
            handler->Upload({m_strSheet, m_figures}, this,
                            [this](bool enabled) { m_ui->uploadButton->setEnabled(enabled); });
        }
    }
}

void CReport::FillFields()
{
    const ScoreTally& tally = scoreTally();
    const TestOptions& options = testOptions();
    const ExamineeInfo& examinee = examineeInfo();

    m_ui->nameField->setText(platform::fromCp950(examinee.Name));
    if (options.Mode == kExamMode) {
        m_ui->ageField->setText(platform::fromCp950(examinee.Age));
        m_ui->accountField->setText(platform::fromCp950(examinee.UserId));
    }
    m_ui->topicField->setText(options.TopicPath);
    m_ui->minutesField->setText(QString::number(m_figures.TestMinutes));
    m_ui->secondsField->setText(QString::number(m_figures.TestSeconds));
    m_ui->readCountField->setText(QString::number(tally.Read));
    m_ui->correctCountField->setText(QString::number(tally.Correct));
    m_ui->readingSpeedField->setText(text(ReadingSpeedFieldText(m_figures)));
    m_ui->showTextField->setText(text(ShowTextCaption(options.ShowTextFlag)));
    m_ui->accuracyField->setText(text(AccuracyFieldText(m_figures, tally.Typed, tally.Read)));
    m_ui->correctSpeedField->setText(text(CorrectSpeedFieldText(m_figures)));
}

void CReport::OnScoreMenu()
{
    m_scoreMenu->popup(QCursor::pos());
}

void CReport::OnViewScore()
{
    CShowText sheet(this);
    sheet.m_strSheetPart = m_strSheet;
    if (testOptions().ScoreDetail) {
        sheet.m_strDetailPart = "\r\n\r\n" + scoreTally().Detail;
    }
    sheet.exec();
}

void CReport::OnPrintScore()
{
    PrintScoreText(m_strSheet, scoreTally().StartTime, this);
}

void CReport::OnSaveScore()
{
    m_bManualSave = true;
    SaveReport();
}

void CReport::OnSavePdf()
{
    ExportScorePdf(ReportText(), scoreTally().StartTime, testOptions().ReportDir, this);
}

void CReport::OnUpload()
{
    if (ExamScoreHandler* handler = examScoreHandler()) {
        handler->Upload({m_strSheet, m_figures}, this,
                        [this](bool enabled) { m_ui->uploadButton->setEnabled(enabled); });
    }
}

void CReport::OnHelp()
{
    OpenHelpPage();
}

void CReport::OnPortal()
{
    OpenPortalPage(QStringLiteral("Portal"));
}

void CReport::OnPortal2()
{
    OpenPortalPage(QStringLiteral("Portal2"));
}

void CReport::SaveReport()
{
    const int mode = testOptions().Mode;
    if (mode == kPracticeMode) {
        SaveTextReport(m_bManualSave, true);
    } else if (mode == kExamMode) {
        if (m_bManualSave) {
            SaveTextReport(true, false);
        } else if (ExamScoreHandler* handler = examScoreHandler()) {
            handler->WriteScoreFile({m_strSheet, m_figures}, this);
        }
    }
}

std::string CReport::ReportText() const
{
    if (testOptions().Mode == kExamMode) {
        return m_strSheet;
    }
    return m_strSheet + "\r\n\r\n" + scoreTally().Detail;
}

void CReport::SaveTextReport(bool withDialog, bool withDetail)
{
    QString path = TextReportName(testOptions().ReportDir, scoreTally().StartTime,
                                  platform::currentClock().tickCount());
    if (withDialog) {
        const std::optional<QString> chosen = ChooseSaveFile(
            this, {path, QStringLiteral("文件檔 (*.txt *.TXT);;所有檔案 (*)"), QStringLiteral("txt")});
        if (!chosen) {
            return;
        }
        path = *chosen;
        RemoveExistingFile(path);
    }
    const std::string bytes = withDetail ? m_strSheet + "\r\n\r\n" + scoreTally().Detail : m_strSheet;
    if (!WriteTextReport(path, bytes)) {
        platform::messageBox(SaveFailedText(), QStringLiteral("Vellora"), platform::MessageIcon::None,
                             platform::MessageButtons::Ok, this);
    }
}
