/*
 * Builds the shared seeded fixture. b5 converts UTF-8 to the CP950 bytes the database holds;
 * seedExam creates a test database, fills it through ExamDbAdmin over the admin connection with
 * courts, accounts, an exclusion, a parameter group, an exam period, four topic files, news and
 * live updates, then closes that connection. It then registers a001's runs through the client
 * connection with the program's own statements and keeps their registration IDs in the result. Any
 * failing step returns nullopt with a reason in *why.
 */
#include "SeededExam.h"

#include "ExamDbAdmin.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"

#include <QFile>
#include <QTemporaryDir>
#include <ctime>

namespace examdb::test {

std::string b5(std::string_view utf8)
{
    return platform::utf8ToCp950(utf8);
}

namespace {

// True only when the file opens and every byte is written.
bool writeTopic(const QString& path, const std::string& big5)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(big5.data(), static_cast<qint64>(big5.size())) == static_cast<qint64>(big5.size());
}

// Concatenates the Big5 form times over, so 1000 copies of one CJK character give 2000 bytes.
std::string repeated(std::string_view utf8, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += b5(utf8);
    }
    return text;
}

} // namespace

// why must not be null: it is written on every failure path.
std::optional<SeededExam> seedExam(SqlDialect dialect, std::string* why)
{
    SeededExam seeded;
    seeded.db = TestDatabase::create(dialect, why);
    if (!seeded.db) {
        return std::nullopt;
    }
    CADODataBase connection;
    if (!connection.Open(seeded.db->adminConnection())) {
        *why = connection.LastErrorText();
        return std::nullopt;
    }
    ExamDbAdmin admin(connection);
    // Keeps the first error only, so a later message cannot replace the cause.
    auto check = [&](bool ok) {
        if (!ok && why->empty()) {
            *why = admin.error();
        }
        return ok;
    };
    // The topic folder lives until the function returns, so the files exist while addTopicFile
    // reads them.
    QTemporaryDir topics;
    bool ok = check(admin.addCourt("TPD", "臺灣臺北地方法院"))
        && check(admin.addCourt("KSD", "臺灣高雄地方法院"))
        && check(admin.addAccount({"a001", "TPD", "V1", "民事庭", "許功蓋", "pw1", "1980-05-01", true}))
        && check(admin.addDepartment("a001", "TPD", "H2", "刑事庭"))
        && check(admin.addAccount({"b002", "KSD", "E1", "執行處", "王小明", "pw2", "", false}))
        && check(admin.setAccountStatus("b002", 1))
        && check(admin.addExclusion("TPD", "民事庭", "V1", "2011-03-15", "2011/05/10"))
        && check(admin.setParameters(1,
                                     {{"EXAM_Count", 3},
                                      {"DISP_Words", 1},
                                      {"DISP_Input", 0},
                                      {"EXAM_Time", 10},
                                      {"SPH_Speed", 5},
                                      {"USER_Hint", 1},
                                      {"TYPE_Voice", 0},
                                      {"Score_Detail", 1},
                                      {"Topic_Count", 2},
                                      {"V_TopicType", 3},
                                      {"h_topictype", 4}}))
        && check(admin.addExamPeriod(kExamMonthUtf8, "2011-03-20", "2011-04-20", 1));
    // Three topics of 1000 characters (2000 bytes) and one of 50 (100 bytes).
    const std::pair<const char*, int> topicFiles[]
        = {{"M001", 1000}, {"C002", 1000}, {"B003", 1000}, {"M004", 50}};
    for (const auto& [name, characters] : topicFiles) {
        const QString path = topics.filePath(QString::fromLatin1(name) + QStringLiteral(".txt"));
        // Once ok is false, no further file is written or added.
        ok = ok && writeTopic(path, repeated("文", characters))
            && check(admin.addTopicFile(path.toStdString()).has_value());
    }
    // One news item has already expired; the other two expire in the future.
    ok = ok && check(admin.addNews("過期", "舊的", "", "2000-01-01"))
        && check(admin.addNews("第二則", "內容二", "http://example.org/2", "2099-12-31 23:59"))
        && check(admin.addNews("第三則", "內容三", "", "2099-12-31"))
        && check(admin.addLiveUpdate(1, 0, 1, 1, "")) && check(admin.addLiveUpdate(1, 0, 1, 2, ""));
    if (!ok) {
        return std::nullopt;
    }
    connection.Close();

    // a001's runs, registered as the program does.
    CDBConnection client(seeded.db->clientConnection());
    CADORecordset rows;
    const std::string month = b5(kExamMonthUtf8);
    // Reads RegID from the first row; the AtEnd check keeps an empty result from reaching
    // ReadLong.
    auto registeredId = [&](std::int32_t& id) {
        return client.RunQuery(SQL_REGISTERED_ID("a001"), rows) && !rows.AtEnd()
            && rows.ReadLong("RegID", id);
    };
    // The first run is dated in the past and given a score; the second is dated today and left
    // unscored. registeredId follows each registration at once.
    ok = client.RunStatement(SQL_REGISTER_RUN("a001", 3, "2010/01/05", month, "TPD"))
        && registeredId(seeded.scoredRegId)
        && client.RunStatement(SQL_SCORE_UPLOAD(50, 80.0, "10.0.0.9", 1, 1, seeded.scoredRegId))
        && client.RunStatement(
            SQL_REGISTER_RUN("a001", 2, FormatServerDate(std::time(nullptr)), month, "TPD"))
        && registeredId(seeded.pendingRegId) && client.RunStatement(SQL_NEWS_POINTER_INSERT("a001", 2));
    if (!ok) {
        *why = client.Database().LastErrorText() + rows.LastErrorText();
        return std::nullopt;
    }
    return seeded;
}

} // namespace examdb::test
