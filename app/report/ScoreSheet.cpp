#include "report/ScoreSheet.h"

#include "examserver/ExamineeInfo.h"
#include "platform/Cp950.h"
#include "report/FormatText.h"
#include "report/ScoreFigures.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QDateTime>

namespace {

std::string big5(const std::string& utf8)
{
    return platform::utf8ToCp950(utf8);
}

} // namespace

std::string SheetDateLine(std::int64_t startTime)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(startTime);
    const QDate date = local.date();
    const QTime time = local.time();
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return FormatText("測驗日期　：%04d 年 %02d 月 %02d 日  %s %02d:%02d:%02d\r\n", date.year(), date.month(),
                      date.day(), time.hour() < 12 ? "上午" : "下午", hour12, time.minute(), time.second());
}

std::string BuildScoreSheet(const ScoreTally& tally, const TestOptions& options, const ExamineeInfo& examinee)
{
    const ScoreFigures figures = ScoreFigures::Compute(tally, options.SpeechLevel);
    const bool exam = options.Mode == 2;

    std::string sheet = big5("姓　　名　：") + examinee.Name + "\r\n";
    if (exam) {
        sheet += big5("年　　齡　：") + examinee.Age + "\r\n";
        sheet += big5("使用者帳號：") + examinee.UserId + "\r\n";
    }
    sheet += big5(SheetDateLine(tally.StartTime));
    sheet += big5("測驗題目　：") + platform::toCp950(options.TopicPath).toStdString() + "\r\n";
    sheet += big5(FormatText("測驗時間　：%02lld 分 %02lld 秒\r\n",
                             static_cast<long long>(figures.TestSpan / 60),
                             static_cast<long long>(figures.TestSpan % 60)));
    sheet += big5(FormatText("朗讀字數　：%-4d\r\n", tally.Read));
    sheet += big5(
        FormatText("正確字數　：%-4d     ╳錯誤字數：%-4d     □漏打字數：%-4d     ＃多打字數：%-4d\r\n",
                   tally.Correct, tally.Wrong, tally.Missing, tally.Extra));
    sheet += big5(tally.Read != 0 ? FormatText("輸入正確率：%-3.2f ％\r\n", figures.AccuracyPercent)
                                  : std::string("輸入正確率：0.00 ％\r\n"));
    sheet += big5(figures.TestSpan != 0 ? FormatText("正確字速度：%-3lld 字／分\r\n",
                                                     static_cast<long long>(figures.CorrectPerMinute))
                                        : std::string("正確字速度：   0 字／分\r\n"));
    sheet += big5(FormatText("朗讀速度　：約 %-3d 字／分鐘\r\n", figures.ReadingPerMinute));
    sheet += big5("顯示方式　：" + ShowTextCaption(options.ShowTextFlag) + "\r\n");
    sheet += big5(options.WaitUser ? "朗讀等待　：每句等待\r\n\r\n" : "朗讀等待　：不等待\r\n\r\n");
    // The closing rule: forty Big5 dashes (0xA158), no line end.
    for (int i = 0; i < 40; ++i) {
        sheet += "\xA1\x58";
    }
    return sheet;
}
