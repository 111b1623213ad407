#include "setup/TopicFolder.h"

#include "platform/Random.h"
#include "session/text/TopicSizeRules.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

QString inCurrentDirectory(const QString& name)
{
    return withSlash(QDir::currentPath()) + name;
}

bool listOrder(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

QString FindFirstEntry(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    if (path.isEmpty()) {
        return {};
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        return info.exists() ? info.absoluteFilePath() : QString();
    }
    const QDir folder = info.absoluteDir();
    QStringList matches = folder.entryList({name}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System);
    std::sort(matches.begin(), matches.end(), listOrder);
    return matches.isEmpty() ? QString() : folder.absoluteFilePath(matches.front());
}

QString TopicFolderOf(const QString& topicField, const QString& noFolder, const QString& notFound)
{
    const QString found = FindFirstEntry(topicField);
    if (found.isEmpty()) {
        return notFound;
    }
    if (!QFileInfo(found).isFile()) {
        return topicField;
    }
    const qsizetype slash = topicField.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? noFolder : topicField.left(slash + 1);
}

QString NoTopicFoundText()
{
    return QStringLiteral("對不起目錄下找不到符合條件的文件檔。");
}

QString DrawTopic(const QString& topicField, int examTimeSpan, int speechLevel)
{
    const QString folder
        = TopicFolderOf(topicField, inCurrentDirectory(QStringLiteral("Subject")), QDir::currentPath());
    const QDir directory(QDir(QDir::currentPath()).absoluteFilePath(folder));
    QStringList names = directory.entryList({QStringLiteral("*.txt")}, QDir::Files);
    std::sort(names.begin(), names.end(), listOrder);
    QStringList candidates;
    for (const QString& name : names) {
        const QFileInfo file(directory.absoluteFilePath(name));
        if (!file.isFile() || !file.isReadable()) {
            continue;
        }
        if (examTimeSpan == 0
            || session::DrawCandidate(static_cast<std::uintmax_t>(file.size()), examTimeSpan, speechLevel)) {
            candidates.push_back(file.absoluteFilePath());
        }
    }
    if (candidates.isEmpty()) {
        return NoTopicFoundText();
    }
    return candidates.at(platform::nextRandom() % static_cast<int>(candidates.size()));
}

QStringList ChooserListing(const QString& directory)
{
    const QDir folder(directory);
    QStringList entries = folder.entryList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QString& sub : folder.entryList(QDir::Dirs | QDir::NoDot)) {
        if (sub == QLatin1String("..") && folder.isRoot()) {
            continue;
        }
        entries.push_back(QLatin1Char('[') + sub + QLatin1Char(']'));
    }
    std::sort(entries.begin(), entries.end(), listOrder);
    return entries;
}

QStringList FilterChooserListing(const QString& directory, const QStringList& entries, int examTimeSpan,
                                 int speechLevel)
{
    if (examTimeSpan == 0) {
        return entries;
    }
    QStringList kept;
    for (const QString& entry : entries) {
        const QFileInfo file(QDir(directory).absoluteFilePath(entry));
        if (file.isFile() && file.isReadable()
            && session::ChooserKeeps(static_cast<std::uintmax_t>(file.size()), examTimeSpan, speechLevel)) {
            kept.push_back(entry);
        }
    }
    return kept;
}

QString JoinTopicPath(const QString& directory, const QString& entry)
{
    return withSlash(directory) + entry;
}
