#include "shell/ProductArt.h"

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

QPixmap productPicture(ProductPicture picture)
{
    loadArtResources();
    return QPixmap(picture == ProductPicture::Loading ? QStringLiteral(":/art/splash-closing.png")
                                                      : QStringLiteral(":/art/splash-title.png"));
}

QIcon productIcon()
{
    loadArtResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/art/icon-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
