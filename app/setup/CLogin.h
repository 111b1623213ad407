#pragma once
// The set-up dialog, first step of every cycle: the examinee's name, practice or exam
// mode, the test conditions the mode lets the examinee change, and the topic. IDOK starts
// the test, IDCANCEL ("離開程式") ends the program. In exam mode the server login
// supplies identity, conditions and topic, and OK registers the run on the server.

#include "platform/ui/ModalDialog.h"

#include <QString>
#include <memory>
#include <string>

namespace Ui {
class CLogin;
}

class CLogin : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CLogin(QWidget* parent = nullptr);
    ~CLogin() override;

    // The exam text fetched from the server in exam mode (Big5); empty in practice mode.
    const std::string& ServerTopicText() const { return m_strServerTopic; }

    // Vertical position of the speed number box for the slider geometry and a level.
    static int SpeedNumberTop(int sliderTop, int sliderHeight, int level);

private:
    void RefreshControls();
    void ApplyMode();
    void ShowSpeed(int position, bool spaced);

    void OnPracticeMode();
    void OnExamMode();
    void OnDrawTopic();
    void OnChooseFile();
    void OnClear();
    void OnOK();
    void OnPracticeOK();
    void OnExamOK();
    void OnCustomTime();
    void OnSpin(int action);
    void OnSlider(int position);
    void OnHomePage(const char* valueName);
    void OnHelp();
    void OnAbout();
    void OnNotes();

    std::unique_ptr<Ui::CLogin> m_ui;
    std::string m_strServerTopic;
};
