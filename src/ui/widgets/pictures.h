// The program's own pictures, drawn at start rather than loaded from files.
#pragma once

#include <QIcon>
#include <QImage>

namespace pixalune {

// The banner: the product name in bold yellow capitals with a drop shadow on #C1E7FF (259 x 42).
QImage bannerPicture();
// The program icon at any size (designed at 32 x 32): a blue square in a
// black-and-white dashed frame, a white cross-hair at its lower right.
QImage programIconPicture(int size = 32);
// The icon in the usual sizes, for the window, the tray and the desktop.
QIcon programIcon();
// The language button's picture (50 x 15): French flag, blue double arrow, British flag.
QImage languagePicture();

}  // namespace pixalune
