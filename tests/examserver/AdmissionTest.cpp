// The admission against a real exam database: sign-in and its messages, the version gate,
// the conditions taken into the test options, the draw, and the confirmation's outcome.

#include "ExamFixture.h"
#include "examserver/ConnectionString.h"
#include "examserver/ExamAdmission.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/InstalledVersion.h"
#include "platform/Cp950.h"
#include "setup/TestOptions.h"

#include <gtest/gtest.h>

using examdb::SqlDialect;
using examserver::test::ExamFixture;
using examserver::test::ScriptedPrompts;
using Result = ExamAdmission::Result;

namespace {

const QString kLongConnection
    = QStringLiteral("無法與伺服器建立連線，\n可能是您的帳號或密碼錯誤或未接股，也可能是伺服器端發生錯誤。\n"
                     "請問您要轉換成練習模式嗎？\n\n"
                     "按「是」轉成練習模式\n按「否」重試連線\n按「取消」回到前一個畫面");
const QString kShortConnection = QStringLiteral("無法與伺服器建立連線，\n請問您要轉換成練習模式嗎？\n\n按「是"
                                                "」轉成練習模式\n按「否」重試連線\n按「取消」回到前一個畫面");
const QString kVersion
    = QStringLiteral("您目前系統版本不是最新版，請執行更新程式或洽詢系統管理人員後，再登入本系統。");

std::string b5(const char* utf8)
{
    return platform::utf8ToCp950(utf8);
}

class AdmissionTest : public examserver::test::ExamDialectTest
{
protected:
    void SetUp() override
    {
        ExamDialectTest::SetUp();
        if (!m_exam) {
            return;
        }
    }

    ScriptedPrompts m_prompts;
};

TEST(AccountNormalisation, FullWidthDigitsAndLettersBecomeAsciiOthersStay)
{
    const struct
    {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"ＡＢ１２３", "AB123"}, {"ａｂｖｗｚ", "abvwz"},
        {"Ｚ０９", "Z09"},       {"書記A１", "書記A1"}, // other two-byte characters are kept whole
        {"a001", "a001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExamAdmission::NormaliseAccount(b5(c.typed)), b5(c.sent)) << c.typed;
    }
    // A lead byte at the very end is kept as it is.
    EXPECT_EQ(ExamAdmission::NormaliseAccount("A\xA2"), "A\xA2");
}

TEST_P(AdmissionTest, AFullWidthAccountIsAdmittedWithTheServersConditionsAndADrawnTopic)
{
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run(b5("Ａ００１"), "Pw1"), Result::Admitted);
    EXPECT_TRUE(m_prompts.texts.isEmpty()) << m_prompts.texts.join(u'|').toStdString();
    EXPECT_EQ(m_prompts.confirmations, 1);

    const ExamineeInfo& info = examineeInfo();
    EXPECT_EQ(info.UserId, "A001");
    EXPECT_EQ(info.Name, b5("許功蓋"));
    EXPECT_EQ(info.CourtName, b5("臺灣臺北地方法院"));
    EXPECT_EQ(info.UnitLetters, "V");
    EXPECT_FALSE(info.Excluded);

    const ExamSession& session = examSession();
    EXPECT_EQ(session.ExamMonth, b5("測驗月"));
    EXPECT_EQ(session.ExamsLeft, 3);
    EXPECT_EQ(session.TopicCount, 2);
    EXPECT_EQ(session.TopicTypeMask, 7);
    EXPECT_NE(session.TopicNo, 0);

    const TestOptions& o = testOptions();
    EXPECT_EQ(o.Mode, 2);
    EXPECT_EQ(o.ShowTextFlag, 1);
    EXPECT_EQ(o.ShowOpen, 0);
    EXPECT_EQ(o.ExamTimeSpan, 1);
    EXPECT_EQ(o.CustomTime, 1);
    EXPECT_EQ(o.SpeechLevel, 1);
    EXPECT_FALSE(o.WaitUser);
    EXPECT_EQ(o.WaitUserOpen, 0);
    EXPECT_FALSE(o.Ding);
    EXPECT_EQ(o.VoiceType, 'm');
    EXPECT_TRUE(o.ShowSpeed);
    EXPECT_FALSE(admission.TopicText().empty());
    EXPECT_FALSE(o.TopicPath.isEmpty());
}

TEST_P(AdmissionTest, WrongPasswordUnknownAccountAndUnreachableServerShowTheSameLongMessage)
{
    struct Case
    {
        const char* user;
        const char* password;
        bool reachable;
    };
    for (const Case& c :
         {Case {"A001", "pw1", true}, Case {"Z999", "Pw1", true}, Case {"A001", "Pw1", false}}) {
        setCurrentConnectionString(c.reachable ? m_exam->clientConnection()
                                               : ExamFixture::unreachableConnection());
        ScriptedPrompts prompts;
        prompts.answers = {platform::IDCANCEL};
        ExamAdmission admission(prompts);
        EXPECT_EQ(admission.Run(c.user, c.password), Result::StayOpen) << c.user << c.password;
        EXPECT_EQ(prompts.texts, QStringList {kLongConnection}) << c.user << c.password;
        EXPECT_EQ(prompts.confirmations, 0);
    }
}

TEST_P(AdmissionTest, NoRetriesTheSignInAtOnceAndYesSwitchesToPractice)
{
    m_prompts.answers = {platform::IDNO, platform::IDNO, platform::IDYES};
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run("A001", "wrong"), Result::ToPractice);
    EXPECT_EQ(m_prompts.texts.size(), 3);
}

TEST_P(AdmissionTest, ADisabledAccountShowsItsOwnMessageBeforeTheConnectionMessage)
{
    m_prompts.answers = {platform::IDOK, platform::IDCANCEL};
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run("B002", "pw2"), Result::StayOpen);
    EXPECT_EQ(m_prompts.texts, (QStringList {QStringLiteral("抱歉，您的帳號已被停用。"), kLongConnection}));
}

TEST_P(AdmissionTest, AnOutdatedClientIsRefusedWhateverThePasswordAndLaterFailuresAreShort)
{
    ASSERT_TRUE(
        m_exam->adminExec({"INSERT INTO tblLiveUpdate (Start_Version, Start_Revision, Updated_Version, "
                           "Updated_Revision, Url) VALUES (1, 5, 1, 6, '')"}));
    m_prompts.answers = {platform::IDOK, platform::IDNO, platform::IDOK, platform::IDCANCEL};
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run("A001", "wrong"), Result::StayOpen);
    EXPECT_EQ(m_prompts.texts, (QStringList {kVersion, kShortConnection, kVersion, kShortConnection}));
    EXPECT_TRUE(admission.VersionRefused());

    // Other versions pass the gate.
    installedVersion().CurRevision = 4;
    ScriptedPrompts prompts;
    ExamAdmission current(prompts);
    EXPECT_EQ(current.Run("A001", "Pw1"), Result::Admitted);
}

TEST_P(AdmissionTest, TheMonthlyLimitOffersPracticeOrQuitAndLeavesTheOptions)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_exam->registerRun());
        ASSERT_TRUE(m_exam->adminExec({"UPDATE tblScore SET Score = 40"}));
    }
    testOptions().Mode = 1;
    m_prompts.answers = {platform::IDNO};
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run("A001", "Pw1"), Result::Quit);
    EXPECT_TRUE(admission.LimitReached());
    EXPECT_EQ(
        m_prompts.texts,
        QStringList {QStringLiteral(
            "您已達到或超出本月測試次數上限，\n請問您要轉練習嗎？\n\n按「是」轉練習\n按「否」離開程式\n")});
    EXPECT_EQ(testOptions().Mode, 1);
}

TEST_P(AdmissionTest, InvalidServerConditionsFallBackAndAreLeftToTheExaminee)
{
    ASSERT_TRUE(m_exam->adminExec({"UPDATE tblParameter SET DISP_Words = 7, DISP_Input = 0, EXAM_Time = 45, "
                                   "SPH_Speed = 9, USER_Wait = -1, USER_Hint = -1, TYPE_Voice = 0, "
                                   "Score_Detail = 0"}));
    ExamAdmission admission(m_prompts);
    ASSERT_EQ(admission.Run("A001", "Pw1"), Result::Admitted);
    const TestOptions& o = testOptions();
    EXPECT_EQ(o.ShowTextFlag, 2);
    EXPECT_EQ(o.ShowOpen, 1);
    EXPECT_EQ(o.ShowInputFlag, 2);
    EXPECT_EQ(o.ReportOpen, 1);
    EXPECT_EQ(o.ExamTimeSpan, 5);
    EXPECT_EQ(o.CustomTime, 3);
    EXPECT_EQ(o.TimeOpen, 1);
    EXPECT_EQ(o.SpeechLevel, 5);
    EXPECT_EQ(o.SpeedOpen, 1);
    EXPECT_TRUE(o.WaitUser);
    EXPECT_EQ(o.WaitUserOpen, 1);
    EXPECT_TRUE(o.Ding);
    EXPECT_EQ(o.VoiceType, 'w');
    EXPECT_EQ(o.VoiceTypeOpen, 1);
    EXPECT_FALSE(o.ScoreDetail);
}

TEST_P(AdmissionTest, AUnitWhoseClassesAllowNoTopicClassHasNoSuitableTopic)
{
    m_prompts.answers = {platform::IDYES};
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run("C003", "pw3"), Result::ToPractice);
    EXPECT_TRUE(admission.NoTopic());
    EXPECT_EQ(m_prompts.texts,
              QStringList {QStringLiteral("伺服器沒有合適的題庫可以選取，\n請問您要轉換成練習模式嗎？\n\n"
                                          "按「是」轉換成練習模式\n按「否」離開程式\n")});
}

TEST_P(AdmissionTest, AFixedTopicIsReadDirectlyAndAMissingOneHasNoSuitableTopic)
{
    ASSERT_TRUE(m_exam->adminExec({"UPDATE tblParameter SET EXAM_TopicNo = 2"}));
    ExamAdmission admission(m_prompts);
    ASSERT_EQ(admission.Run("A001", "Pw1"), Result::Admitted);
    EXPECT_EQ(examSession().TopicNo, 2);
    EXPECT_EQ(testOptions().TopicPath, QStringLiteral("C002"));

    ASSERT_TRUE(m_exam->adminExec({"UPDATE tblParameter SET EXAM_TopicNo = 17"}));
    ScriptedPrompts prompts;
    prompts.answers = {platform::IDNO};
    ExamAdmission missing(prompts);
    EXPECT_EQ(missing.Run("A001", "Pw1"), Result::Quit);
    EXPECT_TRUE(missing.NoTopic());
}

TEST_P(AdmissionTest, DecliningTheConfirmationRegistersNothing)
{
    m_prompts.confirm = false;
    ExamAdmission admission(m_prompts);
    EXPECT_EQ(admission.Run("A001", "Pw1"), Result::LoginAgain);
    EXPECT_TRUE(m_exam->scores().empty());
}

TEST_P(AdmissionTest, TheSecondDrawReplacesTheTopicAndRefusesWithoutATimeLimit)
{
    ExamAdmission admission(m_prompts);
    ASSERT_EQ(admission.Run("A001", "Pw1"), Result::Admitted);
    std::string text;
    bool noTopic = false;
    EXPECT_TRUE(admission.DrawAnotherTopic(text, noTopic));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(examSession().TopicNo, 0);

    testOptions().ExamTimeSpan = 0;
    const std::int32_t before = examSession().TopicNo;
    EXPECT_FALSE(admission.DrawAnotherTopic(text, noTopic));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(examSession().TopicNo, before);
}

INSTANTIATE_TEST_SUITE_P(Dialects, AdmissionTest, ::testing::ValuesIn(examdb::test::testDialects()),
                         examdb::test::dialectTestName);

} // namespace
