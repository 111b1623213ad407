#include "platform/ui/SingleInstance.h"

#include "QtApp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

using platform::SingleInstance;

TEST(SingleInstance, SecondCopyIsRefusedAndRaisesTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance first(QStringLiteral("MVVelloraMutex"), dir.path());
    ASSERT_TRUE(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    {
        SingleInstance second(QStringLiteral("MVVelloraMutex"), dir.path());
        EXPECT_FALSE(second.acquire());
        EXPECT_TRUE(second.requestRaise(2000));
    }
    EXPECT_TRUE(raised.wait(3000));
    EXPECT_EQ(raised.count(), 1);

    // Another name is another lock.
    SingleInstance other(QStringLiteral("OtherMutex"), dir.path());
    EXPECT_TRUE(other.acquire());
}

TEST(SingleInstance, LockGoesWithItsHolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        SingleInstance first(QStringLiteral("MVVelloraMutex"), dir.path());
        ASSERT_TRUE(first.acquire());
    }
    SingleInstance next(QStringLiteral("MVVelloraMutex"), dir.path());
    EXPECT_TRUE(next.acquire());
    // No copy to raise once the holder is gone.
    SingleInstance late(QStringLiteral("Unheld"), dir.path());
    EXPECT_FALSE(late.requestRaise(100));
}

TEST(SingleInstance, SecondStartOfTheProgramRaisesTheRunningCopyAndEnds)
{
    QTemporaryDir runtime;
    QTemporaryDir registry; // empty: a program that got past the lock would fail to load
    ASSERT_TRUE(runtime.isValid() && registry.isValid());
    SingleInstance running(QStringLiteral("MVVelloraMutex"), runtime.path());
    ASSERT_TRUE(running.acquire());
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("MORVANE_HOME"), registry.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VELLORA_BIN_DIR "/vellora"), {QStringLiteral("NoUpdate")});
    ASSERT_TRUE(second.waitForStarted(5000));

    EXPECT_TRUE(raised.wait(10000));
    // It may have ended while the raise request was awaited.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(10000))
        << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
}
