#include "shell/CommandLine.h"

#include <QRegularExpression>

QStringList CommandLineWords(const QStringList& arguments)
{
    static const QRegularExpression separators(QStringLiteral("[\\t/ ]"));
    QStringList words;
    for (const QString& argument : arguments) {
        words += argument.split(separators, Qt::SkipEmptyParts);
    }
    return words;
}

bool LaunchUpdaterFromCommandLine(const QStringList& arguments)
{
    return !CommandLineWords(arguments).contains(QStringLiteral("NoUpdate"), Qt::CaseSensitive);
}
