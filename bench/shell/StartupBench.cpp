// Start of the program up to its first set-up dialog, against a minimal Qt Widgets
// program that shows one dialog, measured in turns in the same run.

#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <vector>

namespace {

const QString kBin = QStringLiteral(VELLORA_BIN_DIR);
// The hidden main window waits this long before its flow starts (its start-up timer).
constexpr std::chrono::milliseconds kStartDelay {100};
constexpr int kRuns = 15;

// Runs a tool of the program folder; its standard output, or nothing on failure.
std::optional<QString> runTool(const QString& tool, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QDir(kBin).filePath(tool), args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// What a started program reports on standard output when its dialog is shown: the time
// (monotonic clock, the same as std::chrono::steady_clock here) and the time it spent in
// its splash.
struct ShownReport
{
    std::chrono::nanoseconds shown {0};
    std::chrono::nanoseconds splash {0};
};

std::optional<ShownReport> parseShownReport(const QByteArray& output)
{
    static const QRegularExpression pattern(QStringLiteral("shown=(\\d+)(?: splash=(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    if (!match.hasMatch())
        return std::nullopt;
    ShownReport report;
    report.shown = std::chrono::nanoseconds(match.captured(1).toLongLong());
    if (match.hasCaptured(2))
        report.splash = std::chrono::nanoseconds(match.captured(2).toLongLong());
    return report;
}

// Starts `program` and returns what it reported, with `shown` counted from just before the
// start; nothing when it failed or reported nothing. The process's ending is not part of
// the figure.
std::optional<ShownReport> timeToDialog(const QString& program, const QStringList& args,
                                        const QProcessEnvironment& env, const QString& workDir)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    const auto start = std::chrono::steady_clock::now();
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    const std::optional<ShownReport> report = parseShownReport(process.readAllStandardOutput());
    if (!report)
        return std::nullopt;
    return ShownReport {report->shown - start.time_since_epoch(), report->splash};
}

double milliseconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double, std::milli>(time).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration starts the minimal dialog program, then the program; the iteration's
// time is the program's, splash and start-up timer left out. The counters give the
// medians of both and their ratio, the start-up goal being a ratio of at most 1.5, and
// the program's median with its splash (whose first window also pays the one-time costs
// of showing a window, such as loading fonts) for comparison.
void BM_StartupAgainstMinimalDialog(benchmark::State& state)
{
    QTemporaryDir registry;
    QTemporaryDir runtime;
    QTemporaryDir work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_HOME"), registry.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELLORA_NO_SPLASH_WAIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELLORA_EXIT_AT_SETUP"), QStringLiteral("1"));

    const auto registered
        = runTool(QStringLiteral("mvregsvr"), {QDir(kBin).filePath(QStringLiteral("crypto.so"))}, env);
    const auto scrambled = runTool(QStringLiteral("mvdisp"),
                                   {QStringLiteral("Crypto.Encryption.1"), QStringLiteral("1"),
                                    QStringLiteral("Driver=SQLite;Database=exam.db")},
                                   env);
    if (!registered || !scrambled) {
        state.SkipWithError("mvregsvr, mvdisp or crypto.so missing from the program folder");
        return;
    }
    qputenv("MORVANE_HOME", registry.path().toLocal8Bit());
    platform::RegistryKey key;
    if (platform::RegistryKey::create(platform::Hive::CurrentUser,
                                      QStringLiteral("Software\\Morvane\\Vellora"), key)
            != platform::RegStatus::Ok
        || key.setString(QStringLiteral("Connection"), *scrambled) != platform::RegStatus::Ok
        || key.setString(QStringLiteral("BuildDay"), QStringLiteral("2026/12/12")) != platform::RegStatus::Ok
        || key.setDword(QStringLiteral("CurVersion"), 1) != platform::RegStatus::Ok
        || key.setDword(QStringLiteral("CurRevision"), 1) != platform::RegStatus::Ok) {
        state.SkipWithError("cannot write the program's registry values");
        return;
    }

    // Another build of the program (its folder in VELLORA_STARTUP_BEFORE), timed in the
    // same turns, so that a change is compared under the same load.
    const QString before = qEnvironmentVariable("VELLORA_STARTUP_BEFORE");
    // The program's report with `shown` counted without its splash and its start-up timer
    // (which is not start-up work).
    const auto timeProgram = [&](const QString& folder) -> std::optional<ShownReport> {
        auto program = timeToDialog(QDir(folder).filePath(QStringLiteral("vellora")),
                                    {QStringLiteral("NoUpdate")}, env, work.path());
        if (program) {
            program->shown -= kStartDelay + program->splash;
        }
        return program;
    };

    std::vector<double> minimalTimes;
    std::vector<double> programTimes;
    std::vector<double> withSplashTimes;
    std::vector<double> beforeTimes;
    for (auto _ : state) {
        const auto minimal = timeToDialog(QStringLiteral(MINIMAL_DIALOG_PROGRAM), {}, env, work.path());
        if (!minimal) {
            state.SkipWithError("the minimal dialog program did not show its dialog");
            return;
        }
        if (!before.isEmpty()) {
            const auto earlier = timeProgram(before);
            if (!earlier) {
                state.SkipWithError("the program of VELLORA_STARTUP_BEFORE did not reach its set-up dialog");
                return;
            }
            beforeTimes.push_back(milliseconds(earlier->shown));
        }
        const auto program = timeProgram(kBin);
        if (!program) {
            state.SkipWithError("the program did not reach its set-up dialog");
            return;
        }
        minimalTimes.push_back(milliseconds(minimal->shown));
        programTimes.push_back(milliseconds(program->shown));
        withSplashTimes.push_back(milliseconds(program->shown + program->splash));
        state.SetIterationTime(std::chrono::duration<double>(program->shown).count());
    }
    const double minimalMedian = median(minimalTimes);
    const double programMedian = median(programTimes);
    state.counters["minimal_ms"] = minimalMedian;
    state.counters["program_ms"] = programMedian;
    state.counters["ratio"] = programMedian / minimalMedian;
    state.counters["with_splash_ms"] = median(withSplashTimes);
    if (!beforeTimes.empty()) {
        state.counters["before_ms"] = median(beforeTimes);
        state.counters["before_ratio"] = median(beforeTimes) / minimalMedian;
    }
}

} // namespace

BENCHMARK(BM_StartupAgainstMinimalDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRuns);
