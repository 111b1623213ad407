#include "shell/ProductArt.h"

#include "platform/ui/ChineseFont.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 220;

} // namespace

QPixmap productPicture(ProductPicture picture)
{
    QPixmap pixmap(kWidth, kHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, kHeight);
    background.setColorAt(0.0, QColor(18, 52, 98));
    background.setColorAt(1.0, QColor(8, 24, 48));
    painter.fillRect(pixmap.rect(), background);
    painter.setPen(QColor(214, 178, 92));
    painter.drawRect(6, 6, kWidth - 13, kHeight - 13);

    painter.setPen(Qt::white);
    painter.setFont(platform::mingFont(44, 700));
    painter.drawText(QRect(0, 40, kWidth, 60), Qt::AlignCenter, QStringLiteral("Vellora"));
    painter.setFont(platform::mingFont(22, 400));
    painter.drawText(QRect(0, 105, kWidth, 34), Qt::AlignCenter, QStringLiteral("中文聽打測驗"));

    painter.setFont(platform::mingFont(14, 400));
    painter.setPen(QColor(214, 178, 92));
    const QString footer = picture == ProductPicture::Loading ? QStringLiteral("程式準備中……")
                                                              : QStringLiteral("書記官聽打練習與測驗");
    painter.drawText(QRect(0, 160, kWidth, 28), Qt::AlignCenter, footer);
    return pixmap;
}

QIcon productIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(18, 52, 98));
        painter.setPen(QPen(QColor(214, 178, 92), std::max(1, size / 16)));
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
        painter.setPen(Qt::white);
        QFont font = platform::mingFont(size * 3 / 4, 700);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
