#pragma once
// The set-up dialog, first step of every cycle: name, mode and topic. IDOK starts the test,
// IDCANCEL ("離開程式") ends the program.
//
// This is the minimal set-up step (practice mode, name and topic field, about box) that
// keeps the cycle running; the complete set-up dialog with its options, topic draw and
// exam login replaces it in place.

#include "platform/ui/ModalDialog.h"

#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

class CLogin : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CLogin(QWidget* parent = nullptr);

    // The exam text fetched from the server in exam mode (Big5); empty in practice mode.
    const std::string& ServerTopicText() const { return m_strServerTopic; }

private:
    void OnPracticeMode();
    void OnOK();
    void OnAbout();
    void ApplyMode();

    std::string m_strServerTopic;
    QLineEdit* m_name = nullptr; // 1004
    QLineEdit* m_topic = nullptr; // 1006
    QRadioButton* m_practice = nullptr; // 1067
    QPushButton* m_ok = nullptr; // 1
};
