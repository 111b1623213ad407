#pragma once
// The flow's steps as the program runs them: modal dialogs, the load-failure message, the
// updater beside the program and the primary screen's width.

#include "shell/StartupFlow.h"

#include <QString>
#include <chrono>

struct DialogFlowSettings
{
    // Fixed times of the splash (title picture, closing picture).
    std::chrono::milliseconds splashTitleTime {700};
    std::chrono::milliseconds splashClosingTime {300};
    // End the program as soon as the first set-up dialog is on screen (start-up timing);
    // the time it showed and the splash's duration go to standard output first.
    bool exitAtSetup = false;
    // Folder holding the updater "MVUpdate".
    QString updaterFolder;

    // The program's settings: the updater beside the program;
    // VELLORA_NO_SPLASH_WAIT=1 drops the splash's waits, VELLORA_EXIT_AT_SETUP=1 ends
    // the program when the first set-up dialog shows.
    static DialogFlowSettings fromEnvironment();
};

// Starts the executable "MVUpdate" of `folder` without waiting for it; false when it is
// not there or cannot be started (the caller goes on either way).
bool StartUpdater(const QString& folder);

class DialogFlowSteps : public FlowSteps
{
public:
    explicit DialogFlowSteps(DialogFlowSettings settings);

    void showLoadFailure() override;
    void launchUpdater() override;
    void runSplash() override;
    int screenWidth() override;
    SetupOutcome runSetup() override;
    void runTestWindow(bool big, const std::optional<std::string>& examText) override;
    int runReport() override;

private:
    DialogFlowSettings m_settings;
    // How long the splash took, from building it to its closing (start-up timing).
    std::chrono::nanoseconds m_splashTime {0};
};
