#pragma once
// The program's command line: words separated by tab, '/' and space. The only word with a
// meaning is "NoUpdate" (exact letter case), which keeps the updater from starting.

#include <QStringList>

QStringList CommandLineWords(const QStringList& arguments);

// False when a word of the arguments (program name excluded) is exactly "NoUpdate".
bool LaunchUpdaterFromCommandLine(const QStringList& arguments);
