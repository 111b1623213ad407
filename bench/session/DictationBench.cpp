// The test window's work per tick and per Enter, with the real window, answer box and
// scoring module (offscreen, no sound device, a fake clock).

#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/automation/Automation.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBox.h"
#include "session/CAnsEdit.h"
#include "session/CDictationDlg.h"
#include "session/ScoreTally.h"
#include "session/SpeechLibrary.h"
#include "setup/TestOptions.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <memory>

namespace {

// A court text of 100 characters, repeated and varied to any length.
constexpr const char* kPassage
    = "本院審理被告涉嫌詐欺一案，經檢察官提起公訴，被告於準備程序中坦承犯行，"
      "並與告訴人達成和解，請求從輕量刑。審判長宣示辯論終結，定於下週三上午十點宣判，"
      "請當事人準時到庭聽判。";

std::string passage(std::size_t characters)
{
    const std::u16string unit = platform::cp950ToUtf16(platform::utf8ToCp950(kPassage));
    std::u16string text;
    while (text.size() < characters)
        text += unit;
    text.resize(characters);
    return platform::utf16ToCp950(text);
}

// What an examinee types for `exam`: a wrong character every 37, one left out every 53.
std::string typedFrom(const std::string& exam)
{
    const std::u16string units = platform::cp950ToUtf16(exam);
    std::u16string typed;
    for (std::size_t n = 0; n < units.size(); ++n) {
        if (n % 53 == 52)
            continue;
        typed += n % 37 == 36 ? u'汽' : units[n];
    }
    return platform::utf16ToCp950(typed);
}

struct Environment
{
    QTemporaryDir home;
    platform::FakeClock clock;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;

    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("MORVANE_HOME", home.path().toUtf8());
        qputenv("TVSPEECH_WAVEOUT", "none");
        static int argc = 1;
        static char name[] = "session-bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        void* module = dlopen(VELLORA_BIN_DIR "/ardenix.so", RTLD_NOW | RTLD_LOCAL);
        if (auto registerServer = module
                ? reinterpret_cast<platform::DllRegisterServerFunction>(dlsym(module, "DllRegisterServer"))
                : nullptr)
            registerServer();
        SpeechLibrary::setSearchFolder(QStringLiteral(VELLORA_BIN_DIR));
        CDictationDlg::SetManualTicks(true);
        platform::setClock(&clock);
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
};

Environment& environment()
{
    static Environment env;
    return env;
}

// A started exam-mode window with nothing left to read.
std::unique_ptr<CDictationDlg> startedWindow(bool waitUser)
{
    TestOptions& options = testOptions();
    options = TestOptions::startupValues();
    options.Mode = 2;
    options.ExamTimeSpan = 0;
    options.ShowSpeed = true;
    auto window = std::make_unique<CDictationDlg>();
    window->SetExamText({});
    window->show();
    options.WaitUser = waitUser; // the silent start-up would have forced wait mode
    options.ShowTextFlag = 1;
    platform::findControl<QPushButton>(window.get(), 1002)->click();
    scoreTally().ResetForNewCycle();
    return window;
}

void BM_TickWith2000PendingAnd2000Typed(benchmark::State& state)
{
    Environment& env = environment();
    auto window = startedWindow(false);
    const std::string exam = passage(2000);
    runState().Pending = exam;
    runState().Scored = true;
    auto* answer = platform::findControl<CAnsEdit>(window.get(), 1001);
    answer->setPlainText(platform::fromCp950(std::string_view(typedFrom(passage(2100)).substr(0, 4000))));
    for (auto _ : state) {
        env.clock.advance(500);
        window->OnTimer();
    }
}
BENCHMARK(BM_TickWith2000PendingAnd2000Typed)->Unit(benchmark::kMicrosecond);

void BM_EnterScoring200CharSentence(benchmark::State& state)
{
    Environment& env = environment();
    auto window = startedWindow(true);
    auto* answer = platform::findControl<CAnsEdit>(window.get(), 1001);
    const std::string exam = passage(200);
    const QString typed = platform::fromCp950(std::string_view(typedFrom(exam)));
    for (auto _ : state) {
        state.PauseTiming();
        runState().Pending = exam;
        runState().Reading = false;
        answer->setPlainText(typed);
        if (scoreTally().Detail.size() > 1'000'000)
            scoreTally().ResetForNewCycle();
        env.clock.advance(3000);
        state.ResumeTiming();
        answer->PressEnter();
    }
}
BENCHMARK(BM_EnterScoring200CharSentence)->Unit(benchmark::kMicrosecond);

} // namespace
