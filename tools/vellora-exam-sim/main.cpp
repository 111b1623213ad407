// vellora-exam-sim: exam visits through the program's own exam classes, without windows:
// the admission (sign-in, late upload, conditions, draw; confirmed), the registration of
// one run, the score file and the upload. Every question is answered "no" (no retry, no
// practice), so a failure ends the visit.
//
// One examinee:
//   vellora-exam-sim --db CONNECTION --user ID --password PW [--folder DIR]
//                    [--correct N] [--stop-after STEP] [--pause-after STEP] [--login-only]
// An exam morning, examinees PREFIX1 … PREFIXn, PARALLEL visits at a time, each on a
// thread of its own with its own records and connections:
//   vellora-exam-sim --db CONNECTION --users PREFIX --examinees N --parallel P
//                    --password PW [--folder DIR]
//
// --stop-after admitted|registered|run|scorefile|uploaded kills the process with SIGKILL
// right after that step (the crash tests); --pause-after STEP prints "paused STEP" after
// it and waits for a line on the input before going on. Prints one line per step: "step <name> <ms>
// <ok|fail>" and the boxes shown as "box <text>"; a morning prints each visit's lines
// together, ended by "exit <status>". Exit status 0 when every visit ended with the score
// on the server (or, with --login-only, when the login was admitted).

#include "examserver/ConnectionString.h"
#include "examserver/ExamAdmission.h"
#include "examserver/ExamServerClient.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/InstalledVersion.h"
#include "examserver/ScoreFile.h"
#include "platform/Cp950.h"
#include "platform/Random.h"
#include "platform/ui/MessageBox.h"
#include "report/ScoreFigures.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Emit = std::function<void(const std::string&)>;

struct VisitOptions
{
    std::string connection; // Big5
    std::string password; // Big5
    int correct = 300;
    QString stopAfter;
    QString pauseAfter;
    bool loginOnly = false;
};

std::string boxLine(const QString& text)
{
    return "box " + text.toUtf8().replace('\n', "\\n").toStdString();
}

class NoPrompts final : public AdmissionPrompts
{
public:
    explicit NoPrompts(const Emit& print)
        : m_print(print)
    { }
    int Message(const QString& text, platform::MessageIcon, platform::MessageButtons buttons) override
    {
        m_print(boxLine(text));
        return buttons == platform::MessageButtons::Ok ? platform::IDOK : platform::IDNO;
    }
    bool Confirm() override { return true; }

private:
    const Emit& m_print;
};

QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

void step(const Emit& print, const char* name, QElapsedTimer& timer, bool ok)
{
    char line[96];
    std::snprintf(line, sizeof line, "step %s %.1f %s", name, static_cast<double>(timer.nsecsElapsed()) / 1e6,
                  ok ? "ok" : "fail");
    print(line);
    timer.restart();
}

// After the step named by --stop-after the process is killed; after the one named by
// --pause-after it prints "paused <step>" and goes on when a line arrives on its input.
void stopIfAsked(const VisitOptions& options, const char* name)
{
    if (options.stopAfter == QLatin1String(name)) {
        std::fflush(stdout);
        std::raise(SIGKILL);
    }
    if (options.pauseAfter == QLatin1String(name)) {
        std::printf("paused %s\n", name);
        std::fflush(stdout);
        char line[16];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::exit(3);
        }
    }
}

// One exam visit on the calling thread, from empty records; its exit status.
int visit(const VisitOptions& options, const std::string& user, const Emit& print)
{
    examineeInfo() = ExamineeInfo {};
    examSession() = ExamSession {};
    scoreTally() = ScoreTally {};
    testOptions() = TestOptions::startupValues();
    setCurrentConnectionString(options.connection);
    installedVersion().CurVersion = 1;
    installedVersion().CurRevision = 0;

    // Every box the score path raises is answered "no" (no retry) and printed.
    platform::ScriptedMessageBoxes boxes;
    for (int i = 0; i < 8; ++i) {
        boxes.queueAnswer(platform::IDNO);
    }
    const auto printBoxes = [&boxes, &print] {
        for (const QString& text : boxes.texts()) {
            print(boxLine(text));
        }
        boxes.clear();
    };

    QElapsedTimer timer;
    timer.start();
    NoPrompts prompts(print);
    ExamAdmission admission(prompts);
    const bool admitted = admission.Run(user, options.password) == ExamAdmission::Result::Admitted;
    step(print, "admission", timer, admitted);
    if (!admitted || options.loginOnly) {
        return admitted ? 0 : 1;
    }
    stopIfAsked(options, "admitted");

    ExamineeInfo& info = examineeInfo();
    ExamSession& session = examSession();
    const bool registered = RegisterExamRun(info.UserId, session.TopicNo,
                                            QDateTime::fromSecsSinceEpoch(session.ServerTime)
                                                .toString(QStringLiteral("yyyy/MM/dd"))
                                                .toStdString(),
                                            session.ExamMonth, info.CourtId)
        && QueryRegisteredRunId(info.UserId, session.RegId) == 1;
    step(print, "register", timer, registered);
    if (!registered) {
        return 1;
    }
    stopIfAsked(options, "registered");

    // The run itself: counts as a finished five-minute run leaves them.
    ScoreTally& tally = scoreTally();
    tally.Read = 320;
    tally.Correct = options.correct;
    tally.Detail = "detail";
    stopIfAsked(options, "run");
    const ScoreFigures figures
        = ScoreFigures::Compute(tally.Read, tally.Correct, 300000, testOptions().SpeechLevel);
    const std::string sheet = "sheet";
    const ExamReportData report {sheet, figures};

    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report, nullptr);
    const bool written = boxes.texts().isEmpty();
    printBoxes();
    step(print, "scorefile", timer, written);
    stopIfAsked(options, "scorefile");

    if (options.stopAfter == QLatin1String("uploaded")) {
        // The statement reached the server; the process dies before it can say so.
        const bool sent = UploadScoreOnce(figures.UploadScore, figures.UploadRate, session.RegId);
        step(print, "upload", timer, sent);
        stopIfAsked(options, "uploaded");
    }
    bool uploaded = false;
    uploader.Upload(report, nullptr, [&uploaded](bool enable) { uploaded = !enable; });
    printBoxes();
    step(print, "upload", timer, uploaded);
    return uploaded ? 0 : 1;
}

// Examinees PREFIX1 … PREFIXn on `parallel` threads. Each visit's lines are printed
// together when it ends, so the lines of different visits never mix.
int morning(const VisitOptions& options, const std::string& prefix, int examinees, int parallel)
{
    std::atomic<int> next {1};
    std::atomic<int> failed {0};
    std::mutex printing;
    const auto worker = [&](unsigned seed) {
        // Each thread draws as a login dialog of its own would: seeded by the clock.
        platform::seedRandom(seed);
        for (int n = next++; n <= examinees; n = next++) {
            std::string lines;
            const Emit collect = [&lines](const std::string& line) { lines += line + "\n"; };
            const int status = visit(options, prefix + std::to_string(n), collect);
            if (status != 0) {
                ++failed;
            }
            const std::lock_guard lock(printing);
            std::fputs(lines.c_str(), stdout);
            std::printf("exit %d\n", status);
        }
    };
    std::vector<std::thread> threads;
    const auto now = static_cast<unsigned>(std::time(nullptr));
    for (int i = 0; i < parallel; ++i) {
        threads.emplace_back(worker, now + static_cast<unsigned>(i) * 7919u);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString db = option(args, QStringLiteral("--db"));
    const QString user = option(args, QStringLiteral("--user"));
    const QString prefix = option(args, QStringLiteral("--users"));
    if (db.isEmpty() || (user.isEmpty() && prefix.isEmpty())) {
        std::fprintf(stderr,
                     "usage: vellora-exam-sim --db CONNECTION --user ID --password PW [--folder DIR]\n"
                     "       [--correct N] [--stop-after STEP] [--pause-after STEP] [--login-only]\n"
                     "   or: vellora-exam-sim --db CONNECTION --users PREFIX --examinees N --parallel P\n"
                     "       --password PW [--folder DIR]\n");
        return 2;
    }
    const QString folder = option(args, QStringLiteral("--folder"));
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "cannot enter %s\n", folder.toLocal8Bit().constData());
        return 2;
    }
    VisitOptions options;
    options.connection = platform::toCp950(db).toStdString();
    options.password = platform::toCp950(option(args, QStringLiteral("--password"))).toStdString();
    options.correct = option(args, QStringLiteral("--correct"), QStringLiteral("300")).toInt();
    options.stopAfter = option(args, QStringLiteral("--stop-after"));
    options.pauseAfter = option(args, QStringLiteral("--pause-after"));
    options.loginOnly = args.contains(QStringLiteral("--login-only"));

    if (!prefix.isEmpty()) {
        const int examinees = option(args, QStringLiteral("--examinees"), QStringLiteral("1")).toInt();
        const int parallel = option(args, QStringLiteral("--parallel"), QStringLiteral("1")).toInt();
        if (examinees < 1 || parallel < 1) {
            std::fprintf(stderr, "--examinees and --parallel take a number of at least 1\n");
            return 2;
        }
        return morning(options, platform::toCp950(prefix).toStdString(), examinees, parallel);
    }
    const Emit print = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    return visit(options, platform::toCp950(user).toStdString(), print);
}
