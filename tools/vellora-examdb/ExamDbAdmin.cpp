#include "ExamDbAdmin.h"

#include "ScoreCsv.h"
#include "examserver/db/ExamSchema.h"
#include "platform/Cp950.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace examdb {

namespace {

QString qs(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The settings a parameter group holds, as the columns are named.
const char* const kParameterColumns[] = {
    "EXAM_Count", "DISP_Words", "DISP_Input",   "EXAM_Time",    "SPH_Speed",   "USER_Wait",
    "USER_Hint",  "TYPE_Voice", "Score_Detail", "EXAM_TopicNo", "Topic_Count",
};

std::optional<QString> parameterColumn(const std::string& name)
{
    const QString wanted = qs(name);
    for (const char* column : kParameterColumns) {
        if (wanted.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(column);
        }
    }
    for (const char* letter = kSchemaUnitLetters; *letter; ++letter) {
        const QString column = QString(QChar::fromLatin1(*letter)) + QStringLiteral("_TopicType");
        if (wanted.compare(column, Qt::CaseInsensitive) == 0) {
            return column;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> NormaliseDate(const std::string& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto match = pattern.match(qs(text));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

ExamDbAdmin::ExamDbAdmin(CADODataBase& database)
    : m_db(database)
{ }

bool ExamDbAdmin::fail(const std::string& message)
{
    if (m_error.empty()) {
        m_error = message;
    }
    return false;
}

template<typename Work> bool ExamDbAdmin::transaction(Work&& work)
{
    m_error.clear();
    if (!m_db.IsOpen()) {
        return fail("The database is not open.");
    }
    if (!m_db.BeginTransaction()) {
        return fail(platform::cp950ToUtf8(m_db.LastErrorText()));
    }
    if (!work()) {
        m_db.Rollback();
        return fail("Nothing was changed.");
    }
    if (!m_db.Commit()) {
        return fail(platform::cp950ToUtf8(m_db.LastErrorText()));
    }
    return true;
}

bool ExamDbAdmin::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db.Handle());
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        ok = ok && query.exec();
    }
    if (!ok) {
        return fail("The database refused a change: " + query.lastError().text().toStdString());
    }
    return true;
}

std::optional<QVariant> ExamDbAdmin::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db.Handle());
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    ok = ok && query.exec();
    if (!ok) {
        fail("The database refused a query: " + query.lastError().text().toStdString());
        return std::nullopt;
    }
    return query.next() ? query.value(0) : QVariant();
}

bool ExamDbAdmin::exists(const QString& sql, const QVariantList& values)
{
    const auto value = scalar(sql, values);
    return value && value->isValid() && !value->isNull();
}

std::optional<QString> ExamDbAdmin::big5Text(const std::string& utf8, const char* what)
{
    const std::string big5 = platform::utf8ToCp950(utf8);
    if (platform::cp950ToUtf8(big5) != utf8) {
        fail(std::string("The ") + what + " \"" + utf8 + "\" holds characters that Big5 cannot hold.");
        return std::nullopt;
    }
    return qs(utf8);
}

std::optional<QString> ExamDbAdmin::dateText(const std::string& text, const char* what)
{
    const auto date = NormaliseDate(text);
    if (!date) {
        fail(std::string("The ") + what + " \"" + text + "\" is no date (YYYY-MM-DD [hh:mm[:ss]]).");
        return std::nullopt;
    }
    return qs(*date);
}

bool ExamDbAdmin::init(const std::string& clientRole, const std::string& clientPassword)
{
    const bool created = transaction([&] {
        for (const std::string& statement : SchemaStatements(m_db.Dialect())) {
            if (!exec(qs(statement))) {
                return false;
            }
        }
        return true;
    });
    if (!created) {
        return false;
    }
    // An SQLite exam database keeps its changes in a write-ahead log: examinees logging in
    // read while another one's score is written, and a commit writes the disk once. Writers
    // still take turns; each waits for the lock (the connection's busy time-out).
    if (m_db.Dialect() == SqlDialect::Sqlite && !exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        return false;
    }
    if (clientRole.empty()) {
        return true;
    }
    return grantClient(clientRole, clientPassword);
}

bool ExamDbAdmin::grantClient(const std::string& role, const std::string& password)
{
    m_error.clear();
    if (m_db.Dialect() != SqlDialect::PostgreSql) {
        return fail("Client roles exist on PostgreSQL only.");
    }
    if (!IsPlainRoleName(role)) {
        return fail("The role name \"" + role + "\" must be lower-case letters, digits and _.");
    }
    if (password.empty() || password.find('\0') != std::string::npos) {
        return fail("The client role needs a password.");
    }
    QString literal = qs(password);
    literal.replace(u'\'', QStringLiteral("''"));
    return transaction([&] {
        const bool known = exists(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {qs(role)});
        if (!m_error.empty()) {
            return false;
        }
        // A new role gets no rights of its own; an existing one keeps its attributes.
        const QString sql
            = (known ? QStringLiteral("ALTER ROLE ") + qs(role) + QStringLiteral(" LOGIN PASSWORD '")
                     : QStringLiteral("CREATE ROLE ") + qs(role)
                       + QStringLiteral(" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '"))
            + literal + u'\'';
        if (!exec(sql)) {
            return false;
        }
        for (const std::string& statement : ClientRoleGrants(role)) {
            if (!exec(qs(statement))) {
                return false;
            }
        }
        return true;
    });
}

bool ExamDbAdmin::addCourt(const std::string& id, const std::string& name)
{
    return transaction([&] {
        const auto courtId = big5Text(id, "court id");
        const auto courtName = big5Text(name, "court name");
        if (!courtId || !courtName) {
            return false;
        }
        if (id.empty()) {
            return fail("A court needs an id.");
        }
        if (exists(QStringLiteral("SELECT 1 FROM tblCourt WHERE Court_ID = ?"), {*courtId})) {
            return exec(QStringLiteral("UPDATE tblCourt SET Court_Name = ? WHERE Court_ID = ?"),
                        {*courtName, *courtId});
        }
        return m_error.empty()
            && exec(QStringLiteral("INSERT INTO tblCourt (Court_ID, Court_Name) VALUES (?, ?)"),
                    {*courtId, *courtName});
    });
}

bool ExamDbAdmin::addAccount(const AccountSpec& account)
{
    return transaction([&] {
        const auto user = big5Text(account.user, "account");
        const auto name = big5Text(account.name, "name");
        const auto password = big5Text(account.password, "password");
        if (!user || !name || !password) {
            return false;
        }
        if (account.user.empty() || account.password.empty()) {
            return fail("An account needs a name and a password.");
        }
        QVariant birth(QMetaType(QMetaType::QString));
        if (!account.birthDate.empty()) {
            const auto date = dateText(account.birthDate, "birth date");
            if (!date) {
                return false;
            }
            birth = *date;
        }
        if (exists(QStringLiteral("SELECT 1 FROM tbAccount WHERE Aname = ?"), {*user})) {
            return fail("The account \"" + account.user + "\" exists already.");
        }
        if (!m_error.empty()) {
            return false;
        }
        return insertDepartment(account.user, account.court, account.unit, account.department)
            && exec(QStringLiteral("INSERT INTO tbAccount (Aname, Org_ID, Bdate, PWD, Status, Description, "
                                   "SHWordsMgr) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                    {*user, qs(account.court), birth, *password, *name, account.liveSpeed ? 1 : 0});
    });
}

bool ExamDbAdmin::insertDepartment(const std::string& user, const std::string& court, const std::string& unit,
                                   const std::string& department)
{
    const auto userId = big5Text(user, "account");
    const auto courtId = big5Text(court, "court id");
    const auto unitId = big5Text(unit, "unit");
    const auto deptName = big5Text(department, "department");
    if (!userId || !courtId || !unitId || !deptName) {
        return false;
    }
    if (unit.empty()) {
        return fail("A department row needs a unit.");
    }
    if (!exists(QStringLiteral("SELECT 1 FROM tblCourt WHERE Court_ID = ?"), {*courtId})) {
        return fail("There is no court \"" + court + "\"; add it first.");
    }
    return exec(QStringLiteral(
                    "INSERT INTO tblDepartment (User_ID, Court_ID, Unit_ID, Dept_Name) VALUES (?, ?, ?, ?)"),
                {*userId, *courtId, *unitId, *deptName});
}

bool ExamDbAdmin::addDepartment(const std::string& user, const std::string& court, const std::string& unit,
                                const std::string& department)
{
    return transaction([&] {
        if (!exists(QStringLiteral("SELECT 1 FROM tbAccount WHERE Aname = ?"), {qs(user)})) {
            return fail("There is no account \"" + user + "\".");
        }
        return insertDepartment(user, court, unit, department);
    });
}

bool ExamDbAdmin::updateAccount(const std::string& user, const QString& assignment, const QVariant& value)
{
    return transaction([&] {
        if (!exists(QStringLiteral("SELECT 1 FROM tbAccount WHERE Aname = ?"), {qs(user)})) {
            return fail("There is no account \"" + user + "\".");
        }
        return exec(QStringLiteral("UPDATE tbAccount SET ") + assignment + QStringLiteral(" WHERE Aname = ?"),
                    {value, qs(user)});
    });
}

bool ExamDbAdmin::setAccountStatus(const std::string& user, int status)
{
    return updateAccount(user, QStringLiteral("Status = ?"), status);
}

bool ExamDbAdmin::setPassword(const std::string& user, const std::string& password)
{
    m_error.clear();
    const auto text = big5Text(password, "password");
    if (!text) {
        return false;
    }
    if (password.empty()) {
        return fail("A password cannot be empty.");
    }
    return updateAccount(user, QStringLiteral("PWD = ?"), *text);
}

bool ExamDbAdmin::addExclusion(const std::string& court, const std::string& department,
                               const std::string& unit, const std::string& from, const std::string& to)
{
    return transaction([&] {
        const auto courtId = big5Text(court, "court id");
        const auto deptName = big5Text(department, "department");
        const auto unitId = big5Text(unit, "unit");
        const auto start = dateText(from, "start");
        const auto end = dateText(to, "end");
        if (!courtId || !deptName || !unitId || !start || !end) {
            return false;
        }
        if (*end <= *start) {
            return fail("An exclusion period must end after it starts.");
        }
        return exec(QStringLiteral("INSERT INTO tblDeptExclude (Court_ID, Dept_Name, Unit_ID, ExStart_DATE, "
                                   "ExEnd_DATE) VALUES (?, ?, ?, ?, ?)"),
                    {*courtId, *deptName, *unitId, *start, *end});
    });
}

bool ExamDbAdmin::setParameters(int group, const std::vector<std::pair<std::string, int>>& settings)
{
    return transaction([&] {
        if (!exists(QStringLiteral("SELECT 1 FROM tblParameter WHERE GroupNO = ?"), {group})) {
            if (!m_error.empty()
                || !exec(QStringLiteral("INSERT INTO tblParameter (GroupNO) VALUES (?)"), {group})) {
                return false;
            }
        }
        for (const auto& [name, value] : settings) {
            const auto column = parameterColumn(name);
            if (!column) {
                return fail("There is no parameter \"" + name + "\".");
            }
            if (value < -32768 || value > 32767) {
                return fail("The value of " + name + " is out of range.");
            }
            // The column name comes from the fixed list above, never from the input.
            if (!exec(QStringLiteral("UPDATE tblParameter SET ") + *column
                          + QStringLiteral(" = ? WHERE GroupNO = ?"),
                      {value, group})) {
                return false;
            }
        }
        return true;
    });
}

bool ExamDbAdmin::addExamPeriod(const std::string& yearMonth, const std::string& from, const std::string& to,
                                int group)
{
    return transaction([&] {
        const auto label = big5Text(yearMonth, "exam month");
        const auto start = dateText(from, "start");
        const auto end = dateText(to, "end");
        if (!label || !start || !end) {
            return false;
        }
        if (yearMonth.empty()) {
            return fail("An exam period needs a month label.");
        }
        if (*end <= *start) {
            return fail("An exam period must end after it starts.");
        }
        if (!exists(QStringLiteral("SELECT 1 FROM tblParameter WHERE GroupNO = ?"), {group})) {
            return fail("There is no parameter group " + std::to_string(group) + "; set it first.");
        }
        return exec(QStringLiteral(
                        "INSERT INTO tblExamPeriod (YearMonth, Start_Date, End_Date, GroupNO) VALUES (?, ?, "
                        "?, ?)"),
                    {*label, *start, *end, group});
    });
}

std::optional<std::int32_t> ExamDbAdmin::addTopicFile(const std::string& path, const std::string& name,
                                                      std::int32_t number)
{
    std::int32_t stored = 0;
    const bool ok = transaction([&] {
        QFile file(qs(path));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail("Cannot read the topic file " + path + ".");
        }
        const std::string big5 = file.readAll().toStdString();
        const std::string utf8 = platform::cp950ToUtf8(big5);
        if (big5.empty() || platform::utf8ToCp950(utf8) != big5 || big5.find('\0') != std::string::npos) {
            return fail("The topic file " + path + " is empty or not Big5 text.");
        }
        const std::string topicName
            = name.empty() ? QFileInfo(qs(path)).completeBaseName().toStdString() : name;
        const auto title = big5Text(topicName, "topic name");
        if (!title) {
            return false;
        }
        stored = number;
        if (stored <= 0) {
            const auto highest = scalar(QStringLiteral("SELECT MAX(TopicNO) FROM tblTopicWareHouse"), {});
            if (!highest) {
                return false;
            }
            stored = highest->isNull() ? 1 : highest->toInt() + 1;
        } else if (exists(QStringLiteral("SELECT 1 FROM tblTopicWareHouse WHERE TopicNO = ?"), {stored})) {
            return fail("There is a topic " + std::to_string(stored) + " already.");
        }
        return exec(
            QStringLiteral("INSERT INTO tblTopicWareHouse (TopicNO, TopicName, TopicContent, File_Size) "
                           "VALUES (?, ?, ?, ?)"),
            {stored, *title, qs(utf8), static_cast<int>(big5.size())});
    });
    if (!ok) {
        return std::nullopt;
    }
    return stored;
}

bool ExamDbAdmin::addNews(const std::string& title, const std::string& content, const std::string& url,
                          const std::string& expires)
{
    return transaction([&] {
        const auto titleText = big5Text(title, "title");
        const auto contentText = big5Text(content, "content");
        const auto urlText = big5Text(url, "link");
        const auto until = dateText(expires, "expiry");
        if (!titleText || !contentText || !urlText || !until) {
            return false;
        }
        return exec(
            QStringLiteral("INSERT INTO tbNews (Title, Content, Url, ExpiredDAte) VALUES (?, ?, ?, ?)"),
            {*titleText, *contentText, *urlText, *until});
    });
}

bool ExamDbAdmin::addLiveUpdate(int startVersion, int startRevision, int updatedVersion, int updatedRevision,
                                const std::string& url)
{
    return transaction([&] {
        return exec(
            QStringLiteral("INSERT INTO tblLiveUpdate (Start_Version, Start_Revision, Updated_Version, "
                           "Updated_Revision, Url) VALUES (?, ?, ?, ?, ?)"),
            {startVersion, startRevision, updatedVersion, updatedRevision, qs(url)});
    });
}

std::optional<std::vector<PendingRun>> ExamDbAdmin::pendingRuns(const std::string& user)
{
    m_error.clear();
    QSqlQuery query(m_db.Handle());
    QString sql
        = QStringLiteral("SELECT Reg_ID, User_ID, Exam_YearMonth, Reg_Date FROM tblScore WHERE Score = -1 "
                         "AND Actor = 'ByUser' AND is_import = 0");
    if (!user.empty()) {
        sql += QStringLiteral(" AND User_ID = ?");
    }
    sql += QStringLiteral(" ORDER BY User_ID, Reg_ID");
    bool ok = query.prepare(sql);
    if (!user.empty()) {
        query.addBindValue(qs(user));
    }
    if (!ok || !query.exec()) {
        fail("The database refused a query: " + query.lastError().text().toStdString());
        return std::nullopt;
    }
    std::vector<PendingRun> runs;
    while (query.next()) {
        QVariant date = query.value(3);
        runs.push_back({query.value(0).toInt(), query.value(1).toString().toStdString(),
                        query.value(2).toString().toStdString(),
                        date.metaType().id() == QMetaType::QDateTime
                            ? date.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()
                            : date.toString().toStdString()});
    }
    return runs;
}

bool ExamDbAdmin::releasePending(std::int32_t regId, std::optional<int> score)
{
    return transaction([&] {
        if (!exists(
                QStringLiteral("SELECT 1 FROM tblScore WHERE Reg_ID = ? AND Score = -1 AND Actor = 'ByUser' "
                               "AND is_import = 0"),
                {regId})) {
            return fail("There is no pending run " + std::to_string(regId) + ".");
        }
        if (score) {
            if (*score < 0) {
                return fail("A score cannot be negative.");
            }
            return exec(QStringLiteral("UPDATE tblScore SET Score = ? WHERE Reg_ID = ?"), {*score, regId});
        }
        return exec(QStringLiteral("UPDATE tblScore SET Actor = 'ByAdmin' WHERE Reg_ID = ?"), {regId});
    });
}

bool ExamDbAdmin::exportScores(std::ostream& out, const std::string& month)
{
    m_error.clear();
    QSqlQuery query(m_db.Handle());
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QString sql = QStringLiteral(
        "SELECT S.Reg_ID, S.User_ID, A.Description, S.Court_ID, S.Exam_YearMonth, S.Reg_Date, S.Score, "
        "S.CorrectRate, S.Reg_ClientIP, S.Reg_ClientVer, S.Actor, S.is_import FROM tblScore AS S LEFT JOIN "
        "tbAccount AS A ON A.Aname = S.User_ID");
    if (!month.empty()) {
        sql += QStringLiteral(" WHERE S.Exam_YearMonth = ?");
    }
    sql += QStringLiteral(" ORDER BY S.Reg_ID");
    bool ok = query.prepare(sql);
    if (!month.empty()) {
        query.addBindValue(qs(month));
    }
    if (!ok || !query.exec()) {
        return fail("The database refused a query: " + query.lastError().text().toStdString());
    }
    out << CsvLine({"Reg_ID", "User_ID", "Name", "Court_ID", "Exam_YearMonth", "Reg_Date", "Score",
                    "CorrectRate", "Reg_ClientIP", "Reg_ClientVer", "Actor", "is_import"});
    while (query.next()) {
        std::vector<std::string> fields;
        for (int i = 0; i < 12; ++i) {
            const QVariant value = query.value(i);
            if (value.isNull()) {
                fields.emplace_back();
            } else if (value.metaType().id() == QMetaType::QDateTime) {
                fields.push_back(
                    value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
            } else if (value.metaType().id() == QMetaType::Double) {
                fields.push_back(QString::number(value.toDouble(), 'f', 2).toStdString());
            } else {
                fields.push_back(value.toString().toStdString());
            }
        }
        out << CsvLine(fields);
    }
    return static_cast<bool>(out) || fail("The scores could not be written.");
}

} // namespace examdb
