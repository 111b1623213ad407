#include "examserver/db/DatabaseTarget.h"

#include <QList>
#include <QPair>

namespace examdb {

const char* dialectName(SqlDialect dialect)
{
    switch (dialect) {
        case SqlDialect::SqlServer:
            return "sqlserver";
        case SqlDialect::PostgreSql:
            return "postgresql";
        case SqlDialect::Sqlite:
            return "sqlite";
    }
    return "";
}

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Splits "a=b;c={d;e}" into pairs; nothing when a part has no "=" or a brace is open.
std::optional<Pairs> splitPairs(const QString& text)
{
    Pairs pairs;
    QString part;
    bool inBraces = false;
    auto flush = [&]() -> bool {
        const QString trimmed = part.trimmed();
        part.clear();
        if (trimmed.isEmpty()) {
            return true;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq <= 0) {
            return false;
        }
        QString value = trimmed.mid(eq + 1).trimmed();
        if (value.startsWith(u'{') && value.endsWith(u'}')) {
            value = value.mid(1, value.size() - 2);
        }
        pairs.append({trimmed.left(eq).trimmed().toLower(), value});
        return true;
    };
    for (const QChar c : text) {
        if (c == u'{') {
            inBraces = true;
        } else if (c == u'}') {
            inBraces = false;
        }
        if (c == u';' && !inBraces) {
            if (!flush()) {
                return std::nullopt;
            }
        } else {
            part.append(c);
        }
    }
    if (inBraces || !flush()) {
        return std::nullopt;
    }
    return pairs;
}

QString valueOf(const Pairs& pairs, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        for (const auto& [name, value] : pairs) {
            if (name == QLatin1String(key)) {
                return value;
            }
        }
    }
    return {};
}

bool fail(QString* why, const QString& reason)
{
    if (why) {
        *why = reason;
    }
    return false;
}

} // namespace

std::optional<DatabaseTarget> parseConnectionString(const QString& text, QString* why)
{
    const auto pairs = splitPairs(text);
    if (!pairs || pairs->isEmpty()) {
        fail(why, QStringLiteral("The connection string is not a list of key=value pairs."));
        return std::nullopt;
    }
    DatabaseTarget target;
    const QString driver = valueOf(*pairs, {"driver"}).toLower();
    const QString provider = valueOf(*pairs, {"provider"}).toLower();
    if (driver == u"sqlite" || driver == u"sqlite3") {
        target.dialect = SqlDialect::Sqlite;
        target.driver = QStringLiteral("QSQLITE");
        target.databaseName = valueOf(*pairs, {"database", "data source"});
        if (target.databaseName.isEmpty()) {
            fail(why, QStringLiteral("An SQLite connection string needs Database=FILE."));
            return std::nullopt;
        }
        // Several examinees may register at the same moment: wait for a writer to finish.
        target.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        return target;
    }
    if (driver == u"postgresql" || driver == u"postgres" || driver == u"pgsql") {
        target.dialect = SqlDialect::PostgreSql;
        target.driver = QStringLiteral("QPSQL");
        target.databaseName = valueOf(*pairs, {"database", "dbname", "initial catalog"});
        target.host = valueOf(*pairs, {"server", "host", "data source"});
        target.user = valueOf(*pairs, {"uid", "user id", "user", "username"});
        target.password = valueOf(*pairs, {"pwd", "password"});
        const QString port = valueOf(*pairs, {"port"});
        if (!port.isEmpty()) {
            bool ok = false;
            target.port = port.toInt(&ok);
            if (!ok || target.port <= 0 || target.port > 65535) {
                fail(why, QStringLiteral("The port of the connection string is not a number."));
                return std::nullopt;
            }
        }
        if (target.databaseName.isEmpty()) {
            fail(why, QStringLiteral("A PostgreSQL connection string needs Database=NAME."));
            return std::nullopt;
        }
        // The wait of the usual provider default; the server's notices are not for users.
        target.options = QStringLiteral("connect_timeout=15;options=-cclient_min_messages=warning");
        return target;
    }
    target.dialect = SqlDialect::SqlServer;
    target.driver = QStringLiteral("QODBC");
    if (provider.startsWith(u"sqloledb") || provider.startsWith(u"sqlncli")
        || provider.startsWith(u"msoledbsql")) {
        // A provider-style connection string for SQL Server: the same server through FreeTDS.
        QString server = valueOf(*pairs, {"data source", "server"});
        QString port;
        if (const qsizetype comma = server.indexOf(u','); comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        QString odbc
            = QStringLiteral("Driver={FreeTDS};Server=%1;Port=%2;Database=%3;UID=%4;PWD={%5};TDS_Version=7.4")
                  .arg(server, port.isEmpty() ? QStringLiteral("1433") : port,
                       valueOf(*pairs, {"initial catalog", "database"}), valueOf(*pairs, {"user id", "uid"}),
                       valueOf(*pairs, {"password", "pwd"}));
        target.databaseName = odbc;
        return target;
    }
    if (!provider.isEmpty()) {
        fail(why, QStringLiteral("The provider %1 is not known.").arg(provider));
        return std::nullopt;
    }
    if (driver.isEmpty() && valueOf(*pairs, {"dsn", "filedsn"}).isEmpty()) {
        fail(why, QStringLiteral("The connection string names no driver."));
        return std::nullopt;
    }
    target.databaseName = text;
    return target;
}

} // namespace examdb
