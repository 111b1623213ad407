#pragma once
// The program's main window. It is never drawn: each screen of the program is a modal
// dialog of its own. 100 ms after it starts, its timer runs the whole flow once; when the
// flow ends, the window closes and the program ends. A second start of the program asks
// it to bring the current dialog forward.

#include "shell/StartupFlow.h"

#include <QAction>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <memory>

class CVelloraDlg : public QWidget
{
    Q_OBJECT

public:
    // Command id of "關於 Vellora(&A)..." in the window menu.
    static constexpr unsigned IDM_ABOUTBOX = 0x0010;

    CVelloraDlg(std::unique_ptr<FlowSteps> steps, std::unique_ptr<InstalledValuesSource> source,
                QWidget* parent = nullptr);

    // Runs the window until the flow has ended; IDOK after the cycles, IDCANCEL after a
    // load failure.
    int DoModal();

    // Window-menu commands: the about box for IDM_ABOUTBOX (low four bits ignored).
    void OnSysCommand(unsigned id);
    // Brings the dialog the examinee is working with to the front.
    void BringToFront();

    QAction* aboutAction() const { return m_about; }

    bool LaunchUpdater = true; // cleared by the command-line word "NoUpdate"

private:
    void OnTimer();
    void EndDialog(int result);

    std::unique_ptr<FlowSteps> m_steps;
    std::unique_ptr<InstalledValuesSource> m_source;
    QTimer m_timer;
    QEventLoop m_loop;
    QAction* m_about = nullptr;
    int m_result = 0;
};
