// Start of the program up to its first set-up dialog.

#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

const QString kBin = QStringLiteral(VELLORA_BIN_DIR);
constexpr double kStartDelaySeconds = 0.1;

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

void BM_StartToFirstSetupDialog(benchmark::State& state)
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

    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work.path());
        program.start(QDir(kBin).filePath(QStringLiteral("vellora")), {QStringLiteral("NoUpdate")});
        if (!program.waitForFinished(30000) || program.exitCode() != 0) {
            state.SkipWithError("the program did not reach its set-up dialog");
            return;
        }
        // The hidden main window's fixed start delay is not start-up work.
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9 - kStartDelaySeconds);
    }
}

// The yardstick: a minimal Qt Widgets program showing one dialog, started the same way.
void BM_MinimalQtDialog(benchmark::State& state)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MINIMAL_DIALOG_PROGRAM), {});
        if (!program.waitForFinished(30000) || program.exitCode() != 0) {
            state.SkipWithError("the minimal dialog program did not run");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(BM_MinimalQtDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_StartToFirstSetupDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
