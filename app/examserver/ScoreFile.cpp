#include "examserver/ScoreFile.h"

#include "examserver/ConnectionString.h"
#include "examserver/InstalledVersion.h"
#include "examserver/ScramblingClient.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/AtomicFile.h"
#include "platform/Cp950.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <charconv>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

namespace {

constexpr QFileDevice::Permissions kReadOnly
    = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kNormal = kReadOnly | QFileDevice::WriteOwner;

constexpr char kSectionUtf8[] = "成績單";

std::string big5(const char* utf8)
{
    return platform::utf8ToCp950(utf8);
}

// A whole decimal number, or nothing for any other text.
std::optional<std::int64_t> decimal(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

const std::array<const char*, kScoreFileKeyCount>& ScoreFileKeys()
{
    static const std::array<const char*, kScoreFileKeyCount> keys {
        "姓名",     "帳號",     "密碼",     "題庫編號", "登錄編號", "登入時間", "測驗年月",
        "測驗費時", "朗讀數",   "正確數",   "錯誤數",   "漏打數",   "多打數",   "正確率",
        "打字速度", "朗讀速度", "顯示方式", "朗讀等待", "成績表單", "比對結果",
    };
    return keys;
}

QString ScoreFilePath(const QString& folder, std::int32_t regId)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path + QString::number(regId) + QStringLiteral(".rpt");
}

bool WriteScoreFile(const QString& path, const std::array<std::string, kScoreFileKeyCount>& values,
                    QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    // One component for the whole file: it is created once, not for each of its texts.
    const ScramblingClient scrambler;
    const ScrambleResult section = scrambler.encode(big5(kSectionUtf8));
    if (!section.ok) {
        return fail(section.error);
    }
    std::string text = "[" + section.text + "]\r\n";
    for (std::size_t i = 0; i < kScoreFileKeyCount; ++i) {
        const ScrambleResult key = scrambler.encode(big5(ScoreFileKeys()[i]));
        const ScrambleResult value = scrambler.encode(values[i]);
        if (!key.ok || !value.ok) {
            return fail(key.ok ? value.error : key.error);
        }
        text += key.text + "=" + value.text;
        if (i + 1 < kScoreFileKeyCount) {
            text += "\r\n";
        }
    }
    // The rename replaces a read-only file of the same name as well.
    QString error;
    if (!platform::writeFileAtomically(path, QByteArray::fromStdString(text), &error)) {
        return fail(error);
    }
    QFile::setPermissions(path, kReadOnly);
    return true;
}

ScoreFileStatus ReadScoreFile(const QString& path, std::int32_t regId, std::int32_t& score)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return ScoreFileStatus::Missing;
    }
    const auto length = static_cast<std::size_t>(info.size());
    const ScramblingClient scrambler;
    const ScrambleResult section = scrambler.encode(big5(kSectionUtf8));
    if (!section.ok) {
        return ScoreFileStatus::ComponentFailed;
    }
    std::array<std::string, kScoreFileKeyCount> values;
    for (std::size_t i = 0; i < kScoreFileKeyCount; ++i) {
        const ScrambleResult key = scrambler.encode(big5(ScoreFileKeys()[i]));
        if (!key.ok) {
            return ScoreFileStatus::ComponentFailed;
        }
        const std::string stored = platform::profileString(path, section.text, key.text, {}, length);
        const ScrambleResult value = scrambler.decode(stored);
        if (!value.ok || value.text.empty()) {
            return ScoreFileStatus::Unreadable;
        }
        values[i] = value.text;
    }
    if (decimal(values[kScoreRegIdKey]) != std::optional<std::int64_t>(regId)) {
        return ScoreFileStatus::Mismatch;
    }
    // A speed that is no number at all is treated like one out of range.
    const std::int64_t speed = decimal(values[kScoreSpeedKey]).value_or(0);
    score = speed < 0 || speed > 300 ? 0 : static_cast<std::int32_t>(speed);
    return ScoreFileStatus::Ok;
}

void MarkScoreFileUploaded(const QString& path)
{
    if (QFileInfo::exists(path)) {
        QFile::setPermissions(path, kNormal);
    }
}

std::string ClientAddress()
{
    // The interface list straight from the system: the program does not load a network
    // library just for this one look-up at upload time.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return "127.0.0.1";
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            return text;
        }
    }
    return "127.0.0.1";
}

bool UploadScoreOnce(std::int64_t score, float rate, std::int32_t regId)
{
    examdb::CDBConnection db(currentConnectionString());
    const InstalledVersion& version = installedVersion();
    return db.RunStatement(examdb::SQL_SCORE_UPLOAD(static_cast<std::int32_t>(score), rate, ClientAddress(),
                                                    static_cast<std::int32_t>(version.CurVersion),
                                                    static_cast<std::int32_t>(version.CurRevision), regId));
}
