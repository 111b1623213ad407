#pragma once
// Opening a document or an address with the desktop's program for it (help page, home
// pages, links). Tests create a RecordedShellOpens: while it lives nothing is opened and
// every request is recorded.

#include <QString>
#include <QStringList>

namespace platform {

// Opens `target`: an address with a scheme ("https://…", "mailto:…") as it is, anything
// else as a local file path. False when the desktop could not open it.
bool shellOpen(const QString& target);

class RecordedShellOpens
{
public:
    RecordedShellOpens();
    ~RecordedShellOpens();
    RecordedShellOpens(const RecordedShellOpens&) = delete;
    RecordedShellOpens& operator=(const RecordedShellOpens&) = delete;

    QStringList opened; // the targets, in order
};

} // namespace platform
