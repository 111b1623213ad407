#pragma once
// The program's pictures (384 x 220 pixels, 24 bits): the splash's opening picture, which
// the about box shows too, and the splash's closing picture; and the program's icon. They
// are painted by tools/product-art and built into the program (app/res/art).

#include <QIcon>
#include <QPixmap>

enum class ProductPicture
{
    Title = 130, // product name and subject
    Loading = 129, // shown while the program gets ready
};

QPixmap productPicture(ProductPicture picture);

// The program's icon, in the sizes window managers ask for.
QIcon productIcon();
