#pragma once
// The Traditional Chinese faces the program's dialogs use: a Ming (serif) face where the
// dialogs call for one, with a sans-serif Traditional Chinese face as the fallback.

#include <QFont>

namespace platform {

// `pixelSize` as the dialog gives it; `weight` as a font weight (400 normal, 700 bold).
QFont mingFont(int pixelSize, int weight = 400);

} // namespace platform
