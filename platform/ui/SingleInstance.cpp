#include "platform/ui/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr char kRaiseRequest[] = "raise\n";
// A request is one short line; a peer sending more without a line end is dropped.
constexpr qsizetype kMaxLine = 256;

QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return runtime;
    }
    return QDir::tempPath();
}

// Closes a file descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The socket address of `path`; false when the path is too long for one.
bool socketAddress(const QByteArray& path, sockaddr_un& address)
{
    address = sockaddr_un {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

} // namespace

// A client of the listening socket: its descriptor, watched by the event loop, and what it
// has sent of a line so far.
class SingleInstance::Connection
{
public:
    explicit Connection(int fd)
        : descriptor(fd)
    { }
    Descriptor descriptor;
    // Owned by the SingleInstance (its parent), deleted later: it may be the sender of the
    // signal being handled when the connection ends.
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;
};

SingleInstance::SingleInstance(const QString& name, const QString& directory, QObject* parent)
    : QObject(parent)
    , m_directory(directory.isEmpty() ? runtimeDirectory() : directory)
    // The user id keeps users apart when the folder is shared (the temporary folder).
    , m_baseName(QStringLiteral("%1-%2").arg(name).arg(::getuid()))
{ }

SingleInstance::~SingleInstance()
{
    m_connections.clear();
    if (m_serverFd >= 0) {
        m_serverNotifier.reset();
        ::close(m_serverFd);
        ::unlink(QFile::encodeName(serverPath()).constData());
    }
}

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
    // Without the socket this is still the only copy; a later start just cannot bring
    // this one forward.
    listen();
    return true;
}

bool SingleInstance::listen()
{
    const QByteArray path = QFile::encodeName(serverPath());
    sockaddr_un address {};
    if (!socketAddress(path, address)) {
        return false;
    }
    // The socket file of a copy that crashed may still be there; the lock proves it is dead.
    ::unlink(path.constData());

    // Bound in a private folder first and only then moved into place, so that the socket
    // is never reachable by other users before its access is limited to the owner.
    QByteArray privateDir = QFile::encodeName(m_directory) + "/." + m_baseName.toUtf8() + ".XXXXXX";
    if (!::mkdtemp(privateDir.data())) {
        return false;
    }
    const QByteArray boundPath = privateDir + "/socket";
    sockaddr_un bound {};
    Descriptor server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const bool listening = socketAddress(boundPath, bound) && server.get() >= 0
        && ::bind(server.get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0
        && ::chmod(boundPath.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(server.get(), 8) == 0
        && ::rename(boundPath.constData(), path.constData()) == 0;
    ::unlink(boundPath.constData());
    ::rmdir(privateDir.constData());
    if (!listening) {
        return false;
    }
    m_serverFd = server.release();
    m_serverNotifier = std::make_unique<QSocketNotifier>(m_serverFd, QSocketNotifier::Read);
    connect(m_serverNotifier.get(), &QSocketNotifier::activated, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::requestRaise(int timeoutMs)
{
    const QByteArray path = QFile::encodeName(serverPath());
    sockaddr_un address {};
    if (!socketAddress(path, address)) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.get() < 0) {
            return false;
        }
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // A fresh local socket takes a few bytes at once.
            const auto length = static_cast<ssize_t>(sizeof kRaiseRequest - 1);
            return ::send(socket.get(), kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) == length;
        }
        // The running copy may hold the lock but not listen yet, or be too busy to accept.
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
}

void SingleInstance::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        auto connection = std::make_unique<Connection>(fd);
        Connection& added = *connection;
        added.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(added.notifier, &QSocketNotifier::activated, this, [this, &added] { onReadable(added); });
        m_connections.push_back(std::move(connection));
    }
}

void SingleInstance::onReadable(Connection& connection)
{
    bool ended = false;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(connection.descriptor.get(), buffer, sizeof buffer);
        if (got > 0) {
            connection.pending.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    qsizetype lineEnd = 0;
    while ((lineEnd = connection.pending.indexOf('\n')) >= 0) {
        const QByteArray line = connection.pending.left(lineEnd).trimmed();
        connection.pending.remove(0, lineEnd + 1);
        if (line == "raise") {
            emit raiseRequested();
        }
    }
    if (!ended && connection.pending.size() <= kMaxLine) {
        return;
    }
    connection.notifier->setEnabled(false);
    connection.notifier->deleteLater();
    std::erase_if(m_connections, [&connection](const auto& held) { return held.get() == &connection; });
}

} // namespace platform
