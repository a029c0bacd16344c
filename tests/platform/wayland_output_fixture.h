// An output as the compositor describes it: its pixel size, scale and transform, and
// its place and size in the desktop's logical layout.
#pragma once

#include "platform/wayland/wayland_connection.h"

namespace pixalune {

inline WaylandOutput describedOutput(int pixelWidth, int pixelHeight, int scale, int transform, int logicalX,
                                     int logicalY, int logicalWidth, int logicalHeight)
{
    WaylandOutput o;
    o.pixelWidth = pixelWidth;
    o.pixelHeight = pixelHeight;
    o.scale = scale;
    o.transform = transform;
    o.logicalX = logicalX;
    o.logicalY = logicalY;
    o.logicalWidth = logicalWidth;
    o.logicalHeight = logicalHeight;
    return o;
}

}  // namespace pixalune
