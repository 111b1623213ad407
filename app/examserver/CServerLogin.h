#pragma once
// The exam server login: the choice of the two exam servers, account and password, and
// the admission (ExamAdmission) run by 登入 with its questions shown as message boxes and
// the identity confirmation (CConfirm).

#include "examserver/ExamAdmission.h"
#include "platform/ui/ModalDialog.h"

#include <memory>
#include <string>

namespace Ui {
class CServerLogin;
}

class CServerLogin : public platform::ModalDialog, private AdmissionPrompts
{
    Q_OBJECT

public:
    explicit CServerLogin(QWidget* parent = nullptr);
    ~CServerLogin() override;

    const std::string& GetTopicText() const { return m_strTopicText; }
    bool ToPractice() const { return m_bToPractice; }
    bool Quit() const { return m_bQuit; }

    // Replaces the current connection string with the decoded registry value of a server
    // ("Connection" or "Connection2"); nothing changes when it cannot be read or decoded.
    static void ChooseServer(const char* valueName);

private:
    void OnLogin();
    void OnAccountEdited(const QString& text);

    int Message(const QString& text, platform::MessageIcon icon, platform::MessageButtons buttons) override;
    bool Confirm() override;

    std::unique_ptr<Ui::CServerLogin> m_ui;
    ExamAdmission m_admission;
    bool m_bToPractice = false;
    bool m_bQuit = false;
    std::string m_strTopicText;
};
