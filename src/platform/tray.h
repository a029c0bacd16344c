// The program's icon in the notification area. Without a tray host there is
// simply no icon, and the program runs on.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "image/bitmap.h"

namespace pixalune {

enum class TrayClick { Left, Right };

// Where a press on the icon is to be taken as made, in screen coordinates, when
// the tray host says so with the click (a StatusNotifierItem host on Wayland,
// where no program may read the pointer outside its own windows); none where the
// program reads the pointer itself (X11).
using TrayPoint = std::optional<Point>;
using TrayReceiver = std::function<void(TrayClick, TrayPoint)>;

class Tray {
public:
    virtual ~Tray() = default;

    // Shows the icon with its tool tip; each press of a mouse button on it reaches `receiver`.
    virtual void showIcon(const std::string& toolTip, TrayReceiver receiver) = 0;
    virtual void removeIcon() = 0;
    // Whether the desktop shows icons at all: without a host, nobody can click one.
    virtual bool hostAvailable() const = 0;
};

}  // namespace pixalune
