// mvreg: query, add and delete keys and values of the registry store.

#include "platform/Registry.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

using namespace platform;

namespace {

const char* const kUsage = R"(Usage:
  mvreg query  KEY [/v NAME | /ve] [/s]
  mvreg add    KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]
  mvreg delete KEY [/v NAME | /ve | /va] [/f]
  mvreg --help

KEY is HIVE\path, HIVE one of HKCU, HKLM, HKCR (or HKEY_CURRENT_USER,
HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT), e.g. HKCU\Software\Morvane\Vellora.
  /v NAME  the value NAME          /ve  the default (unnamed) value
  /va      every value of the key  /s   query subkeys too
  /t TYPE  REG_SZ (text, default) or REG_DWORD (decimal or 0x hexadecimal)
  /d DATA  the data (text in UTF-8)
  /f       do not ask before overwriting or deleting
Without /v, /ve or /va, add creates the key and delete removes the key with all
its subkeys. The store lives in $MORVANE_HOME (default: ~/.config/morvane).
)";

struct Options
{
    QString command;
    Hive hive = Hive::CurrentUser;
    QString path;
    std::optional<QString> valueName;
    bool allValues = false;
    bool recursive = false;
    bool force = false;
    QString type = QStringLiteral("REG_SZ");
    std::optional<QString> data;
};

int fail(const QString& message)
{
    std::cerr << "mvreg: ERROR: " << message.toStdString() << "\n";
    return 1;
}

void print(const QString& line)
{
    std::cout << line.toStdString() << "\n";
}

QString keyText(Hive hive, const QString& path)
{
    return path.isEmpty() ? hiveName(hive) : hiveName(hive) + QLatin1Char('\\') + path;
}

QString valueLine(const QString& name, const RegValue& value)
{
    const QString shown = name.isEmpty() ? QStringLiteral("(Default)") : name;
    if (value.type == RegType::Dword)
        return QStringLiteral("    %1    REG_DWORD    0x%2").arg(shown).arg(value.number, 0, 16);
    return QStringLiteral("    %1    REG_SZ    %2").arg(shown, value.text);
}

QString lastError(RegStatus status)
{
    const QString text = registryErrorText();
    return text.isEmpty() ? regStatusText(status) : text;
}

bool confirm(const QString& question)
{
    std::cout << question.toStdString() << " (Yes/No)? " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

std::optional<std::uint32_t> parseDword(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const qulonglong number = trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
        ? trimmed.mid(2).toULongLong(&ok, 16)
        : trimmed.toULongLong(&ok, 10);
    if (!ok || number > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

int queryKey(Hive hive, const QString& path, const Options& options)
{
    RegistryKey key;
    if (const RegStatus status = RegistryKey::open(hive, path, RegistryKey::Access::Read, key);
        status != RegStatus::Ok)
        return fail(lastError(status));
    if (options.valueName) {
        RegValue value;
        if (const RegStatus status = key.queryValue(*options.valueName, value); status != RegStatus::Ok)
            return fail(lastError(status));
        // Shown with the name as stored, whatever letter case was asked for.
        QString stored = *options.valueName;
        QList<std::pair<QString, RegValue>> values;
        if (key.values(values) == RegStatus::Ok) {
            for (const auto& entry : values) {
                if (entry.first.compare(stored, Qt::CaseInsensitive) == 0)
                    stored = entry.first;
            }
        }
        print(keyText(hive, key.path()));
        print(valueLine(stored, value));
        return 0;
    }
    QList<std::pair<QString, RegValue>> values;
    QStringList subkeys;
    RegStatus status = key.values(values);
    if (status == RegStatus::Ok)
        status = key.subkeyNames(subkeys);
    if (status != RegStatus::Ok)
        return fail(lastError(status));
    print(keyText(hive, key.path()));
    for (const auto& [name, value] : values)
        print(valueLine(name, value));
    print(QString());
    for (const QString& subkey : subkeys) {
        const QString child = key.path().isEmpty() ? subkey : key.path() + QLatin1Char('\\') + subkey;
        if (options.recursive) {
            if (const int result = queryKey(hive, child, options); result != 0)
                return result;
        } else {
            print(keyText(hive, child));
        }
    }
    return 0;
}

int add(const Options& options)
{
    std::optional<RegValue> value;
    if (options.valueName) {
        if (options.type == QLatin1String("REG_DWORD")) {
            const auto number = parseDword(options.data.value_or(QStringLiteral("0")));
            if (!number)
                return fail(
                    QStringLiteral("\"%1\" is not a 32-bit number").arg(options.data.value_or(QString())));
            value = RegValue::dword(*number);
        } else if (options.type == QLatin1String("REG_SZ")) {
            value = RegValue::string(options.data.value_or(QString()));
        } else {
            return fail(
                QStringLiteral("unsupported type \"%1\" (use REG_SZ or REG_DWORD)").arg(options.type));
        }
    } else if (options.data) {
        return fail(QStringLiteral("/d needs /v NAME or /ve"));
    }
    RegistryKey key;
    if (const RegStatus status = RegistryKey::create(options.hive, options.path, key);
        status != RegStatus::Ok)
        return fail(lastError(status));
    if (!value) {
        print(QStringLiteral("The operation completed successfully."));
        return 0;
    }
    RegValue existing;
    if (!options.force && key.queryValue(*options.valueName, existing) == RegStatus::Ok
        && !confirm(QStringLiteral("Value %1 exists, overwrite").arg(*options.valueName)))
        return fail(QStringLiteral("the operation was cancelled"));
    if (const RegStatus status = key.setValue(*options.valueName, *value); status != RegStatus::Ok)
        return fail(lastError(status));
    print(QStringLiteral("The operation completed successfully."));
    return 0;
}

int remove(const Options& options)
{
    RegistryKey key;
    if (const RegStatus status
        = RegistryKey::open(options.hive, options.path, RegistryKey::Access::Write, key);
        status != RegStatus::Ok)
        return fail(lastError(status));
    const QString target = keyText(options.hive, key.path());
    if (!options.valueName && !options.allValues) {
        if (!options.force && !confirm(QStringLiteral("Permanently delete the registry key %1").arg(target)))
            return fail(QStringLiteral("the operation was cancelled"));
        if (const RegStatus status = RegistryKey::deleteTree(options.hive, key.path());
            status != RegStatus::Ok)
            return fail(lastError(status));
    } else {
        QStringList names;
        if (options.allValues) {
            QList<std::pair<QString, RegValue>> values;
            if (const RegStatus status = key.values(values); status != RegStatus::Ok)
                return fail(lastError(status));
            for (const auto& entry : values)
                names.append(entry.first);
        } else {
            names.append(*options.valueName);
        }
        const QString what = options.allValues
            ? QStringLiteral("all values of %1").arg(target)
            : QStringLiteral("the value %1 of %2").arg(*options.valueName, target);
        if (!options.force && !confirm(QStringLiteral("Delete %1").arg(what)))
            return fail(QStringLiteral("the operation was cancelled"));
        for (const QString& name : names) {
            if (const RegStatus status = key.deleteValue(name); status != RegStatus::Ok)
                return fail(lastError(status));
        }
    }
    print(QStringLiteral("The operation completed successfully."));
    return 0;
}

// Switches are accepted with "/" or "-" and in any letter case.
std::optional<QString> switchName(const QString& arg)
{
    if (arg.size() >= 2 && (arg[0] == QLatin1Char('/') || arg[0] == QLatin1Char('-'))
        && !arg.contains(QLatin1Char('\\')))
        return arg.mid(1).toLower();
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    if (args.isEmpty())
        return fail(QStringLiteral("no command given; see mvreg --help"));
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")
        || args[0] == QLatin1String("/?")) {
        std::cout << kUsage;
        return 0;
    }

    Options options;
    options.command = args[0].toLower();
    if (options.command != QLatin1String("query") && options.command != QLatin1String("add")
        && options.command != QLatin1String("delete"))
        return fail(QStringLiteral("unknown command \"%1\"; see mvreg --help").arg(args[0]));
    if (args.size() < 2)
        return fail(QStringLiteral("%1 needs a KEY; see mvreg --help").arg(options.command));
    const QString keyArg = args[1];
    const QString hivePart = keyArg.section(QLatin1Char('\\'), 0, 0);
    const auto hive = hiveFromName(hivePart);
    if (!hive)
        return fail(QStringLiteral("invalid key \"%1\": it must start with HKCU, HKLM or HKCR").arg(keyArg));
    options.hive = *hive;
    options.path = keyArg.section(QLatin1Char('\\'), 1);

    for (int i = 2; i < args.size(); ++i) {
        const auto name = switchName(args[i]);
        const auto needsArgument = [&](const char* what) -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            Q_UNUSED(what);
            return args[++i];
        };
        if (!name)
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(args[i]));
        if (*name == QLatin1String("v")) {
            options.valueName = needsArgument("v");
            if (!options.valueName)
                return fail(QStringLiteral("/v needs a value name"));
        } else if (*name == QLatin1String("ve")) {
            options.valueName = QString();
        } else if (*name == QLatin1String("va") && options.command == QLatin1String("delete")) {
            options.allValues = true;
        } else if (*name == QLatin1String("s") && options.command == QLatin1String("query")) {
            options.recursive = true;
        } else if (*name == QLatin1String("t") && options.command == QLatin1String("add")) {
            const auto type = needsArgument("t");
            if (!type)
                return fail(QStringLiteral("/t needs a type"));
            options.type = type->toUpper();
        } else if (*name == QLatin1String("d") && options.command == QLatin1String("add")) {
            options.data = needsArgument("d");
            if (!options.data)
                return fail(QStringLiteral("/d needs data"));
        } else if (*name == QLatin1String("f") && options.command != QLatin1String("query")) {
            options.force = true;
        } else {
            return fail(QStringLiteral("invalid switch \"%1\" for %2").arg(args[i], options.command));
        }
    }

    if (options.command == QLatin1String("query"))
        return queryKey(options.hive, options.path, options);
    if (options.command == QLatin1String("add"))
        return add(options);
    return remove(options);
}
