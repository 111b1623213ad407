// The exported history list: one row per run, fields quoted where they must be, no field
// a spreadsheet would run as a formula.
#include "history/HistoryCsv.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(HistoryCsv, RowsWithQuotingAndNoFormulas)
{
    PracticeRun plain;
    plain.StartTime = 0;
    plain.Topic = QStringLiteral("a.txt");
    plain.Read = 10;
    plain.Correct = 9;
    plain.Wrong = 1;
    plain.AccuracyPercent = 90;
    plain.CorrectPerMinute = 45;
    plain.Voice = 'm';
    PracticeRun awkward = plain;
    awkward.Topic = QStringLiteral("民事,\"判決\".txt");
    PracticeRun formula = plain;
    formula.Topic = QStringLiteral("=HYPERLINK(\"x\")");

    const QByteArray csv = HistoryCsv({plain, awkward, formula});
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << "heading, three rows, nothing after the last CR LF";
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_EQ(lines[0].count(QLatin1Char(',')), 14);
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",a.txt,0,0,男聲,否,10,0,9,1,0,0,0,90.00,45")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"民事,\"\"判決\"\".txt\",")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral(",\"'=HYPERLINK(\"\"x\"\")\",")));
}

} // namespace
