#pragma once
// Where the program's parts are. A built or staged program is one folder: program,
// libraries, modules and data side by side, and it works in whatever folder it is started
// from. An installed program keeps its program, libraries and modules in
// PREFIX/lib/vellora, its shipped data in PREFIX/share/vellora, and works in a folder of
// each user's own (settings, topics, reports), since the installed folders are not
// writable by users.

#include <QString>

struct InstallLayout
{
    QString programDir; // folder of the program file (symbolic links resolved)
    QString dataDir; // shipped data; empty in the one-folder layout
    QString workingDir; // the user's working folder; empty in the one-folder layout

    bool installed() const { return !dataDir.isEmpty(); }

    // The layout of a program in `programDir`: installed when that folder is the private
    // program folder of an installation prefix whose data folder exists; `userDataHome`
    // is the user's data folder (XDG_DATA_HOME, usually ~/.local/share).
    static InstallLayout detect(const QString& programDir, const QString& userDataHome);

    // The layout of the running program.
    static InstallLayout ofThisProgram();

    // Paths of the installation below its prefix.
    static QString privateDirUnderPrefix(); // e.g. "lib/vellora"
    static QString dataDirUnderPrefix(); // e.g. "share/vellora"
};
