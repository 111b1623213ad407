#include "shell/CVelloraApp.h"

#include "platform/ui/SingleInstance.h"
#include "shell/CVelloraDlg.h"
#include "shell/CommandLine.h"
#include "shell/DialogFlowSteps.h"
#include "shell/ProductArt.h"
#include "shell/RegistryValuesSource.h"

#include <QApplication>
#include <QIcon>

int CVelloraApp::InitInstance(int& argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    QApplication::setWindowIcon(productIcon());
    // Between two modal dialogs no window is open; that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::SingleInstance instance(QString::fromLatin1(kInstanceName));
    if (!instance.acquire()) {
        // Another copy runs: bring it forward and end without showing anything.
        instance.requestRaise();
        return 0;
    }

    CVelloraDlg dialog(std::make_unique<DialogFlowSteps>(DialogFlowSettings::fromEnvironment()),
                       std::make_unique<RegistryValuesSource>());
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &dialog,
                     &CVelloraDlg::BringToFront);
    dialog.LaunchUpdater = LaunchUpdaterFromCommandLine(QApplication::arguments().mid(1));
    dialog.DoModal();
    return 0;
}
