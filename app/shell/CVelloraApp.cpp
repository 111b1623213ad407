#include "shell/CVelloraApp.h"

#include "examserver/ExamServerClient.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SingleInstance.h"
#include "shell/CVelloraDlg.h"
#include "shell/CommandLine.h"
#include "shell/DialogFlowSteps.h"
#include "shell/FirstStart.h"
#include "shell/ProductArt.h"
#include "shell/RegistryValuesSource.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace {

// An installed program works in the user's own folder, made ready on the first start;
// a one-folder program works where it was started. False when the program cannot run.
bool EnterWorkingFolder()
{
    const InstallLayout layout = InstallLayout::ofThisProgram();
    if (!layout.installed()) {
        return true;
    }
    FirstStart firstStart(layout);
    const bool usable = firstStart.run() && QDir::setCurrent(layout.workingDir);
    if (!firstStart.problems().isEmpty()) {
        platform::messageBox(firstStart.problems().join(QLatin1Char('\n')), QStringLiteral("Vellora"),
                             platform::MessageIcon::Exclamation, platform::MessageButtons::Ok);
    }
    return usable;
}

} // namespace

int CVelloraApp::InitInstance(int& argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    QApplication::setWindowIcon(productIcon());
    // Ties the windows to the installed desktop entry (its name and icon in the shell).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morvane.Vellora"));
    // Between two modal dialogs no window is open; that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::useUnhintedApplicationFont();

    platform::SingleInstance instance(QString::fromLatin1(kInstanceName));
    if (!instance.acquire()) {
        // Another copy runs: bring it forward and end without showing anything.
        instance.requestRaise();
        return 0;
    }
    if (!EnterWorkingFolder()) {
        return 1;
    }
    InstallExamServerClient();

    CVelloraDlg dialog(std::make_unique<DialogFlowSteps>(DialogFlowSettings::fromEnvironment()),
                       std::make_unique<RegistryValuesSource>());
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &dialog,
                     &CVelloraDlg::BringToFront);
    dialog.LaunchUpdater = LaunchUpdaterFromCommandLine(QApplication::arguments().mid(1));
    dialog.DoModal();
    return 0;
}
