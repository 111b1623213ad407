#include "examserver/CServerLogin.h"

#include "examserver/CConfirm.h"
#include "examserver/ConnectionString.h"
#include "examserver/ExamineeInfo.h"
#include "platform/Cp950.h"
#include "platform/Random.h"
#include "shell/RegistryValuesSource.h"
#include "ui_CServerLogin.h"

#include <QDateTime>

CServerLogin::CServerLogin(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CServerLogin>())
    , m_admission(*this)
{
    m_ui->setupUi(this);
    platform::seedRandom(static_cast<unsigned>(QDateTime::currentSecsSinceEpoch()));
    connect(m_ui->loginButton, &QPushButton::clicked, this, &CServerLogin::OnLogin);
    connect(m_ui->backButton, &QPushButton::clicked, this, &CServerLogin::reject);
    connect(m_ui->server1, &QRadioButton::clicked, this, [] { ChooseServer("Connection"); });
    connect(m_ui->server2, &QRadioButton::clicked, this, [] { ChooseServer("Connection2"); });
    connect(m_ui->accountEdit, &QLineEdit::textEdited, this, &CServerLogin::OnAccountEdited);
    // The examinee starts typing the account at once (the server choice is usually left).
    m_ui->accountEdit->setFocus();
}

CServerLogin::~CServerLogin() = default;

void CServerLogin::ChooseServer(const char* valueName)
{
    RegistryValuesSource source;
    if (!source.openKey()) {
        return;
    }
    const auto scrambled = source.readText(valueName, kScrambledConnectionMax + 1);
    source.closeKey();
    if (!scrambled) {
        return;
    }
    if (const auto decoded = source.decode(*scrambled)) {
        setCurrentConnectionString(*decoded);
    }
}

void CServerLogin::OnAccountEdited(const QString& text)
{
    // Typed letters become capitals, as the accounts are written.
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = c.toUpper();
        }
    }
    if (upper != text) {
        const int cursor = m_ui->accountEdit->cursorPosition();
        m_ui->accountEdit->setText(upper);
        m_ui->accountEdit->setCursorPosition(cursor);
    }
}

void CServerLogin::OnLogin()
{
    const std::string account = platform::toCp950(m_ui->accountEdit->text()).toStdString();
    const std::string password = platform::toCp950(m_ui->passwordEdit->text()).toStdString();
    const ExamAdmission::Result result = m_admission.Run(account, password);
    m_ui->accountEdit->setText(platform::fromCp950(examineeInfo().UserId));
    switch (result) {
        case ExamAdmission::Result::Admitted:
            m_strTopicText = m_admission.TopicText();
            accept();
            return;
        case ExamAdmission::Result::ToPractice:
            m_bToPractice = true;
            reject();
            return;
        case ExamAdmission::Result::Quit:
            m_bQuit = true;
            reject();
            return;
        case ExamAdmission::Result::LoginAgain:
            m_ui->accountEdit->clear();
            m_ui->passwordEdit->clear();
            // Both fields are empty again: typing starts over with the account, not in
            // whichever field held the focus before.
            m_ui->accountEdit->setFocus();
            return;
        case ExamAdmission::Result::StayOpen:
            return;
    }
}

int CServerLogin::Message(const QString& text, platform::MessageIcon icon, platform::MessageButtons buttons)
{
    return platform::messageBox(text, {}, icon, buttons, this);
}

bool CServerLogin::Confirm()
{
    CConfirm confirm(this);
    return confirm.exec() == IDOK;
}
