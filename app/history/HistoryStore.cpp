#include "history/HistoryStore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

constexpr int kSchemaVersion = 1;

const char* const kColumns = "id, start_time, topic, time_limit, speed_level, voice, wait_user, show_text, "
                             "show_input, read_count, typed_count, correct_count, wrong_count, "
                             "missing_count, extra_count, test_span, accuracy, correct_per_minute";

QString nextConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("vellora-history-%1").arg(counter.fetchAndAddRelaxed(1));
}

QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

HistoryStore::HistoryStore(QString path)
    : m_path(std::move(path))
    , m_connection(nextConnectionName())
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_error = QStringLiteral("練習紀錄的資料夾 %1 無法建立。").arg(info.absolutePath());
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // A history another program holds locked is given up quickly: the report must not wait.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
    if (!db.open()) {
        m_error = QStringLiteral("練習紀錄 %1 無法開啟：%2").arg(m_path, db.lastError().text());
        return;
    }
    m_open = Prepare();
}

HistoryStore::~HistoryStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString HistoryStore::DefaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("VELLORA_HISTORY");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/vellora/history.sqlite");
}

bool HistoryStore::Prepare()
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // Reading the version first fails on a file that is no SQLite database, before any write.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        m_error
            = QStringLiteral("練習紀錄 %1 已損壞，本次成績未記錄：%2").arg(m_path, query.lastError().text());
        return false;
    }
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion) {
        m_error = QStringLiteral("練習紀錄 %1 是較新版本的程式所寫，本次成績未記錄。").arg(m_path);
        return false;
    }
    const bool created
        = query.exec(QStringLiteral(
              "CREATE TABLE IF NOT EXISTS practice_runs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "start_time INTEGER NOT NULL, topic TEXT NOT NULL, time_limit INTEGER, speed_level INTEGER, "
              "voice TEXT, wait_user INTEGER, show_text INTEGER, show_input INTEGER, read_count INTEGER, "
              "typed_count INTEGER, correct_count INTEGER, wrong_count INTEGER, missing_count INTEGER, "
              "extra_count INTEGER, test_span INTEGER, accuracy REAL, correct_per_minute INTEGER, "
              "sheet BLOB, detail BLOB)"))
        && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    if (!created) {
        m_error = QStringLiteral("練習紀錄 %1 無法寫入：%2").arg(m_path, query.lastError().text());
        return false;
    }
    return true;
}

std::optional<std::int64_t> HistoryStore::Add(const PracticeRun& run)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral(
        "INSERT INTO practice_runs (start_time, topic, time_limit, speed_level, voice, wait_user, show_text, "
        "show_input, read_count, typed_count, correct_count, wrong_count, missing_count, extra_count, "
        "test_span, accuracy, correct_per_minute, sheet, detail) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QVariantList values {QVariant::fromValue<qint64>(run.StartTime),
                               run.Topic,
                               run.TimeLimit,
                               run.SpeedLevel,
                               run.Voice ? QString(QLatin1Char(run.Voice)) : QString(),
                               run.WaitUser ? 1 : 0,
                               run.ShowTextFlag,
                               run.ShowInputFlag,
                               run.Read,
                               run.Typed,
                               run.Correct,
                               run.Wrong,
                               run.Missing,
                               run.Extra,
                               QVariant::fromValue<qint64>(run.TestSpan),
                               run.AccuracyPercent,
                               QVariant::fromValue<qint64>(run.CorrectPerMinute),
                               bytes(run.Sheet),
                               bytes(run.Detail)};
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        m_error = QStringLiteral("本次成績未能記入練習紀錄 %1：%2").arg(m_path, query.lastError().text());
        return std::nullopt;
    }
    return query.lastInsertId().toLongLong();
}

std::optional<std::vector<PracticeRun>> HistoryStore::Select(const QString& sql, bool withTexts,
                                                             const QVariant& bound)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.setForwardOnly(true);
    query.prepare(
        sql.arg(QLatin1String(kColumns) + (withTexts ? QStringLiteral(", sheet, detail") : QString())));
    if (bound.isValid()) {
        query.addBindValue(bound);
    }
    if (!query.exec()) {
        m_error = QStringLiteral("練習紀錄 %1 無法讀取：%2").arg(m_path, query.lastError().text());
        return std::nullopt;
    }
    std::vector<PracticeRun> runs;
    while (query.next()) {
        PracticeRun run;
        run.Id = query.value(0).toLongLong();
        run.StartTime = query.value(1).toLongLong();
        run.Topic = query.value(2).toString();
        run.TimeLimit = query.value(3).toInt();
        run.SpeedLevel = query.value(4).toInt();
        const QString voice = query.value(5).toString();
        run.Voice = voice.isEmpty() ? 0 : voice.at(0).toLatin1();
        run.WaitUser = query.value(6).toInt() != 0;
        run.ShowTextFlag = query.value(7).toInt();
        run.ShowInputFlag = query.value(8).toInt();
        run.Read = query.value(9).toInt();
        run.Typed = query.value(10).toInt();
        run.Correct = query.value(11).toInt();
        run.Wrong = query.value(12).toInt();
        run.Missing = query.value(13).toInt();
        run.Extra = query.value(14).toInt();
        run.TestSpan = query.value(15).toLongLong();
        run.AccuracyPercent = query.value(16).toDouble();
        run.CorrectPerMinute = query.value(17).toLongLong();
        if (withTexts) {
            run.Sheet = query.value(18).toByteArray().toStdString();
            run.Detail = query.value(19).toByteArray().toStdString();
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::optional<std::vector<PracticeRun>> HistoryStore::Runs(bool withTexts)
{
    return Select(QStringLiteral("SELECT %1 FROM practice_runs ORDER BY start_time, id"), withTexts, {});
}

std::optional<std::vector<PracticeRun>> HistoryStore::LastRuns(int count, bool withTexts)
{
    return Select(
        QStringLiteral("SELECT * FROM (SELECT %1 FROM practice_runs ORDER BY start_time DESC, id DESC "
                       "LIMIT ?) ORDER BY start_time, id"),
        withTexts, count);
}

std::optional<PracticeRun> HistoryStore::Run(std::int64_t id)
{
    auto runs = Select(QStringLiteral("SELECT %1 FROM practice_runs WHERE id = ?"), true,
                       QVariant::fromValue<qint64>(id));
    if (!runs || runs->empty()) {
        return std::nullopt;
    }
    return std::move(runs->front());
}
