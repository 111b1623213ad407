// The set-up dialog, the topic chooser and the name box, driven offscreen with scripted
// message boxes, a recorded desktop opener and a fixed random source.

#include "../shell/QtApp.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/RunCount.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/ui/ChineseFont.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtTranslation.h"
#include "platform/ui/ShellOpen.h"
#include "session/CNameEdit.h"
#include "setup/CFileSelect.h"
#include "setup/CLogin.h"
#include "setup/SetupExamServer.h"
#include "setup/TestOptions.h"
#include "setup/TopicFolder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>

using platform::findControl;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Always draws the same number, so a draw picks entry `value % count`.
class FixedRandom : public platform::RandomSource
{
public:
    void seed(unsigned int) override { }
    int next() override { return value; }
    int value = 0;
};

// Ids of the controls the mode and the may-change flags switch on.
const std::vector<int> kOptionControls
    = {1031, 1032, 1036, 1034, 1037, 1008, 1045, 1063, 1064, 1059, 1047, 1048, 1061, 1062, 1013, 1007, 1006};

// An exam server that answers as each test scripts it.
class FakeExamServer : public SetupExamServer
{
public:
    LoginOutcome login;
    DrawOutcome draw;
    bool registers = true;
    RegisteredId registered {RegisteredIdStatus::Found, 4711};
    int loginRuns = 0;
    int announcementRuns = 0;
    int draws = 0;
    std::vector<RunRegistration> registrations;

    LoginOutcome RunServerLogin(QWidget*) override
    {
        ++loginRuns;
        return login;
    }
    void RunAnnouncements(QWidget*) override { ++announcementRuns; }
    DrawOutcome DrawAnotherTopic(const std::string&) override
    {
        ++draws;
        return draw;
    }
    bool RegisterRun(const RunRegistration& run) override
    {
        registrations.push_back(run);
        return registers;
    }
    RegisteredId QueryRegisteredId() override { return registered; }
};

// Each test runs in a program folder of its own: Subject/ with topics of chosen sizes.
class SetupDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        testOptions() = TestOptions::startupValues();
        examineeInfo() = ExamineeInfo {};
        examSession() = ExamSession {};
        runCount() = 0;
        platform::setRandomSource(&m_random);
        auto server = std::make_unique<FakeExamServer>();
        m_server = server.get();
        setSetupExamServer(std::move(server));
    }
    void TearDown() override
    {
        setSetupExamServer(nullptr);
        platform::setRandomSource(nullptr);
        CFileSelect::SetFolderBrowser({});
        QDir::setCurrent(m_previous);
    }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QString topic(const QString& name, qint64 size)
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
        return file;
    }

    template<typename T> static T* control(QWidget* dialog, int id)
    {
        T* found = findControl<T>(dialog, id);
        EXPECT_NE(found, nullptr) << "control " << id;
        return found;
    }

    QTemporaryDir m_dir;
    QString m_previous;
    FixedRandom m_random;
    FakeExamServer* m_server = nullptr;
};

std::set<int> enabledOptions(QWidget* dialog)
{
    std::set<int> enabled;
    for (int id : kOptionControls) {
        if (findControl<QWidget>(dialog, id)->isEnabled())
            enabled.insert(id);
    }
    return enabled;
}

} // namespace

TEST_F(SetupDialogTest, EnablingFollowsTheModeAndEveryMayChangeFlag)
{
    // First start: only the name, the mode buttons and the buttons that always work.
    {
        CLogin dialog;
        EXPECT_TRUE(enabledOptions(&dialog).empty());
        for (int id : {1, 3})
            EXPECT_FALSE(control<QWidget>(&dialog, id)->isEnabled()) << id;
        for (int id : {1004, 1067, 1068, 2, 57670, 57671, 57672, 1011, 1012})
            EXPECT_TRUE(control<QWidget>(&dialog, id)->isEnabled()) << id;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vellora V0.0"));
    }

    // Exam mode: each flag opens exactly its own controls; 清除 stays shut.
    struct Row
    {
        int TestOptions::*flag;
        std::set<int> controls;
    };
    const Row rows[] = {
        {&TestOptions::TimeOpen, {1031, 1032, 1036, 1034, 1037}},
        {&TestOptions::ShowOpen, {1008, 1045}},
        {&TestOptions::ReportOpen, {1063, 1064}},
        {&TestOptions::SpeedOpen, {1059}},
        {&TestOptions::VoiceTypeOpen, {1047, 1048}},
        {&TestOptions::WaitUserOpen, {1061, 1062}},
        {&TestOptions::ExamFileOpen, {1013, 1007, 1006}},
    };
    examSession().TopicCount = 5;
    for (const Row& row : rows) {
        testOptions() = TestOptions::startupValues();
        testOptions().Mode = 2;
        testOptions().*row.flag = 1;
        CLogin dialog;
        EXPECT_EQ(enabledOptions(&dialog), row.controls) << *row.controls.begin();
        EXPECT_TRUE(control<QWidget>(&dialog, 1)->isEnabled());
        EXPECT_FALSE(control<QWidget>(&dialog, 3)->isEnabled());
        EXPECT_FALSE(control<QWidget>(&dialog, 1004)->isEnabled());
        EXPECT_FALSE(control<QWidget>(&dialog, 1068)->isEnabled());
        EXPECT_TRUE(control<QWidget>(&dialog, 1067)->isHidden());
    }
}

TEST_F(SetupDialogTest, PracticeModeLoadsTheSettingsDrawsATopicAndOpensEverything)
{
    topic(QStringLiteral("Subject/a.txt"), 10);
    const QString big = topic(QStringLiteral("Subject/b.txt"), 5000);
    QFile ini(path(QStringLiteral("Vellora.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Dictation_Practice]\r\nSpeechLevel=12\r\nVoiceType=109\r\n");
    ini.close();

    CLogin dialog;
    control<QRadioButton>(&dialog, 1067)->click();
    EXPECT_EQ(testOptions().Mode, 1);
    EXPECT_EQ(testOptions().SpeechLevel, 12);
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1047)->isChecked());
    EXPECT_EQ(control<QSlider>(&dialog, 1059)->value(), 4);
    EXPECT_EQ(control<QLineEdit>(&dialog, 1033)->text(), QStringLiteral("170"));
    // Five minutes at level 12: only the large file is a candidate.
    EXPECT_EQ(control<QLineEdit>(&dialog, 1006)->text(), big);
    EXPECT_EQ(enabledOptions(&dialog).size(), kOptionControls.size());
    EXPECT_TRUE(control<QWidget>(&dialog, 3)->isEnabled());
    EXPECT_TRUE(control<QWidget>(&dialog, 1068)->isHidden());
    EXPECT_FALSE(control<QWidget>(&dialog, 1067)->isEnabled());
    EXPECT_EQ(QDir::currentPath(), m_dir.path());
}

TEST_F(SetupDialogTest, DrawTakesEveryFileWithoutALimitAndOnlyLongOnesWithOne)
{
    const QString small = topic(QStringLiteral("t/small.txt"), 100);
    const QString large = topic(QStringLiteral("t/large.txt"), 5000);
    topic(QStringLiteral("t/notes.doc"), 9000);
    testOptions().Mode = 1;
    testOptions().ExamFileOpen = 1;
    testOptions().TopicPath = path(QStringLiteral("t/small.txt"));
    CLogin dialog;
    auto* field = control<QLineEdit>(&dialog, 1006);
    auto* draw = control<QPushButton>(&dialog, 1013);

    // Until the end: both .txt files, in name order (large, small).
    testOptions().ExamTimeSpan = 0;
    std::set<QString> drawn;
    for (int value : {0, 1}) {
        m_random.value = value;
        field->setText(small);
        draw->click();
        drawn.insert(field->text());
    }
    EXPECT_EQ(drawn, (std::set<QString> {small, large}));

    // Five minutes at level 5: the bound is 7 × 6 × 40 = 1680 bytes.
    testOptions().ExamTimeSpan = 5;
    m_random.value = 1;
    field->setText(path(QStringLiteral("t")));
    draw->click();
    EXPECT_EQ(field->text(), large);

    // A limit no file meets.
    testOptions().ExamTimeSpan = 30;
    testOptions().SpeechLevel = 15;
    draw->click();
    EXPECT_EQ(field->text(), QStringLiteral("對不起目錄下找不到符合條件的文件檔。"));
    EXPECT_EQ(testOptions().TopicPath, field->text());
    EXPECT_EQ(QDir::currentPath(), m_dir.path());
}

TEST_F(SetupDialogTest, OkChecksInOrderAndShowsOnlyTheFirstFailure)
{
    topic(QStringLiteral("short.txt"), 100);
    topic(QStringLiteral("long.txt"), 1200); // (5 + 1) × (5 + 5) × 20
    QDir().mkpath(path(QStringLiteral("folder")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    struct Case
    {
        QString name;
        QString topicField;
        int examTimeSpan;
        QString message;
    };
    const Case cases[] = {
        {"", "missing.txt", 5, "您必須輸入您的姓名！"},
        {"王小明", "", 5, "您還沒選定測驗題目！"},
        {"王小明", "missing.txt", 5, "您選擇的題目檔並不存在！"},
        {"王小明", "對不起目錄下找不到符合條件的文件檔。", 5, "您選擇的題目檔並不存在！"},
        {"王小明", "*.txt", 5, "您選擇的題目檔並不存在！"},
        {"王小明", "folder/", 5, "您選擇的題目檔並非一般檔案！"},
        {"王小明", ".", 5, "您選擇的題目檔並非一般檔案！"},
        {"王小明", "pipe.txt", 0, "您選擇的題目檔並非一般檔案！"},
        {"王小明", "/dev/zero", 0, "您選擇的題目檔並非一般檔案！"},
        {"王小明", "short.txt", 5, "您所選擇的題目檔內含字數不足！"},
    };
    testOptions().Mode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topicField.toStdString());
        testOptions().ExamTimeSpan = c.examTimeSpan;
        platform::ScriptedMessageBoxes boxes;
        CLogin dialog;
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        control<QLineEdit>(&dialog, 1004)->setText(c.name);
        control<QLineEdit>(&dialog, 1006)->setText(c.topicField);
        control<QPushButton>(&dialog, 1)->click();
        EXPECT_EQ(boxes.texts(), QStringList {c.message});
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().caption, QStringLiteral("Vellora"));
        EXPECT_EQ(result, -1) << "the dialog must stay open";
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Vellora.ini"))));

    // Until the end any regular file will do; with a limit the long one passes. Both save.
    for (const auto& [field, minutes] :
         {std::pair {QStringLiteral("short.txt"), 0}, std::pair {QStringLiteral("long.txt"), 5}}) {
        testOptions().ExamTimeSpan = minutes;
        platform::ScriptedMessageBoxes boxes;
        CLogin dialog;
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        control<QLineEdit>(&dialog, 1004)->setText(QStringLiteral("王小明"));
        control<QLineEdit>(&dialog, 1006)->setText(field);
        control<QPushButton>(&dialog, 1)->click();
        EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join(' ').toStdString();
        EXPECT_EQ(result, platform::IDOK);
        EXPECT_EQ(examineeInfo().Name, "\xA4\xFD\xA4\x70\xA9\xFA"); // 王小明 in Big5
        EXPECT_EQ(testOptions().TopicPath, field);
    }
    QFile ini(path(QStringLiteral("Vellora.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("ExamTimeSpan=5\r\n"));
}

TEST_F(SetupDialogTest, OptionControlsWriteTheirFieldsAtOnce)
{
    testOptions().Mode = 1;
    testOptions().TimeOpen = testOptions().ShowOpen = testOptions().ReportOpen = testOptions().SpeedOpen = 1;
    testOptions().VoiceTypeOpen = testOptions().WaitUserOpen = testOptions().ExamFileOpen = 1;
    CLogin dialog;
    const auto click = [&](int id) { control<QRadioButton>(&dialog, id)->click(); };
    click(1032);
    EXPECT_EQ(testOptions().ExamTimeSpan, 10);
    click(1036);
    EXPECT_EQ(testOptions().ExamTimeSpan, 0);
    click(1034);
    EXPECT_EQ(testOptions().ExamTimeSpan, 3) << "the number in the custom box";
    click(1008);
    EXPECT_EQ(testOptions().ShowTextFlag, 1);
    click(1064);
    EXPECT_EQ(testOptions().ShowInputFlag, 2);
    click(1047);
    EXPECT_EQ(testOptions().VoiceType, 'm');
    click(1062);
    EXPECT_FALSE(testOptions().WaitUser);
    click(1061);
    EXPECT_TRUE(testOptions().WaitUser);
}

TEST_F(SetupDialogTest, SpinAndSliderStayWithinTheirBounds)
{
    testOptions().Mode = 1;
    testOptions().TimeOpen = testOptions().SpeedOpen = 1;
    testOptions().CustomTime = 29;
    CLogin dialog;
    auto* spin = control<QScrollBar>(&dialog, 1037);
    auto* minutes = control<QLineEdit>(&dialog, 1038);
    spin->triggerAction(QAbstractSlider::SliderSingleStepSub); // the upper arrow
    EXPECT_EQ(minutes->text(), QStringLiteral("30"));
    spin->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(minutes->text(), QStringLiteral("30")) << "never above 30";
    EXPECT_EQ(testOptions().ExamTimeSpan, 30);
    EXPECT_EQ(testOptions().CustomTime, 30);
    EXPECT_TRUE(control<QRadioButton>(&dialog, 1034)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(&dialog, 1031)->isChecked());
    spin->triggerAction(QAbstractSlider::SliderToMaximum); // the bottom
    EXPECT_EQ(minutes->text(), QStringLiteral("1"));
    spin->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(minutes->text(), QStringLiteral("1")) << "never below 1";
    spin->triggerAction(QAbstractSlider::SliderToMinimum); // the top
    EXPECT_EQ(testOptions().ExamTimeSpan, 30);

    auto* slider = control<QSlider>(&dialog, 1059);
    auto* number = control<QLineEdit>(&dialog, 1033);
    slider->triggerAction(QAbstractSlider::SliderToMinimum); // the top: fastest
    EXPECT_EQ(testOptions().SpeechLevel, 15);
    EXPECT_EQ(number->text(), QStringLiteral("200"));
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(testOptions().SpeechLevel, 1);
    EXPECT_EQ(number->text(), QStringLiteral(" 60"));
    EXPECT_EQ(control<QLabel>(&dialog, 1035)->text(), QStringLiteral("沒有標點符號\n約  60 字／分"));
    // The number follows the thumb: lower for a slower level.
    const int slowTop = number->y();
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_LT(number->y(), slowTop);
    EXPECT_EQ(CLogin::SpeedNumberTop(20, 180, 1), 20 + 180 * 7 / 9 - 11);
    EXPECT_EQ(CLogin::SpeedNumberTop(20, 180, 15), 20 - 11);
}

TEST_F(SetupDialogTest, LevelSixteenShowsTheFastestPositionUntilMoved)
{
    testOptions().Mode = 1;
    testOptions().SpeechLevel = 16;
    CLogin dialog;
    EXPECT_EQ(control<QSlider>(&dialog, 1059)->value(), 1);
    EXPECT_EQ(control<QLineEdit>(&dialog, 1033)->text(), QStringLiteral("200"));
    EXPECT_EQ(testOptions().SpeechLevel, 16);
}

TEST_F(SetupDialogTest, NameBoxSwitchesTheSoundWithCtrlF2AndCtrlF3)
{
    testOptions().Ding = true;
    CNameEdit box;
    const auto pressCtrlThen = [&](Qt::Key key) {
        QTest::keyPress(&box, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(&box, key, Qt::ControlModifier);
        QTest::keyRelease(&box, Qt::Key_Control);
    };
    pressCtrlThen(Qt::Key_F2);
    EXPECT_FALSE(testOptions().Ding);
    pressCtrlThen(Qt::Key_F2);
    EXPECT_TRUE(testOptions().Ding) << "twice leaves it as it was";
    pressCtrlThen(Qt::Key_F2);
    pressCtrlThen(Qt::Key_F3);
    EXPECT_TRUE(testOptions().Ding);
    pressCtrlThen(Qt::Key_F3);
    EXPECT_TRUE(testOptions().Ding) << "F3 always switches it on";
    // Without Ctrl held, F2 is an ordinary key.
    QTest::keyClick(&box, Qt::Key_F2);
    EXPECT_TRUE(testOptions().Ding);
    EXPECT_FALSE(box.CtrlHeld);
    QTest::keyClicks(&box, QStringLiteral("abc"));
    EXPECT_EQ(box.text(), QStringLiteral("abc"));
}

TEST_F(SetupDialogTest, DingSwitchedInTheNameBoxIsSavedByPracticeOk)
{
    topic(QStringLiteral("Subject/a.txt"), 2000);
    testOptions().Mode = 1;
    testOptions().Ding = true;
    CLogin dialog;
    auto* name = control<CNameEdit>(&dialog, 1004);
    QTest::keyPress(name, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_F2, Qt::ControlModifier);
    QTest::keyRelease(name, Qt::Key_Control);
    name->setText(QStringLiteral("林"));
    control<QLineEdit>(&dialog, 1006)->setText(path(QStringLiteral("Subject/a.txt")));
    platform::ScriptedMessageBoxes boxes;
    control<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), platform::IDOK);
    QFile ini(path(QStringLiteral("Vellora.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Ding=0\r\n"));
}

TEST_F(SetupDialogTest, ClearEmptiesNameAndTopicOnlyWhenTheTopicMayChange)
{
    for (const int open : {1, 0}) {
        testOptions().Mode = 1;
        testOptions().ExamFileOpen = open;
        testOptions().TopicPath = QStringLiteral("/t/a.txt");
        examineeInfo().Name = "abc";
        CLogin dialog;
        control<QPushButton>(&dialog, 3)->click();
        EXPECT_TRUE(examineeInfo().Name.empty());
        EXPECT_TRUE(control<QLineEdit>(&dialog, 1004)->text().isEmpty());
        EXPECT_EQ(control<QLineEdit>(&dialog, 1006)->text().isEmpty(), open == 1);
        EXPECT_EQ(testOptions().TopicPath.isEmpty(), open == 1);
    }
}

TEST_F(SetupDialogTest, HelpAndHomePagesOpenThroughTheDesktop)
{
    platform::RecordedShellOpens opens;
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    CLogin dialog;
    control<QPushButton>(&dialog, 57670)->click();
    control<QPushButton>(&dialog, 1011)->click(); // no value stored: nothing opens
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser,
                                            QStringLiteral("Software\\Morvane\\Vellora"), key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.setString(QStringLiteral("Portal"), QStringLiteral("https://example.org/a")),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.setString(QStringLiteral("Portal2"), QStringLiteral("https://example.org/b")),
              platform::RegStatus::Ok);
    control<QPushButton>(&dialog, 1011)->click();
    control<QPushButton>(&dialog, 1012)->click();
    qunsetenv("MORVANE_HOME");
    EXPECT_EQ(opens.opened,
              (QStringList {path(QStringLiteral("Doc/Help.htm")), QStringLiteral("https://example.org/a"),
                            QStringLiteral("https://example.org/b")}));
}

TEST_F(SetupDialogTest, ExamModeTakesTheLoginAndItsTopicThenShowsTheAnnouncements)
{
    m_server->login.result = platform::IDOK;
    m_server->login.topicText = "\xA4\xA4";
    examineeInfo().Name = "\xA4\xFD";
    examineeInfo().CourtName = "\xAA\x6B";
    testOptions().ExamFileOpen = 0;
    testOptions().SpeedOpen = 1;
    CLogin dialog;
    control<QRadioButton>(&dialog, 1068)->click();
    EXPECT_EQ(testOptions().Mode, 2);
    EXPECT_EQ(dialog.ServerTopicText(), "\xA4\xA4");
    EXPECT_EQ(testOptions().ReportDir, path(QStringLiteral("Exam")));
    EXPECT_EQ(m_server->announcementRuns, 1);
    EXPECT_EQ(control<QLineEdit>(&dialog, 1004)->text(), QStringLiteral("王"));
    EXPECT_FALSE(control<QWidget>(&dialog, 1004)->isEnabled());
    EXPECT_EQ(enabledOptions(&dialog), (std::set<int> {1059}));
}

TEST_F(SetupDialogTest, ExamLoginCancelledStaysSwitchesToPracticeOrQuits)
{
    m_server->login.result = platform::IDCANCEL;
    {
        CLogin dialog;
        control<QRadioButton>(&dialog, 1068)->click();
        EXPECT_FALSE(control<QRadioButton>(&dialog, 1068)->isChecked());
        EXPECT_EQ(testOptions().Mode, 0);
    }
    m_server->login.toPractice = true;
    {
        CLogin dialog;
        control<QRadioButton>(&dialog, 1068)->click();
        EXPECT_EQ(testOptions().Mode, 1);
        EXPECT_TRUE(control<QRadioButton>(&dialog, 1067)->isChecked());
    }
    testOptions().Mode = 0;
    m_server->login.toPractice = false;
    m_server->login.quit = true;
    {
        CLogin dialog;
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        control<QRadioButton>(&dialog, 1068)->click();
        EXPECT_EQ(result, platform::IDCANCEL);
    }
}

TEST_F(SetupDialogTest, ExamOkChecksTheLimitAndRegistersTheRun)
{
    struct Case
    {
        int examsLeft;
        bool registers;
        SetupExamServer::RegisteredIdStatus status;
        QString message;
        int result; // -1: stays open
        int examsLeftAfter;
        int regId;
    };
    using Status = SetupExamServer::RegisteredIdStatus;
    const Case cases[] = {
        {0, true, Status::Found, "您以達測驗次數上限，\n無法繼續進行測驗。", -1, 0, 0},
        {2, false, Status::Found, "伺服器端發生錯誤，\n無法進行測驗。", platform::IDCANCEL, 1, 0},
        {2, true, Status::QueryFailed, "伺服器端發生錯誤，您已被系統鎖定無法測驗，請回報系統管理員處理。",
         platform::IDCANCEL, 1, 0},
        {2, true, Status::NoRow, "無法回報使用記錄，您無法開始測驗。", -1, 1, 0},
        {2, true, Status::Found, "", platform::IDOK, 1, 4711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        testOptions().Mode = 2;
        examSession() = ExamSession {};
        examSession().TopicCount = 3;
        examSession().ExamsLeft = c.examsLeft;
        examSession().RegId = 99;
        examSession().TopicNo = 12;
        examSession().ServerTime = QDateTime(QDate(2026, 12, 12), QTime(10, 0)).toSecsSinceEpoch();
        examSession().ExamMonth = "11512";
        examineeInfo().UserId = "A123";
        examineeInfo().CourtId = "TPD";
        m_server->registers = c.registers;
        m_server->registered = {c.status, 4711};
        m_server->registrations.clear();
        platform::ScriptedMessageBoxes boxes;
        CLogin dialog;
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        control<QPushButton>(&dialog, 1)->click();
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList {} : QStringList {c.message});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(examSession().ExamsLeft, c.examsLeftAfter);
        EXPECT_EQ(examSession().RegId, c.regId);
        if (c.examsLeft > 0) {
            ASSERT_EQ(m_server->registrations.size(), 1u);
            const auto& run = m_server->registrations.front();
            EXPECT_EQ(run.UserId, "A123");
            EXPECT_EQ(run.TopicNo, 12);
            EXPECT_EQ(run.ExamDate, "2026/12/12");
            EXPECT_EQ(run.ExamMonth, "11512");
            EXPECT_EQ(run.CourtId, "TPD");
        } else {
            EXPECT_TRUE(m_server->registrations.empty());
        }
    }
}

TEST_F(SetupDialogTest, UsedUpExamTopicIsRedrawnBeforeTheDialogShows)
{
    testOptions().Mode = 2;
    examSession().TopicCount = 2;
    runCount() = 2;
    m_server->draw = {true, false, "\xB7\x73"};
    {
        CLogin dialog;
        EXPECT_EQ(m_server->draws, 1);
        EXPECT_EQ(runCount(), 0);
        EXPECT_EQ(dialog.ServerTopicText(), "\xB7\x73");
        EXPECT_TRUE(control<QWidget>(&dialog, 1)->isEnabled());
    }
    for (const bool noTopic : {true, false}) {
        runCount() = 2;
        m_server->draw = {false, noTopic, ""};
        platform::ScriptedMessageBoxes boxes;
        CLogin dialog;
        EXPECT_EQ(
            boxes.texts(),
            QStringList {noTopic ? QStringLiteral("伺服器無資料可取") : QStringLiteral("重新取得題庫出錯")});
        EXPECT_FALSE(control<QWidget>(&dialog, 1)->isEnabled());
    }
    runCount() = 1;
    CLogin notYet;
    EXPECT_EQ(m_server->draws, 3);
}

TEST_F(SetupDialogTest, ChooserListsTheTopicFolderFiltersBySizeAndKeepsTheDirectory)
{
    topic(QStringLiteral("t/Subject/a.txt"), 1199);
    topic(QStringLiteral("t/Subject/b.txt"), 1200);
    topic(QStringLiteral("t/Subject/c.txt"), 5000);
    QDir().mkpath(path(QStringLiteral("t/Subject/sub")));
    testOptions().ExamTimeSpan = 5;
    testOptions().SpeechLevel = 5;
    m_random.value = 1;
    platform::ScriptedMessageBoxes boxes;
    CFileSelect chooser;
    chooser.SetDirectory(path(QStringLiteral("t/Subject/a.txt")));
    EXPECT_EQ(chooser.Directory(), path(QStringLiteral("t/Subject/")));
    auto* list = control<QListWidget>(&chooser, 1041);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("b.txt"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("c.txt"));
    EXPECT_EQ(chooser.Selection(), QStringLiteral("c.txt")) << "picked at random";
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(control<QLineEdit>(&chooser, 1043)->text(), path(QStringLiteral("t/Subject/")));

    // Without a limit every entry is listed, the folders in brackets.
    testOptions().ExamTimeSpan = 0;
    chooser.SetDirectory(path(QStringLiteral("t/Subject")));
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    EXPECT_EQ(entries, (QStringList {"[..]", "[sub]", "a.txt", "b.txt", "c.txt"}));

    // A field naming nothing lists the current directory, which holds no topic.
    chooser.SetDirectory(path(QStringLiteral("nothing/here.txt")));
    EXPECT_EQ(chooser.Directory(), m_dir.path());
    testOptions().ExamTimeSpan = 5;
    boxes.clear();
    chooser.SetDirectory(QStringLiteral("nothing"));
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral("抱歉，找不到擁有足夠大小的檔案！")});
    EXPECT_EQ(list->count(), 0);
    boxes.clear();
    control<QPushButton>(&chooser, 1)->click();
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral("您還沒選定題目檔。")});
    EXPECT_EQ(boxes.shown().front().caption, platform::programCaption());
    EXPECT_EQ(QDir::currentPath(), m_dir.path());
}

TEST_F(SetupDialogTest, ChooserBrowsesToAnotherFolderAndOkJoinsThePath)
{
    topic(QStringLiteral("other/x.txt"), 3000);
    testOptions().ExamTimeSpan = 5;
    QStringList asked;
    QString answer;
    CFileSelect::SetFolderBrowser([&](QWidget*, const QString& title, const QString& start) {
        asked << title << start;
        return answer;
    });
    platform::ScriptedMessageBoxes boxes;
    CFileSelect chooser;
    chooser.SetDirectory(QString());
    answer.clear(); // cancelled: nothing changes
    control<QPushButton>(&chooser, 1042)->click();
    EXPECT_EQ(chooser.Directory(), m_dir.path());
    answer = path(QStringLiteral("other"));
    control<QPushButton>(&chooser, 1042)->click();
    EXPECT_EQ(asked.mid(0, 2), (QStringList {QStringLiteral("請選擇題庫路徑"), m_dir.path()}));
    EXPECT_EQ(chooser.Selection(), QStringLiteral("x.txt"));
    int result = -1;
    QObject::connect(&chooser, &QDialog::finished, [&](int r) { result = r; });
    control<QPushButton>(&chooser, 1)->click();
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(testOptions().TopicPath, path(QStringLiteral("other/x.txt")));
    EXPECT_EQ(JoinTopicPath(QStringLiteral("/"), QStringLiteral("a.txt")), QStringLiteral("/a.txt"));
    EXPECT_EQ(QDir::currentPath(), m_dir.path());
}

TEST_F(SetupDialogTest, EveryControlOfTheSetUpFormsHasAnAccessibleName)
{
    CLogin login;
    CFileSelect chooser;
    for (QWidget* dialog : std::initializer_list<QWidget*> {&login, &chooser}) {
        int controls = 0;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            const QVariant id = widget->property("controlId");
            if (!id.isValid())
                continue;
            ++controls;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(accessible, nullptr) << id.toInt();
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
                << dialog->metaObject()->className() << " control " << id.toInt();
        }
        EXPECT_GT(controls, 5);
    }
    // An edit takes its name from its label.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(findControl<QWidget>(&login, 1004))->text(QAccessible::Name),
        QStringLiteral("１、請輸入您的姓名："));
}

// Qt's own texts (file and folder dialogs, an edit's context menu) in the program's language.
TEST(StandardDialogs, SpeakTraditionalChinese)
{
    ASSERT_TRUE(platform::useChineseStandardDialogs());
    EXPECT_TRUE(platform::useChineseStandardDialogs()) << "installed once, true again";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存新檔"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// The program draws its application font unhinted to show the set-up dialog sooner: every
// text control keeps its size, so nothing moves or is cut, and the red note keeps the
// Ming face the full list of Traditional Chinese faces picks.
TEST_F(SetupDialogTest, UnhintedApplicationFontKeepsTheSetUpDialogsLayoutAndFaces)
{
    // Each control's size as "width x height", by object name.
    using Layout = std::map<QString, QString>;
    const auto text = [](QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
    const auto layoutOfTheDialog = [&text] {
        CLogin login;
        login.adjustSize();
        Layout sizes {{QStringLiteral("dialog"), text(login.size())}};
        for (QWidget* widget : login.findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)) {
                sizes[widget->objectName()] = text(widget->sizeHint());
            }
        }
        return sizes;
    };
    const QFont original = QApplication::font();
    const Layout hinted = layoutOfTheDialog();
    platform::useUnhintedApplicationFont();
    const Layout unhinted = layoutOfTheDialog();
    CLogin login;
    QApplication::setFont(original);

    EXPECT_GT(hinted.size(), 20u);
    EXPECT_EQ(unhinted, hinted);

    QFont fullList;
    fullList.setFamilies({QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC"),
                          QStringLiteral("AR PL UMing CN")});
    fullList.setPixelSize(12);
    const QWidget* note = findControl<QWidget>(&login, 1021);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(QFontInfo(note->font()).family(), QFontInfo(fullList).family());
    EXPECT_EQ(note->font().hintingPreference(), QFont::PreferDefaultHinting);
}
