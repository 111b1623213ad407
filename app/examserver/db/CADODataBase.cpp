#include "examserver/db/CADODataBase.h"

#include "examserver/db/DatabaseTarget.h"
#include "platform/Cp950.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <atomic>
#include <cstdio>

namespace examdb {

QString codeMeaning(std::uint32_t code)
{
    switch (code) {
        case kErrorUnspecified:
            return QStringLiteral("Unspecified error");
        case kErrorTypeMismatch:
            return QStringLiteral("Type mismatch.");
        default:
            break;
    }
    if (code >= 0x80040200u && code <= 0x8004FFFFu) {
        return QStringLiteral("IDispatch error #%1").arg(code - 0x80040200u);
    }
    return QStringLiteral("Unknown error 0x%1").arg(QString::number(code, 16).toUpper());
}

std::string formatErrorBlock(const char* title, std::uint32_t code, const QString& source,
                             const QString& description)
{
    char head[64];
    std::snprintf(head, sizeof head, "%s Error\n\tCode = %08lx\n", title, static_cast<unsigned long>(code));
    std::string text = head;
    text += "\tCode meaning = " + platform::toCp950(codeMeaning(code).trimmed()).toStdString() + "\n";
    text += "\tSource = " + platform::toCp950(source).toStdString() + "\n";
    text += "\tDescription = " + platform::toCp950(description).toStdString() + "\n";
    return text;
}

namespace {

QString nextConnectionName()
{
    static std::atomic<unsigned> counter {0};
    return QStringLiteral("vellora-examdb-%1").arg(++counter);
}

QString describe(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    if (!driverText.isEmpty() && !text.contains(driverText)) {
        text = text.isEmpty() ? driverText : driverText + QStringLiteral(": ") + text;
    }
    return text;
}

} // namespace

CADODataBase::CADODataBase()
    : m_qtName(nextConnectionName())
{ }

CADODataBase::~CADODataBase()
{
    Close();
}

void CADODataBase::ClearError()
{
    m_errorText.clear();
    m_errorCode = 0;
}

void CADODataBase::recordError(std::uint32_t code, const QString& source, const QString& description)
{
    m_errorCode = code;
    m_errorText = "Connection String = " + m_connectionString + "\n"
        + formatErrorBlock("CADODataBase", code, source, description);
}

void CADODataBase::recordError(const QSqlError& error)
{
    recordError(kErrorUnspecified, Handle().driverName(), describe(error));
}

bool CADODataBase::Open(const std::string& connectionString, OpenMode mode)
{
    Close();
    m_connectionString = connectionString;
    QString why;
    const auto target = parseConnectionString(platform::fromCp950(connectionString), &why);
    if (!target) {
        recordError(kErrorUnspecified, QStringLiteral("Vellora database layer"), why);
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(target->driver)) {
        recordError(kErrorUnspecified, target->driver,
                    QStringLiteral("The database driver %1 is not installed.").arg(target->driver));
        return false;
    }
    if (target->dialect == SqlDialect::Sqlite && mode == OpenMode::Existing
        && !QFileInfo(target->databaseName).isFile()) {
        // Opening would create an empty file; a wrong path is an unreachable database.
        recordError(kErrorUnspecified, target->driver,
                    QStringLiteral("The database file %1 does not exist.").arg(target->databaseName));
        return false;
    }
    m_dialect = target->dialect;
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(target->driver, m_qtName);
        db.setDatabaseName(target->databaseName);
        if (!target->host.isEmpty()) {
            db.setHostName(target->host);
        }
        if (target->port > 0) {
            db.setPort(target->port);
        }
        if (!target->user.isEmpty()) {
            db.setUserName(target->user);
        }
        if (!target->password.isEmpty()) {
            db.setPassword(target->password);
        }
        db.setConnectOptions(target->options);
        opened = db.open();
        if (!opened) {
            recordError(db.lastError());
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(m_qtName);
        return false;
    }
    m_open = true;
    return true;
}

void CADODataBase::Close()
{
    if (!QSqlDatabase::contains(m_qtName)) {
        m_open = false;
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
    m_open = false;
}

bool CADODataBase::IsOpen() const
{
    return m_open;
}

QSqlDatabase CADODataBase::Handle() const
{
    return QSqlDatabase::database(m_qtName, false);
}

namespace {

QVariant boundValue(const SqlValue& value)
{
    if (std::holds_alternative<std::int32_t>(value)) {
        return static_cast<int>(std::get<std::int32_t>(value));
    }
    if (std::holds_alternative<double>(value)) {
        return std::get<double>(value);
    }
    if (std::holds_alternative<std::string>(value)) {
        return platform::fromCp950(std::string_view(std::get<std::string>(value)));
    }
    return QVariant(QMetaType(QMetaType::QString));
}

} // namespace

std::optional<QString> CADODataBase::inlineValues(const QSqlDriver& driver, const SqlStep& step)
{
    const QString text = platform::fromCp950(std::string_view(step.text));
    QString out;
    out.reserve(text.size() + 16 * static_cast<qsizetype>(step.values.size()));
    std::size_t next = 0;
    QChar quote; // the quote of the literal or name being copied, if any
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            if (next >= step.values.size()) {
                return std::nullopt;
            }
            const QVariant value = boundValue(step.values[next++]);
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            out += driver.formatValue(field);
        } else {
            out += c;
        }
    }
    if (next != step.values.size()) {
        return std::nullopt;
    }
    return out;
}

bool CADODataBase::execStep(QSqlQuery& query, SqlDialect dialect, const SqlStep& step)
{
    if (step.values.empty()) {
        return query.exec(platform::fromCp950(std::string_view(step.text)));
    }
    if (dialect == SqlDialect::PostgreSql && query.driver() != nullptr) {
        const std::optional<QString> text = inlineValues(*query.driver(), step);
        return text && query.exec(*text);
    }
    if (!query.prepare(platform::fromCp950(std::string_view(step.text)))) {
        return false;
    }
    for (const SqlValue& value : step.values) {
        query.addBindValue(boundValue(value));
    }
    return query.exec();
}

bool CADODataBase::BeginTransaction()
{
    QSqlDatabase db = Handle();
    if (!m_open || !db.transaction()) {
        recordError(db.lastError());
        return false;
    }
    return true;
}

bool CADODataBase::Commit()
{
    QSqlDatabase db = Handle();
    if (!db.commit()) {
        recordError(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

void CADODataBase::Rollback()
{
    Handle().rollback();
}

bool CADODataBase::Execute(const SqlStatement& statement)
{
    if (!m_open) {
        recordError(kErrorUnspecified, QStringLiteral("Vellora database layer"),
                    QStringLiteral("The connection is not open."));
        return false;
    }
    const auto& steps = statement.steps(m_dialect);
    const bool inTransaction = statement.atomic() || steps.size() > 1;
    if (inTransaction && !BeginTransaction()) {
        return false;
    }
    QSqlDatabase db = Handle();
    for (const SqlStep& step : steps) {
        QSqlQuery query(db);
        if (!execStep(query, m_dialect, step)) {
            recordError(query.lastError());
            if (inTransaction) {
                Rollback();
            }
            return false;
        }
        if (statement.mustChangeRows() && query.numRowsAffected() == 0) {
            recordError(kErrorUnspecified, QStringLiteral("Vellora database layer"),
                        QStringLiteral("%1 changed no row.").arg(QString::fromLatin1(statement.name())));
            if (inTransaction) {
                Rollback();
            }
            return false;
        }
    }
    return !inTransaction || Commit();
}

} // namespace examdb
