// Exam database round trips as the program makes them: one connection opened and closed
// per statement. SQLite always; PostgreSQL when VELLORA_BENCH_PG holds an administrator
// connection string that may create databases and roles (scripts/pg-test-server.sh start
// prints one).

#include "ExamDbAdmin.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

using namespace examdb;

namespace {

// A database with one examinee, a current exam period and twenty topics.
bool seed(const std::string& connection, const std::string& clientRole, const QTemporaryDir& folder)
{
    CADODataBase db;
    if (!db.Open(connection, CADODataBase::OpenMode::CreateFile)) {
        std::fprintf(stderr, "examdb-bench: %s\n", db.LastErrorText().c_str());
        return false;
    }
    ExamDbAdmin admin(db);
    const QDate today = QDate::currentDate();
    bool ok = (clientRole.empty() ? admin.init() : admin.init(clientRole, "bench"))
        && admin.addCourt("TPD", "臺灣臺北地方法院")
        && admin.addAccount({"bench01", "TPD", "V1", "民事庭", "測試員", "pw", "1980-01-01", false})
        && admin.setParameters(1, {{"EXAM_Count", 100}, {"EXAM_Time", 5}, {"SPH_Speed", 5}})
        && admin.addExamPeriod("bench", today.addDays(-10).toString(Qt::ISODate).toStdString(),
                               today.addDays(20).toString(Qt::ISODate).toStdString(), 1)
        && admin.addNews("公告", "內容", "", "2099-01-01");
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += platform::utf8ToCp950("文");
    }
    for (int i = 0; ok && i < 20; ++i) {
        const QString path = folder.filePath(QStringLiteral("M%1.txt").arg(i));
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(text.data(), static_cast<qint64>(text.size())) > 0;
        file.close();
        ok = ok && admin.addTopicFile(path.toStdString()).has_value();
    }
    if (!ok) {
        std::fprintf(stderr, "examdb-bench: %s\n", admin.error().c_str());
    }
    return ok;
}

struct Database
{
    std::string client; // connection string of the program
    std::unique_ptr<QTemporaryDir> folder;
};

std::optional<Database>& sqliteDatabase()
{
    static std::optional<Database> db = [] {
        Database made;
        made.folder = std::make_unique<QTemporaryDir>();
        made.client
            = "Driver=SQLite;Database=" + made.folder->filePath(QStringLiteral("bench.db")).toStdString();
        return seed(made.client, {}, *made.folder) ? std::optional<Database>(std::move(made)) : std::nullopt;
    }();
    return db;
}

std::optional<Database>& postgresDatabase()
{
    static std::optional<Database> db = []() -> std::optional<Database> {
        const char* server = std::getenv("VELLORA_BENCH_PG");
        if (!server || !*server) {
            return std::nullopt;
        }
        CADODataBase admin;
        if (!admin.Open(server)
            || !admin.Execute(SqlStatement::plain("DROP DATABASE IF EXISTS vellora_bench WITH (FORCE)"))
            || !admin.Execute(SqlStatement::plain("CREATE DATABASE vellora_bench"))) {
            return std::nullopt;
        }
        admin.Close();
        std::string base = server;
        base = base.substr(0, base.find(";Database="));
        const std::string rest = std::string(server).substr(base.size() + 10);
        const std::string credentials = rest.substr(rest.find(';'));
        Database made;
        made.folder = std::make_unique<QTemporaryDir>();
        made.client = base + ";Database=vellora_bench;Uid=vellora_bench_client;Pwd=bench";
        if (!seed(base + ";Database=vellora_bench" + credentials, "vellora_bench_client", *made.folder)) {
            return std::nullopt;
        }
        return made;
    }();
    return db;
}

const Database* databaseOf(benchmark::State& state)
{
    auto& db = state.range(0) == 0 ? sqliteDatabase() : postgresDatabase();
    if (!db) {
        state.SkipWithError(state.range(0) == 0
                                ? "SQLite database could not be made"
                                : "no PostgreSQL database (set VELLORA_BENCH_PG; any error is above)");
        return nullptr;
    }
    return &*db;
}

void BM_StatementRoundTrip(benchmark::State& state)
{
    const Database* db = databaseOf(state);
    if (!db) {
        return;
    }
    for (auto _ : state) {
        CDBConnection connection(db->client);
        CADORecordset rows;
        int year = 0;
        if (!connection.RunQuery(SQL_SERVER_TIME(), rows) || !rows.ReadInt("yyyy", year)) {
            state.SkipWithError("SQL_SERVER_TIME failed");
            return;
        }
        benchmark::DoNotOptimize(year);
    }
    state.SetLabel(state.range(0) == 0 ? "sqlite" : "postgresql");
}

// The statements of a login up to the confirmation: sign-in, admission and the draw.
bool admission(const std::string& client)
{
    const std::string user = "bench01";
    CADORecordset rows;
    CDBConnection login(client);
    int value = 0;
    std::string text;
    std::string unitLetters;
    if (!login.RunQuery(SQL_SERVER_TIME(), rows) || !rows.ReadInt("yyyy", value)) {
        return false;
    }
    const std::string date = FormatServerDate(std::time(nullptr));
    const std::string month = "bench";
    bool ok = login.RunQuery(SQL_AGE(user), rows) && rows.ReadText("age", text)
        && login.RunQuery(SQL_LIVE_UPDATE(1, 1), rows) && login.RunQuery(SQL_ACCOUNT(user), rows)
        && rows.ReadText("PWD", text) && rows.ReadInt("Status", value)
        && login.RunQuery(SQL_EXCLUSION(date, "TPD", platform::utf8ToCp950("民事庭"), "V1"), rows)
        && login.RunQuery(SQL_COURT("TPD"), rows) && rows.ReadText("Court_Name", text)
        && login.RunQuery(SQL_UNIT_LETTERS(user), rows);
    for (; ok && !rows.AtEnd(); rows.MoveNext()) {
        ok = rows.ReadText("UID", text);
        unitLetters += text;
    }
    CDBConnection admit(client);
    std::int32_t number = 0;
    ok = ok && admit.RunQuery(SQL_PENDING_SCORE(user), rows) && admit.RunQuery(SQL_EXAM_LIMIT(date), rows)
        && rows.ReadInt("ExamLimit", value) && admit.RunQuery(SQL_EXAM_COUNT(user, month), rows)
        && rows.ReadInt("ExamCount", value) && admit.RunQuery(SQL_EXAM_PARAMETERS(date), rows)
        && rows.ReadInt("EXAM_Time", value) && rows.ReadLong("V_TopicType", number)
        && admit.RunQuery(SQL_TOPIC_CANDIDATES(TopicMinimumSize(5, 5), user, !unitLetters.empty(), number),
                          rows)
        && rows.RowCount() > 0 && rows.ReadLong("TopicNO", number) && admit.RunQuery(SQL_TOPIC(number), rows)
        && rows.ReadText("TopicContent", text) && admit.RunQuery(SQL_NEWS_POINTER(user), rows)
        && admit.RunQuery(SQL_NEWS_ALL(), rows);
    return ok;
}

void BM_AdmissionSequence(benchmark::State& state)
{
    const Database* db = databaseOf(state);
    if (!db) {
        return;
    }
    for (auto _ : state) {
        if (!admission(db->client)) {
            state.SkipWithError("a statement of the admission failed");
            return;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "sqlite, 16 statements" : "postgresql, 16 statements");
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_StatementRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdmissionSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
