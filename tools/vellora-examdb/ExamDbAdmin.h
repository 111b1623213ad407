#pragma once
// The administrator's operations on an exam database. Each operation is one transaction:
// it changes everything it says or nothing, and on failure leaves a readable message
// (UTF-8) in error(). Texts are given and returned as UTF-8; texts that the program
// will read must be representable in Big5, and others are refused.

#include "examserver/db/CADODataBase.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace examdb {

struct AccountSpec
{
    std::string user;
    std::string court;
    std::string unit;
    std::string department;
    std::string name; // shown and printed
    std::string password;
    std::string birthDate; // "YYYY-MM-DD" or empty
    bool liveSpeed = false; // SHWordsMgr
};

struct PendingRun
{
    std::int32_t regId = 0;
    std::string user;
    std::string month;
    std::string registered;
};

class ExamDbAdmin
{
public:
    explicit ExamDbAdmin(CADODataBase& database);

    // Creates the tables (and, for PostgreSQL with a role name, the client role with
    // exactly the rights the program needs).
    bool init(const std::string& clientRole = {}, const std::string& clientPassword = {});
    // Creates or updates the PostgreSQL client role and its rights on existing tables.
    bool grantClient(const std::string& clientRole, const std::string& clientPassword);

    bool addCourt(const std::string& id, const std::string& name);
    bool addAccount(const AccountSpec& account);
    bool addDepartment(const std::string& user, const std::string& court, const std::string& unit,
                       const std::string& department);
    bool setAccountStatus(const std::string& user, int status);
    bool setPassword(const std::string& user, const std::string& password);
    bool addExclusion(const std::string& court, const std::string& department, const std::string& unit,
                      const std::string& from, const std::string& to);
    // Creates or replaces a parameter group; `settings` are column=value pairs.
    bool setParameters(int group, const std::vector<std::pair<std::string, int>>& settings);
    bool addExamPeriod(const std::string& yearMonth, const std::string& from, const std::string& to,
                       int group);
    // Imports a Big5 topic file; the name defaults to the file's base name. Returns the
    // topic number.
    std::optional<std::int32_t> addTopicFile(const std::string& path, const std::string& name = {},
                                             std::int32_t number = 0);
    bool addNews(const std::string& title, const std::string& content, const std::string& url,
                 const std::string& expires);
    bool addLiveUpdate(int startVersion, int startRevision, int updatedVersion, int updatedRevision,
                       const std::string& url);
    std::optional<std::vector<PendingRun>> pendingRuns(const std::string& user = {});
    // Releases a pending run: with a score the run counts with that score; without one
    // it no longer counts as the examinee's run.
    bool releasePending(std::int32_t regId, std::optional<int> score);
    // Writes the score rows (of one exam month, or all) as UTF-8 CSV.
    bool exportScores(std::ostream& out, const std::string& month = {});

    const std::string& error() const { return m_error; }

private:
    // Runs `work` in one transaction; false (and rolled back) when it fails.
    template<typename Work> bool transaction(Work&& work);
    bool exec(const QString& sql, const QVariantList& values = {});
    std::optional<QVariant> scalar(const QString& sql, const QVariantList& values);
    bool exists(const QString& sql, const QVariantList& values);
    // UTF-8 text the program can read (Big5), or an error.
    std::optional<QString> big5Text(const std::string& utf8, const char* what);
    std::optional<QString> dateText(const std::string& text, const char* what);
    bool fail(const std::string& message);
    bool insertDepartment(const std::string& user, const std::string& court, const std::string& unit,
                          const std::string& department);
    bool updateAccount(const std::string& user, const QString& assignment, const QVariant& value);

    CADODataBase& m_db;
    std::string m_error;
};

// Checks "YYYY-MM-DD" or "YYYY/MM/DD" with an optional " hh:mm[:ss]"; gives
// "YYYY-MM-DD hh:mm:ss" or nothing.
std::optional<std::string> NormaliseDate(const std::string& text);

} // namespace examdb
