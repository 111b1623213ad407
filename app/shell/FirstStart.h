#pragma once
// Makes an installed program ready for the user who starts it: the working folder (the
// settings file, a copy of the shipped topics, the reports folder with a copy of the demo
// exam databases, links to the rest of the shipped data), the automation modules
// registered in the user's registry store, and the program's values there. Only what is missing is made, so a
// second start changes nothing and nothing the user changed is overwritten. Needs no rights beyond the
// user's.

#include "shell/InstallLayout.h"

#include <QStringList>

class FirstStart
{
public:
    explicit FirstStart(InstallLayout layout);

    // Prepares what is missing. False when the working folder cannot be made or used: the
    // program cannot run then. Lesser problems are kept in problems() and the rest goes on.
    bool run();

    // What was made, one line each (empty on a start that found everything in place).
    const QStringList& changes() const { return m_changes; }
    // What could not be made, as readable lines for the user.
    const QStringList& problems() const { return m_problems; }

    // Shipped folders the user writes into (topics, reports): copied, not linked. The
    // reports folder is copied file by file, the others whole when the user has none.
    static const QStringList& copiedFolders();
    // The reports folder, also where a local exam database lives.
    static QString reportFolderName() { return QStringLiteral("Exam"); }

private:
    bool prepareWorkingFolder();
    void copyFolder(const QString& name);
    void copyMissingFiles(const QString& name);
    void linkEntry(const QString& name);
    void writeSettingsFile();
    void registerModules();
    void writeInstalledValues();

    InstallLayout m_layout;
    QStringList m_changes;
    QStringList m_problems;
};
