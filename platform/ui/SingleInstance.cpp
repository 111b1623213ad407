#include "platform/ui/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kRaiseRequest[] = "raise\n";

QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return runtime;
    }
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& directory, QObject* parent)
    : QObject(parent)
    , m_directory(directory.isEmpty() ? runtimeDirectory() : directory)
    // The user id keeps users apart when the folder is shared (the temporary folder).
    , m_baseName(QStringLiteral("%1-%2").arg(name).arg(::getuid()))
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    return QDir(m_directory).filePath(m_baseName + QStringLiteral(".lock"));
}

QString SingleInstance::serverPath() const
{
    return QDir(m_directory).filePath(m_baseName + QStringLiteral(".socket"));
}

bool SingleInstance::acquire()
{
    if (m_lock && m_lock->isLocked()) {
        return true;
    }
    auto lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a dead owner makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return false;
    }
    m_lock = std::move(lock);

    // The socket file of a copy that crashed may still be there; the lock proves it is dead.
    QLocalServer::removeServer(serverPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(serverPath())) {
        // Still the only copy; a later start just cannot bring this one forward.
        m_server.reset();
    }
    return true;
}

bool SingleInstance::requestRaise(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            socket.write(kRaiseRequest);
            const bool written = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) {
                socket.waitForDisconnected(1000);
            }
            return written;
        }
        // The running copy may hold the lock but not listen yet.
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine().trimmed() == "raise") {
                    emit raiseRequested();
                }
            }
        });
    }
}

} // namespace platform
