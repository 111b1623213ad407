#include "report/CShowText.h"

#include "platform/Cp950.h"
#include "platform/ui/ChineseFont.h"
#include "report/SheetPrinter.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"
#include "ui_CShowText.h"

namespace {

constexpr int kExamMode = 2;

} // namespace

CShowText::CShowText(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CShowText>())
{
    m_ui->setupUi(this);
    setFont(platform::mingFont(13));
    connect(m_ui->printSheetButton, &QPushButton::clicked, this, &CShowText::OnPrintSheet);
    connect(m_ui->printDetailButton, &QPushButton::clicked, this, &CShowText::OnPrintDetail);
    connect(m_ui->savePdfButton, &QPushButton::clicked, this, &CShowText::OnSavePdf);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CShowText::accept);
}

CShowText::~CShowText() = default;

int CShowText::exec()
{
    OnInitDialog();
    return ModalDialog::exec();
}

void CShowText::OnInitDialog()
{
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    QString shown = platform::fromCp950(m_strSheetPart + m_strDetailPart);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui->sheetText->setPlainText(shown);
    if (testOptions().Mode == kExamMode) {
        m_ui->printDetailButton->setEnabled(false);
    }
}

void CShowText::OnPrintSheet()
{
    PrintScoreText(m_strSheetPart, scoreTally().StartTime, this);
}

void CShowText::OnPrintDetail()
{
    PrintScoreText(m_strSheetPart + m_strDetailPart, scoreTally().StartTime, this);
}

void CShowText::OnSavePdf()
{
    const std::string text
        = testOptions().Mode == kExamMode ? m_strSheetPart : m_strSheetPart + m_strDetailPart;
    ExportScorePdf(text, scoreTally().StartTime, testOptions().ReportDir, this);
}
