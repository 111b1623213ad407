// Paints the program's pictures: the splash's two pictures (the about box shows the first)
// and the program's icon. Run when the artwork changes; the PNG files it writes are kept
// in app/res/art and built into the program.

#include "platform/ui/ChineseFont.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cstdio>

namespace {

// Size of both splash pictures in pixels. drawKeys centres its row against kWidth, and the frames,
// the lines and the progress bar in paintPicture are placed from both values.
constexpr int kWidth = 384;
constexpr int kHeight = 220;

// The palette shared by the splash pictures: kNavy is the key letters and the middle of the
// gradient, kDeepNavy its end, and kGold the frame, the voice symbol and the lower text. paintIcon
// repeats the navy and gold values literally.
const QColor kNavy(18, 52, 98);
const QColor kDeepNavy(8, 24, 48);
const QColor kGold(214, 178, 92);

// A speaker with three sound waves, the picture of the reading voice.
void drawVoice(QPainter& painter, QPointF centre)
{
    // save and restore bracket the pen and brush changes, so the caller's painter state is left as
    // it was.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGold);
    // The box spans x-18 to x-8. The cone widens from 18 to 40 pixels tall between x-9 and x+2,
    // and the arcs are centred on x+2, the cone's mouth.
    painter.drawRoundedRect(QRectF(centre.x() - 18, centre.y() - 9, 10, 18), 2, 2);
    QPolygonF cone;
    cone << QPointF(centre.x() - 9, centre.y() - 9) << QPointF(centre.x() + 2, centre.y() - 20)
         << QPointF(centre.x() + 2, centre.y() + 20) << QPointF(centre.x() - 9, centre.y() + 9);
    painter.drawPolygon(cone);
    painter.setBrush(Qt::NoBrush);
    for (int wave = 0; wave < 3; ++wave) {
        QColor colour = kGold;
        // Each wave is fainter and wider than the one before: alpha 230, 170 and 110 at radius 14,
        // 24 and 34.
        colour.setAlpha(230 - wave * 60);
        painter.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::RoundCap));
        const qreal radius = 14.0 + wave * 10.0;
        // Qt measures arc angles in sixteenths of a degree, so each arc runs from -45 to +45
        // degrees, the quarter facing right from the mouth.
        painter.drawArc(QRectF(centre.x() + 2 - radius, centre.y() - radius, radius * 2, radius * 2),
                        -45 * 16, 90 * 16);
    }
    painter.restore();
}

// A row of keys with the characters being typed, the picture of the examinee's part.
void drawKeys(QPainter& painter, int top, const QString& keys)
{
    painter.save();
    const int keySize = 26;
    const int gap = 6;
    // Width of the whole row. With five keys it is 5*32-6 = 154 pixels, so the row starts at x =
    // (384-154)/2 = 115.
    const int width = static_cast<int>(keys.size()) * (keySize + gap) - gap;
    int x = (kWidth - width) / 2;
    painter.setFont(platform::mingFont(15, 700));
    for (const QChar key : keys) {
        const QRectF face(x, top, keySize, keySize);
        painter.setPen(Qt::NoPen);
        // A translucent dark copy of the key, drawn 3 pixels lower before the face, acts as its
        // shadow.
        painter.setBrush(QColor(0, 0, 0, 90));
        painter.drawRoundedRect(face.translated(0, 3), 5, 5);
        QLinearGradient shine(face.topLeft(), face.bottomLeft());
        shine.setColorAt(0.0, QColor(250, 250, 246));
        shine.setColorAt(1.0, QColor(206, 212, 222));
        painter.setBrush(shine);
        painter.drawRoundedRect(face, 5, 5);
        painter.setPen(kNavy);
        painter.drawText(face, Qt::AlignCenter, QString(key));
        x += keySize + gap;
    }
    painter.restore();
}

// closing picks between the two splash pictures. The closing one gets a progress text and bar at
// the bottom, the other a subtitle line; everything above y=168 is the same in both.
QPixmap paintPicture(bool closing)
{
    // The pixmap is not cleared, but the gradient fillRect below covers every pixel.
    QPixmap pixmap(kWidth, kHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0.0, QColor(26, 70, 128));
    background.setColorAt(0.55, kNavy);
    background.setColorAt(1.0, kDeepNavy);
    painter.fillRect(pixmap.rect(), background);
    // Faint ruled lines, as on a clerk's record sheet.
    painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // Draws 11 lines, 18 pixels apart, from y=22 to y=202; the next one, y=220, would fall outside
    // the picture.
    for (int y = 22; y < kHeight; y += 18) {
        painter.drawLine(12, y, kWidth - 12, y);
    }
    painter.setPen(QPen(kGold, 2));
    // Two nested frames: a 2-pixel gold one inset 6.5 pixels, then a half-transparent 1-pixel one
    // inset 10.5 pixels.
    painter.drawRect(QRectF(6.5, 6.5, kWidth - 13, kHeight - 13));
    painter.setPen(QPen(QColor(214, 178, 92, 120), 1));
    painter.drawRect(QRectF(10.5, 10.5, kWidth - 21, kHeight - 21));

    drawVoice(painter, QPointF(62, 66));
    painter.setPen(Qt::white);
    painter.setFont(platform::mingFont(44, 700));
    painter.drawText(QRect(96, 28, kWidth - 112, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Vellora"));
    painter.setFont(platform::mingFont(20, 400));
    painter.drawText(QRect(98, 86, kWidth - 112, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("中文聽打測驗"));

    drawKeys(painter, 128, QStringLiteral("書記官聽打"));

    painter.setFont(platform::mingFont(14, 400));
    painter.setPen(kGold);
    if (closing) {
        painter.drawText(QRect(0, 168, kWidth, 22), Qt::AlignCenter, QStringLiteral("程式準備中……"));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 40));
        // A faint track 200 pixels wide (384-184) starting at x=92, covered by a gold fill of 80 %
        // of it (160 pixels). The picture is fixed, so the bar always shows that amount.
        painter.drawRoundedRect(QRectF(92, 194, kWidth - 184, 8), 4, 4);
        painter.setBrush(kGold);
        painter.drawRoundedRect(QRectF(92, 194, (kWidth - 184) * 0.8, 8), 4, 4);
    } else {
        painter.drawText(QRect(0, 170, kWidth, 28), Qt::AlignCenter, QStringLiteral("書記官聽打練習與測驗"));
    }
    return pixmap;
}

// A square icon on a transparent background: a navy rounded square with a gold border size/16 wide
// (at least 1, so 1 at 16 and 4 at 64), and a white letter at font size size*3/4.
QPixmap paintIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(18, 52, 98));
    painter.setPen(QPen(QColor(214, 178, 92), std::max(1, size / 16)));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
    painter.setPen(Qt::white);
    painter.setFont(platform::mingFont(size * 3 / 4, 700));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    painter.end();
    return pixmap;
}

} // namespace

int main(int argc, char** argv)
{
    // QPixmap and font rendering need a QGuiApplication to exist before any painting.
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    // Exactly one argument, the folder, is required. A lone --help prints the usage and exits 0;
    // any other count prints it and exits 2.
    if (args.size() != 1 || args.front() == QLatin1String("--help")) {
        std::fprintf(stderr,
                     "Usage: product-art FOLDER\n"
                     "Paints the program's pictures into FOLDER: splash-title.png and\n"
                     "splash-closing.png (384 x 220, 24 bits) and icon-16/32/48/64.png.\n");
        return args.size() == 1 ? 0 : 2;
    }
    // The folder is not created, so a missing folder makes the first save fail and is reported
    // below.
    const QDir folder(args.front());
    // The splash pictures are converted to RGB888 so their PNGs carry no alpha channel (the 24
    // bits of the usage text). The icons are saved with their transparency.
    bool written = paintPicture(false)
                       .toImage()
                       .convertToFormat(QImage::Format_RGB888)
                       .save(folder.filePath(QStringLiteral("splash-title.png")))
        && paintPicture(true)
               .toImage()
               .convertToFormat(QImage::Format_RGB888)
               .save(folder.filePath(QStringLiteral("splash-closing.png")));
    // With && short-circuiting, nothing more is painted or saved once a write has failed.
    for (int size : {16, 32, 48, 64}) {
        written = written && paintIcon(size).save(folder.filePath(QStringLiteral("icon-%1.png").arg(size)));
    }
    if (!written) {
        std::fprintf(stderr, "product-art: cannot write into \"%s\"\n", qPrintable(args.front()));
        return 1;
    }
    return 0;
}
