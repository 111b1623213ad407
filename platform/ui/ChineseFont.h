#pragma once
// The Traditional Chinese faces the program's dialogs use: a Ming (serif) face where the
// dialogs call for one, with a sans-serif Traditional Chinese face as the fallback.

#include <QFont>

namespace platform {

// `pixelSize` as the dialog gives it; `weight` as a font weight (400 normal, 700 bold).
// The Ming face keeps the platform's hinting, whatever the application font's.
QFont mingFont(int pixelSize, int weight = 400);

// Makes the application font draw its glyphs unhinted. The sans-serif face takes Chinese
// characters from a fallback face; hinting would run the hinter over every such glyph
// just to measure the dialogs' labels, the largest part of showing the first dialog.
// Advances are the same (hinting in the slight style already keeps design advances), so
// no layout changes. Call once the application object exists.
void useUnhintedApplicationFont();

} // namespace platform
