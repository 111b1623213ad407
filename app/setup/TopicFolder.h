#pragma once
// Finding topic files for the set-up dialog's random draw and for the topic chooser. The
// folder is listed where it is; the process's current directory, against which the
// settings file, topics, help and score files are found, is never changed.

#include <QString>
#include <QStringList>

// The first entry a find-file search on `path` gives (trailing "/" removed first): the
// entry itself, or for a name with wildcards the first matching entry of its folder, as
// an absolute path. Empty when nothing matches.
QString FindFirstEntry(QString path);

// The folder a topic field names: the folder of a file (with a trailing "/"), a folder as
// it is, and `notFound` when the text names nothing. A file name without any folder gives
// `noFolder`.
QString TopicFolderOf(const QString& topicField, const QString& noFolder, const QString& notFound);

// The text the topic field shows when a draw finds no file.
QString NoTopicFoundText();

// The random draw of the set-up dialog: a readable "*.txt" file of the folder the topic
// field names (the current directory's "Subject" for a bare file name, the current
// directory when it names nothing) that passes DrawCandidate for the limit and speed (any
// file when the limit is 0), chosen by the random source. Its full path, or
// NoTopicFoundText().
QString DrawTopic(const QString& topicField, int examTimeSpan, int speechLevel);

// The chooser's listing of `directory`: the "*.txt" files by name and every subfolder as
// "[name]", with "[..]" unless the directory is the root, sorted as the list shows them.
QStringList ChooserListing(const QString& directory);

// The entries of a listing kept for a limit and speed: with the limit 0 all of them,
// otherwise the files that pass ChooserKeeps (subfolder entries and files that cannot be
// read are dropped).
QStringList FilterChooserListing(const QString& directory, const QStringList& entries, int examTimeSpan,
                                 int speechLevel);

// The path of a chosen entry: directory and entry joined by one "/".
QString JoinTopicPath(const QString& directory, const QString& entry);
