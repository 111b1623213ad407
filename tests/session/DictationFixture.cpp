/*
 * Fixture for driving a dictation window with the real speech engine. Once per suite it sets a
 * temporary home, loads a shared library and calls its registration function, loads the speech
 * library to reach its stop flag, and switches the window to manual timer ticks. Each test gets a
 * fresh current directory with the speech data linked in, speech written to a file in fast mode, a
 * test clock, scripted message boxes, reset options and a reset score tally. Time only moves
 * through tick, which waits for the engine, advances the clock 500 ms and calls OnTimer.
 */
#include "DictationFixture.h"

#include "../shell/QtApp.h"
#include "platform/Cp950.h"
#include "platform/automation/Automation.h"
#include "platform/ui/ControlId.h"
#include "session/CDictationDlgBig.h"
#include "session/ScoreTally.h"
#include "session/SpeechLibrary.h"
#include "setup/TestOptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <dlfcn.h>

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

QString speechDataFolder()
{
    // The environment variable overrides the data folder; otherwise the folder in the build's
    // binary directory is used.
    const QString over = qEnvironmentVariable("VELLORA_TEST_SPKTAB");
    return over.isEmpty() ? QStringLiteral(VELLORA_BIN_DIR "/SPKTAB") : over;
}

// Set in SetUpTestSuite and read by waitForEngine, so it must be set before any tick.
int (*g_isStop)() = nullptr;

} // namespace

void DictationFixture::SetUpTestSuite()
{
    // Static so the folder outlives every test in the suite, since the home variable keeps
    // pointing at it.
    static QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("MORVANE_HOME", home.path().toUtf8());
    void* module = dlopen(VELLORA_BIN_DIR "/ardenix.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto registerServer
        = reinterpret_cast<platform::DllRegisterServerFunction>(dlsym(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), platform::S_OK);
    SpeechLibrary::setSearchFolder(QStringLiteral(VELLORA_BIN_DIR));
    void* speech = dlopen(VELLORA_BIN_DIR "/libtvspeech.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(speech, nullptr) << dlerror();
    g_isStop = reinterpret_cast<int (*)()>(dlsym(speech, "_TVVOC_isStop"));
    ASSERT_NE(g_isStop, nullptr);
    ASSERT_TRUE(QDir(speechDataFolder()).exists(QStringLiteral("OKMAIN.WAV")))
        << "speech data missing in " << speechDataFolder().toStdString()
        << " (build with the data, or set VELLORA_TEST_SPKTAB)";
    // Timers then fire only from tick.
    CDictationDlg::SetManualTicks(true);
}

void DictationFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The engine finds its data relative to the current directory, as in the program's folder.
    ASSERT_TRUE(QFile::link(speechDataFolder(), m_dir.filePath(QStringLiteral("SPKTAB"))));
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_wavPath = m_dir.filePath(QStringLiteral("speech.wav"));
    qputenv("TVSPEECH_WAVEOUT", ("file:" + m_wavPath + ",fast").toUtf8());
    // Cleared in TearDown, since m_clock dies with the fixture.
    platform::setClock(&m_clock);
    m_boxes = std::make_unique<platform::ScriptedMessageBoxes>();

    TestOptions& options = testOptions();
    // Startup values first, so no option set by an earlier test carries over; the lines after are
    // this fixture's defaults, which tests may change.
    options = TestOptions::startupValues();
    options.Mode = 1;
    options.ExamTimeSpan = 0;
    options.ShowTextFlag = 1;
    options.ShowInputFlag = 2;
    options.ShowSpeed = true;
    options.SpeechLevel = 5;
    options.WaitUser = true;
    options.Ding = true;
    scoreTally().ResetForNewCycle();
}

void DictationFixture::TearDown()
{
    // The window goes first, while the scripted boxes and the clock it may use still exist.
    m_window.reset();
    m_boxes.reset();
    platform::setClock(nullptr);
    QDir::setCurrent(QStringLiteral(VELLORA_BIN_DIR));
    qunsetenv("TVSPEECH_WAVEOUT");
}

void DictationFixture::useTopic(const char* utf8)
{
    const QString path = m_dir.filePath(QStringLiteral("topic.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string big5 = platform::utf8ToCp950(utf8);
    file.write(big5.data(), static_cast<qint64>(big5.size()));
    testOptions().TopicPath = path;
}

void DictationFixture::openWindow(bool big)
{
    if (big)
        m_window = std::make_unique<CDictationDlgBig>();
    else
        m_window = std::make_unique<CDictationDlg>();
    m_window->show();
}

void DictationFixture::pressStart()
{
    platform::findControl<QPushButton>(m_window.get(), 1002)->click();
}

void DictationFixture::waitForEngine()
{
    // Real waiting is bounded; the engine in fast mode needs only a few event rounds.
    for (int round = 0; round < 2000 && (g_isStop() & 0xFF) == 0; ++round) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
}

void DictationFixture::tick()
{
    waitForEngine();
    // Each tick is 500 ms of clock time, so tickUntilClosed(limit) covers at most limit × 500 ms.
    m_clock.advance(500);
    m_window->OnTimer();
}

int DictationFixture::tickUntilClosed(int limit)
{
    int ticks = 0;
    while (windowOpen() && ticks < limit) {
        tick();
        ++ticks;
    }
    return ticks;
}

void DictationFixture::tickUntilSentenceEnded(int limit)
{
    // A sentence already being read counts as begun. The method returns on the first tick where
    // reading has stopped after being seen, and fails the test after limit ticks.
    bool begun = runState().Reading;
    for (int n = 0; n < limit; ++n) {
        tick();
        if (runState().Reading)
            begun = true;
        else if (begun)
            return;
    }
    ADD_FAILURE() << "no sentence ended within " << limit << " ticks";
}

void DictationFixture::commit(const char* utf8)
{
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8(utf8));
    QApplication::sendEvent(answer(), &event);
}

void DictationFixture::pressEnter()
{
    QTest::keyClick(answer(), Qt::Key_Return);
}

CAnsEdit* DictationFixture::answer() const
{
    return platform::findControl<CAnsEdit>(m_window.get(), 1001);
}

QString DictationFixture::controlText(int id) const
{
    // A single-line box is tried first, then a plain text box; other ids give an empty string.
    if (auto* line = platform::findControl<QLineEdit>(m_window.get(), id))
        return line->text();
    if (auto* text = platform::findControl<QPlainTextEdit>(m_window.get(), id))
        return text->toPlainText();
    return {};
}

std::string DictationFixture::detailUtf8()
{
    return platform::cp950ToUtf8(scoreTally().Detail);
}
