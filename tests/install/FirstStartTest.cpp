#include "shell/FirstStart.h"

#include "examserver/ScramblingClient.h"
#include "platform/Cp950.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "platform/automation/Automation.h"
#include "shell/InstallLayout.h"
#include "shell/RegistryValuesSource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

const QString kBin = QStringLiteral(VELLORA_BIN_DIR);
const QString kKeyPath = QString::fromLatin1(RegistryValuesSource::kKeyPath);

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything below `root` as lines: kind, path, link target or content hash, mode, time.
QStringList snapshot(const QString& root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = base.relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            line += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            line += QStringLiteral("/");
        } else {
            line
                += QLatin1Char(' ')
                + QString::fromLatin1(
                       QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Sha1).toHex());
        }
        line += QStringLiteral(" %1 %2")
                    .arg(int(info.permissions()), 0, 16)
                    .arg(info.lastModified().toMSecsSinceEpoch());
        lines << line;
    }
    lines.sort();
    return lines;
}

// A shipped data folder, a user's data home and registry store of their own, and the
// real modules of the build standing in for the installed program folder.
class FirstStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("MORVANE_HOME", home().toLocal8Bit());
        writeFile(data() + "/Subject/topic.txt", "\xA4\xA4\xA4\xE5");
        writeFile(data() + "/SPKTAB/OKMAIN.NDX", "index");
        writeFile(data() + "/Doc/Help.htm", "<html></html>");
        // The demo exam databases; installed files are read-only for users.
        for (const char* name : {"exam.db", "exam2.db"}) {
            const QString file = data() + "/Exam/" + QString::fromLatin1(name);
            writeFile(file, QByteArray("database ") + name);
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
        m_layout.programDir = kBin;
        m_layout.dataDir = data();
        m_layout.workingDir = work();
    }
    void TearDown() override { qunsetenv("MORVANE_HOME"); }

    QString data() const { return m_dir.filePath(QStringLiteral("usr/share/vellora")); }
    QString work() const { return m_dir.filePath(QStringLiteral("home/.local/share/vellora")); }
    QString home() const { return m_dir.filePath(QStringLiteral("home/.config/morvane")); }

    FirstStart runFirstStart()
    {
        FirstStart start(m_layout);
        m_ran = start.run();
        return start;
    }

    static std::optional<platform::RegValue> value(const char* name)
    {
        platform::RegistryKey key;
        platform::RegValue found;
        if (platform::RegistryKey::open(platform::Hive::CurrentUser, kKeyPath,
                                        platform::RegistryKey::Access::Read, key)
                != platform::RegStatus::Ok
            || key.queryValue(QString::fromLatin1(name), found) != platform::RegStatus::Ok) {
            return std::nullopt;
        }
        return found;
    }

    QTemporaryDir m_dir;
    InstallLayout m_layout;
    bool m_ran = false;
};

} // namespace

TEST(InstallLayoutTest, InstalledOnlyInThePrivateFolderOfAPrefixWithData)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.filePath(QStringLiteral("usr"));
    QDir().mkpath(prefix + "/lib/vellora");
    QDir().mkpath(prefix + "/share/vellora");
    QDir().mkpath(dir.filePath(QStringLiteral("bare/lib/vellora")));
    QDir().mkpath(dir.filePath(QStringLiteral("stage")));

    struct Case
    {
        QString programDir;
        bool installed;
    };
    const Case cases[] = {
        {prefix + "/lib/vellora", true},
        {prefix + "/lib/vellora/", true},
        {dir.filePath(QStringLiteral("bare/lib/vellora")), false}, // no data folder beside it
        {dir.filePath(QStringLiteral("stage")), false}, // the one-folder layout
        {prefix + "/lib/xvellora", false},
    };
    for (const Case& c : cases) {
        const InstallLayout layout
            = InstallLayout::detect(c.programDir, dir.filePath(QStringLiteral("data")));
        EXPECT_EQ(layout.installed(), c.installed) << c.programDir.toStdString();
        if (c.installed) {
            EXPECT_EQ(layout.dataDir, prefix + "/share/vellora");
            EXPECT_EQ(layout.workingDir, dir.filePath(QStringLiteral("data/vellora")));
        } else {
            EXPECT_TRUE(layout.workingDir.isEmpty());
        }
    }
}

TEST_F(FirstStartTest, FirstStartPreparesTheWorkingFolderAndTheUsersRegistry)
{
    const FirstStart start = runFirstStart();
    ASSERT_TRUE(m_ran);
    EXPECT_TRUE(start.problems().isEmpty()) << start.problems().join('\n').toStdString();

    // Topics and the reports folder are the user's own copies, writable by the user.
    EXPECT_EQ(readFile(work() + "/Subject/topic.txt"), QByteArray("\xA4\xA4\xA4\xE5"));
    EXPECT_FALSE(QFileInfo(work() + "/Subject").isSymLink());
    for (const char* name : {"exam.db", "exam2.db"}) {
        const QString copy = work() + "/Exam/" + QString::fromLatin1(name);
        EXPECT_EQ(readFile(copy), QByteArray("database ") + name);
        EXPECT_TRUE(QFileInfo(copy).permissions() & QFileDevice::WriteOwner) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(work() + "/Subject.part"));
    // The rest of the shipped data is linked, so it follows package updates.
    EXPECT_EQ(QFileInfo(work() + "/SPKTAB").symLinkTarget(), data() + "/SPKTAB");
    EXPECT_EQ(readFile(work() + "/Doc/Help.htm"), QByteArray("<html></html>"));
    // The settings file names the user's folders.
    EXPECT_EQ(platform::profileString(work() + "/Vellora.ini", "Dictation_Practice", "ReportDir", "", 4096),
              QFile::encodeName(work() + "/Exam").toStdString());

    // Both modules are registered in the user's store and can be created.
    for (const char* progId : {"Crypto.Encryption.1", "Ardenix.Calculate.1"}) {
        platform::CLSID clsid;
        ASSERT_TRUE(platform::SUCCEEDED(platform::CLSIDFromProgID(QString::fromLatin1(progId), &clsid)))
            << progId;
        ASSERT_TRUE(platform::SUCCEEDED(platform::CoInitialize()));
        platform::ComPtr<platform::IDispatch> object;
        EXPECT_TRUE(platform::SUCCEEDED(platform::CoCreateInstance(
            clsid, nullptr, platform::CLSCTX_INPROC_SERVER, platform::IID_IDispatch, object.putVoid())))
            << progId << ": " << platform::automationErrorText().toStdString();
        object = {};
        platform::CoUninitialize();
    }

    // The program's values: each exam server is its demo database in the working folder.
    for (const auto& [name, file] :
         {std::pair {"Connection", "exam.db"}, std::pair {"Connection2", "exam2.db"}}) {
        const auto connection = value(name);
        ASSERT_TRUE(connection) << name;
        const ScrambleResult decoded
            = ScramblingClient::Decode(platform::toCp950(connection->text).toStdString());
        ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
        EXPECT_EQ(decoded.text,
                  platform::toCp950("Driver=SQLite;Database=" + work() + "/Exam/" + QString::fromLatin1(file))
                      .toStdString());
    }
    EXPECT_TRUE(value("BuildDay"));
    EXPECT_EQ(value("CurVersion"), platform::RegValue::dword(1));
    EXPECT_EQ(value("CurRevision"), platform::RegValue::dword(1));
    RegistryValuesSource source;
    EXPECT_TRUE(LoadInstalledValues(source));
}

TEST_F(FirstStartTest, SecondStartChangesNothing)
{
    ASSERT_FALSE(runFirstStart().changes().isEmpty());
    ASSERT_TRUE(m_ran);
    const QStringList workBefore = snapshot(work());
    const QStringList storeBefore = snapshot(home());

    const FirstStart second = runFirstStart();
    EXPECT_TRUE(m_ran);
    EXPECT_TRUE(second.changes().isEmpty()) << second.changes().join('\n').toStdString();
    EXPECT_TRUE(second.problems().isEmpty()) << second.problems().join('\n').toStdString();
    EXPECT_EQ(snapshot(work()), workBefore);
    EXPECT_EQ(snapshot(home()), storeBefore);
}

TEST_F(FirstStartTest, WhatTheUserChangedIsKeptAndOnlyWhatIsMissingIsMade)
{
    ASSERT_TRUE(runFirstStart().problems().isEmpty());
    writeFile(work() + "/Subject/topic.txt", "mine");
    QFile::remove(work() + "/Doc");
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, kKeyPath, key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.setString(QStringLiteral("Connection"), QStringLiteral("administrator's")),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.deleteValue(QStringLiteral("CurRevision")), platform::RegStatus::Ok);
    // A link of an installation that has gone leads nowhere.
    QFile::remove(work() + "/SPKTAB");
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("gone/SPKTAB")), work() + "/SPKTAB"));

    const FirstStart again = runFirstStart();
    EXPECT_TRUE(again.problems().isEmpty()) << again.problems().join('\n').toStdString();
    EXPECT_EQ(readFile(work() + "/Subject/topic.txt"), QByteArray("mine"));
    EXPECT_EQ(QFileInfo(work() + "/Doc").symLinkTarget(), data() + "/Doc");
    EXPECT_EQ(QFileInfo(work() + "/SPKTAB").symLinkTarget(), data() + "/SPKTAB");
    EXPECT_EQ(value("Connection"), platform::RegValue::string(QStringLiteral("administrator's")));
    EXPECT_EQ(value("CurRevision"), platform::RegValue::dword(1));
}

TEST_F(FirstStartTest, AReportsFolderOfTheUsersGetsOnlyTheDemoDatabasesItLacks)
{
    // A folder made by a version that shipped no databases, holding the user's score file
    // and database, and the remains of a copy interrupted at an earlier start.
    writeFile(work() + "/Exam/exam.db", "the user's own");
    writeFile(work() + "/Exam/20261201.score", "scores");
    writeFile(work() + "/Exam/exam2.db.part", "half a co");

    const FirstStart start = runFirstStart();
    ASSERT_TRUE(m_ran);
    EXPECT_TRUE(start.problems().isEmpty()) << start.problems().join('\n').toStdString();
    EXPECT_EQ(readFile(work() + "/Exam/exam.db"), QByteArray("the user's own"));
    EXPECT_EQ(readFile(work() + "/Exam/20261201.score"), QByteArray("scores"));
    EXPECT_EQ(readFile(work() + "/Exam/exam2.db"), QByteArray("database exam2.db"));
    EXPECT_FALSE(QFileInfo::exists(work() + "/Exam/exam2.db.part"));
}

TEST_F(FirstStartTest, ADatabaseThatCannotBeCopiedIsReportedAndTheStartGoesOn)
{
    // A folder stands where the copy is made, so the copy fails whatever the user's rights.
    ASSERT_TRUE(QDir().mkpath(work() + "/Exam/exam2.db.part/inside"));
    const FirstStart start = runFirstStart();
    EXPECT_TRUE(m_ran);
    ASSERT_EQ(start.problems().size(), 1) << start.problems().join('\n').toStdString();
    EXPECT_TRUE(start.problems().front().contains(work() + "/Exam/exam2.db"));
    EXPECT_FALSE(QFileInfo::exists(work() + "/Exam/exam2.db"));
    EXPECT_EQ(readFile(work() + "/Exam/exam.db"), QByteArray("database exam.db"));
    EXPECT_TRUE(value("Connection2")); // the value is there for when the database is
}

TEST_F(FirstStartTest, ADamagedRegistryIsReportedAndLeftAsItWas)
{
    writeFile(home() + "/HKCU.json", "{ not json");
    const FirstStart start = runFirstStart();
    EXPECT_TRUE(m_ran); // the working folder is fine; the start goes on to the usual message
    EXPECT_TRUE(QFileInfo(work() + "/Subject/topic.txt").isFile());
    ASSERT_FALSE(start.problems().isEmpty());
    EXPECT_TRUE(start.problems().join('\n').contains(QStringLiteral("HKCU.json")))
        << start.problems().join('\n').toStdString();
    EXPECT_EQ(readFile(home() + "/HKCU.json"), QByteArray("{ not json"));
}

TEST_F(FirstStartTest, AWorkingFolderThatCannotBeMadeStopsTheStartWithAMessage)
{
    writeFile(m_dir.filePath(QStringLiteral("blocked")), "a file where the folder should be");
    m_layout.workingDir = m_dir.filePath(QStringLiteral("blocked/vellora"));
    const FirstStart start = runFirstStart();
    EXPECT_FALSE(m_ran);
    ASSERT_EQ(start.problems().size(), 1);
    EXPECT_TRUE(start.problems().front().contains(m_layout.workingDir));
    EXPECT_FALSE(
        QFileInfo::exists(home() + "/HKCU.json")); // nothing registered for a program that cannot run
}

TEST_F(FirstStartTest, TheOneFolderLayoutIsLeftAlone)
{
    m_layout.dataDir.clear();
    m_layout.workingDir.clear();
    const FirstStart start = runFirstStart();
    EXPECT_TRUE(m_ran);
    EXPECT_TRUE(start.changes().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home()));
}
