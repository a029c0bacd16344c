#include "platform/x11/key_repeat.h"

namespace pixalune {

bool KeyRepeatFilter::pressed(std::uint8_t keycode, std::uint32_t time)
{
    const bool sameKey = keycode == keycode_;
    // The server's clock wraps after 49 days: differences are taken modulo 2^32.
    const bool stillHeld = sameKey && down_ && static_cast<std::uint32_t>(time - lastPress_) < kHeldBoundMs;
    const bool repeatAfterRelease = sameKey && !down_ && released_ && time == releasedAt_;
    keycode_ = keycode;
    down_ = true;
    lastPress_ = time;
    released_ = false;
    return !stillHeld && !repeatAfterRelease;
}

void KeyRepeatFilter::released(std::uint8_t keycode, std::uint32_t time)
{
    if (keycode != keycode_ || !down_) return;
    down_ = false;
    released_ = true;
    releasedAt_ = time;
}

}  // namespace pixalune
