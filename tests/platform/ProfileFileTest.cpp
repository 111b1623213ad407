#include "platform/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

class ProfileFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString write(const std::string& bytes)
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return m_path;
    }
    std::string contents() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        const QByteArray bytes = file.readAll();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath("Vellora.ini");
};

// 中 is A4 A4; 介 is A4 B6; 丸 is A4 59 (its second byte is 'Y'); 仿 is A5 5D (']').
const std::string kFixture = "; settings\r\n"
                             "[Other]\r\n"
                             "ExamTimeSpan=99\r\n"
                             "  [ dictation_PRACTICE ]  \r\n"
                             "ExamTimeSpan = 10 \r\n"
                             "examtimespan=20\r\n"
                             "Quoted=\"  a b  \"\r\n"
                             "Half='x\r\n"
                             "Bare\r\n"
                             "ExamDir=C:\\\xA4\xA4\xA4\xB6\r\n"
                             "\xA4\x59=upper\r\n"
                             "[\xA5\x5D]\r\n"
                             "K=in bracket section\n"
                             "Last=no line end";

TEST_F(ProfileFileTest, ReadsValuesAsTheProfileCallsDo)
{
    const QString file = write(kFixture);
    struct Case
    {
        const char* section;
        const char* key;
        std::size_t buffer;
        std::string expected;
    };
    const Case cases[] = {
        {"Dictation_Practice", "EXAMTIMESPAN", 260, "10"}, // first match, blanks trimmed
        {"Other", "ExamTimeSpan", 260, "99"},
        {"Dictation_Practice", "Quoted", 260, "  a b  "},
        {"Dictation_Practice", "Half", 260, "'x"},
        {"Dictation_Practice", "Bare", 260, ""},
        {"Dictation_Practice", "ExamDir", 260, "C:\\\xA4\xA4\xA4\xB6"},
        {"Dictation_Practice", "ExamDir", 6, "C:\\\xA4\xA4"}, // never half a character
        {"Dictation_Practice", "ExamDir", 5, "C:\\"},
        {"Dictation_Practice", "\xA4\x79", 260, "dflt"}, // 'y' is not 'Y' inside a character
        {"Dictation_Practice", "\xA4\x59", 260, "upper"},
        {"\xA5\x5D", "K", 260, "in bracket section"},
        {"\xA5\x5D", "Last", 260, "no line end"},
        {"Dictation_Practice", "Missing", 3, "df"},
        {"Nowhere", "ExamTimeSpan", 260, "dflt"},
        {"Dictation_Practice", "ExamTimeSpan", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + std::to_string(c.buffer));
        EXPECT_EQ(profileString(file, c.section, c.key, "dflt  ", c.buffer), c.expected);
    }
    EXPECT_EQ(profileString(m_dir.filePath("none.ini"), "S", "K", "d", 10), "d");

    // WIN.INI lives in the registry store folder.
    qputenv("MORVANE_HOME", m_dir.path().toUtf8());
    ASSERT_TRUE(writeProfileString(winIniPath(), "TOVIN", "Directory32", "/opt/tovin/"));
    EXPECT_EQ(winIniString("tovin", "DIRECTORY32"), "/opt/tovin/");
    qunsetenv("MORVANE_HOME");
}

TEST_F(ProfileFileTest, IntegerReadTakesLeadingDigits)
{
    const QString file = write("[S]\r\nA=12abc\r\nB=abc\r\nC=-7\r\nD=\r\nE= 45 \r\nF=99999999999\r\n");
    struct Case
    {
        const char* key;
        int expected;
    };
    const Case cases[] = {{"A", 12}, {"B", 0}, {"C", -7}, {"D", 0}, {"E", 45}, {"Missing", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(profileInt(file, "s", c.key, 5), c.expected) << c.key;
    // An overlong number wraps like a 32-bit value instead of failing.
    EXPECT_EQ(profileInt(file, "S", "F", 5), static_cast<int>(99999999999LL & 0xFFFFFFFF));
}

TEST_F(ProfileFileTest, WritingCreatesFileAndSectionAndKeepsOtherBytes)
{
    ASSERT_TRUE(writeProfileString(m_path, "Dictation_Practice", "ExamTimeSpan", "10"));
    ASSERT_TRUE(writeProfileString(m_path, "Dictation_Practice", "ExamDir", "D:\\\xA4\xA4"));
    EXPECT_EQ(contents(), "[Dictation_Practice]\r\nExamTimeSpan=10\r\nExamDir=D:\\\xA4\xA4\r\n");

    // Existing key (other spelling) is replaced in place; a new key follows the last entry of
    // its section, before the blank line; unrelated lines, LF ends and Big5 bytes stay.
    write("[A]\nexamtimespan=5\n; note \xA4\x5D\n\n[B]\nX=1");
    ASSERT_TRUE(writeProfileString(m_path, "a", "ExamTimeSpan", "7"));
    ASSERT_TRUE(writeProfileString(m_path, "A", "Ding", "1"));
    ASSERT_TRUE(writeProfileString(m_path, "C", "Y", "\xB4\xFA"));
    EXPECT_EQ(contents(),
              "[A]\nexamtimespan=7\n; note \xA4\x5D\nDing=1\r\n\n[B]\nX=1\r\n[C]\r\nY=\xB4\xFA\r\n");
    EXPECT_EQ(profileString(m_path, "c", "y", "", 10), "\xB4\xFA");

    ASSERT_TRUE(deleteProfileKey(m_path, "A", "DING"));
    ASSERT_TRUE(deleteProfileSection(m_path, "b"));
    EXPECT_EQ(contents(), "[A]\nexamtimespan=7\n; note \xA4\x5D\n\n[C]\r\nY=\xB4\xFA\r\n");
}

TEST_F(ProfileFileTest, WriteFailureLeavesTheFileAlone)
{
    write("[S]\r\nK=old\r\n");
    // Read-only by its attributes, whoever runs the test.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_FALSE(writeProfileString(m_path, "S", "K", "new"));
    EXPECT_EQ(contents(), "[S]\r\nK=old\r\n");
    // A missing folder is not created.
    EXPECT_FALSE(writeProfileString(m_dir.filePath("no/such/x.ini"), "S", "K", "v"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("no")));
}

TEST_F(ProfileFileTest, ValuesThatWouldAddLinesAreRefused)
{
    write("[S]\r\nK=old\r\n");
    // A folder name with a line end must not inject a key or a section.
    for (const std::string_view value : {std::string_view("D:\\x\r\nDing=0"), std::string_view("a\nb"),
                                         std::string_view("a\rb"), std::string_view("a\0b", 3)}) {
        SCOPED_TRACE(testing::PrintToString(value));
        EXPECT_FALSE(writeProfileString(m_path, "S", "K", value));
        EXPECT_FALSE(writeProfileString(m_path, "S", value, "1"));
        EXPECT_FALSE(writeProfileString(m_path, value, "K", "1"));
    }
    EXPECT_FALSE(writeProfileString(m_path, "S", "A=B", "1"));
    EXPECT_FALSE(writeProfileString(m_path, "S", "", "1"));
    EXPECT_EQ(contents(), "[S]\r\nK=old\r\n");
    EXPECT_EQ(profileString(m_path, "S", "Ding", "none", 10), "none");
}

TEST_F(ProfileFileTest, AnExistingFileThatCannotBeReadIsNeverReplaced)
{
    // A pipe where the file should be: reading it must neither block nor count as an empty
    // file that one written key would then replace.
    ASSERT_EQ(mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    EXPECT_FALSE(profileFileReadable(m_path));
    EXPECT_EQ(profileString(m_path, "S", "K", "default", 20), "default");
    EXPECT_FALSE(writeProfileString(m_path, "S", "K", "new"));
    EXPECT_TRUE(QFileInfo(m_path).exists());
    EXPECT_FALSE(QFileInfo(m_path).isFile()) << "the pipe was replaced by a file";

    EXPECT_TRUE(profileFileReadable(m_dir.filePath("missing.ini")));
    ASSERT_TRUE(QFile::remove(m_path));
    write("[S]\r\n");
    EXPECT_TRUE(profileFileReadable(m_path));
}

} // namespace
