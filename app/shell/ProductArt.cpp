#include "shell/ProductArt.h"

#include <QImageReader>

// The artwork lives in a static library, where nothing else would pull its resources in.
// (Q_INIT_RESOURCE must stand outside any namespace.)
static void loadArtResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(setup);
        return true;
    }();
    (void)loaded;
}

namespace {

// Reads one of the PNG pictures without guessing its format: guessing asks every
// image-format plugin, which loads them all.
QPixmap readPng(const QString& path)
{
    loadArtResources();
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap productPicture(ProductPicture picture)
{
    return readPng(picture == ProductPicture::Loading ? QStringLiteral(":/art/splash-closing.png")
                                                      : QStringLiteral(":/art/splash-title.png"));
}

QIcon productIcon()
{
    // Pixmaps, not files: for a file the icon engine would guess the format.
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        icon.addPixmap(readPng(QStringLiteral(":/art/icon-%1.png").arg(size)));
    }
    return icon;
}
