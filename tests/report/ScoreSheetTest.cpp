/*
 * Checks the CP950 score sheet that BuildScoreSheet writes from a tally, test options and examinee
 * record, line by line against literal layouts. practiceRun supplies one fixed set of inputs that
 * each test changes where it needs to. Further tests cover the exam-only lines, a run with nothing
 * read, long runs, morning and afternoon words that do not depend on the locale, and the start
 * time in the print heading. Expected text is written in UTF-8 and converted with b5 before it is
 * compared.
 */
#include "report/ScoreSheet.h"

#include "examserver/ExamineeInfo.h"
#include "platform/Cp950.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QDateTime>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

namespace {

std::string b5(const std::string& utf8)
{
    return platform::utf8ToCp950(utf8);
}

// The date is read in the machine's local time zone, so the expected clock texts hold on any zone.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

// Forty copies of one two-byte sequence, 80 bytes in all, close every sheet after a blank line.
const std::string kRule = [] {
    std::string rule;
    for (int i = 0; i < 40; ++i) {
        rule += "\xA1\x58";
    }
    return rule;
}();

struct SheetInputs
{
    ScoreTally tally;
    TestOptions options;
    ExamineeInfo examinee;
};

// 7 correct out of 120 read gives 5.83 %. Seven correct in 65 s gives a speed of 6 (7 × 60 / 65 ≈
// 6.5).
SheetInputs practiceRun()
{
    SheetInputs in;
    in.tally.StartTime = localTime(2024, 5, 12, 14, 30, 5);
    in.tally.ElapsedMs = 65432;
    in.tally.Read = 120;
    in.tally.Typed = 12;
    in.tally.Correct = 7;
    in.tally.Wrong = 3;
    in.tally.Missing = 110;
    in.tally.Extra = 2;
    in.options.Mode = 1;
    in.options.SpeechLevel = 5;
    in.options.ShowTextFlag = 2;
    in.options.WaitUser = true;
    in.options.TopicPath = QStringLiteral("Subject/法院01.txt");
    in.examinee.Name = b5("王小明");
    in.examinee.Age = b5("45");
    in.examinee.UserId = b5("A123");
    return in;
}

} // namespace

TEST(ScoreSheet, PracticeSheetLineByLine)
{
    const SheetInputs in = practiceRun();
    const std::string sheet = BuildScoreSheet(in.tally, in.options, in.examinee);
    // Counts sit in left-aligned four-wide fields, such as "120 " and "7   ". The practice sheet
    // has no age or account lines.
    const std::string expected = b5("姓　　名　：王小明\r\n"
                                    "測驗日期　：2024 年 05 月 12 日  下午 02:30:05\r\n"
                                    "測驗題目　：Subject/法院01.txt\r\n"
                                    "測驗時間　：01 分 05 秒\r\n"
                                    "朗讀字數　：120 \r\n"
                                    "正確字數　：7   "
                                    "     ╳錯誤字數：3   "
                                    "     □漏打字數：110 "
                                    "     ＃多打字數：2   \r\n"
                                    "輸入正確率：5.83 ％\r\n"
                                    "正確字速度：6   字／分\r\n"
                                    "朗讀速度　：約 100 字／分鐘\r\n"
                                    "顯示方式　：顯示每句開頭\r\n"
                                    "朗讀等待　：每句等待\r\n\r\n")
        + kRule;
    // The decoded comparison comes first, so a mismatch prints readable text. The byte comparison
    // then catches differences in the encoding itself.
    EXPECT_EQ(platform::cp950ToUtf8(sheet), platform::cp950ToUtf8(expected));
    EXPECT_EQ(sheet, expected);
    // Every character of the layout exists in Big5: nothing became "?".
    EXPECT_EQ(sheet.find('?'), std::string::npos);
}

TEST(ScoreSheet, ExamSheetAndTheLinesOfARunWithNothingRead)
{
    SheetInputs in = practiceRun();
    in.options.Mode = 2;
    in.options.ShowTextFlag = 3;
    in.options.WaitUser = false;
    // The chained assignment zeroes all five counts, leaving only Typed and the time.
    in.tally.Read = in.tally.Correct = in.tally.Wrong = in.tally.Missing = in.tally.Extra = 0;
    in.tally.ElapsedMs = 999;
    const std::string sheet = BuildScoreSheet(in.tally, in.options, in.examinee);
    // An exam sheet adds the age and account lines. With nothing read and 999 ms, the time is 00
    // min 00 s, accuracy prints 0.00, and the speed is right-aligned as "   0" instead of
    // left-aligned.
    const std::string expected
        = b5("姓　　名　：王小明\r\n"
             "年　　齡　：45\r\n"
             "使用者帳號：A123\r\n"
             "測驗日期　：2024 年 05 月 12 日  下午 02:30:05\r\n"
             "測驗題目　：Subject/法院01.txt\r\n"
             "測驗時間　：00 分 00 秒\r\n"
             "朗讀字數　：0   \r\n"
             "正確字數　：0        ╳錯誤字數：0        □漏打字數：0        ＃多打字數：0   \r\n"
             "輸入正確率：0.00 ％\r\n"
             "正確字速度：   0 字／分\r\n"
             "朗讀速度　：約 100 字／分鐘\r\n"
             "顯示方式　：不顯示\r\n"
             "朗讀等待　：不等待\r\n\r\n")
        + kRule;
    EXPECT_EQ(platform::cp950ToUtf8(sheet), platform::cp950ToUtf8(expected));
}

TEST(ScoreSheet, AccuracyAndLongRunLines)
{
    SheetInputs in = practiceRun();
    in.tally.Read = 100;
    in.tally.Correct = 95;
    // 3601 s prints as 60 min 01 s without wrapping into hours. 95 correct gives 95 × 60 / 3601 ≈
    // 1.58, which becomes 2.
    in.tally.ElapsedMs = 3601000; // an hour and a second
    const std::string sheet = platform::cp950ToUtf8(BuildScoreSheet(in.tally, in.options, in.examinee));
    EXPECT_NE(sheet.find("輸入正確率：95.00 ％\r\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("測驗時間　：60 分 01 秒\r\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("正確字速度：2   字／分\r\n"), std::string::npos) << sheet;
}

TEST(ScoreSheet, MorningAndAfternoonWordsWhateverTheLocale)
{
    const QLocale previous;
    // An English default locale and the C locale mean that any locale-supplied AM or PM text would
    // show up. The expected words are fixed Chinese ones.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setlocale(LC_ALL, "C");
    const struct
    {
        int hour, minute, second;
        const char* clock;
    } cases[] = {
        {0, 30, 0, "上午 12:30:00"},
        {11, 59, 59, "上午 11:59:59"},
        {12, 0, 0, "下午 12:00:00"},
        {23, 5, 9, "下午 11:05:09"},
    };
    for (const auto& c : cases) {
        const std::string line = SheetDateLine(localTime(2025, 1, 2, c.hour, c.minute, c.second));
        EXPECT_EQ(line, std::string("測驗日期　：2025 年 01 月 02 日  ") + c.clock + "\r\n");
    }
    QLocale::setDefault(previous);
}

TEST(ScoreSheet, PrintHeadingCarriesTheLocalStartTime)
{
    // The heading carries two-digit month, day, hour and minute, and drops the seconds: a start at
    // 14:30:59 gives 1430.
    EXPECT_EQ(PrintHeading(localTime(2024, 5, 12, 14, 30, 59)), QStringLiteral("成　績　單（0512-1430）"));
    EXPECT_EQ(PrintHeading(localTime(2024, 12, 1, 9, 5, 0)), QStringLiteral("成　績　單（1201-0905）"));
}
