/*
 * Tests platform::SingleInstance, a named lock with a local socket kept in a given folder. The
 * first copy to acquire a name holds it and listens on the socket. A later copy that fails to
 * acquire sends a raise request, which the holder reports through raiseRequested. The tests cover
 * refusal, the socket's permissions and removal, a peer that never ends its line, the lock being
 * released with its holder, and a real second start of the program against the same runtime
 * folder.
 */
#include "platform/ui/SingleInstance.h"

#include "QtApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::SingleInstance;

TEST(SingleInstance, SecondCopyIsRefusedAndRaisesTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance first(QStringLiteral("MVVelloraMutex"), dir.path());
    ASSERT_TRUE(first.acquire());
    // QSignalSpy counts raiseRequested emissions, so the request can be awaited.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    {
        SingleInstance second(QStringLiteral("MVVelloraMutex"), dir.path());
        EXPECT_FALSE(second.acquire());
        // A refused copy still reaches the holder through its socket.
        EXPECT_TRUE(second.requestRaise(2000));
    }
    // The signal arrives through the event loop, so wait keeps the loop running until the request
    // comes in.
    EXPECT_TRUE(raised.wait(3000));
    EXPECT_EQ(raised.count(), 1);

    // Another name is another lock.
    SingleInstance other(QStringLiteral("OtherMutex"), dir.path());
    // Locks are per name, so a different name can be acquired while the first is held.
    EXPECT_TRUE(other.acquire());
}

TEST(SingleInstance, SocketIsTheOwnersAloneAndGoesWithItsHolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString socketPath;
    {
        SingleInstance first(QStringLiteral("MVVelloraMutex"), dir.path());
        ASSERT_TRUE(first.acquire());
        socketPath = first.serverPath();
        const QFileInfo socket(socketPath);
        ASSERT_TRUE(socket.exists());
        // The mask keeps only the group and other read/write bits, which must all be clear, so
        // only the owner can use the socket.
        EXPECT_EQ(socket.permissions()
                      & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions {});
        // Nothing is left of the private folder the socket was bound in.
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                      .size(),
                  2)
            << QDir(dir.path())
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                   .join(' ')
                   .toStdString();
    }
    // Destroying the holder removes its socket file.
    EXPECT_FALSE(QFileInfo::exists(socketPath));
}

TEST(SingleInstance, PeerSendingAnEndlessLineIsDroppedAndLaterRequestsStillRaise)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance first(QStringLiteral("MVVelloraMutex"), dir.path());
    ASSERT_TRUE(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    const QByteArray path = QFile::encodeName(first.serverPath());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, so the zeroed tail of the address leaves a
    // terminating NUL.
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QByteArray noLineEnd(4096, 'x');
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
    // end the test.
    ASSERT_EQ(::send(peer, noLineEnd.constData(), static_cast<std::size_t>(noLineEnd.size()), MSG_NOSIGNAL),
              noLineEnd.size());
    // Once dropped, the peer reads the end of the stream instead of waiting forever.
    for (int turn = 0; turn < 100; ++turn) {
        // The holder only reads and drops the peer while events are processed, so this loop gives
        // it up to 100 turns of 20 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    char byte = 0;
    timeval wait {2, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // recv returning 0 means end of stream, the sign that the holder closed the connection.
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
    ::close(peer);
    // Bytes without a line end never count as a raise request.
    EXPECT_EQ(raised.count(), 0);

    SingleInstance second(QStringLiteral("MVVelloraMutex"), dir.path());
    // The listener still accepts new connections after dropping the bad peer.
    EXPECT_TRUE(second.requestRaise(2000));
    EXPECT_TRUE(raised.wait(3000));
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
    // The lock is free again once its holder is destroyed.
    EXPECT_TRUE(next.acquire());
    // No copy to raise once the holder is gone.
    SingleInstance late(QStringLiteral("Unheld"), dir.path());
    // With no holder of the name there is nobody to answer, so requestRaise fails.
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
    // Pointing the runtime folder at this test's folder makes the started program find the lock
    // this test holds.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("MORVANE_HOME"), registry.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    // The NoUpdate argument keeps the program from starting the updater.
    second.start(QStringLiteral(VELLORA_BIN_DIR "/vellora"), {QStringLiteral("NoUpdate")});
    ASSERT_TRUE(second.waitForStarted(5000));

    EXPECT_TRUE(raised.wait(10000));
    // It may have ended while the raise request was awaited.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(10000))
        << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy ends quietly, with exit code 0 and no output.
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
}
