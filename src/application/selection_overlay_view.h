// What the application layer asks of the overlay: the frozen screen it shows, the
// band dragged on it, and the exit panel the tray's right click opens.
#pragma once

#include <string>

#include "application/main_window_view.h"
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

    // The overlay's area in the window system's units, and the unit holding a screen
    // pixel: a scaled output counts in units larger than its pixels.
    virtual Extent areaInUnits() = 0;
    virtual Point unitHolding(Point screenPixel) = 0;
    virtual Extent exitPanelSize() = 0;
    // Puts the exit panel's top-left corner at `topLeft`, in the overlay's units.
    virtual void moveExitPanel(Point topLeft) = 0;
    virtual void setExitPanelVisible(bool visible) = 0;
    virtual bool exitPanelVisible() = 0;
    virtual void setExitPanelCaption(const std::string& caption) = 0;
};

}  // namespace pixalune
