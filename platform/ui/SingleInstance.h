#pragma once
// One running copy per user. The first process holds a lock file named after the
// instance name in the user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder)
// and listens on a local socket beside it; a later process finds the lock taken, asks the
// running copy through the socket to bring its window forward, and ends. The lock goes
// with the process that holds it, also when that process crashes.
//
// The socket is a plain local (Unix-domain) socket watched by the event loop: the
// network module would bring its whole chain of libraries into every start of the program.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `directory` empty: the user's runtime folder.
    explicit SingleInstance(const QString& name, const QString& directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. True when this process is the only copy; it then listens for
    // requests to raise its window.
    bool acquire();
    // Asks the running copy to raise its window; true when the request was delivered.
    // Waits at most `timeoutMs` for the running copy to start listening.
    bool requestRaise(int timeoutMs = 3000);

    QString lockFilePath() const;
    QString serverPath() const;

signals:
    void raiseRequested();

private:
    class Connection;
    bool listen();
    void onNewConnection();
    void onReadable(Connection& connection);

    QString m_directory;
    QString m_baseName;
    std::unique_ptr<QLockFile> m_lock;
    int m_serverFd = -1;
    std::unique_ptr<QSocketNotifier> m_serverNotifier;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace platform
