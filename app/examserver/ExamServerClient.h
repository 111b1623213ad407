#pragma once
// The exam-server side of the set-up dialog and of the score report: the server login,
// the announcements, the second draw, the registration of a run, the score file and the
// score upload. InstallExamServerClient() installs both at program start.

#include "report/ExamScoreHandler.h"
#include "setup/SetupExamServer.h"

#include <QString>
#include <array>
#include <string>

class ExamServerSetup final : public SetupExamServer
{
public:
    LoginOutcome RunServerLogin(QWidget* parent) override;
    void RunAnnouncements(QWidget* parent) override;
    DrawOutcome DrawAnotherTopic(const std::string& topicText) override;
    bool RegisterRun(const RunRegistration& run) override;
    RegisteredId QueryRegisteredId() override;
};

class ExamScoreUploader final : public ExamScoreHandler
{
public:
    void WriteScoreFile(const ExamReportData& report, QWidget* owner) override;
    void Upload(const ExamReportData& report, QWidget* owner,
                const std::function<void(bool)>& enableUploadButton) override;

    // The values of the current run's score file (Big5, in key order).
    static std::array<std::string, 20> ScoreFileValues(const ExamReportData& report);
    // The current run's score file in the current directory.
    static QString CurrentScoreFilePath();
};

void InstallExamServerClient();
