#include "platform/Registry.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("MORVANE_HOME", m_home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("MORVANE_HOME"); }

    RegistryKey createKey(const QString& path, Hive hive = Hive::CurrentUser)
    {
        RegistryKey key;
        EXPECT_EQ(RegistryKey::create(hive, path, key), RegStatus::Ok) << registryErrorText().toStdString();
        return key;
    }

    QTemporaryDir m_home;
};

const QString kVellora = QStringLiteral("Software\\Morvane\\Vellora");

TEST_F(RegistryTest, ValuesReadBackThroughAReadOnlyKeyWithBufferLimits)
{
    RegistryKey writer = createKey(kVellora);
    ASSERT_EQ(writer.setString("BuildDay", "2024/05/01"), RegStatus::Ok);
    ASSERT_EQ(writer.setDword("CurVersion", 7), RegStatus::Ok);
    ASSERT_EQ(writer.setString("Court", QString::fromUtf8("法院")), RegStatus::Ok);

    RegistryKey key;
    ASSERT_EQ(
        RegistryKey::open(Hive::CurrentUser, "software\\MORVANE\\vellora", RegistryKey::Access::Read, key),
        RegStatus::Ok);
    struct Case
    {
        const char* name;
        std::size_t buffer;
        RegStatus status;
        std::string data;
    };
    const Case cases[] = {
        {"BuildDay", 12, RegStatus::Ok, "2024/05/01"},
        {"BuildDay", 11, RegStatus::Ok, "2024/05/01"}, // ten bytes and the terminator
        {"BuildDay", 10, RegStatus::MoreData, ""},
        {"BUILDDAY", 12, RegStatus::Ok, "2024/05/01"},
        {"CurVersion", 4, RegStatus::Ok, std::string("\x07\0\0\0", 4)},
        {"CurVersion", 3, RegStatus::MoreData, ""},
        {"Court", 5, RegStatus::Ok, "\xAA\x6B\xB0\x7C"}, // Big5 bytes
        {"Missing", 512, RegStatus::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(c.buffer));
        std::string data = "junk";
        EXPECT_EQ(key.queryBytes(c.name, c.buffer, data), c.status);
        EXPECT_EQ(data, c.data);
    }
    std::uint32_t number = 0;
    EXPECT_EQ(key.queryDword("curversion", number), RegStatus::Ok);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(key.queryDword("BuildDay", number), RegStatus::TypeMismatch);

    EXPECT_EQ(key.setString("BuildDay", "x"), RegStatus::AccessDenied);
    RegistryKey missing;
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software\\Nowhere", RegistryKey::Access::Read, missing),
              RegStatus::NotFound);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, kVellora, RegistryKey::Access::Read, missing),
              RegStatus::NotFound);
}

TEST_F(RegistryTest, KeysKeepTheirSpellingAndDeleteWithTheirSubkeys)
{
    RegistryKey clsid = createKey("CLSID\\{ABC}\\InprocServer32", Hive::ClassesRoot);
    ASSERT_EQ(clsid.setString("", "/opt/x.so"), RegStatus::Ok);
    ASSERT_EQ(clsid.setString("ThreadingModel", "Apartment"), RegStatus::Ok);
    createKey("clsid\\{abc}\\ProgID", Hive::ClassesRoot);
    createKey("CLSID\\{DEF}", Hive::ClassesRoot);
    // Overwriting a value spelt differently keeps one value.
    ASSERT_EQ(clsid.setString("threadingmodel", "Both"), RegStatus::Ok);

    RegistryKey root;
    ASSERT_EQ(RegistryKey::open(Hive::ClassesRoot, "CLSID", RegistryKey::Access::Write, root), RegStatus::Ok);
    QStringList names;
    ASSERT_EQ(root.subkeyNames(names), RegStatus::Ok);
    EXPECT_EQ(names, QStringList({"{ABC}", "{DEF}"}));
    RegistryKey abc;
    ASSERT_EQ(RegistryKey::open(Hive::ClassesRoot, "CLSID\\{ABC}", RegistryKey::Access::Read, abc),
              RegStatus::Ok);
    ASSERT_EQ(abc.subkeyNames(names), RegStatus::Ok);
    EXPECT_EQ(names, QStringList({"InprocServer32", "ProgID"}));
    QList<std::pair<QString, RegValue>> values;
    ASSERT_EQ(clsid.values(values), RegStatus::Ok);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].first, "");
    EXPECT_EQ(values[1], std::make_pair(QString("ThreadingModel"), RegValue::string("Both")));

    ASSERT_EQ(clsid.deleteValue("THREADINGMODEL"), RegStatus::Ok);
    EXPECT_EQ(clsid.deleteValue("ThreadingModel"), RegStatus::NotFound);
    ASSERT_EQ(clsid.values(values), RegStatus::Ok);
    EXPECT_EQ(values.size(), 1);

    ASSERT_EQ(root.deleteSubtree("{abc}"), RegStatus::Ok);
    EXPECT_EQ(root.subkeyNames(names), RegStatus::Ok);
    EXPECT_EQ(names, QStringList({"{DEF}"}));
    RegistryKey gone;
    EXPECT_EQ(RegistryKey::open(Hive::ClassesRoot, "CLSID\\{ABC}\\ProgID", RegistryKey::Access::Read, gone),
              RegStatus::NotFound);
    EXPECT_EQ(RegistryKey::deleteTree(Hive::ClassesRoot, "CLSID\\{ABC}"), RegStatus::NotFound);
    EXPECT_EQ(RegistryKey::deleteTree(Hive::ClassesRoot, ""), RegStatus::AccessDenied);
    EXPECT_EQ(RegistryKey::create(Hive::ClassesRoot, "A\\\\B", gone), RegStatus::InvalidName);
}

TEST_F(RegistryTest, BatchAppliesItsChangesInOrderAndAllOrNothing)
{
    RegistryKey old = createKey("CLSID\\{X}\\Stale", Hive::ClassesRoot);
    RegistryBatch batch(Hive::ClassesRoot);
    batch.deleteTree("CLSID\\{X}");
    batch.setValue("CLSID\\{X}", "", RegValue::string("Thing"));
    batch.createKey("CLSID\\{X}\\Programmable");
    batch.deleteTree("Not\\There");
    ASSERT_EQ(batch.commit(), RegStatus::Ok);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(Hive::ClassesRoot, "CLSID\\{X}", RegistryKey::Access::Read, key),
              RegStatus::Ok);
    QStringList names;
    ASSERT_EQ(key.subkeyNames(names), RegStatus::Ok);
    EXPECT_EQ(names, QStringList({"Programmable"}));
    RegValue value;
    ASSERT_EQ(key.queryValue("", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "Thing");

    RegistryBatch invalid(Hive::ClassesRoot);
    invalid.setValue("Fine", "", RegValue::dword(1));
    invalid.setValue("Bad\\\\Path", "", RegValue::dword(1));
    EXPECT_EQ(invalid.commit(), RegStatus::InvalidName);
    EXPECT_EQ(RegistryKey::open(Hive::ClassesRoot, "Fine", RegistryKey::Access::Read, key),
              RegStatus::NotFound);
}

TEST_F(RegistryTest, DamagedStoreFileIsReportedByNameAndLeftAlone)
{
    const QString file = registryFile(Hive::CurrentUser);
    QDir().mkpath(m_home.path());
    const QByteArray broken = "{ \"Software\": { \"x\": ";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(broken);
    }
    RegistryKey key;
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software", RegistryKey::Access::Read, key),
              RegStatus::StoreDamaged);
    EXPECT_TRUE(registryErrorText().contains(file)) << registryErrorText().toStdString();
    EXPECT_EQ(RegistryKey::create(Hive::CurrentUser, "Software\\New", key), RegStatus::StoreDamaged);

    // A well-formed file holding a value of an unknown kind is damaged too.
    const QString machine = registryFile(Hive::LocalMachine);
    {
        QFile out(machine);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"Software": {"Bad": [1, 2]}})");
    }
    EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, "Software", RegistryKey::Access::Read, key),
              RegStatus::StoreDamaged);
    EXPECT_TRUE(registryErrorText().contains(machine));

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), broken);
}

// Runs `body` in a child process and returns its exit status.
template<typename Body> pid_t startChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWrites = 60;
    const auto writer = [](char prefix) {
        return [prefix] {
            RegistryKey key;
            if (RegistryKey::create(Hive::CurrentUser, kVellora, key) != RegStatus::Ok)
                _exit(2);
            for (int i = 0; i < kWrites; ++i) {
                if (key.setDword(QStringLiteral("%1%2").arg(prefix).arg(i), static_cast<std::uint32_t>(i))
                    != RegStatus::Ok)
                    _exit(3);
            }
        };
    };
    const pid_t first = startChild(writer('A'));
    const pid_t second = startChild(writer('B'));
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);

    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, kVellora, RegistryKey::Access::Read, key), RegStatus::Ok);
    QList<std::pair<QString, RegValue>> values;
    ASSERT_EQ(key.values(values), RegStatus::Ok);
    EXPECT_EQ(values.size(), 2 * kWrites);
    std::uint32_t number = 0;
    ASSERT_EQ(key.queryDword("B59", number), RegStatus::Ok);
    EXPECT_EQ(number, 59u);
}

TEST_F(RegistryTest, WriterDyingBeforeItsRenameLeavesTheOldStore)
{
    RegistryKey key = createKey(kVellora);
    ASSERT_EQ(key.setString("Connection", "old"), RegStatus::Ok);

    const pid_t child = startChild([&] {
        setBeforeRenameHook([](const QString&) { _exit(7); });
        (void)key.setString("Connection", "new");
        _exit(0);
    });
    const int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);

    RegValue value;
    ASSERT_EQ(key.queryValue("Connection", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "old");
    // The next writer goes ahead and clears the abandoned temporary file.
    ASSERT_EQ(key.setString("Connection", "newer"), RegStatus::Ok);
    ASSERT_EQ(key.queryValue("Connection", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "newer");
    EXPECT_EQ(QDir(m_home.path()).entryList({"*.tmp-*"}, QDir::Files).size(), 0);
}

TEST_F(RegistryTest, WriterKilledAtAnyMomentNeverDamagesTheStore)
{
    RegistryKey key = createKey(kVellora);
    const QString longText(4000, QLatin1Char('x'));
    for (int round = 0; round < 8; ++round) {
        // The child says when its first write of this round is in the store; only then is
        // it killed, at a different moment of its later writes each round.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = startChild([&] {
            const QString first = QStringLiteral("R%1").arg(round);
            if (key.setString(first, longText + first) != RegStatus::Ok)
                _exit(2);
            const char byte = 1;
            (void)!write(ready[1], &byte, 1);
            for (int i = 0;; ++i)
                (void)key.setString(QStringLiteral("V%1").arg(i % 50), longText + QString::number(i));
        });
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer failed before its first write";
        close(ready[0]);
        usleep(static_cast<useconds_t>(round * 1500));
        kill(child, SIGKILL);
        waitFor(child);
        QList<std::pair<QString, RegValue>> values;
        ASSERT_EQ(key.values(values), RegStatus::Ok) << registryErrorText().toStdString();
        for (const auto& [name, value] : values)
            EXPECT_TRUE(value.text.startsWith(longText)) << name.toStdString();
        RegValue first;
        ASSERT_EQ(key.queryValue(QStringLiteral("R%1").arg(round), first), RegStatus::Ok);
        EXPECT_EQ(first.text, longText + QStringLiteral("R%1").arg(round));
    }
}

TEST_F(RegistryTest, DamagedShapesAreReportedAndNeverOverwritten)
{
    const QString file = registryFile(Hive::CurrentUser);
    QDir().mkpath(m_home.path());
    const QByteArray shapes[] = {
        R"([1, 2])",
        R"({"Software": 5})",
        R"({"Software": "text"})",
        R"({"Software": {"V": 4294967296}})",
        R"({"Software": {"V": -1}})",
        R"({"Software": {"V": 1.5}})",
        R"({"Software": {"V": null}})",
    };
    for (const QByteArray& shape : shapes) {
        SCOPED_TRACE(shape.toStdString());
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(shape);
        }
        RegistryKey key;
        EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software", RegistryKey::Access::Read, key),
                  RegStatus::StoreDamaged);
        EXPECT_EQ(RegistryKey::create(Hive::CurrentUser, "Software\\New", key), RegStatus::StoreDamaged);
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), shape);
    }
    // The largest 32-bit number is a value, not damage.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(R"({"Software": {"V": 4294967295}})");
    }
    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, "Software", RegistryKey::Access::Read, key),
              RegStatus::Ok);
    std::uint32_t number = 0;
    ASSERT_EQ(key.queryDword("V", number), RegStatus::Ok);
    EXPECT_EQ(number, 4294967295u);
}

TEST_F(RegistryTest, FilesThatCannotBeReadLockedOrReplacedFailWithoutLoss)
{
    RegistryKey key = createKey(kVellora);
    ASSERT_EQ(key.setString("Connection", "old"), RegStatus::Ok);
    const QString file = registryFile(Hive::CurrentUser);

    // The replacement cannot be renamed into place: the old store stays whole.
    setBeforeRenameHook([](const QString& temp) { QFile::remove(temp); });
    EXPECT_EQ(key.setString("Connection", "new"), RegStatus::IoError);
    setBeforeRenameHook({});
    RegValue value;
    ASSERT_EQ(key.queryValue("Connection", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "old");

    // The lock cannot be taken (its file is a folder): nothing is written.
    QFile::remove(file + ".lock");
    ASSERT_TRUE(QDir().mkpath(file + ".lock/inside"));
    EXPECT_EQ(key.setString("Connection", "new"), RegStatus::IoError);
    EXPECT_FALSE(registryErrorText().isEmpty());
    ASSERT_TRUE(QDir(file + ".lock").removeRecursively());
    ASSERT_EQ(key.queryValue("Connection", value), RegStatus::Ok);
    EXPECT_EQ(value.text, "old");

    // The store file cannot be read (a folder stands in its place): reading and writing
    // both fail, and the folder stays.
    const QString machine = registryFile(Hive::LocalMachine);
    ASSERT_TRUE(QDir().mkpath(machine + "/inside"));
    RegistryKey other;
    EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, "Software", RegistryKey::Access::Read, other),
              RegStatus::IoError);
    EXPECT_TRUE(registryErrorText().contains(machine)) << registryErrorText().toStdString();
    EXPECT_EQ(RegistryKey::create(Hive::LocalMachine, "Software\\X", other), RegStatus::IoError);
    EXPECT_TRUE(QFileInfo(machine).isDir());
}

} // namespace
