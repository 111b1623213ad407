// vellora-exam-sim: one examinee's exam visit through the program's own exam classes,
// without windows: the admission (sign-in, late upload, conditions, draw; confirmed),
// the registration of one run, the score file and the upload. Every question is answered
// "no" (no retry, no practice), so a failure ends the visit.
//
//   vellora-exam-sim --db CONNECTION --user ID --password PW [--folder DIR]
//                    [--correct N] [--stop-after STEP] [--login-only]
//
// --stop-after admitted|registered|run|scorefile|uploaded kills the process with SIGKILL
// right after that step (the crash tests). Prints one line per step: "step <name> <ms>
// <ok|fail>" and the boxes shown as "box <text>". Exit status 0 when the visit ended
// with the score on the server (or, with --login-only, when the login was admitted).

#include "examserver/ConnectionString.h"
#include "examserver/ExamAdmission.h"
#include "examserver/ExamServerClient.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/InstalledVersion.h"
#include "examserver/ScoreFile.h"
#include "platform/Cp950.h"
#include "platform/ui/MessageBox.h"
#include "report/ScoreFigures.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

class NoPrompts final : public AdmissionPrompts
{
public:
    int Message(const QString& text, platform::MessageIcon, platform::MessageButtons buttons) override
    {
        std::printf("box %s\n", text.toUtf8().replace('\n', "\\n").constData());
        return buttons == platform::MessageButtons::Ok ? platform::IDOK : platform::IDNO;
    }
    bool Confirm() override { return true; }
};

QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

void step(const char* name, QElapsedTimer& timer, bool ok)
{
    std::printf("step %s %.1f %s\n", name, static_cast<double>(timer.nsecsElapsed()) / 1e6,
                ok ? "ok" : "fail");
    std::fflush(stdout);
    timer.restart();
}

void stopIfAsked(const QString& stopAfter, const char* name)
{
    if (stopAfter == QLatin1String(name)) {
        std::fflush(stdout);
        std::raise(SIGKILL);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString db = option(args, QStringLiteral("--db"));
    const QString user = option(args, QStringLiteral("--user"));
    if (db.isEmpty() || user.isEmpty()) {
        std::fprintf(stderr,
                     "usage: vellora-exam-sim --db CONNECTION --user ID --password PW [--folder DIR]\n"
                     "       [--correct N] [--stop-after STEP] [--login-only]\n");
        return 2;
    }
    const QString folder = option(args, QStringLiteral("--folder"));
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "cannot enter %s\n", folder.toLocal8Bit().constData());
        return 2;
    }
    const QString stopAfter = option(args, QStringLiteral("--stop-after"));
    setCurrentConnectionString(platform::toCp950(db).toStdString());
    installedVersion().CurVersion = 1;
    installedVersion().CurRevision = 0;
    testOptions() = TestOptions::startupValues();

    // Every box the score path raises is answered "no" (no retry) and printed.
    platform::ScriptedMessageBoxes boxes;
    for (int i = 0; i < 8; ++i) {
        boxes.queueAnswer(platform::IDNO);
    }
    const auto printBoxes = [&boxes] {
        for (const QString& text : boxes.texts()) {
            std::printf("box %s\n", text.toUtf8().replace('\n', "\\n").constData());
        }
        boxes.clear();
    };

    QElapsedTimer timer;
    timer.start();
    NoPrompts prompts;
    ExamAdmission admission(prompts);
    const bool admitted
        = admission.Run(platform::toCp950(user).toStdString(),
                        platform::toCp950(option(args, QStringLiteral("--password"))).toStdString())
        == ExamAdmission::Result::Admitted;
    step("admission", timer, admitted);
    if (!admitted || args.contains(QStringLiteral("--login-only"))) {
        return admitted ? 0 : 1;
    }
    stopIfAsked(stopAfter, "admitted");

    ExamineeInfo& info = examineeInfo();
    ExamSession& session = examSession();
    const bool registered = RegisterExamRun(info.UserId, session.TopicNo,
                                            QDateTime::fromSecsSinceEpoch(session.ServerTime)
                                                .toString(QStringLiteral("yyyy/MM/dd"))
                                                .toStdString(),
                                            session.ExamMonth, info.CourtId)
        && QueryRegisteredRunId(info.UserId, session.RegId) == 1;
    step("register", timer, registered);
    if (!registered) {
        return 1;
    }
    stopIfAsked(stopAfter, "registered");

    // The run itself: counts as a finished five-minute run leaves them.
    ScoreTally& tally = scoreTally();
    tally.Read = 320;
    tally.Correct = option(args, QStringLiteral("--correct"), QStringLiteral("300")).toInt();
    tally.Detail = "detail";
    stopIfAsked(stopAfter, "run");
    const ScoreFigures figures
        = ScoreFigures::Compute(tally.Read, tally.Correct, 300000, testOptions().SpeechLevel);
    const std::string sheet = "sheet";
    const ExamReportData report {sheet, figures};

    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report, nullptr);
    const bool written = boxes.texts().isEmpty();
    printBoxes();
    step("scorefile", timer, written);
    stopIfAsked(stopAfter, "scorefile");

    if (stopAfter == QLatin1String("uploaded")) {
        // The statement reached the server; the process dies before it can say so.
        const bool sent = UploadScoreOnce(figures.UploadScore, figures.UploadRate, session.RegId);
        step("upload", timer, sent);
        stopIfAsked(stopAfter, "uploaded");
    }
    bool uploaded = false;
    uploader.Upload(report, nullptr, [&uploaded](bool enable) { uploaded = !enable; });
    printBoxes();
    step("upload", timer, uploaded);
    return uploaded ? 0 : 1;
}
