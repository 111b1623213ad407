#include "platform/automation/Automation.h"
#include "platform/ui/MessageBox.h"
#include "session/CDictationDlg.h"
#include "session/ProgramExit.h"
#include "session/SpeechLibrary.h"
#include "setup/TestOptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

platform::ScriptedMessageBoxes* g_boxes = nullptr;

// Prints what the boxes showed, then ends the process as the program does.
void reportAndExit()
{
    for (const QString& text : g_boxes->texts())
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Builds and shows a test window in a child process with the library folder given.
void runWindow(const QString& libraryFolder)
{
    static int argc = 1;
    static char name[] = "session-startup";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::ScriptedMessageBoxes boxes;
    g_boxes = &boxes;
    session::SetTerminateHook(reportAndExit);
    SpeechLibrary::setSearchFolder(libraryFolder);
    CDictationDlg window;
    window.show();
    std::fprintf(stderr, "window shown\n");
    std::_Exit(0);
}

class StartupFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(m_dir.isValid());
        qputenv("MORVANE_HOME", m_dir.path().toUtf8());
        testOptions() = TestOptions::startupValues();
        testOptions().Mode = 1;
    }
    QTemporaryDir m_dir;
};

TEST_F(StartupFailure, MissingSpeechLibraryEndsTheProgramWithItsMessage)
{
    EXPECT_EXIT(runWindow(m_dir.path()), ::testing::ExitedWithCode(EXIT_FAILURE),
                "box: 無法載入tvspeech.dll\n請察看檔案路徑");
}

// A library of that name without the engine's entry points counts as missing.
TEST_F(StartupFailure, SpeechLibraryWithoutItsEntryPointsCountsAsMissing)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(VELLORA_BIN_DIR "/libvellora-platform.so"),
                            m_dir.filePath(QStringLiteral("libtvspeech.so"))));
    EXPECT_EXIT(runWindow(m_dir.path()), ::testing::ExitedWithCode(EXIT_FAILURE),
                "box: 無法載入tvspeech.dll\n請察看檔案路徑");
}

// The scoring module is not registered in this store.
TEST_F(StartupFailure, UnregisteredScoringObjectEndsTheProgramWithItsMessage)
{
    EXPECT_EXIT(runWindow(QStringLiteral(VELLORA_BIN_DIR)), ::testing::ExitedWithCode(EXIT_FAILURE),
                "box: COM 元件載入錯誤！");
}

TEST_F(StartupFailure, MissingTopicFileEndsTheProgramWithItsMessage)
{
    testOptions().TopicPath = m_dir.filePath(QStringLiteral("none.txt"));
    void* module = dlopen(VELLORA_BIN_DIR "/ardenix.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto registerServer
        = reinterpret_cast<platform::DllRegisterServerFunction>(dlsym(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), platform::S_OK);
    EXPECT_EXIT(runWindow(QStringLiteral(VELLORA_BIN_DIR)), ::testing::ExitedWithCode(EXIT_FAILURE),
                "box: 無法開啟測驗題目檔！");
}

} // namespace
