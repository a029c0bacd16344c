// Between a device's own pixels and the units the window system counts a window in,
// which a scaled output makes larger than its pixels (`ratio` device pixels a unit).
#pragma once

#include <QtGlobal>
#include <cmath>

namespace pixalune {

// The unit that holds device pixel `pixel` (or the edge at `pixel`, rounded down).
inline int unitHolding(int pixel, qreal ratio) { return static_cast<int>(std::floor(pixel / ratio)); }

// How many units cover `pixels` device pixels (an edge rounded up).
inline int unitsCovering(int pixels, qreal ratio) { return static_cast<int>(std::ceil(pixels / ratio)); }

// The device pixel under a position given in units.
inline int devicePixelAt(qreal position, qreal ratio) { return static_cast<int>(std::floor(position * ratio)); }

}  // namespace pixalune
