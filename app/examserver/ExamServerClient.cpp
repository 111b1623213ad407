#include "examserver/ExamServerClient.h"

#include "examserver/CBulletin.h"
#include "examserver/CServerLogin.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/ScoreFile.h"
#include "platform/Cp950.h"
#include "platform/Random.h"
#include "platform/ui/MessageBox.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QDateTime>
#include <QDir>
#include <cmath>

using platform::MessageButtons;
using platform::MessageIcon;

namespace {

// The second draw between runs asks nothing; its failures are shown by the set-up dialog.
class QuietPrompts final : public AdmissionPrompts
{
public:
    int Message(const QString& text, MessageIcon icon, MessageButtons buttons) override
    {
        return platform::messageBox(text, {}, icon, buttons);
    }
    bool Confirm() override { return false; }
};

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

SetupExamServer::LoginOutcome ExamServerSetup::RunServerLogin(QWidget* parent)
{
    CServerLogin login(parent);
    LoginOutcome outcome;
    outcome.result = login.exec();
    outcome.toPractice = login.ToPractice();
    outcome.quit = login.Quit();
    outcome.topicText = login.GetTopicText();
    return outcome;
}

void ExamServerSetup::RunAnnouncements(QWidget* parent)
{
    CBulletin bulletin(parent);
    if (bulletin.HasAnnouncements()) {
        bulletin.exec();
    }
}

SetupExamServer::DrawOutcome ExamServerSetup::DrawAnotherTopic(const std::string&)
{
    QuietPrompts prompts;
    ExamAdmission admission(prompts);
    DrawOutcome outcome;
    outcome.ok = admission.DrawAnotherTopic(outcome.topicText, outcome.noTopic);
    return outcome;
}

bool ExamServerSetup::RegisterRun(const RunRegistration& run)
{
    return RegisterExamRun(run.UserId, run.TopicNo, run.ExamDate, run.ExamMonth, run.CourtId);
}

SetupExamServer::RegisteredId ExamServerSetup::QueryRegisteredId()
{
    RegisteredId id;
    switch (QueryRegisteredRunId(examineeInfo().UserId, id.regId)) {
        case 1:
            id.status = RegisteredIdStatus::Found;
            break;
        case 0:
            id.status = RegisteredIdStatus::NoRow;
            break;
        default:
            id.status = RegisteredIdStatus::QueryFailed;
            break;
    }
    return id;
}

QString ExamScoreUploader::CurrentScoreFilePath()
{
    return ScoreFilePath(QDir::currentPath(), examSession().RegId);
}

std::array<std::string, 20> ExamScoreUploader::ScoreFileValues(const ExamReportData& report)
{
    const ExamineeInfo& info = examineeInfo();
    const ExamSession& session = examSession();
    const ScoreTally& tally = scoreTally();
    const TestOptions& options = testOptions();
    const ScoreFigures& figures = report.figures;
    const std::int64_t span = figures.TestSpan;
    const QString spanText = QStringLiteral("%1%2%3")
                                 .arg(span / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(span / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(span % 60, 2, 10, QLatin1Char('0'));
    const std::int64_t rate = tally.Read != 0
        ? static_cast<std::int64_t>(static_cast<double>(tally.Correct) / tally.Read * 100 + 0.5)
        : 0;
    const std::int64_t speed = span != 0
        ? static_cast<std::int64_t>(static_cast<double>(tally.Correct) / static_cast<double>(span) * 60 + 0.5)
        : 0;
    return {
        info.Name,
        info.UserId,
        kPasswordMarker,
        number(session.TopicNo),
        number(session.RegId),
        QDateTime::fromSecsSinceEpoch(session.ServerTime)
            .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.000"))
            .toStdString(),
        session.ExamMonth,
        spanText.toStdString(),
        number(tally.Read),
        number(tally.Correct),
        number(tally.Wrong),
        number(tally.Missing),
        number(tally.Extra),
        number(rate),
        number(speed),
        number(20 * options.SpeechLevel + 40),
        number(options.ShowTextFlag),
        number(options.WaitUser ? 1 : 0),
        report.sheet,
        tally.Detail,
    };
}

void ExamScoreUploader::WriteScoreFile(const ExamReportData& report, QWidget* owner)
{
    if (!::WriteScoreFile(CurrentScoreFilePath(), ScoreFileValues(report))) {
        platform::messageBox(QStringLiteral("內部發生錯誤，無法存檔！"), {}, MessageIcon::Stop,
                             MessageButtons::Ok, owner);
    }
}

void ExamScoreUploader::Upload(const ExamReportData& report, QWidget* owner,
                               const std::function<void(bool)>& enableUploadButton)
{
    const std::int32_t regId = examSession().RegId;
    for (;;) {
        if (UploadScoreOnce(report.figures.UploadScore, report.figures.UploadRate, regId)) {
            // The file is released before the message: the score is on the server whatever
            // happens while the message is open.
            enableUploadButton(false);
            MarkScoreFileUploaded(CurrentScoreFilePath());
            platform::messageBox(QStringLiteral("上傳成績成功。"), {}, MessageIcon::None, MessageButtons::Ok,
                                 owner);
            return;
        }
        if (platform::messageBox(QStringLiteral("上傳成績失敗。\n請問您要重新傳送嗎？"), {},
                                 MessageIcon::Exclamation, MessageButtons::YesNo, owner)
            != platform::IDYES) {
            break;
        }
        enableUploadButton(false);
    }
    platform::messageBox(QStringLiteral("成績未上傳，請您於稍後手動上傳\n或是於下次測驗時程式自動上傳。\n"
                                        "或是回報錯誤序號%1，\n讓系統管理員解除您的測驗狀態鎖定。")
                             .arg(regId),
                         {}, MessageIcon::Exclamation, MessageButtons::Ok, owner);
    enableUploadButton(true);
}

void InstallExamServerClient()
{
    setSetupExamServer(std::make_unique<ExamServerSetup>());
    SetExamScoreHandler(std::make_unique<ExamScoreUploader>());
}
