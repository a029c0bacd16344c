// A held capture key runs one capture: its repeats are told from new presses,
// whichever way the server reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/key_repeat.h"

namespace pixalune {
namespace {

constexpr std::uint8_t kPrint = 107;
constexpr std::uint8_t kOtherPrint = 218;

struct KeyEvent {
    bool press;
    std::uint8_t keycode;
    std::uint32_t time;
};

KeyEvent press(std::uint32_t time, std::uint8_t keycode = kPrint) { return {true, keycode, time}; }
KeyEvent release(std::uint32_t time, std::uint8_t keycode = kPrint) { return {false, keycode, time}; }

struct RepeatCase {
    const char* title;
    std::vector<KeyEvent> events;
    std::vector<std::uint32_t> captures;  // the times of the presses taken as presses
};

std::ostream& operator<<(std::ostream& os, const RepeatCase& c) { return os << c.title; }

class KeyRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(KeyRepeat, OnePressOneCapture)
{
    KeyRepeatFilter filter;
    std::vector<std::uint32_t> captures;
    for (const KeyEvent& e : GetParam().events) {
        if (!e.press)
            filter.released(e.keycode, e.time);
        else if (filter.pressed(e.keycode, e.time))
            captures.push_back(e.time);
    }
    EXPECT_EQ(captures, GetParam().captures);
}

const std::uint32_t kNearWrap = 0xFFFFFF00u;

INSTANTIATE_TEST_SUITE_P(
    Presses, KeyRepeat,
    ::testing::Values(
        RepeatCase{"a press and its release", {press(1000), release(1080)}, {1000}},
        RepeatCase{"two presses apart", {press(1000), release(1080), press(1500), release(1570)}, {1000, 1500}},
        RepeatCase{"held: detectable repeats, presses only",
                   {press(1000), press(1660), press(1700), press(1740), release(1760)}, {1000}},
        RepeatCase{"held: each repeat after a release of the same time",
                   {press(1000), release(1660), press(1660), release(1700), press(1700), release(1730)}, {1000}},
        RepeatCase{"a new press after a held one", {press(1000), press(1660), release(1700), press(2500)},
                   {1000, 2500}},
        RepeatCase{"the other Print key is a press of its own",
                   {press(1000), press(1010, kOtherPrint), release(1100), release(1110, kOtherPrint)},
                   {1000, 1010}},
        RepeatCase{"a release of another key does not end the hold",
                   {press(1000), release(1500, kOtherPrint), press(1660)}, {1000}},
        RepeatCase{"a release that never came: a press after the bound is a new one",
                   {press(1000), press(1000 + KeyRepeatFilter::kHeldBoundMs)}, {1000, 1000 + KeyRepeatFilter::kHeldBoundMs}},
        RepeatCase{"held across the server clock's wrap",
                   {press(kNearWrap), press(kNearWrap + 0x180u), release(0x100u), press(0x900u)},
                   {kNearWrap, 0x900u}}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace pixalune
