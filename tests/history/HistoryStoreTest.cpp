// The history database: what is stored comes back whole, the latest runs come in time
// order, and a damaged or foreign file is reported and left as it was.
#include "history/HistoryStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

PracticeRun sampleRun(std::int64_t startTime, std::int64_t perMinute)
{
    PracticeRun run;
    run.StartTime = startTime;
    run.Topic = QStringLiteral("Subject/民事, \"判決\".txt");
    run.TimeLimit = 10;
    run.SpeedLevel = 3;
    run.Voice = 'w';
    run.WaitUser = true;
    run.ShowTextFlag = 2;
    run.ShowInputFlag = 1;
    run.Read = 300;
    run.Typed = 290;
    run.Correct = 270;
    run.Wrong = 12;
    run.Missing = 18;
    run.Extra = 8;
    run.TestSpan = 600;
    run.AccuracyPercent = 90.0;
    run.CorrectPerMinute = perMinute;
    run.Sheet = std::string("\xA6\xA8\xC1\x5A\r\n\0tail", 11); // Big5 with a zero byte
    run.Detail = "\xB4\xFA\xC5\xE7\r\n";
    return run;
}

TEST(HistoryStore, StoresEveryFieldAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deeper/history.sqlite"));
    const PracticeRun stored = sampleRun(1'700'000'000, 55);
    std::int64_t id = 0;
    {
        HistoryStore store(path);
        ASSERT_TRUE(store.IsOpen()) << store.LastError().toStdString();
        const auto added = store.Add(stored);
        ASSERT_TRUE(added.has_value());
        id = *added;
    }
    HistoryStore reopened(path);
    const auto run = reopened.Run(id);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->StartTime, stored.StartTime);
    EXPECT_EQ(run->Topic, stored.Topic);
    EXPECT_EQ(run->TimeLimit, 10);
    EXPECT_EQ(run->SpeedLevel, 3);
    EXPECT_EQ(run->Voice, 'w');
    EXPECT_TRUE(run->WaitUser);
    EXPECT_EQ(run->ShowTextFlag, 2);
    EXPECT_EQ(run->ShowInputFlag, 1);
    EXPECT_EQ((std::array {run->Read, run->Typed, run->Correct, run->Wrong, run->Missing, run->Extra}),
              (std::array<std::int32_t, 6> {300, 290, 270, 12, 18, 8}));
    EXPECT_EQ(run->TestSpan, 600);
    EXPECT_DOUBLE_EQ(run->AccuracyPercent, 90.0);
    EXPECT_EQ(run->CorrectPerMinute, 55);
    EXPECT_EQ(run->Sheet, stored.Sheet);
    EXPECT_EQ(run->Detail, stored.Detail);
}

TEST(HistoryStore, LastRunsAreTheLatestInTimeOrderWhateverTheOrderOfWriting)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    for (const std::int64_t time : {500, 100, 400, 200, 300}) {
        ASSERT_TRUE(store.Add(sampleRun(time, time / 10)));
    }
    const auto last = store.LastRuns(3);
    ASSERT_TRUE(last.has_value());
    ASSERT_EQ(last->size(), 3u);
    EXPECT_EQ((*last)[0].StartTime, 300);
    EXPECT_EQ((*last)[1].StartTime, 400);
    EXPECT_EQ((*last)[2].StartTime, 500);
    EXPECT_TRUE((*last)[0].Detail.empty()) << "the chart needs no transcripts";
    const auto all = store.Runs();
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 5u);
    EXPECT_EQ(all->front().StartTime, 100);
}

TEST(HistoryStore, DamagedFileIsReportedAndLeftUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QByteArray garbage(4096, '\x5A');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    {
        HistoryStore store(path);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_FALSE(store.LastError().isEmpty());
        EXPECT_FALSE(store.Add(sampleRun(1, 1)).has_value());
        EXPECT_FALSE(store.Runs().has_value());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST(HistoryStore, LockedHistoryIsReportedInsteadOfWaitedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryStore store(path);
    ASSERT_TRUE(store.IsOpen());
    ASSERT_TRUE(store.Add(sampleRun(1, 1)));
    {
        // Another program holds the history in an exclusive transaction.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        EXPECT_FALSE(store.Add(sampleRun(2, 2)).has_value());
        EXPECT_TRUE(store.LastError().contains(QStringLiteral("locked"))) << store.LastError().toStdString();
        ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    EXPECT_TRUE(store.Add(sampleRun(3, 3)).has_value()) << "writing resumes once the lock is gone";
    EXPECT_EQ(store.Runs()->size(), 2u);
}

TEST(HistoryStore, FolderThatCannotBeMadeIsReported)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    HistoryStore store(blocker + QStringLiteral("/history.sqlite"));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.LastError().isEmpty());
}

} // namespace
