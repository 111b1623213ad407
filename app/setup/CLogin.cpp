#include "setup/CLogin.h"

#include "examserver/ExamineeInfo.h"
#include "platform/Cp950.h"
#include "platform/ui/ControlId.h"
#include "setup/PracticeSettings.h"
#include "setup/TestOptions.h"
#include "shell/CAboutDlg.h"
#include "shell/InstalledVersion.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QPushButton* addButton(QHBoxLayout* row, QWidget* dialog, const QString& text, int id)
{
    auto* button = new QPushButton(text, dialog);
    platform::setControlId(button, id);
    row->addWidget(button);
    return button;
}

} // namespace

CLogin::CLogin(QWidget* parent)
    : ModalDialog(parent)
{
    const InstalledVersion& version = installedVersion();
    setWindowTitle(QStringLiteral("%1 V%2.%3")
                       .arg(QStringLiteral("Vellora"))
                       .arg(version.CurVersion)
                       .arg(version.CurRevision));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(platform::fromCp950(std::string_view(examineeInfo().Name)), this);
    platform::setControlId(m_name, 1004);
    form->addRow(QStringLiteral("１、請輸入您的姓名："), m_name);
    m_practice = new QRadioButton(QStringLiteral("練習模式"), this);
    platform::setControlId(m_practice, 1067);
    form->addRow(QStringLiteral("２、"), m_practice);
    m_topic = new QLineEdit(this);
    platform::setControlId(m_topic, 1006);
    m_topic->setEnabled(false);
    form->addRow(QStringLiteral("３、請輸入測驗題目："), m_topic);
    layout->addLayout(form);

    auto* row = new QHBoxLayout;
    m_ok = addButton(row, this, QStringLiteral("確定"), IDOK);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    QPushButton* quit = addButton(row, this, QStringLiteral("離開程式"), IDCANCEL);
    QPushButton* about = addButton(row, this, QStringLiteral("關於本軟體"), 57672);
    layout->addLayout(row);

    connect(m_practice, &QRadioButton::clicked, this, &CLogin::OnPracticeMode);
    connect(m_ok, &QPushButton::clicked, this, &CLogin::OnOK);
    connect(quit, &QPushButton::clicked, this, &CLogin::reject);
    connect(about, &QPushButton::clicked, this, &CLogin::OnAbout);

    // A later cycle starts from the mode and topic the previous one left.
    if (testOptions().Mode == 1) {
        ApplyMode();
    }
}

void CLogin::OnPracticeMode()
{
    testOptions().Mode = 1;
    LoadPracticeSettings();
    ApplyMode();
}

void CLogin::ApplyMode()
{
    m_practice->setChecked(true);
    m_practice->setEnabled(false);
    m_topic->setText(testOptions().TopicPath);
    m_topic->setEnabled(testOptions().ExamFileOpen != 0);
    m_ok->setEnabled(true);
}

void CLogin::OnOK()
{
    examineeInfo().Name = platform::toCp950(m_name->text()).toStdString();
    testOptions().TopicPath = m_topic->text();
    // The stored topic folder is taken from a topic file only.
    if (testOptions().Mode == 1 && QFileInfo(m_topic->text()).isFile()) {
        SavePracticeSettings(m_topic->text());
    }
    accept();
}

void CLogin::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}
