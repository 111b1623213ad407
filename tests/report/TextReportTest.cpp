#include "report/TextReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

std::string contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return file.readAll().toStdString();
}

bool ownerMayWrite(const QString& path)
{
    return QFile(path).permissions() & QFileDevice::WriteOwner;
}

} // namespace

TEST(TextReport, NameFromDayAndTick)
{
    const std::int64_t may12 = QDateTime(QDate(2024, 5, 12), QTime(23, 59)).toSecsSinceEpoch();
    const std::int64_t jan3 = QDateTime(QDate(2025, 1, 3), QTime(0, 0)).toSecsSinceEpoch();
    EXPECT_EQ(TextReportName(QStringLiteral("/r"), may12, 0x12345678), QStringLiteral("/r/05128D15.txt"));
    EXPECT_EQ(TextReportName(QStringLiteral("/r"), jan3, 1023), QStringLiteral("/r/01030000.txt"));
    EXPECT_EQ(TextReportName(QStringLiteral("/r"), jan3, 0xFFFFFFFF), QStringLiteral("/r/0103FFFF.txt"));
    EXPECT_EQ(TextReportName(QString(), jan3, 0), QDir::currentPath() + QStringLiteral("/01030000.txt"));
    // A folder name with a percent sign is taken as it is.
    EXPECT_EQ(TextReportName(QStringLiteral("/a%1b"), jan3, 2048), QStringLiteral("/a%1b/01030002.txt"));
}

TEST(TextReport, WrittenAsGivenAndLeftReadOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    const std::string bytes("\xA9\x6D\r\nline\r\n\r\n\x00x", 12);
    ASSERT_TRUE(WriteTextReport(path, bytes));
    EXPECT_EQ(contents(path), bytes);
    EXPECT_FALSE(ownerMayWrite(path));
}

TEST(TextReport, AnEarlierReportIsNeverOverwrittenButAWritableFileIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(WriteTextReport(path, "first"));
    EXPECT_FALSE(WriteTextReport(path, "second"));
    EXPECT_EQ(contents(path), "first");

    const QString other = dir.filePath(QStringLiteral("w.txt"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a much longer earlier text");
    file.close();
    EXPECT_TRUE(WriteTextReport(other, "new"));
    EXPECT_EQ(contents(other), "new");
}

TEST(TextReport, MissingFolderFailsAndRemovingClearsAReadOnlyFile)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteTextReport(dir.filePath(QStringLiteral("none/r.txt")), "x"));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("none"))).exists());

    const QString path = dir.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(WriteTextReport(path, "old"));
    EXPECT_TRUE(RemoveExistingFile(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(RemoveExistingFile(path)); // nothing there is fine
    EXPECT_TRUE(WriteTextReport(path, "new"));
    EXPECT_EQ(contents(path), "new");
}

// Exports start in the documents folder when the user has one, else in the given folder.
TEST(TextReport, ExportsStartInTheDocumentsFolderWhenThereIsOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8()); // no user-dirs file

    const QString noDocuments = ExportFolder(QStringLiteral("/srv/reports"));
    const QString noDocumentsNoFallback = ExportFolder(QString());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString withDocuments = ExportFolder(QStringLiteral("/srv/reports"));

    qputenv("HOME", oldHome);
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(noDocuments, QStringLiteral("/srv/reports"));
    EXPECT_EQ(noDocumentsNoFallback, QDir::currentPath());
    EXPECT_EQ(withDocuments, home.filePath(QStringLiteral("Documents")));
}
