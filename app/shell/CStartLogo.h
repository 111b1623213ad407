#pragma once
// The splash window: the title picture for a moment, then the closing picture, then it
// closes by itself. The two waits can be shortened (tests, timing runs).

#include "platform/ui/ModalDialog.h"

#include <QTimer>
#include <chrono>

class QLabel;

class CStartLogo : public platform::ModalDialog
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTitleTime {700};
    static constexpr std::chrono::milliseconds kClosingTime {300};

    explicit CStartLogo(QWidget* parent = nullptr, std::chrono::milliseconds titleTime = kTitleTime,
                        std::chrono::milliseconds closingTime = kClosingTime);

    bool m_bTimed = false; // set by the flow before the window runs

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTimer();
    void OnOK();

    QLabel* m_picture = nullptr; // control 1072
    QTimer m_timer; // the title picture's time
    QTimer m_closingTimer; // the closing picture's time
    bool m_closing = false;
};
