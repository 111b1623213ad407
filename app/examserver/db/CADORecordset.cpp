#include "examserver/db/CADORecordset.h"

#include "examserver/db/CADODataBase.h"
#include "platform/Cp950.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <cmath>
#include <cstdio>
#include <optional>

namespace examdb {

namespace {

bool isIntegral(int typeId)
{
    switch (typeId) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

// The value as a 64-bit integer when it is a number (or a text holding one); booleans
// are −1 and 0 as the database's true and false.
std::optional<std::int64_t> integerOf(const QVariant& value)
{
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::Bool) {
        return value.toBool() ? -1 : 0;
    }
    if (isIntegral(typeId)) {
        return static_cast<std::int64_t>(value.toULongLong() & 0xFFFFFFFFFFFFFFFFull);
    }
    if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (typeId == QMetaType::QString) {
        // Numbers that a driver hands over as text (decimal columns, SQLite text).
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok) {
            return whole;
        }
        const double number = text.toDouble(&ok);
        if (ok && std::isfinite(number) && std::fabs(number) < 9.2e18) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

} // namespace

void CADORecordset::Close()
{
    m_columns.clear();
    m_rows.clear();
    m_position = 0;
    m_open = false;
}

void CADORecordset::recordError(std::uint32_t code, const QString& source, const QString& description)
{
    m_errorCode = code;
    m_errorText = "Query = " + m_query + "\n" + formatErrorBlock("CADORecordset", code, source, description);
}

bool CADORecordset::Open(CADODataBase& database, const SqlStatement& statement)
{
    Close();
    m_query = statement.text(database.Dialect());
    QSqlDatabase db = database.Handle();
    m_source = db.driverName();
    const auto& steps = statement.steps(database.Dialect());
    if (!database.IsOpen() || steps.size() != 1) {
        recordError(kErrorUnspecified, m_source,
                    database.IsOpen() ? QStringLiteral("A query is one statement.")
                                      : QStringLiteral("The connection is not open."));
        return false;
    }
    const SqlStep& step = steps.front();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!CADODataBase::execStep(query, database.Dialect(), step)) {
        const QSqlError error = query.lastError();
        QString description = error.databaseText().trimmed();
        if (description.isEmpty()) {
            description = error.driverText().trimmed();
        }
        recordError(kErrorUnspecified, m_source, description);
        return false;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        m_columns.append(record.fieldName(i));
    }
    while (query.next()) {
        std::vector<QVariant> row;
        row.reserve(static_cast<std::size_t>(record.count()));
        for (int i = 0; i < record.count(); ++i) {
            row.push_back(query.value(i));
        }
        m_rows.push_back(std::move(row));
    }
    m_open = true;
    m_errorText.clear();
    m_errorCode = 0;
    return true;
}

void CADORecordset::MoveNext()
{
    if (m_position < m_rows.size()) {
        ++m_position;
    }
}

void CADORecordset::MoveLast()
{
    m_position = m_rows.empty() ? 0 : m_rows.size() - 1;
}

bool CADORecordset::currentValue(std::string_view column, QVariant& value)
{
    if (AtEnd()) {
        recordError(kErrorNoCurrentRow, m_source,
                    QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                   "Requested operation requires a current record."));
        return false;
    }
    const QString name = QString::fromLatin1(column.data(), static_cast<qsizetype>(column.size()));
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) {
            value = m_rows[m_position][static_cast<std::size_t>(i)];
            return true;
        }
    }
    recordError(kErrorNoSuchColumn, m_source,
                QStringLiteral("Item cannot be found in the collection corresponding to the requested name "
                               "or ordinal."));
    return false;
}

bool CADORecordset::readWhole(std::string_view column, std::uint64_t& bits)
{
    QVariant field;
    if (!currentValue(column, field)) {
        return false;
    }
    if (field.isNull()) {
        bits = 0;
        return true;
    }
    const auto number = integerOf(field);
    if (!number) {
        recordError(kErrorTypeMismatch, m_source,
                    QStringLiteral("The column %1 holds no number.")
                        .arg(QLatin1String(column.data(), column.size())));
        return false;
    }
    bits = static_cast<std::uint64_t>(*number);
    return true;
}

bool CADORecordset::ReadInt(std::string_view column, int& value)
{
    std::uint64_t bits = 0;
    if (!readWhole(column, bits)) {
        return false;
    }
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
    return true;
}

bool CADORecordset::ReadLong(std::string_view column, std::int32_t& value)
{
    std::uint64_t bits = 0;
    if (!readWhole(column, bits)) {
        return false;
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    return true;
}

bool CADORecordset::ReadText(std::string_view column, std::string& value)
{
    QVariant field;
    if (!currentValue(column, field)) {
        return false;
    }
    if (field.isNull()) {
        value.clear();
        return true;
    }
    const int typeId = field.metaType().id();
    if (isIntegral(typeId)) {
        value = typeId == QMetaType::ULongLong || typeId == QMetaType::ULong || typeId == QMetaType::UInt
                || typeId == QMetaType::UShort || typeId == QMetaType::UChar
            ? std::to_string(field.toULongLong())
            : std::to_string(field.toLongLong());
        return true;
    }
    switch (typeId) {
        case QMetaType::Float: {
            char text[32];
            std::snprintf(text, sizeof text, "%.10g", static_cast<double>(field.toFloat()));
            value = text;
            return true;
        }
        case QMetaType::Double:
            // The shortest text that reads back as the same value (at most 17 digits).
            value = QString::number(field.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString();
            return true;
        case QMetaType::QDateTime:
            value = field.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            return true;
        case QMetaType::QDate:
            value = field.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00";
            return true;
        case QMetaType::QTime:
            value = field.toTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
            return true;
        case QMetaType::QString:
            value = platform::toCp950(field.toString()).toStdString();
            return true;
        default:
            break;
    }
    // Booleans, binary data and other types have no text.
    value.clear();
    recordError(
        kErrorTypeMismatch, m_source,
        QStringLiteral("The column %1 has no text form.").arg(QLatin1String(column.data(), column.size())));
    return false;
}

} // namespace examdb
