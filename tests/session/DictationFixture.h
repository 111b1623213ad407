#pragma once
// A practice run as the program does it, offscreen: the scoring module registered in a
// fresh registry store, the speech engine loaded from the build with its voice data, wave
// output into a WAV file in fast mode (or no sound device), a fake clock that the test
// moves 500 ms per tick, and message boxes answered by script.

#include "platform/Clock.h"
#include "platform/ui/MessageBox.h"
#include "session/CAnsEdit.h"
#include "session/CDictationDlg.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class DictationFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the topic file (UTF-8 text stored as Big5) and points the options at it.
    void useTopic(const char* utf8);
    // Builds and shows the window (standard or large); Start is not pressed yet.
    void openWindow(bool big);
    void pressStart();
    // Moves the clock by 500 ms and runs one tick, after letting the engine finish what
    // it was saying (the fast WAV output finishes every block at once).
    void tick();
    // Ticks until the window has closed or `limit` ticks have run; returns the ticks run.
    int tickUntilClosed(int limit = 400);
    // Ticks until a sentence has been read and its end handled (Reading false, Scored false).
    void tickUntilSentenceEnded(int limit = 40);
    // Commits `utf8` into the answer box as an input method does.
    void commit(const char* utf8);
    void pressEnter();
    void waitForEngine();

    CAnsEdit* answer() const;
    QString controlText(int id) const;
    bool windowOpen() const { return m_window && m_window->isVisible(); }
    // The transcript as UTF-8.
    static std::string detailUtf8();

    QTemporaryDir m_dir;
    QString m_wavPath;
    platform::FakeClock m_clock;
    std::unique_ptr<platform::ScriptedMessageBoxes> m_boxes;
    std::unique_ptr<CDictationDlg> m_window;
};
