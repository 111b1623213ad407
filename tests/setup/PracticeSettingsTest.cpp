#include "setup/PracticeSettings.h"

#include "setup/TestOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs each test in a fresh current directory, as the program runs in its own folder.
class PracticeSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        testOptions() = TestOptions::startupValues();
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    QString path(const QString& name) const { return QDir(QDir::currentPath()).filePath(name); }

    void writeSettings(const std::string& lines)
    {
        QFile file(path(QStringLiteral("Vellora.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Dictation_Practice]\r\n" + lines).c_str());
    }

    std::string settingsText() const
    {
        QFile file(path(QStringLiteral("Vellora.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace

TEST_F(PracticeSettingsTest, MissingFileGivesTheDefaultsAndOpensEveryOption)
{
    // Every field starts away from the value the missing file must give it.
    TestOptions& before = testOptions();
    before.Mode = 1;
    before.ExamTimeSpan = 10;
    before.CustomTime = 17;
    before.ShowTextFlag = 3;
    before.ShowInputFlag = 2;
    before.SpeechLevel = 12;
    before.VoiceType = 'm';
    before.WaitUser = false;
    before.Ding = false;
    before.ShowSpeed = false;
    before.TopicPath = QStringLiteral("/elsewhere");
    before.ReportDir = QStringLiteral("/elsewhere");
    before.TimeOpen = before.ShowOpen = before.ReportOpen = before.SpeedOpen = 0;
    before.VoiceTypeOpen = before.WaitUserOpen = before.ExamFileOpen = 0;
    EXPECT_TRUE(LoadPracticeSettings().isEmpty());
    const TestOptions& o = testOptions();
    EXPECT_EQ(o.Mode, 1);
    EXPECT_EQ(o.ExamTimeSpan, 5);
    EXPECT_EQ(o.CustomTime, 3);
    EXPECT_EQ(o.ShowTextFlag, 2);
    EXPECT_EQ(o.ShowInputFlag, 1);
    EXPECT_EQ(o.SpeechLevel, 5);
    EXPECT_EQ(o.VoiceType, 'w');
    EXPECT_TRUE(o.WaitUser);
    EXPECT_TRUE(o.Ding);
    EXPECT_TRUE(o.ShowSpeed);
    EXPECT_EQ(o.TopicPath, path(QStringLiteral("Subject")));
    EXPECT_EQ(o.ReportDir, path(QStringLiteral("Exam")));
    for (int flag : {o.TimeOpen, o.ShowOpen, o.ReportOpen, o.SpeedOpen, o.VoiceTypeOpen, o.WaitUserOpen,
                     o.ExamFileOpen}) {
        EXPECT_EQ(flag, 1);
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Vellora.ini")))) << "loading must not create the file";
}

TEST_F(PracticeSettingsTest, OutOfRangeValuesAreRepairedInOrder)
{
    struct Case
    {
        std::string lines;
        int examTimeSpan, customTime, showTextFlag, showInputFlag, speechLevel;
    };
    const std::vector<Case> cases = {
        {"ExamTimeSpan=7\r\nCustomTime=3\r\n", 7, 7, 2, 1, 5}, // a custom limit carries into the box
        {"ExamTimeSpan=45\r\nCustomTime=3\r\n", 30, 30, 2, 1, 5},
        {"ExamTimeSpan=-2\r\nCustomTime=4\r\n", 5, 4, 2, 1, 5},
        {"ExamTimeSpan=0\r\nCustomTime=12\r\n", 0, 12, 2, 1, 5},
        {"ExamTimeSpan=10\r\nCustomTime=0\r\n", 10, 1, 2, 1, 5},
        {"ExamTimeSpan=5\r\nCustomTime=99\r\n", 5, 30, 2, 1, 5},
        {"ShowTextFlag=3\r\nShowInputFlag=2\r\n", 5, 3, 3, 2, 5}, // 3: no text shown
        {"ShowTextFlag=4\r\nShowInputFlag=3\r\n", 5, 3, 2, 1, 5},
        {"ShowTextFlag=0\r\nShowInputFlag=0\r\n", 5, 3, 2, 1, 5},
        {"SpeechLevel=16\r\n", 5, 3, 2, 1, 16}, // kept: it has no speed-table row
        {"SpeechLevel=20\r\n", 5, 3, 2, 1, 8},
        {"SpeechLevel=0\r\n", 5, 3, 2, 1, 1},
        {"SpeechLevel=15\r\n", 5, 3, 2, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        writeSettings(c.lines);
        LoadPracticeSettings();
        const TestOptions& o = testOptions();
        EXPECT_EQ(o.ExamTimeSpan, c.examTimeSpan);
        EXPECT_EQ(o.CustomTime, c.customTime);
        EXPECT_EQ(o.ShowTextFlag, c.showTextFlag);
        EXPECT_EQ(o.ShowInputFlag, c.showInputFlag);
        EXPECT_EQ(o.SpeechLevel, c.speechLevel);
    }
}

TEST_F(PracticeSettingsTest, SwitchesAndVoiceReadAsFlagsAndLetters)
{
    struct Case
    {
        std::string lines;
        bool waitUser, ding;
        char voice;
    };
    const std::vector<Case> cases = {
        {"VoiceType=77\r\n", true, true, 'w'},
        {"VoiceType=109\r\n", true, true, 'm'},
        {"VoiceType=119\r\nWaitUser=0\r\nDing=0\r\n", false, false, 'w'},
        {"WaitUser=5\r\nDing=-1\r\n", true, true, 'w'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        writeSettings(c.lines);
        LoadPracticeSettings();
        EXPECT_EQ(testOptions().WaitUser, c.waitUser);
        EXPECT_EQ(testOptions().Ding, c.ding);
        EXPECT_EQ(testOptions().VoiceType, c.voice);
    }
}

TEST_F(PracticeSettingsTest, SaveWritesEveryKeyInOrderAndTheTopicFolder)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("t/Subject"))));
    QFile topic(path(QStringLiteral("t/Subject/a.txt")));
    ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
    topic.close();

    writeSettings("ExamTimeSpan=10\r\nWaitUser=5\r\nVoiceType=109\r\nDing=0\r\n");
    LoadPracticeSettings();
    SavePracticeSettings(path(QStringLiteral("t/Subject/a.txt")));

    const std::string folder = QFile::encodeName(path(QStringLiteral("t/Subject"))).toStdString();
    EXPECT_EQ(settingsText(),
              "[Dictation_Practice]\r\n"
              "ExamTimeSpan=10\r\n"
              "WaitUser=1\r\n"
              "VoiceType=109\r\n"
              "Ding=0\r\n"
              "CustomTime=3\r\n"
              "ShowTextFlag=2\r\n"
              "ShowInputFlag=1\r\n"
              "SpeechLevel=5\r\n"
              "ExamDir="
                  + folder + "\r\n");

    // The next practice start draws from the topic's folder.
    testOptions() = TestOptions::startupValues();
    LoadPracticeSettings();
    EXPECT_EQ(testOptions().TopicPath, path(QStringLiteral("t/Subject")));
}

TEST_F(PracticeSettingsTest, FreshFileListsTheKeysInTheirOrder)
{
    QFile topic(path(QStringLiteral("b.txt")));
    ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
    topic.close();
    TestOptions& o = testOptions();
    o.ExamTimeSpan = 0;
    o.CustomTime = 12;
    o.ShowTextFlag = 3;
    o.ShowInputFlag = 2;
    o.SpeechLevel = 16;
    o.VoiceType = 'm';
    o.WaitUser = false;
    o.Ding = true;

    // A relative topic path names a file of the current directory.
    SavePracticeSettings(QStringLiteral("b.txt"));

    EXPECT_EQ(settingsText(),
              "[Dictation_Practice]\r\nExamTimeSpan=0\r\nCustomTime=12\r\nShowTextFlag=3\r\n"
              "ShowInputFlag=2\r\nSpeechLevel=16\r\nVoiceType=109\r\nWaitUser=0\r\nDing=1\r\n"
              "ExamDir="
                  + QFile::encodeName(QDir::currentPath()).toStdString() + "\r\n");
}

TEST_F(PracticeSettingsTest, TopicThatCannotBeFoundKeepsTheStoredFolder)
{
    writeSettings("ExamDir=/kept/folder\r\n");
    SavePracticeSettings(path(QStringLiteral("missing.txt")));
    LoadPracticeSettings();
    EXPECT_EQ(testOptions().TopicPath, QStringLiteral("/kept/folder"));
}

TEST_F(PracticeSettingsTest, TopicFolderWithALineEndInjectsNothing)
{
    writeSettings("ExamDir=/kept/folder\r\n");
    const QString folder = path(QStringLiteral("bad\nDing=0\n[Other]"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile topic(folder + QStringLiteral("/a.txt"));
    ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
    topic.close();
    testOptions().Ding = true;

    EXPECT_FALSE(SavePracticeSettings(topic.fileName()).isEmpty());
    const std::string text = settingsText();
    EXPECT_NE(text.find("ExamDir=/kept/folder\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Other]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ding=0"), std::string::npos) << text;
    EXPECT_NE(text.find("Ding=1\r\n"), std::string::npos) << text;
}

TEST_F(PracticeSettingsTest, SettingsFileThatCannotBeReadIsLeftAloneWithAMessage)
{
    // A pipe stands where the file should be: loading gives the defaults and says so,
    // saving writes nothing and says so, and the pipe stays.
    const QString file = path(QStringLiteral("Vellora.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    testOptions().SpeechLevel = 12;
    const QString loaded = LoadPracticeSettings();
    EXPECT_TRUE(loaded.contains(file)) << loaded.toStdString();
    EXPECT_EQ(testOptions().SpeechLevel, 5);
    const QString saved = SavePracticeSettings(file);
    EXPECT_TRUE(saved.contains(file)) << saved.toStdString();
    EXPECT_FALSE(QFileInfo(file).isFile());
    EXPECT_TRUE(QFileInfo(file).exists());
}
