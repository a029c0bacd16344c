// The clipboard on Windows: a capture goes on it as CF_DIB and as the registered
// "PNG" format, so that other programs paste it either way; what it holds is read
// back from CF_DIB (which Windows also makes from a CF_BITMAP).
#pragma once

#include "platform/clipboard.h"

namespace pixalune {

class Win32Clipboard : public Clipboard {
public:
    Win32Clipboard();
    ~Win32Clipboard() override;
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;

    // Throws EClipboardException when another program keeps the clipboard open.
    void setBitmap(const Bitmap& bitmap) override;
    bool hasBitmap() override;
    // In 32 bits, the screen's format. EInvalidGraphic when the clipboard holds no
    // device-independent bitmap, or a broken one.
    Bitmap bitmap() override;
    void clear() override;

private:
    // The clipboard's owner: a message-only window, since Windows refuses data from
    // a clipboard opened without a window.
    void* owner_ = nullptr;
};

}  // namespace pixalune
