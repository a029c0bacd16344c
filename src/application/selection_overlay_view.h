// What the application layer asks of the overlay: the frozen screen it shows, the
// band dragged on it, and the exit panel the tray's right click opens.
#pragma once

#include <string>

#include "image/bitmap.h"

namespace pixalune {

class SelectionOverlayView {
public:
    virtual ~SelectionOverlayView() = default;

    // Shows the overlay (if hidden), makes it the active window.
    virtual void showAndActivate() = 0;
    virtual void hideWindow() = 0;
    // Above the program's other windows.
    virtual void raiseWindow() = 0;
    // The arrow over the exit panel, the cross-hair for a selection.
    virtual void useArrowCursor() = 0;
    virtual void useCrossCursor() = 0;

    virtual void showFrozenScreen(Bitmap screenPicture) = 0;
    virtual const Bitmap& frozenScreenPicture() = 0;
    // Complements the outline of the rectangle from `from` to `to` (screen pixels):
    // drawn twice, it is gone.
    virtual void toggleBand(Point from, Point to) = 0;

    // Puts the exit panel's bottom-right corner at `corner` (screen pixels), moved as
    // little as keeps the panel whole on the screen.
    virtual void placeExitPanelKeptWhole(Point corner) = 0;
    // Puts its bottom-right corner at `corner`, wherever that leaves it.
    virtual void placeExitPanelCorner(Point corner) = 0;
    virtual void setExitPanelVisible(bool visible) = 0;
    virtual bool exitPanelVisible() = 0;
    virtual void setExitPanelCaption(const std::string& caption) = 0;
};

}  // namespace pixalune
