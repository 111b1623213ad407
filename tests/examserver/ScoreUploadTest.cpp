// The score file and the score's way to the server: the upload with its retries, the
// late upload at the next login, and the faults that must leave the pending score alone.

#include "ExamFixture.h"
#include "examserver/ConnectionString.h"
#include "examserver/ExamAdmission.h"
#include "examserver/ExamServerClient.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/ScoreFile.h"
#include "examserver/ScramblingClient.h"
#include "platform/Cp950.h"
#include "platform/ProfileFile.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <gtest/gtest.h>

using examdb::SqlDialect;
using examserver::test::ExamFixture;
using examserver::test::kRetry;
using examserver::test::kUploaded;
using examserver::test::readOnly;
using examserver::test::ScriptedPrompts;
using Result = ExamAdmission::Result;

namespace {

class ScoreUploadTest : public examserver::test::ExamDialectTest
{
protected:
    void SetUp() override
    {
        ExamDialectTest::SetUp();
        if (!m_exam) {
            return;
        }
        ScriptedPrompts prompts;
        ExamAdmission admission(prompts);
        ASSERT_EQ(admission.Run("A001", "Pw1"), Result::Admitted) << prompts.texts.join(u'|').toStdString();
        const auto regId = m_exam->registerRun();
        ASSERT_TRUE(regId);
        examSession().RegId = *regId;
        ScoreTally& tally = scoreTally();
        tally = ScoreTally {};
        tally.Read = 320;
        tally.Correct = 300;
        tally.Detail = "detail";
        m_figures = ScoreFigures::Compute(320, 300, 300000, testOptions().SpeechLevel);
    }

    ExamReportData report() const { return {m_sheet, m_figures}; }
    QString scoreFile() const { return ExamScoreUploader::CurrentScoreFilePath(); }

    // The next login of A001: the admission with its late upload.
    Result loginAgain(ScriptedPrompts& prompts)
    {
        ExamAdmission admission(prompts);
        return admission.Run("A001", "Pw1");
    }

    std::string m_sheet = "sheet";
    ScoreFigures m_figures;
};

TEST_P(ScoreUploadTest, TheReportUploadsTheScoreAndTheFileLosesItsReadOnlyMark)
{
    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report(), nullptr);
    ASSERT_TRUE(readOnly(scoreFile()));

    platform::ScriptedMessageBoxes boxes;
    std::vector<bool> button;
    uploader.Upload(report(), nullptr, [&](bool on) { button.push_back(on); });
    EXPECT_EQ(boxes.texts(), QStringList {kUploaded});
    EXPECT_EQ(button, std::vector<bool> {false});
    EXPECT_EQ(m_exam->scores(), std::vector<int> {60});
    EXPECT_FALSE(readOnly(scoreFile()));
    EXPECT_TRUE(QFileInfo::exists(scoreFile()));
    const std::string rate = m_exam->adminScalar("SELECT CorrectRate FROM tblScore");
    EXPECT_DOUBLE_EQ(std::stod(rate), 93.75);
    // The client's own address: an IPv4 address, never the host-name entry 127.0.1.1.
    const std::string address = m_exam->adminScalar("SELECT Reg_ClientIP FROM tblScore");
    in_addr parsed {};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_NE(address, "127.0.1.1");
    EXPECT_EQ(m_exam->adminScalar("SELECT Reg_ClientVer FROM tblScore"), "1.5");

    // The next login has nothing to send.
    ScriptedPrompts prompts;
    EXPECT_EQ(loginAgain(prompts), Result::Admitted);
    EXPECT_TRUE(prompts.texts.isEmpty());
}

TEST_P(ScoreUploadTest, TheScoreFileHoldsTheFiguresAndAMarkerInsteadOfThePassword)
{
    ExamScoreUploader().WriteScoreFile(report(), nullptr);
    const auto value = [&](const char* keyUtf8) {
        const std::string section = ScramblingClient::Encode(platform::utf8ToCp950("成績單")).text;
        const std::string key = ScramblingClient::Encode(platform::utf8ToCp950(keyUtf8)).text;
        return ScramblingClient::Decode(platform::profileString(scoreFile(), section, key, {}, 1 << 16)).text;
    };
    EXPECT_EQ(value("正確率"), "94");
    EXPECT_EQ(value("打字速度"), "60");
    EXPECT_EQ(value("朗讀速度"), "60"); // 20 × level 1 + 40
    EXPECT_EQ(value("測驗費時"), "000500");
    EXPECT_EQ(value("登錄編號"), std::to_string(examSession().RegId));
    EXPECT_EQ(value("帳號"), "A001");
    EXPECT_EQ(value("密碼"), kPasswordMarker);
    // Not the password in any form: not scrambled, not plain.
    QFile file(scoreFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(ScramblingClient::Encode("Pw1").text)));
    EXPECT_FALSE(bytes.contains("Pw1"));
    // Scrambled through and through.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-v\\[\\]=\\r\\n]+$"))
                    .match(QString::fromLatin1(bytes))
                    .hasMatch());
}

TEST_P(ScoreUploadTest, AReadOnlyScoreFileOfTheSameNameIsReplaced)
{
    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report(), nullptr);
    scoreTally().Correct = 150;
    platform::ScriptedMessageBoxes boxes;
    uploader.WriteScoreFile(report(), nullptr);
    EXPECT_TRUE(boxes.texts().isEmpty());
    std::int32_t score = 0;
    ASSERT_EQ(ReadScoreFile(scoreFile(), examSession().RegId, score), ScoreFileStatus::Ok);
    EXPECT_EQ(score, 30);
}

TEST_P(ScoreUploadTest, AnUploadThatFailsAndIsDeclinedKeepsTheFileAndEnablesTheButton)
{
    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report(), nullptr);
    setCurrentConnectionString(ExamFixture::unreachableConnection());
    std::vector<bool> button;
    {
        platform::ScriptedMessageBoxes boxes;
        boxes.queueAnswer(platform::IDYES); // one retry, then decline
        boxes.queueAnswer(platform::IDNO);
        uploader.Upload(report(), nullptr, [&](bool on) { button.push_back(on); });
        ASSERT_EQ(boxes.texts().size(), 3);
        EXPECT_EQ(boxes.texts()[0], kRetry);
        EXPECT_EQ(boxes.texts()[1], kRetry);
        EXPECT_TRUE(boxes.texts()[2].contains(QString::number(examSession().RegId)));
    }
    EXPECT_EQ(button, (std::vector<bool> {false, true}));
    EXPECT_TRUE(readOnly(scoreFile()));
    EXPECT_EQ(m_exam->scores(), std::vector<int> {-1});

    // The server is back: the button's upload succeeds.
    setCurrentConnectionString(m_exam->clientConnection());
    platform::ScriptedMessageBoxes boxes;
    uploader.Upload(report(), nullptr, [&](bool on) { button.push_back(on); });
    EXPECT_EQ(boxes.texts(), QStringList {kUploaded});
    EXPECT_EQ(m_exam->scores(), std::vector<int> {60});
    EXPECT_FALSE(readOnly(scoreFile()));
}

TEST_P(ScoreUploadTest, TheNextLoginUploadsAPendingScoreExactlyOnce)
{
    ExamScoreUploader().WriteScoreFile(report(), nullptr);
    ScriptedPrompts first;
    EXPECT_EQ(loginAgain(first), Result::Admitted);
    EXPECT_EQ(first.texts, QStringList {kUploaded});
    EXPECT_EQ(m_exam->scores(), std::vector<int> {60});
    EXPECT_FALSE(readOnly(scoreFile()));

    ScriptedPrompts second;
    EXPECT_EQ(loginAgain(second), Result::Admitted);
    EXPECT_TRUE(second.texts.isEmpty());
    EXPECT_EQ(m_exam->scores(), std::vector<int> {60});
}

TEST_P(ScoreUploadTest, ASpeedOutsideZeroToThreeHundredIsSentAsZero)
{
    scoreTally().Correct = 1750; // 350 a minute over five minutes
    scoreTally().Read = 1800;
    ExamScoreUploader().WriteScoreFile(report(), nullptr);
    ScriptedPrompts prompts;
    EXPECT_EQ(loginAgain(prompts), Result::Admitted);
    EXPECT_EQ(m_exam->scores(), std::vector<int> {0});
}

// A score file that cannot be trusted blocks the login with its message and sends nothing.
TEST_P(ScoreUploadTest, DamagedEmptiedMissingAndMismatchedScoreFilesSendNothing)
{
    const QString unreadable = QStringLiteral("成績檔內資料讀取發生錯誤，\n無法上傳此成績檔。");
    const struct
    {
        const char* name;
        std::function<void(const QString&)> spoil;
        QString message;
    } cases[] = {
        {"emptied", [](const QString& path) { QFile(path).resize(0); }, unreadable},
        {"damaged",
         [](const QString& path) {
             QFile file(path);
             file.open(QIODevice::ReadWrite);
             QByteArray bytes = file.readAll();
             bytes.truncate(bytes.size() / 2); // the later keys are gone
             file.resize(0);
             file.write(bytes);
         },
         unreadable},
        {"missing", [](const QString& path) { QFile::remove(path); },
         QStringLiteral("您缺少了上次測驗的成績記錄檔，\n請回報系統管理員處理。")},
        {"mismatched",
         [this](const QString& path) {
             examSession().RegId += 1000; // a file written for another run, under this name
             ExamScoreUploader().WriteScoreFile(report(), nullptr);
             QFile::setPermissions(ExamScoreUploader::CurrentScoreFilePath(),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             QFile::remove(path);
             QFile::rename(ExamScoreUploader::CurrentScoreFilePath(), path);
             examSession().RegId -= 1000;
         },
         QStringLiteral("成績檔內資料與伺服器端不相符，\n無法上傳此成績檔。")},
    };
    for (const auto& c : cases) {
        ExamScoreUploader().WriteScoreFile(report(), nullptr);
        QFile::setPermissions(scoreFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        c.spoil(scoreFile());
        ScriptedPrompts prompts;
        prompts.answers = {platform::IDOK, platform::IDNO};
        EXPECT_EQ(loginAgain(prompts), Result::Quit) << c.name;
        ASSERT_EQ(prompts.texts.size(), 2) << c.name;
        EXPECT_EQ(prompts.texts[0], c.message) << c.name;
        EXPECT_EQ(prompts.texts[1],
                  QStringLiteral(
                      "無法傳送舊成績單，\n請問您要重新傳送嗎？\n\n按「是」重新傳送\n按「否」離開程式\n"));
        EXPECT_EQ(m_exam->scores(), std::vector<int> {-1}) << c.name;
    }
}

TEST_P(ScoreUploadTest, TwoPendingRowsBlockTheLoginWithTheServerRecordMessage)
{
    ASSERT_TRUE(m_exam->registerRun());
    ScriptedPrompts prompts;
    prompts.answers = {platform::IDOK, platform::IDNO};
    EXPECT_EQ(loginAgain(prompts), Result::Quit);
    ASSERT_FALSE(prompts.texts.isEmpty());
    EXPECT_EQ(prompts.texts[0], QStringLiteral("伺服器端記錄發生錯誤，\n請聯絡系統管理員。"));
    EXPECT_EQ(m_exam->scores(), (std::vector<int> {-1, -1}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, ScoreUploadTest, ::testing::ValuesIn(examdb::test::testDialects()),
                         examdb::test::dialectTestName);

} // namespace

// An update that finds no row stores nothing: with the run's row gone (or hidden from the
// account by the server's row rules) the upload must not report success nor drop the file.
TEST_P(ScoreUploadTest, AnUploadThatChangesNoRowIsAFailureAndKeepsThePendingFile)
{
    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report(), nullptr);
    ASSERT_TRUE(
        m_exam->adminExec({"DELETE FROM tblScore WHERE Reg_ID = " + std::to_string(examSession().RegId)}));

    platform::ScriptedMessageBoxes boxes;
    boxes.queueAnswer(platform::IDNO);
    std::vector<bool> button;
    uploader.Upload(report(), nullptr, [&](bool on) { button.push_back(on); });
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_EQ(boxes.texts()[0], kRetry);
    EXPECT_FALSE(boxes.texts().contains(kUploaded));
    EXPECT_EQ(button, std::vector<bool> {true});
    EXPECT_TRUE(readOnly(scoreFile()));
}
