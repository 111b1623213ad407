#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/Cp950.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <functional>

namespace platform {
namespace {

thread_local QString lastError;

RegStatus failure(RegStatus status, const QString& message)
{
    lastError = message;
    return status;
}

QString displayPath(Hive hive, const QString& path)
{
    return path.isEmpty() ? hiveName(hive) : hiveName(hive) + QLatin1Char('\\') + path;
}

// Key paths are backslash-separated; outer separators are dropped, an empty component
// inside the path is refused.
std::optional<QString> normalisedPath(const QString& path)
{
    QString trimmed = path;
    while (trimmed.startsWith(QLatin1Char('\\')))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char('\\')))
        trimmed.chop(1);
    if (trimmed.contains(QStringLiteral("\\\\")))
        return std::nullopt;
    return trimmed;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The member of `object` named `name` regardless of letter case (an exact match first).
std::optional<QString> findMember(const QJsonObject& object, const QString& name)
{
    if (object.contains(name))
        return name;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (sameName(it.key(), name))
            return it.key();
    }
    return std::nullopt;
}

bool isBelow(const QString& candidate, const QString& path)
{
    if (path.isEmpty())
        return !candidate.isEmpty();
    return candidate.size() > path.size() && candidate.at(path.size()) == QLatin1Char('\\')
        && candidate.startsWith(path, Qt::CaseInsensitive);
}

// A key exists when it has its own entry or something below it does (the root always).
bool keyExists(const QJsonObject& root, const QString& path)
{
    if (path.isEmpty() || findMember(root, path))
        return true;
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (isBelow(it.key(), path))
            return true;
    }
    return false;
}

std::optional<RegValue> valueFromJson(const QJsonValue& json)
{
    if (json.isString())
        return RegValue::string(json.toString());
    if (json.isDouble()) {
        const double number = json.toDouble();
        if (number >= 0 && number <= 4294967295.0
            && number == static_cast<double>(static_cast<std::uint32_t>(number)))
            return RegValue::dword(static_cast<std::uint32_t>(number));
    }
    return std::nullopt;
}

QJsonValue valueToJson(const RegValue& value)
{
    if (value.type == RegType::Dword)
        return static_cast<double>(value.number);
    return value.text;
}

RegStatus damaged(const QString& file, const QString& why)
{
    return failure(RegStatus::StoreDamaged,
                   QStringLiteral("The registry store file \"%1\" is damaged (%2); it was left as it is. "
                                  "Repair or remove it.")
                       .arg(file, why));
}

// Reads a hive file; a missing file is an empty hive.
RegStatus loadHive(Hive hive, QJsonObject& root)
{
    const QString path = registryFile(hive);
    QFile file(path);
    if (!file.exists()) {
        root = {};
        return RegStatus::Ok;
    }
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            RegStatus::IoError,
            QStringLiteral("Cannot read the registry store file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return damaged(path, QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return damaged(path, QStringLiteral("it does not hold an object of keys"));
    root = document.object();
    for (auto key = root.begin(); key != root.end(); ++key) {
        if (!key.value().isObject())
            return damaged(path, QStringLiteral("key \"%1\" is not an object of values").arg(key.key()));
        const QJsonObject values = key.value().toObject();
        for (auto value = values.begin(); value != values.end(); ++value) {
            if (!valueFromJson(value.value()))
                return damaged(
                    path,
                    QStringLiteral("value \"%1\" of key \"%2\" is neither a text nor a 32-bit number")
                        .arg(value.key(), key.key()));
        }
    }
    return RegStatus::Ok;
}

// Runs `change` on the hive under the hive's lock, on the file as it is now, and
// replaces the file when `change` succeeds and says it changed something.
RegStatus modifyHive(Hive hive, const std::function<RegStatus(QJsonObject&, bool&)>& change)
{
    const QString path = registryFile(hive);
    const FileLock lock(path);
    if (!lock.isLocked())
        return failure(RegStatus::IoError, QStringLiteral("Registry store: %1").arg(lock.errorText()));
    QJsonObject root;
    if (const RegStatus status = loadHive(hive, root); status != RegStatus::Ok)
        return status;
    bool changed = false;
    if (const RegStatus status = change(root, changed); status != RegStatus::Ok || !changed)
        return status;
    // Temporary files of a writer that died before its rename are of no further use.
    const QFileInfo info(path);
    const QStringList stale
        = info.dir().entryList({info.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : stale)
        QFile::remove(info.dir().filePath(name));
    QString error;
    if (!writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented), &error))
        return failure(RegStatus::IoError, QStringLiteral("Registry store: %1").arg(error));
    return RegStatus::Ok;
}

// Adds entries for `path` and each missing parent, keeping the spelling of those present.
void createKey(QJsonObject& root, const QString& path, bool& changed)
{
    QString prefix;
    const QStringList parts = path.split(QLatin1Char('\\'));
    for (const QString& part : parts) {
        prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('\\') + part;
        if (const auto existing = findMember(root, prefix)) {
            prefix = *existing;
        } else {
            root.insert(prefix, QJsonObject());
            changed = true;
        }
    }
}

// Sets a value of the key at `path` (normalised), creating the key when missing.
void putValue(QJsonObject& root, const QString& path, const QString& name, const RegValue& value,
              bool& changed)
{
    if (!path.isEmpty())
        createKey(root, path, changed);
    const QString key = path.isEmpty() ? QString() : *findMember(root, path);
    QJsonObject values = root.value(key).toObject();
    const QString valueName = findMember(values, name).value_or(name);
    const QJsonValue json = valueToJson(value);
    if (values.value(valueName) != json || !root.contains(key)) {
        values.insert(valueName, json);
        root.insert(key, values);
        changed = true;
    }
}

// Removes the key at `path` (normalised, not the root) with everything below it.
void removeTree(QJsonObject& root, const QString& path, bool& changed)
{
    for (auto it = root.begin(); it != root.end();) {
        if (sameName(it.key(), path) || isBelow(it.key(), path)) {
            it = root.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
}

} // namespace

QString registryHome()
{
    const QString home = qEnvironmentVariable("MORVANE_HOME");
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/morvane");
}

QString registryFile(Hive hive)
{
    return QDir(registryHome()).filePath(hiveName(hive) + QStringLiteral(".json"));
}

std::optional<Hive> hiveFromName(QStringView name)
{
    const auto is
        = [&](const char* text) { return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0; };
    if (is("HKCU") || is("HKEY_CURRENT_USER"))
        return Hive::CurrentUser;
    if (is("HKLM") || is("HKEY_LOCAL_MACHINE"))
        return Hive::LocalMachine;
    if (is("HKCR") || is("HKEY_CLASSES_ROOT"))
        return Hive::ClassesRoot;
    return std::nullopt;
}

QString hiveName(Hive hive)
{
    switch (hive) {
        case Hive::CurrentUser:
            return QStringLiteral("HKCU");
        case Hive::LocalMachine:
            return QStringLiteral("HKLM");
        case Hive::ClassesRoot:
            return QStringLiteral("HKCR");
    }
    return {};
}

QString registryErrorText()
{
    return lastError;
}

QString regStatusText(RegStatus status)
{
    switch (status) {
        case RegStatus::Ok:
            return QStringLiteral("done");
        case RegStatus::NotFound:
            return QStringLiteral("not found");
        case RegStatus::MoreData:
            return QStringLiteral("value too long for the buffer");
        case RegStatus::TypeMismatch:
            return QStringLiteral("value of another type");
        case RegStatus::AccessDenied:
            return QStringLiteral("access denied");
        case RegStatus::InvalidName:
            return QStringLiteral("invalid key name");
        case RegStatus::StoreDamaged:
            return QStringLiteral("registry store damaged");
        case RegStatus::IoError:
            return QStringLiteral("registry store cannot be read or written");
    }
    return {};
}

RegStatus RegistryKey::open(Hive hive, const QString& path, Access access, RegistryKey& key)
{
    key.close();
    const auto normal = normalisedPath(path);
    if (!normal)
        return failure(RegStatus::InvalidName, QStringLiteral("Invalid key name \"%1\"").arg(path));
    QJsonObject root;
    if (const RegStatus status = loadHive(hive, root); status != RegStatus::Ok)
        return status;
    if (!keyExists(root, *normal))
        return failure(RegStatus::NotFound,
                       QStringLiteral("Key %1 not found").arg(displayPath(hive, *normal)));
    key.m_hive = hive;
    key.m_path = *normal;
    key.m_access = access;
    key.m_open = true;
    return RegStatus::Ok;
}

RegStatus RegistryKey::create(Hive hive, const QString& path, RegistryKey& key)
{
    key.close();
    const auto normal = normalisedPath(path);
    if (!normal)
        return failure(RegStatus::InvalidName, QStringLiteral("Invalid key name \"%1\"").arg(path));
    if (!normal->isEmpty()) {
        const RegStatus status = modifyHive(hive, [&](QJsonObject& root, bool& changed) {
            createKey(root, *normal, changed);
            return RegStatus::Ok;
        });
        if (status != RegStatus::Ok)
            return status;
    }
    key.m_hive = hive;
    key.m_path = *normal;
    key.m_access = Access::Write;
    key.m_open = true;
    return RegStatus::Ok;
}

RegStatus RegistryKey::deleteTree(Hive hive, const QString& path)
{
    const auto normal = normalisedPath(path);
    if (!normal)
        return failure(RegStatus::InvalidName, QStringLiteral("Invalid key name \"%1\"").arg(path));
    if (normal->isEmpty())
        return failure(RegStatus::AccessDenied,
                       QStringLiteral("The root of %1 cannot be deleted").arg(hiveName(hive)));
    return modifyHive(hive, [&](QJsonObject& root, bool& changed) {
        if (!keyExists(root, *normal))
            return failure(RegStatus::NotFound,
                           QStringLiteral("Key %1 not found").arg(displayPath(hive, *normal)));
        removeTree(root, *normal, changed);
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::queryValue(const QString& name, RegValue& value) const
{
    if (!m_open)
        return failure(RegStatus::NotFound, QStringLiteral("The key is not open"));
    QJsonObject root;
    if (const RegStatus status = loadHive(m_hive, root); status != RegStatus::Ok)
        return status;
    const auto notFound = [&] {
        return failure(RegStatus::NotFound,
                       QStringLiteral("Value \"%1\" of %2 not found").arg(name, displayPath(m_hive, m_path)));
    };
    const auto key = findMember(root, m_path);
    if (!key)
        return keyExists(root, m_path)
            ? notFound()
            : failure(RegStatus::NotFound,
                      QStringLiteral("Key %1 not found").arg(displayPath(m_hive, m_path)));
    const QJsonObject values = root.value(*key).toObject();
    const auto member = findMember(values, name);
    if (!member)
        return notFound();
    value = *valueFromJson(values.value(*member));
    return RegStatus::Ok;
}

RegStatus RegistryKey::queryBytes(const QString& name, std::size_t bufferSize, std::string& data,
                                  RegType* type) const
{
    data.clear();
    RegValue value;
    if (const RegStatus status = queryValue(name, value); status != RegStatus::Ok)
        return status;
    if (type)
        *type = value.type;
    std::string bytes;
    std::size_t needed = 0;
    if (value.type == RegType::Dword) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value.number >> shift) & 0xFF));
        needed = bytes.size();
    } else {
        bytes = utf16ToCp950(std::u16string_view(reinterpret_cast<const char16_t*>(value.text.utf16()),
                                                 static_cast<std::size_t>(value.text.size())));
        needed = bytes.size() + 1;
    }
    if (needed > bufferSize)
        return failure(RegStatus::MoreData,
                       QStringLiteral("Value \"%1\" of %2 needs %3 bytes, more than %4")
                           .arg(name, displayPath(m_hive, m_path))
                           .arg(needed)
                           .arg(bufferSize));
    data = std::move(bytes);
    return RegStatus::Ok;
}

RegStatus RegistryKey::queryDword(const QString& name, std::uint32_t& number) const
{
    RegValue value;
    if (const RegStatus status = queryValue(name, value); status != RegStatus::Ok)
        return status;
    if (value.type != RegType::Dword)
        return failure(
            RegStatus::TypeMismatch,
            QStringLiteral("Value \"%1\" of %2 is not a number").arg(name, displayPath(m_hive, m_path)));
    number = value.number;
    return RegStatus::Ok;
}

RegStatus RegistryKey::writable() const
{
    if (!m_open)
        return failure(RegStatus::NotFound, QStringLiteral("The key is not open"));
    if (m_access != Access::Write)
        return failure(RegStatus::AccessDenied,
                       QStringLiteral("Key %1 was opened for reading only").arg(displayPath(m_hive, m_path)));
    return RegStatus::Ok;
}

RegStatus RegistryKey::setValue(const QString& name, const RegValue& value)
{
    if (const RegStatus status = writable(); status != RegStatus::Ok)
        return status;
    return modifyHive(m_hive, [&](QJsonObject& root, bool& changed) {
        // A key deleted by someone else since it was opened comes back with the value.
        putValue(root, m_path, name, value, changed);
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::setString(const QString& name, const QString& text)
{
    return setValue(name, RegValue::string(text));
}

RegStatus RegistryKey::setBig5String(const QString& name, std::string_view big5)
{
    return setValue(name, RegValue::string(fromCp950(big5)));
}

RegStatus RegistryKey::setDword(const QString& name, std::uint32_t number)
{
    return setValue(name, RegValue::dword(number));
}

RegStatus RegistryKey::deleteValue(const QString& name)
{
    if (const RegStatus status = writable(); status != RegStatus::Ok)
        return status;
    return modifyHive(m_hive, [&](QJsonObject& root, bool& changed) {
        const auto key = findMember(root, m_path);
        QJsonObject values = key ? root.value(*key).toObject() : QJsonObject();
        const auto member = findMember(values, name);
        if (!member)
            return failure(
                RegStatus::NotFound,
                QStringLiteral("Value \"%1\" of %2 not found").arg(name, displayPath(m_hive, m_path)));
        values.remove(*member);
        root.insert(*key, values);
        changed = true;
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::deleteSubtree(const QString& subkey)
{
    if (const RegStatus status = writable(); status != RegStatus::Ok)
        return status;
    const auto relative = normalisedPath(subkey);
    if (!relative || relative->isEmpty())
        return failure(RegStatus::InvalidName, QStringLiteral("Invalid subkey name \"%1\"").arg(subkey));
    return deleteTree(m_hive, m_path.isEmpty() ? *relative : m_path + QLatin1Char('\\') + *relative);
}

RegStatus RegistryKey::subkeyNames(QStringList& names) const
{
    names.clear();
    if (!m_open)
        return failure(RegStatus::NotFound, QStringLiteral("The key is not open"));
    QJsonObject root;
    if (const RegStatus status = loadHive(m_hive, root); status != RegStatus::Ok)
        return status;
    const qsizetype skip = m_path.isEmpty() ? 0 : m_path.size() + 1;
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!isBelow(it.key(), m_path))
            continue;
        const QString child = it.key().mid(skip).section(QLatin1Char('\\'), 0, 0);
        const bool known
            = std::any_of(names.begin(), names.end(), [&](const QString& n) { return sameName(n, child); });
        if (!known)
            names.append(child);
    }
    return RegStatus::Ok;
}

RegStatus RegistryKey::values(QList<std::pair<QString, RegValue>>& values) const
{
    values.clear();
    if (!m_open)
        return failure(RegStatus::NotFound, QStringLiteral("The key is not open"));
    QJsonObject root;
    if (const RegStatus status = loadHive(m_hive, root); status != RegStatus::Ok)
        return status;
    const auto key = findMember(root, m_path);
    if (!key)
        return keyExists(root, m_path)
            ? RegStatus::Ok
            : failure(RegStatus::NotFound,
                      QStringLiteral("Key %1 not found").arg(displayPath(m_hive, m_path)));
    const QJsonObject object = root.value(*key).toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.append({it.key(), *valueFromJson(it.value())});
    return RegStatus::Ok;
}

} // namespace platform

namespace platform {

RegistryBatch::RegistryBatch(Hive hive)
    : m_hive(hive)
{ }

void RegistryBatch::createKey(const QString& path)
{
    const auto normal = normalisedPath(path);
    if (!normal) {
        m_invalid = path;
        return;
    }
    if (!normal->isEmpty())
        m_changes.push_back([path = *normal](QJsonObject& root, bool& changed) {
            ::platform::createKey(root, path, changed);
        });
}

void RegistryBatch::setValue(const QString& path, const QString& name, const RegValue& value)
{
    const auto normal = normalisedPath(path);
    if (!normal) {
        m_invalid = path;
        return;
    }
    m_changes.push_back([path = *normal, name, value](QJsonObject& root, bool& changed) {
        putValue(root, path, name, value, changed);
    });
}

void RegistryBatch::deleteTree(const QString& path)
{
    const auto normal = normalisedPath(path);
    if (!normal || normal->isEmpty()) {
        m_invalid = path;
        return;
    }
    m_changes.push_back(
        [path = *normal](QJsonObject& root, bool& changed) { removeTree(root, path, changed); });
}

RegStatus RegistryBatch::commit()
{
    if (m_invalid)
        return failure(RegStatus::InvalidName, QStringLiteral("Invalid key name \"%1\"").arg(*m_invalid));
    const RegStatus status = modifyHive(m_hive, [&](QJsonObject& root, bool& changed) {
        for (const auto& change : m_changes)
            change(root, changed);
        return RegStatus::Ok;
    });
    if (status == RegStatus::Ok)
        m_changes.clear();
    return status;
}

} // namespace platform
