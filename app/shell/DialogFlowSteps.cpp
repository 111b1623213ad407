#include "shell/DialogFlowSteps.h"

#include "platform/ui/MessageBox.h"
#include "report/CReport.h"
#include "session/CDictationDlg.h"
#include "session/CDictationDlgBig.h"
#include "setup/CLogin.h"
#include "shell/CStartLogo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

std::int64_t monotonicNanoseconds(std::chrono::steady_clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
}

// Closes a dialog with IDCANCEL once it has been shown, after writing to standard output
// when that was (monotonic clock) and how long the splash took, for the start-up timing.
class CloseWhenShown : public QObject
{
public:
    explicit CloseWhenShown(std::chrono::nanoseconds splashTime)
        : m_splashTime(splashTime)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            std::printf("shown=%lld splash=%lld\n",
                        static_cast<long long>(monotonicNanoseconds(std::chrono::steady_clock::now())),
                        static_cast<long long>(m_splashTime.count()));
            std::fflush(stdout);
            auto* dialog = static_cast<QDialog*>(watched);
            QTimer::singleShot(0, dialog, [dialog] { dialog->done(platform::IDCANCEL); });
        }
        return false;
    }

private:
    std::chrono::nanoseconds m_splashTime;
};

} // namespace

DialogFlowSettings DialogFlowSettings::fromEnvironment()
{
    DialogFlowSettings settings;
    if (qEnvironmentVariableIntValue("VELLORA_NO_SPLASH_WAIT") != 0) {
        settings.splashTitleTime = settings.splashClosingTime = std::chrono::milliseconds(0);
    }
    settings.exitAtSetup = qEnvironmentVariableIntValue("VELLORA_EXIT_AT_SETUP") != 0;
    settings.updaterFolder = QCoreApplication::applicationDirPath();
    return settings;
}

bool StartUpdater(const QString& folder)
{
    const QFileInfo updater(QDir(folder).filePath(QStringLiteral("MVUpdate")));
    if (!updater.isFile() || !updater.isExecutable()) {
        return false;
    }
    return QProcess::startDetached(updater.absoluteFilePath(), {});
}

DialogFlowSteps::DialogFlowSteps(DialogFlowSettings settings)
    : m_settings(std::move(settings))
{ }

void DialogFlowSteps::showLoadFailure()
{
    platform::messageBox(QStringLiteral("程式載入資訊錯誤！！"), QStringLiteral("Vellora"),
                         platform::MessageIcon::Exclamation, platform::MessageButtons::Ok);
}

void DialogFlowSteps::launchUpdater()
{
    StartUpdater(m_settings.updaterFolder);
}

void DialogFlowSteps::runSplash()
{
    const auto start = std::chrono::steady_clock::now();
    CStartLogo splash(nullptr, m_settings.splashTitleTime, m_settings.splashClosingTime);
    splash.m_bTimed = true;
    splash.exec();
    m_splashTime = std::chrono::steady_clock::now() - start;
}

int DialogFlowSteps::screenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

SetupOutcome DialogFlowSteps::runSetup()
{
    CLogin setup;
    CloseWhenShown closer(m_splashTime);
    if (m_settings.exitAtSetup) {
        setup.installEventFilter(&closer);
    }
    SetupOutcome outcome;
    outcome.result = setup.exec();
    outcome.serverTopicText = setup.ServerTopicText();
    return outcome;
}

void DialogFlowSteps::runTestWindow(bool big, const std::optional<std::string>& examText)
{
    std::unique_ptr<CDictationDlg> window;
    if (big) {
        window = std::make_unique<CDictationDlgBig>();
    } else {
        window = std::make_unique<CDictationDlg>();
    }
    if (examText) {
        window->SetExamText(*examText);
    }
    window->exec();
}

int DialogFlowSteps::runReport()
{
    CReport report;
    return report.exec();
}
