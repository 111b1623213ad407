/*
 * Runs the installed-value loader against a real registry store that each test makes in its own
 * temporary folder. The command-line tools in the binary folder register the crypto module and
 * scramble the connection string. The fixture stages four values (a scrambled Connection,
 * BuildDay, CurVersion and CurRevision) and clears the globals that LoadInstalledValues fills, so
 * every test begins from the same store. Tests then damage one piece and check that the load
 * fails. ScramblingClient is also checked against the command-line client, to show both produce
 * the same text.
 */
#include "examserver/ConnectionString.h"
#include "examserver/InstalledVersion.h"
#include "examserver/ScramblingClient.h"
#include "platform/Registry.h"
#include "shell/RegistryValuesSource.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kBin = QStringLiteral(VELLORA_BIN_DIR);
const QString kPlain = QStringLiteral("Driver=SQLite;Database=/srv/exam/考試.db");

// Runs a tool from the binary folder and returns its standard output with the surrounding
// whitespace removed. A 30-second timeout or a non-zero exit code fails the test, with the tool's
// error output attached to the failure.
QString runTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(QDir(kBin).filePath(tool), args);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A registry store of its own per test, holding the program's values as staged.
class RegistryValuesTest : public ::testing::Test
{
protected:
    void SetUp() override { prepareStore(); }
    // Unsetting the variable keeps later code from reaching a temporary folder that has already
    // been deleted.
    void TearDown() override { qunsetenv("MORVANE_HOME"); }

    // A fresh store with the crypto module registered and the four values written.
    void prepareStore()
    {
        m_home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_home->isValid());
        // The store's location comes from this variable, so it must be set before the tools run
        // and before any key is opened.
        qputenv("MORVANE_HOME", m_home->path().toLocal8Bit());
        // The module is registered first because the scrambling call below finds it by name.
        runTool(QStringLiteral("mvregsvr"), {QDir(kBin).filePath(QStringLiteral("crypto.so"))});
        // Argument 1 turns plain text into scrambled text; a later test uses argument 2 for the
        // reverse.
        const QString scrambled = runTool(
            QStringLiteral("mvdisp"), {QStringLiteral("Crypto.Encryption.1"), QStringLiteral("1"), kPlain});
        ASSERT_FALSE(scrambled.isEmpty());

        ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, key(), m_key),
                  platform::RegStatus::Ok);
        ASSERT_EQ(m_key.setString(QStringLiteral("Connection"), scrambled), platform::RegStatus::Ok);
        ASSERT_EQ(m_key.setString(QStringLiteral("BuildDay"), QStringLiteral("2026/12/12")),
                  platform::RegStatus::Ok);
        ASSERT_EQ(m_key.setDword(QStringLiteral("CurVersion"), 1), platform::RegStatus::Ok);
        ASSERT_EQ(m_key.setDword(QStringLiteral("CurRevision"), 2), platform::RegStatus::Ok);

        // The loader writes these globals, so clearing them means any value seen afterward came
        // from this load.
        installedVersion() = InstalledVersion {};
        setCurrentConnectionString("");
    }

    // kKeyPath is a C string and is read as Latin-1.
    static QString key() { return QString::fromLatin1(RegistryValuesSource::kKeyPath); }

    bool load()
    {
        RegistryValuesSource source;
        return LoadInstalledValues(source);
    }

    std::unique_ptr<QTemporaryDir> m_home;
    platform::RegistryKey m_key;
};

} // namespace

TEST_F(RegistryValuesTest, StagedValuesLoadAndTheConnectionIsDecoded)
{
    ASSERT_TRUE(load());
    // The path staged as UTF-8 comes back as Big5 bytes, so the decoded string is in the code
    // page, not in UTF-8.
    EXPECT_EQ(currentConnectionString(), "Driver=SQLite;Database=/srv/exam/\xA6\xD2\xB8\xD5.db");
    EXPECT_EQ(installedVersion().BuildDay, "2026/12/12");
    EXPECT_EQ(installedVersion().CurVersion, 1u);
    EXPECT_EQ(installedVersion().CurRevision, 2u);
}

TEST_F(RegistryValuesTest, DamagedStoreFailsTheLoad)
{
    struct Case
    {
        const char* what;
        std::function<void(platform::RegistryKey&)> damage;
    };
    // The damage covers a missing value, an oversized BuildDay, values of the wrong type, the
    // module's registration removed and the whole key removed.
    const std::vector<Case> cases = {
        {"BuildDay missing", [](auto& k) { (void)k.deleteValue(QStringLiteral("BuildDay")); }},
        {"BuildDay of 12 bytes",
         [](auto& k) { (void)k.setString(QStringLiteral("BuildDay"), "2026/12/12/x"); }},
        {"CurVersion as text", [](auto& k) { (void)k.setString(QStringLiteral("CurVersion"), "1"); }},
        {"BuildDay as number", [](auto& k) { (void)k.setDword(QStringLiteral("BuildDay"), 20261212); }},
        {"CurRevision missing", [](auto& k) { (void)k.deleteValue(QStringLiteral("CurRevision")); }},
        {"crypto not registered",
         [](auto&) {
             (void)platform::RegistryKey::deleteTree(platform::Hive::ClassesRoot, "Crypto.Encryption.1");
         }},
        {"key missing",
         [](auto&) { (void)platform::RegistryKey::deleteTree(platform::Hive::CurrentUser, key()); }},
    };
    // Every case restages a fresh store, so only one kind of damage is present at a time, and
    // SCOPED_TRACE names the case on failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepareStore();
        c.damage(m_key);
        EXPECT_FALSE(load());
    }
}

TEST_F(RegistryValuesTest, UnavailableComponentStillReadsTheVersionValues)
{
    ASSERT_EQ(
        platform::RegistryKey::deleteTree(platform::Hive::ClassesRoot, QStringLiteral("Crypto.Encryption.1")),
        platform::RegStatus::Ok);
    // The load fails, yet the version numbers are still read, and the connection string stays
    // empty because it could not be decoded.
    EXPECT_FALSE(load());
    EXPECT_EQ(installedVersion().CurRevision, 2u);
    EXPECT_EQ(currentConnectionString(), "");
}

TEST_F(RegistryValuesTest, ScramblingClientEncodesAndDecodesBig5AndSaysWhyItFails)
{
    const std::string plain = "Driver=SQLite;Database=/srv/\xA6\xD2\xB8\xD5.db"; // 考試
    // Encode and Decode go through the registered component; a failure gives ok as false, empty
    // text and an error that names the component.
    const ScrambleResult encoded = ScramblingClient::Encode(plain);
    ASSERT_TRUE(encoded.ok) << encoded.error.toStdString();
    EXPECT_NE(encoded.text, plain);
    const ScrambleResult decoded = ScramblingClient::Decode(encoded.text);
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.text, plain);
    // The component's text is the same the command-line client gives.
    const QString scrambled = runTool(
        QStringLiteral("mvdisp"),
        {QStringLiteral("Crypto.Encryption.1"), QStringLiteral("2"), QString::fromLatin1(encoded.text)});
    // The tool prints UTF-8, so the expected value is the UTF-8 form of the Big5 bytes that were
    // encoded.
    EXPECT_EQ(scrambled, QString::fromUtf8("Driver=SQLite;Database=/srv/考試.db"));

    // With the registration deleted, both directions must fail the same way.
    ASSERT_EQ(
        platform::RegistryKey::deleteTree(platform::Hive::ClassesRoot, QStringLiteral("Crypto.Encryption.1")),
        platform::RegStatus::Ok);
    for (const ScrambleResult& failed :
         {ScramblingClient::Encode(plain), ScramblingClient::Decode(encoded.text)}) {
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.text.empty());
        EXPECT_TRUE(failed.error.contains(QStringLiteral("Crypto.Encryption.1")))
            << failed.error.toStdString();
    }
}

// The prefix plus the padding makes exactly kConnectionStringMax bytes, the longest string the
// setter keeps.
TEST_F(RegistryValuesTest, LongestConnectionStringIsReadWholeAndDecoded)
{
    // 511 bytes scramble to 2048 characters: far more than the text's own buffer.
    const std::string longest = "Driver=PostgreSQL;Server=exam.court.example;Database=exam;Uid=client;Pwd="
        + std::string(kConnectionStringMax - 73, 'p');
    ASSERT_EQ(longest.size(), kConnectionStringMax);
    const QString scrambled = runTool(
        QStringLiteral("mvdisp"),
        {QStringLiteral("Crypto.Encryption.1"), QStringLiteral("1"), QString::fromStdString(longest)});
    // The scrambled form is kScrambledConnectionMax characters long, the size the loader must
    // accept whole.
    ASSERT_EQ(static_cast<std::size_t>(scrambled.size()), kScrambledConnectionMax);
    ASSERT_EQ(m_key.setString(QStringLiteral("Connection"), scrambled), platform::RegStatus::Ok);
    ASSERT_TRUE(load());
    // Equality shows that nothing was cut, either while reading the long registry value or while
    // decoding it.
    EXPECT_EQ(currentConnectionString(), longest);
}
