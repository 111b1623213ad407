// The help page the program ships in Doc/: built into the program folder, and every
// section that the staged home-page values point at is there.

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(ShippedHelp, HoldsEverySectionTheHomePagesOpen)
{
    const QString help = readText(QStringLiteral(VELLORA_BIN_DIR "/Doc/Help.htm"));
    ASSERT_FALSE(help.isEmpty()) << "Doc/Help.htm is missing from the program folder";
    const QString stage = readText(QStringLiteral(VELLORA_SOURCE_DIR "/scripts/stage.sh"));
    const QRegularExpression portal(QStringLiteral("/v (Portal2?) .*Help\\.htm#([A-Za-z-]+)"));
    QStringList names;
    for (auto match = portal.globalMatch(stage); match.hasNext();) {
        const auto found = match.next();
        names << found.captured(1);
        EXPECT_TRUE(help.contains(QStringLiteral("id=\"%1\"").arg(found.captured(2))))
            << found.captured(2).toStdString();
    }
    EXPECT_EQ(names, (QStringList {QStringLiteral("Portal"), QStringLiteral("Portal2")}));
    // The comparison marks are explained.
    for (const QString& mark : {QStringLiteral("╳"), QStringLiteral("□"), QStringLiteral("＃")})
        EXPECT_TRUE(help.contains(mark)) << mark.toStdString();
}

} // namespace
