#include "report/HelpAndPortalPages.h"

#include "platform/Cp950.h"
#include "platform/Registry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <string>

namespace {

constexpr std::size_t kPortalBufferBytes = 512;

} // namespace

void OpenHelpPage()
{
    const QFileInfo page(QDir::current().filePath(QStringLiteral("Doc/Help.htm")));
    if (page.isFile()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(page.absoluteFilePath()));
    }
}

void OpenPortalPage(const QString& valueName)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::Hive::CurrentUser, QStringLiteral("Software\\Morvane\\Vellora"),
                                    platform::RegistryKey::Access::Read, key)
        != platform::RegStatus::Ok) {
        return;
    }
    std::string address;
    platform::RegType type = platform::RegType::String;
    if (key.queryBytes(valueName, kPortalBufferBytes, address, &type) != platform::RegStatus::Ok
        || type != platform::RegType::String) {
        return;
    }
    // The buffer read keeps the text's terminator.
    while (!address.empty() && address.back() == '\0') {
        address.pop_back();
    }
    const QString text = platform::fromCp950(address).trimmed();
    if (!text.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromUserInput(text));
    }
}
