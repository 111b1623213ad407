#include "platform/ui/ChineseFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace platform {

namespace {

// The first of the Traditional Chinese faces that is installed, alone: with more than one
// family a font asks fontconfig for its whole fallback list as soon as it is used, while
// one family asks only when a character is missing from it. All of them when none is
// listed as installed (the list is cheap to read, unlike matching a name through
// fontconfig), so that the font still tries each.
QStringList mingFamilies()
{
    static const QStringList families = [] {
        const QStringList candidates {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC"),
                                      QStringLiteral("AR PL UMing CN")};
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : candidates) {
            if (installed.contains(family)) {
                return QStringList {family};
            }
        }
        return candidates;
    }();
    return families;
}

} // namespace

QFont mingFont(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies(mingFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferDefaultHinting);
    return font;
}

void useUnhintedApplicationFont()
{
    QFont font = QGuiApplication::font();
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
}

} // namespace platform
