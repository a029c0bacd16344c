// A capture key held down repeats: the server sends further presses while it is
// down, either alone or each after a release with the same time as the press
// (depending on whether the client asked for detectable repeats). Each would run
// a capture again, grabbing the window the first one has just shown. This tells
// the press of a key from its repeats, from the key events alone.
#pragma once

#include <cstdint>

namespace pixalune {

class KeyRepeatFilter {
public:
    // A press not followed by its release within this time is taken as over: a
    // release that never reached the program must not swallow the next real press.
    // Repeats come every few tens of milliseconds once they have begun, and the
    // usual delay before the first is well below this.
    static constexpr std::uint32_t kHeldBoundMs = 2000;

    // True for the press of a key, false for a repeat of the one held down.
    // `time` is the server's time of the event, in milliseconds.
    bool pressed(std::uint8_t keycode, std::uint32_t time);
    void released(std::uint8_t keycode, std::uint32_t time);

private:
    std::uint8_t keycode_ = 0;
    bool down_ = false;
    std::uint32_t lastPress_ = 0;
    std::uint32_t releasedAt_ = 0;
    bool released_ = false;
};

}  // namespace pixalune
