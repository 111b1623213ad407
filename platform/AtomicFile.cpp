/*
 * Replaces a file's contents in one step and serialises writers across processes.
 * writeFileAtomically writes to a mkstemp file in the same folder, fsyncs it and renames it over
 * the target. It then fsyncs the folder, so readers see either the old file or the new one. An
 * optional hook runs between the write and the rename. FileLock holds flock on a separate ".lock"
 * file for its lifetime. Because the rename swaps the target's inode, the lock goes on a file that
 * the rename does not replace.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex hookMutex;
// A function-local static, guarded by hookMutex both when it is set and when it is called.
std::function<void(const QString&)>& beforeRenameHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write may accept only part of the buffer, so the loop advances by whatever was written. It
// retries on EINTR, and any other error stops the write.
bool writeAll(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    const auto fail = [&](const QString& what) {
        // errno must still hold the failing call's error when fail runs, because systemError reads
        // it.
        if (error)
            *error = QStringLiteral("%1 \"%2\": %3").arg(what, path, systemError());
        return false;
    };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder of"));

    // The temporary file sits beside the target, so the rename stays within one filesystem.
    QByteArray temp = QFile::encodeName(info.absoluteFilePath() + QStringLiteral(".tmp-XXXXXX"));
    // mkstemp replaces the XXXXXX in temp in place, and creates the file with only owner read and
    // write permission.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(QStringLiteral("cannot create a temporary file for"));
    // A file that existed keeps its permission bits.
    struct stat old
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    else
        ::fchmod(fd, 0644);

    if (!writeAll(fd, data) || ::fsync(fd) != 0) {
        // close and unlink can overwrite errno, so the write error is saved and put back for fail.
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.constData());
        errno = saved;
        return fail(QStringLiteral("cannot write"));
    }
    ::close(fd);
    {
        std::lock_guard lock(hookMutex);
        // The hook sees the finished temporary file at its final contents, before the target has
        // changed.
        if (beforeRenameHook())
            beforeRenameHook()(QFile::decodeName(temp));
    }
    // If the rename fails, the temporary file is removed and the old target stays as it was.
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(QStringLiteral("cannot replace"));
    }
    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void setBeforeRenameHook(std::function<void(const QString&)> hook)
{
    std::lock_guard lock(hookMutex);
    beforeRenameHook() = std::move(hook);
}

FileLock::FileLock(const QString& path)
{
    const QString lockPath = path + QStringLiteral(".lock");
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // O_CLOEXEC keeps child processes from inheriting the descriptor, so they cannot keep the lock
    // held.
    m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        m_error = QStringLiteral("cannot open the lock file \"%1\": %2").arg(lockPath, systemError());
        return;
    }
    // This blocks until no other process holds the lock, and retries when a signal interrupts the
    // wait.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        m_error = QStringLiteral("cannot lock \"%1\": %2").arg(lockPath, systemError());
        ::close(m_fd);
        // m_fd of -1 is what isLocked reports as failure; m_error already holds the reason.
        m_fd = -1;
        return;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace platform
