#pragma once
// Whole-file replacement that never leaves a half-written file behind, and an exclusive
// lock shared by every process that updates the same file.

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Writes `data` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`; on failure `path` is untouched and `error` says why.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Called after the temporary file is complete and before it is renamed (tests use it to
// stop a writer at the worst moment). An empty function removes the hook.
void setBeforeRenameHook(std::function<void(const QString& tempPath)> hook);

// Exclusive advisory lock on `path` + ".lock", held for the object's lifetime; the kernel
// releases it when the process dies, so a crashed writer never blocks the others.
class FileLock
{
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Whether the lock is held; when not, errorText() says why.
    bool isLocked() const { return m_fd >= 0; }
    QString errorText() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace platform
