/*
 * Runs the mvreg command-line tool as a child process against a temporary MORVANE_HOME and checks
 * its effects through RegistryKey and through its exit code, standard output and standard error.
 * The fixture sets MORVANE_HOME for the test process, and the helper passes the same directory to
 * the child.
 */
#include "platform/Registry.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

class MvregTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("MORVANE_HOME", m_home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("MORVANE_HOME"); }

    // Writes input to the tool's standard input and closes it, waits up to ten seconds, and
    // reports -1 if the tool did not exit normally.
    ToolRun mvreg(const QStringList& args, const QByteArray& input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MORVANE_HOME", m_home.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELLORA_BIN_DIR "/mvreg"), args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(10000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir m_home;
};

const QString kKey = QStringLiteral("HKCU\\Software\\Morvane\\Vellora");

TEST_F(MvregTest, AddsQueriesAndDeletesValuesAsTheStagingScriptDoes)
{
    // Non-ASCII text checks that UTF-8 arguments survive into the stored value.
    const QString text = QString::fromUtf8("Driver=SQLite;Database=/tmp/考試.db");
    EXPECT_EQ(mvreg({"add", kKey, "/v", "Connection", "/t", "REG_SZ", "/d", text, "/f"}).exitCode, 0);
    EXPECT_EQ(mvreg({"add", kKey, "/v", "CurVersion", "/t", "REG_DWORD", "/d", "1", "/f"}).exitCode, 0);
    // The long hive name is accepted too, and the hex 0x2A is stored as 42.
    EXPECT_EQ(mvreg({"add", "HKEY_CURRENT_USER\\Software\\Morvane\\Vellora", "/v", "CurRevision", "/t",
                     "REG_DWORD", "/d", "0x2A", "/f"})
                  .exitCode,
              0);

    RegistryKey key;
    ASSERT_EQ(
        RegistryKey::open(Hive::CurrentUser, "Software\\Morvane\\Vellora", RegistryKey::Access::Read, key),
        RegStatus::Ok);
    RegValue value;
    ASSERT_EQ(key.queryValue("Connection", value), RegStatus::Ok);
    EXPECT_EQ(value, RegValue::string(text));
    ASSERT_EQ(key.queryValue("CurRevision", value), RegStatus::Ok);
    EXPECT_EQ(value, RegValue::dword(42));

    // The value name is matched without regard to case; the output uses four-space separators.
    const ToolRun query = mvreg({"query", kKey, "/v", "connection"});
    EXPECT_EQ(query.exitCode, 0);
    EXPECT_TRUE(query.out.contains("Connection    REG_SZ    " + text)) << query.out.toStdString();

    // Without /f an overwrite is asked for; "no" leaves the value alone.
    const ToolRun refused = mvreg({"add", kKey, "/v", "CurVersion", "/t", "REG_DWORD", "/d", "9"}, "n\n");
    EXPECT_NE(refused.exitCode, 0);
    ASSERT_EQ(key.queryValue("CurVersion", value), RegStatus::Ok);
    EXPECT_EQ(value, RegValue::dword(1));

    EXPECT_EQ(mvreg({"delete", kKey, "/v", "CurVersion", "/f"}).exitCode, 0);
    EXPECT_EQ(key.queryValue("CurVersion", value), RegStatus::NotFound);
    // Deleting a parent key also removes the values beneath it.
    EXPECT_EQ(mvreg({"delete", "HKCU\\Software\\Morvane", "/f"}).exitCode, 0);
    EXPECT_EQ(key.queryValue("Connection", value), RegStatus::NotFound);
}

TEST_F(MvregTest, BadInputFailsWithAMessage)
{
    struct Case
    {
        QStringList args;
        const char* message;
    };
    // Each case must exit with 1 and print the listed message on standard error.
    const Case cases[] = {
        {{}, "no command"},
        {{"frobnicate", kKey}, "unknown command"},
        {{"add", "HKXX\\Software"}, "HKCU, HKLM or HKCR"},
        {{"add", kKey, "/v", "N", "/t", "REG_DWORD", "/d", "12x", "/f"}, "not a 32-bit number"},
        {{"add", kKey, "/v", "N", "/t", "REG_BINARY", "/d", "1", "/f"}, "unsupported type"},
        {{"query", "HKCU\\Software\\Nowhere"}, "not found"},
        {{"add", kKey, "/v"}, "/v needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun run = mvreg(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // A refused add leaves no key behind.
    RegistryKey key;
    // Even the cases that got as far as parsing an add created no Software key under HKCU.
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software", RegistryKey::Access::Read, key),
              RegStatus::NotFound);
}

} // namespace
