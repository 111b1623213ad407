#include "platform/ui/ChineseFont.h"

#include <QStringList>

namespace platform {

QFont mingFont(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("AR PL UMing CN")});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace platform
