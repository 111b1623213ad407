#include "session/CDictationDlg.h"

#include "platform/Cp950.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/ControlId.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDictationDlg::CDictationDlg(QWidget* parent)
    : CDictationDlg(12, parent)
{ }

CDictationDlg::CDictationDlg(int fontPixels, QWidget* parent)
    : ModalDialog(parent)
{
    runState().Reset();
    setWindowTitle(QStringLiteral("Vellora"));
    setFont(platform::mingFont(fontPixels));

    auto* layout = new QVBoxLayout(this);
    m_examEdit = new QPlainTextEdit(this);
    platform::setControlId(m_examEdit, 1049);
    m_examEdit->setReadOnly(true);
    layout->addWidget(m_examEdit);
    auto* score = new QPushButton(QStringLiteral("評分"), this);
    platform::setControlId(score, 1003);
    layout->addWidget(score);
    connect(score, &QPushButton::clicked, this, &CDictationDlg::OnScore);
}

void CDictationDlg::SetExamText(const std::string& text)
{
    m_strExamText = text;
}

void CDictationDlg::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (testOptions().Mode == 1) {
        QFile topic(testOptions().TopicPath);
        if (topic.open(QIODevice::ReadOnly)) {
            m_strExamText = topic.readAll().toStdString();
        }
    }
    m_examEdit->setPlainText(platform::fromCp950(std::string_view(m_strExamText)));
}

void CDictationDlg::OnScore()
{
    done(IDOK);
}
