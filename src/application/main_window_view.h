// What the application layer asks of the main window: show or hide it, show the
// held image, move the focus, close its panels. A view draws and forwards; the
// rules that decide when live in the application layer.
#pragma once

#include "image/bitmap.h"

namespace pixalune {

struct Extent {
    int width = 0, height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // Shows the window (if hidden) and makes it the active one.
    virtual void showAndActivate() = 0;
    virtual void hideWindow() = 0;
    // Closes the window, which ends the program.
    virtual void endProgram() = 0;
    // Raises and activates the program's most recently active visible window.
    virtual void bringProgramToFront() = 0;

    virtual void setBannerVisible(bool visible) = 0;
    virtual void hideHelpPanel() = 0;
    virtual void hideAboutPanel() = 0;

    // The held image control's size, and the scroll box it lies in.
    virtual Extent heldImageSize() = 0;
    virtual Extent scrollBoxSize() = 0;
    // Paints `area` of the held image in the scroll box's colour; a control without a
    // picture first gets one of its own size in `format`, as drawing on it makes one.
    virtual void clearHeldImage(const Rect& area, PixelFormat format) = 0;
    // The held image becomes a black picture of `size`, the control with it; a control
    // without a picture gets one in `format`, one with a picture keeps its format.
    virtual void blackenHeldImage(Extent size, PixelFormat format) = 0;
    // Shows `picture` as the held image, in the control as it is sized.
    virtual void showHeldImage(Bitmap picture) = 0;
    // The same, the control taking the picture's size.
    virtual void showHeldImageAtItsSize(Bitmap picture) = 0;

    // The held image's picture, which the commands work on: after changing it in
    // place, heldPictureChanged() shows the change.
    virtual Bitmap& heldPicture() = 0;
    virtual void heldPictureChanged() = 0;

    // The "with cursor" box is ticked.
    virtual bool withCursorChecked() = 0;
    // The focus goes to Save, if it may take it; to Selection.
    virtual void focusSaveButton() = 0;
    virtual void focusSelectionButton() = 0;
    virtual void focusMinimizeButton() = 0;

    // Makes the large save buffers ready shortly, once the capture is on the screen.
    virtual void prepareSaveBuffersSoon() = 0;
    // Gives back the memory kept for the next save or paste.
    virtual void releaseIdleMemory() = 0;
};

}  // namespace pixalune
