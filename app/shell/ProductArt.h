#pragma once
// The program's pictures (384 x 220 pixels): the splash's opening picture, which the about
// box shows too, and the splash's closing picture. Painted, not loaded, so the program
// folder needs no artwork files.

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
