#pragma once
// Text reports: the score sheet (and in practice mode the transcript) saved as a Big5
// text file that is left read-only, and the file dialog that picks where it goes.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

// "DIR/MMDDXXXX.txt": the month and day of `startTime` in local time and four hex digits
// of (tick / 1024) mod 65536, so reports of one day rarely share a name. An empty folder
// means the current directory.
QString TextReportName(const QString& reportDir, std::int64_t startTime, std::uint32_t tick);

// Writes `bytes` to `path` as they are and makes the file read-only. A read-only file of
// that name is left alone and counts as a failure, as does any error while creating,
// writing or closing the file (a half-written file is removed). True when written.
bool WriteTextReport(const QString& path, const std::string& bytes);

// Removes a file of that name whatever its permissions; true when none is left.
bool RemoveExistingFile(const QString& path);

// What the save dialog asks for: the preset path, the filter and the default suffix.
struct SaveFileRequest
{
    QString presetPath;
    QString filter;
    QString defaultSuffix;
};

// Asks where to save: the chosen path, or nothing when cancelled. The installed chooser
// is the desktop's save dialog (asking before it overwrites a file); tests install their own.
using SaveFileChooser = std::function<std::optional<QString>(QWidget* owner, const SaveFileRequest& request)>;
std::optional<QString> ChooseSaveFile(QWidget* owner, const SaveFileRequest& request);
// Installs `chooser` (an empty one means the save dialog again) and returns the previous one.
SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser);

// The folder an export the user saves through a dialog starts in: the user's documents
// folder when there is one, else `fallback` (the current directory when empty). The
// program's working folder may be a hidden data folder the user would never look in.
QString ExportFolder(const QString& fallback);

// The message shown when a report cannot be written.
QString SaveFailedText();
