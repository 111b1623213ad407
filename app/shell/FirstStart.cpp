#include "shell/FirstStart.h"

#include "examserver/ScramblingClient.h"
#include "platform/Cp950.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ModuleRegistration.h"
#include "shell/RegistryValuesSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <array>
#include <utility>

#ifndef VELLORA_BUILD_DAY
#define VELLORA_BUILD_DAY "2026/01/01"
#endif
#ifndef VELLORA_VERSION_MAJOR
#define VELLORA_VERSION_MAJOR 1
#endif
#ifndef VELLORA_VERSION_MINOR
#define VELLORA_VERSION_MINOR 1
#endif

namespace {

struct ModuleEntry
{
    const char* file;
    const char* progId;
};

constexpr std::array<ModuleEntry, 2> kModules {{
    {"crypto.so", "Crypto.Encryption.1"},
    {"ardenix.so", "Ardenix.Calculate.1"},
}};

constexpr char kSettingsFile[] = "Vellora.ini";
constexpr char kSettingsSection[] = "Dictation_Practice";

// Files copied out of the installation are the user's own: writable by the user, whatever
// the installed file's mode was.
constexpr QFileDevice::Permissions kCopiedFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to)) {
        return false;
    }
    QDirIterator entries(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    const QDir source(from);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            if (!QDir().mkpath(target)) {
                return false;
            }
        } else if (!QFile::copy(entry.filePath(), target)
                   || !QFile::setPermissions(target, kCopiedFileMode)) {
            return false;
        }
    }
    return true;
}

// True when the class of `progId` is registered and its module file is there.
bool moduleRegistered(const QString& progId)
{
    platform::CLSID clsid;
    if (platform::FAILED(platform::CLSIDFromProgID(progId, &clsid))) {
        return false;
    }
    platform::RegistryKey key;
    const QString path = QStringLiteral("CLSID\\%1\\InprocServer32").arg(platform::guidToString(clsid));
    platform::RegValue module;
    return platform::RegistryKey::open(platform::Hive::ClassesRoot, path, platform::RegistryKey::Access::Read,
                                       key)
        == platform::RegStatus::Ok
        && key.queryValue(QString(), module) == platform::RegStatus::Ok
        && module.type == platform::RegType::String && QFileInfo(module.text.trimmed()).isFile();
}

} // namespace

FirstStart::FirstStart(InstallLayout layout)
    : m_layout(std::move(layout))
{ }

const QStringList& FirstStart::copiedFolders()
{
    static const QStringList folders {QStringLiteral("Subject"), reportFolderName()};
    return folders;
}

bool FirstStart::run()
{
    if (!m_layout.installed()) {
        return true;
    }
    if (!prepareWorkingFolder()) {
        return false;
    }
    registerModules();
    writeInstalledValues();
    return true;
}

bool FirstStart::prepareWorkingFolder()
{
    const QString& work = m_layout.workingDir;
    if (!QFileInfo(work).isDir()) {
        if (!QDir().mkpath(work)) {
            m_problems << QStringLiteral("無法建立工作資料夾 %1").arg(work);
            return false;
        }
        m_changes << QStringLiteral("folder %1").arg(work);
    }
    const QFileInfo workInfo(work);
    if (!workInfo.isWritable()) {
        m_problems << QStringLiteral("工作資料夾 %1 無法寫入").arg(work);
        return false;
    }

    const QDir data(m_layout.dataDir);
    for (const QString& name : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == reportFolderName()) {
            continue; // filled file by file below
        } else if (copiedFolders().contains(name)) {
            copyFolder(name);
        } else {
            linkEntry(name);
        }
    }
    // The reports folder is there even when the installation ships nothing for it. What it
    // ships there (the demo exam databases) is copied file by file, so a folder that already
    // holds the user's score files, or was made by a version that shipped nothing, still
    // gets a database it lacks, and one the user has is never replaced.
    const QString reports = work + QLatin1Char('/') + reportFolderName();
    if (!QFileInfo(reports).isDir()) {
        if (QDir().mkpath(reports)) {
            m_changes << QStringLiteral("folder %1").arg(reports);
        } else {
            m_problems << QStringLiteral("無法建立成績資料夾 %1").arg(reports);
        }
    }
    if (QFileInfo(reports).isDir()) {
        copyMissingFiles(reportFolderName());
    }
    writeSettingsFile();
    return true;
}

void FirstStart::copyFolder(const QString& name)
{
    const QString target = m_layout.workingDir + QLatin1Char('/') + name;
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        return; // the user's own copy, possibly changed: kept as it is
    }
    // Copied beside the target and renamed when complete, so an interrupted copy is made
    // again at the next start instead of being taken for a finished one.
    const QString partial = target + QStringLiteral(".part");
    QDir(partial).removeRecursively();
    if (copyTree(m_layout.dataDir + QLatin1Char('/') + name, partial) && QDir().rename(partial, target)) {
        m_changes << QStringLiteral("copy %1").arg(target);
    } else {
        QDir(partial).removeRecursively();
        m_problems
            << QStringLiteral("無法複製 %1 到 %2").arg(m_layout.dataDir + QLatin1Char('/') + name, target);
    }
}

void FirstStart::copyMissingFiles(const QString& name)
{
    const QDir shipped(m_layout.dataDir + QLatin1Char('/') + name);
    const QString folder = m_layout.workingDir + QLatin1Char('/') + name;
    for (const QString& file : shipped.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = folder + QLatin1Char('/') + file;
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
            continue;
        }
        // Copied under another name and renamed when complete: an interrupted copy is never
        // taken for the user's own file at the next start.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (QFile::copy(shipped.filePath(file), partial) && QFile::setPermissions(partial, kCopiedFileMode)
            && QFile::rename(partial, target)) {
            m_changes << QStringLiteral("copy %1").arg(target);
        } else {
            QFile::remove(partial);
            m_problems << QStringLiteral("無法複製 %1 到 %2").arg(shipped.filePath(file), target);
        }
    }
}

void FirstStart::linkEntry(const QString& name)
{
    const QString link = m_layout.workingDir + QLatin1Char('/') + name;
    const QFileInfo existing(link);
    if (existing.exists()) {
        return;
    }
    if (existing.isSymLink()) {
        // A link left by an installation that is gone: it leads nowhere, so it is renewed.
        QFile::remove(link);
    }
    if (QFile::link(m_layout.dataDir + QLatin1Char('/') + name, link)) {
        m_changes << QStringLiteral("link %1").arg(link);
    } else {
        m_problems << QStringLiteral("無法建立連結 %1").arg(link);
    }
}

void FirstStart::writeSettingsFile()
{
    const QString file = m_layout.workingDir + QLatin1Char('/') + QLatin1String(kSettingsFile);
    if (QFileInfo::exists(file)) {
        return;
    }
    const auto folder = [this](const QString& name) {
        return QFile::encodeName(m_layout.workingDir + QLatin1Char('/') + name).toStdString();
    };
    if (platform::writeProfileString(file, kSettingsSection, "ExamDir", folder(QStringLiteral("Subject")))
        && platform::writeProfileString(file, kSettingsSection, "ReportDir", folder(reportFolderName()))) {
        m_changes << QStringLiteral("settings %1").arg(file);
    } else {
        m_problems << QStringLiteral("無法寫入設定檔 %1").arg(file);
    }
}

void FirstStart::registerModules()
{
    for (const ModuleEntry& module : kModules) {
        const QString progId = QString::fromLatin1(module.progId);
        if (moduleRegistered(progId)) {
            continue;
        }
        const QString path = m_layout.programDir + QLatin1Char('/') + QString::fromLatin1(module.file);
        QString error;
        if (platform::SUCCEEDED(platform::registerModuleFile(path, false, error))) {
            m_changes << QStringLiteral("registered %1").arg(path);
        } else {
            m_problems << QStringLiteral("無法登錄元件 %1：%2").arg(progId, error);
        }
    }
}

void FirstStart::writeInstalledValues()
{
    const QString keyPath = QString::fromLatin1(RegistryValuesSource::kKeyPath);
    platform::RegistryKey key;
    const platform::RegStatus opened = platform::RegistryKey::open(platform::Hive::CurrentUser, keyPath,
                                                                   platform::RegistryKey::Access::Read, key);
    if (opened != platform::RegStatus::Ok && opened != platform::RegStatus::NotFound) {
        m_problems << QStringLiteral("無法讀取程式設定值：%1").arg(platform::registryErrorText());
        return;
    }
    const auto missing = [&](const char* name) {
        platform::RegValue value;
        return opened == platform::RegStatus::NotFound
            || key.queryValue(QString::fromLatin1(name), value) == platform::RegStatus::NotFound;
    };

    platform::RegistryBatch batch(platform::Hive::CurrentUser);
    QStringList written;
    // The two exam servers are the demo databases of the user's reports folder, as the
    // one-folder set-up has them; a deployment names its own servers instead.
    const std::pair<const char*, const char*> connections[]
        = {{"Connection", "exam.db"}, {"Connection2", "exam2.db"}};
    for (const auto& [name, file] : connections) {
        if (!missing(name)) {
            continue;
        }
        const QString database = m_layout.workingDir + QLatin1Char('/') + reportFolderName()
            + QLatin1Char('/') + QString::fromLatin1(file);
        const QByteArray plain = platform::toCp950(QStringLiteral("Driver=SQLite;Database=") + database);
        const ScrambleResult scrambled = ScramblingClient::Encode(plain.toStdString());
        if (!scrambled.ok) {
            m_problems << QStringLiteral("無法產生連線設定：%1").arg(scrambled.error);
            continue;
        }
        batch.setValue(keyPath, QString::fromLatin1(name),
                       platform::RegValue::string(platform::fromCp950(scrambled.text)));
        written << QString::fromLatin1(name);
    }
    // The two home-page buttons open the clerk sections of the shipped help.
    const std::pair<const char*, const char*> portals[]
        = {{"Portal", "records-clerk"}, {"Portal2", "admin-clerk"}};
    for (const auto& [name, section] : portals) {
        if (missing(name)) {
            QUrl page = QUrl::fromLocalFile(m_layout.workingDir + QStringLiteral("/Doc/Help.htm"));
            page.setFragment(QString::fromLatin1(section));
            batch.setValue(keyPath, QString::fromLatin1(name),
                           platform::RegValue::string(page.toString(QUrl::FullyEncoded)));
            written << QString::fromLatin1(name);
        }
    }
    if (missing("BuildDay")) {
        batch.setValue(keyPath, QStringLiteral("BuildDay"),
                       platform::RegValue::string(QStringLiteral(VELLORA_BUILD_DAY)));
        written << QStringLiteral("BuildDay");
    }
    if (missing("CurVersion")) {
        batch.setValue(keyPath, QStringLiteral("CurVersion"),
                       platform::RegValue::dword(VELLORA_VERSION_MAJOR));
        written << QStringLiteral("CurVersion");
    }
    if (missing("CurRevision")) {
        batch.setValue(keyPath, QStringLiteral("CurRevision"),
                       platform::RegValue::dword(VELLORA_VERSION_MINOR));
        written << QStringLiteral("CurRevision");
    }
    if (written.isEmpty()) {
        return;
    }
    if (batch.commit() == platform::RegStatus::Ok) {
        m_changes << QStringLiteral("values %1").arg(written.join(QLatin1Char(' ')));
    } else {
        m_problems << QStringLiteral("無法寫入程式設定值：%1").arg(platform::registryErrorText());
    }
}
