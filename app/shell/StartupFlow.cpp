#include "shell/StartupFlow.h"

#include "examserver/ConnectionString.h"
#include "examserver/ExamSession.h"
#include "examserver/InstalledVersion.h"
#include "examserver/RunCount.h"
#include "platform/ui/MessageBox.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

namespace {

// The scrambled value whole, with its terminator.
constexpr std::size_t kConnectionBuffer = kScrambledConnectionMax + 1;
constexpr std::size_t kBuildDayBuffer = 12;

} // namespace

bool LoadInstalledValues(InstalledValuesSource& source)
{
    if (!source.openKey()) {
        return false;
    }
    bool loaded = false;
    if (const auto scrambled = source.readText("Connection", kConnectionBuffer)) {
        // A component failure fails the load, but the version values are still read.
        const auto decoded = source.decode(*scrambled);
        if (decoded) {
            setCurrentConnectionString(*decoded);
        }
        if (const auto buildDay = source.readText("BuildDay", kBuildDayBuffer)) {
            installedVersion().BuildDay = *buildDay;
            if (const auto version = source.readNumber("CurVersion")) {
                installedVersion().CurVersion = *version;
                if (const auto revision = source.readNumber("CurRevision")) {
                    installedVersion().CurRevision = *revision;
                    loaded = decoded.has_value();
                }
            }
        }
    }
    source.closeKey();
    return loaded;
}

void SetStartupValues()
{
    testOptions() = TestOptions::startupValues();
    ExamSession& session = examSession();
    session.TopicNo = 0;
    session.RegId = 0;
    session.ExamsLeft = 0;
    session.TopicCount = 0;
    session.TopicTypeMask = 0;
    runCount() = 0;
}

StartupFlow::StartupFlow(FlowSteps& steps, InstalledValuesSource& source, bool launchUpdater)
    : m_steps(steps)
    , m_source(source)
    , m_launchUpdater(launchUpdater)
{ }

int StartupFlow::run()
{
    if (!LoadInstalledValues(m_source)) {
        m_steps.showLoadFailure();
        return platform::IDCANCEL;
    }
    SetStartupValues();
    if (m_launchUpdater) {
        m_steps.launchUpdater();
    }
    m_steps.runSplash();
    const bool wide = m_steps.screenWidth() > kWideScreenLimit;
    runCycles(wide);
    return platform::IDOK;
}

void StartupFlow::runCycles(bool wide)
{
    while (true) {
        scoreTally().ResetForNewCycle();

        const SetupOutcome setup = m_steps.runSetup();
        if (setup.result == platform::IDCANCEL) {
            return;
        }
        // A later exam cycle keeps the topic until the set-up dialog draws a new one,
        // which sets RunCount back to 0.
        if (m_carriedExamText.empty() || runCount() == 0) {
            m_carriedExamText = setup.serverTopicText;
        }

        std::optional<std::string> examText;
        if (testOptions().Mode == 2) {
            examText = m_carriedExamText;
        }
        m_steps.runTestWindow(wide, examText);

        const bool again = m_steps.runReport() == platform::IDOK;
        ++runCount();
        if (!again) {
            return;
        }
    }
}
