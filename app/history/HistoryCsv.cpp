#include "history/HistoryCsv.h"

#include <QDateTime>
#include <QStringList>

namespace {

// Quotes a field that holds a separator, a quote or a line break. A field a spreadsheet
// would take for a formula (a topic path is free text) is opened with an apostrophe.
QString field(QString text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) {
        text.prepend(QLatin1Char('\''));
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

QByteArray HistoryCsv(const std::vector<PracticeRun>& runs)
{
    QString csv = QStringLiteral(
        "日期時間,題目,時間限制(分),速度等級,語音,每句等待,朗讀字數,輸入字數,正確,錯誤,漏打,多打,"
        "測驗秒數,正確率(%),每分鐘正確字數\r\n");
    for (const PracticeRun& run : runs) {
        const QStringList fields {
            QDateTime::fromSecsSinceEpoch(run.StartTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            field(run.Topic),
            QString::number(run.TimeLimit),
            QString::number(run.SpeedLevel),
            run.Voice == 'w'       ? QStringLiteral("女聲")
                : run.Voice == 'm' ? QStringLiteral("男聲")
                                   : QString(),
            run.WaitUser ? QStringLiteral("是") : QStringLiteral("否"),
            QString::number(run.Read),
            QString::number(run.Typed),
            QString::number(run.Correct),
            QString::number(run.Wrong),
            QString::number(run.Missing),
            QString::number(run.Extra),
            QString::number(run.TestSpan),
            QString::number(run.AccuracyPercent, 'f', 2),
            QString::number(run.CorrectPerMinute)};
        csv += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8();
}
