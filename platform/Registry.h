#pragma once
// The registry store: keys with subkeys and typed values (text, 32-bit number) in three
// hives, one JSON file per hive in the store folder ($MORVANE_HOME, or "morvane" in the
// user's configuration folder). Names of keys and values are compared without regard to
// letter case and keep the spelling they were created with; the default value is "".
// Every change is a locked read-modify-write of the hive file replaced atomically, so
// concurrent writers in several processes lose nothing and a crash never damages it.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QJsonObject;

namespace platform {

enum class Hive
{
    CurrentUser, // HKCU, HKEY_CURRENT_USER
    LocalMachine, // HKLM, HKEY_LOCAL_MACHINE
    ClassesRoot, // HKCR, HKEY_CLASSES_ROOT
};

enum class RegType
{
    String, // REG_SZ
    Dword, // REG_DWORD
};

enum class RegStatus
{
    Ok,
    NotFound, // key or value missing
    MoreData, // the value does not fit the caller's buffer
    TypeMismatch, // a number asked of a text value
    AccessDenied, // writing through a key opened for reading, or touching a hive root
    InvalidName, // empty key component
    StoreDamaged, // the hive file cannot be parsed; it is left untouched
    IoError, // the hive file cannot be read or written
};

struct RegValue
{
    RegType type = RegType::String;
    QString text; // for String
    std::uint32_t number = 0; // for Dword

    static RegValue string(const QString& text) { return {RegType::String, text, 0}; }
    static RegValue dword(std::uint32_t number) { return {RegType::Dword, {}, number}; }
    bool operator==(const RegValue&) const = default;
};

// Folder holding the hive files.
QString registryHome();
// Path of the file of one hive.
QString registryFile(Hive hive);
// Hive named "HKCU" or "HKEY_CURRENT_USER" (and so on), any letter case.
std::optional<Hive> hiveFromName(QStringView name);
// Short name of a hive: "HKCU", "HKLM", "HKCR".
QString hiveName(Hive hive);
// Readable message for the last failed registry call of this thread (names the file).
QString registryErrorText();
// Short readable name of a status.
QString regStatusText(RegStatus status);

// An open key. Reads go to the hive file each time, so a key sees other writers' changes.
class RegistryKey
{
public:
    enum class Access
    {
        Read,
        Write,
    };

    RegistryKey() = default;

    // Opens an existing key ("Software\\Morvane\\Vellora"; "" is the hive root).
    [[nodiscard]] static RegStatus open(Hive hive, const QString& path, Access access, RegistryKey& key);
    // Opens a key for writing, creating it and any missing parent.
    [[nodiscard]] static RegStatus create(Hive hive, const QString& path, RegistryKey& key);
    // Deletes a key with all its subkeys and values (never a hive root).
    [[nodiscard]] static RegStatus deleteTree(Hive hive, const QString& path);

    bool isOpen() const { return m_open; }
    void close() { m_open = false; }
    Hive hive() const { return m_hive; }
    QString path() const { return m_path; }

    // Any value, whole.
    [[nodiscard]] RegStatus queryValue(const QString& name, RegValue& value) const;
    // As a byte-buffer read of `bufferSize` bytes: a text comes as Big5 bytes and needs
    // room for its terminator too; a number comes as 4 little-endian bytes. A value that
    // does not fit gives MoreData and leaves `data` empty.
    [[nodiscard]] RegStatus queryBytes(const QString& name, std::size_t bufferSize, std::string& data,
                                       RegType* type = nullptr) const;
    // A number value.
    [[nodiscard]] RegStatus queryDword(const QString& name, std::uint32_t& number) const;

    [[nodiscard]] RegStatus setValue(const QString& name, const RegValue& value);
    [[nodiscard]] RegStatus setString(const QString& name, const QString& text);
    // A text given as Big5 bytes.
    [[nodiscard]] RegStatus setBig5String(const QString& name, std::string_view big5);
    [[nodiscard]] RegStatus setDword(const QString& name, std::uint32_t number);
    [[nodiscard]] RegStatus deleteValue(const QString& name);
    // Deletes the subkey `subkey` (relative path) with everything below it.
    [[nodiscard]] RegStatus deleteSubtree(const QString& subkey);

    // Names of the direct subkeys, in store order.
    [[nodiscard]] RegStatus subkeyNames(QStringList& names) const;
    // Every value of the key with its name, in store order ("" is the default value).
    [[nodiscard]] RegStatus values(QList<std::pair<QString, RegValue>>& values) const;

private:
    RegStatus writable() const;

    Hive m_hive = Hive::CurrentUser;
    QString m_path;
    Access m_access = Access::Read;
    bool m_open = false;
};

// Several changes to one hive written as one update: all of them or none. Nothing is
// written before commit(), which applies the changes in order to the hive as it is then.
class RegistryBatch
{
public:
    explicit RegistryBatch(Hive hive);

    // Creates a key and any missing parent.
    void createKey(const QString& path);
    // Sets a value, creating its key when missing.
    void setValue(const QString& path, const QString& name, const RegValue& value);
    // Deletes a key with everything below it; a missing key is fine.
    void deleteTree(const QString& path);
    // Writes the changes; InvalidName (and nothing written) when a path was invalid.
    [[nodiscard]] RegStatus commit();

private:
    Hive m_hive;
    std::vector<std::function<void(QJsonObject&, bool&)>> m_changes;
    std::optional<QString> m_invalid;
};

} // namespace platform
