// The focused window's frame as sway and Hyprland describe it, its place in an
// output's pixels, and sway's IPC framing against a socket that plays sway.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "errors/errors.h"
#include "platform/wayland/focused_window.h"
#include "platform/wayland/wayland_connection.h"
#include "wayland_output_fixture.h"

namespace pixalune {
namespace {

// A trimmed sway 1.7 tree: a tiled window on the output, a floating one focused.
const char* kTree = R"({"type":"root","focused":false,"rect":{"x":0,"y":0,"width":1280,"height":800},"nodes":[
 {"type":"output","name":"HEADLESS-1","focused":false,"rect":{"x":0,"y":0,"width":1280,"height":800},"nodes":[
  {"type":"workspace","name":"1","focused":false,"nodes":[
    {"type":"con","name":"tiled","focused":false,"rect":{"x":0,"y":25,"width":1280,"height":775},
     "deco_rect":{"x":0,"y":0,"width":1280,"height":25}}],
   "floating_nodes":[
    {"type":"floating_con","name":"probe","focused":true,"rect":{"x":8,"y":20,"width":304,"height":202},
     "deco_rect":{"x":8,"y":-5,"width":304,"height":25}}]}]}]})";

TEST(WaylandFocusedWindow, SwaysFocusedWindowWithItsTitleBar)
{
    LayoutRect frame;
    std::string why;
    ASSERT_TRUE(swayFocusedFrame(kTree, frame, why)) << why;
    EXPECT_EQ(frame, (LayoutRect{8, -5, 304, 227}));
}

TEST(WaylandFocusedWindow, SwayWithoutAFocusedWindowSaysWhy)
{
    struct Case {
        const char* json;
        const char* why;
    };
    const Case cases[] = {
        {R"({"type":"root","nodes":[{"type":"output","nodes":[{"type":"workspace","focused":true,"nodes":[]}]}]})",
         "sway has no focused window"},
        {R"({"type":"root","nodes":[]})", "sway has no focused window"},
        {R"({"type":"con","focused":true,"rect":{"x":0,"y":0,"width":0,"height":0}})", "sway's focused window has no area"},
        {"not json", "sway's window tree could not be read"},
        {"[1,2]", "sway's window tree could not be read"},
    };
    for (const Case& c : cases) {
        LayoutRect frame{1, 2, 3, 4};
        std::string why;
        EXPECT_FALSE(swayFocusedFrame(c.json, frame, why)) << c.json;
        EXPECT_EQ(why, c.why) << c.json;
        EXPECT_EQ(frame, (LayoutRect{1, 2, 3, 4})) << "left as it was";
    }
}

TEST(WaylandFocusedWindow, HyprlandsActiveWindow)
{
    LayoutRect frame;
    std::string why;
    ASSERT_TRUE(hyprlandActiveWindowFrame(R"({"address":"0x55","at":[-20,30],"size":[640,480],"class":"foot"})", frame, why));
    EXPECT_EQ(frame, (LayoutRect{-20, 30, 640, 480}));
    EXPECT_FALSE(hyprlandActiveWindowFrame("{}", frame, why));
    EXPECT_EQ(why, "Hyprland has no active window");
    EXPECT_FALSE(hyprlandActiveWindowFrame("Invalid", frame, why));
    EXPECT_EQ(why, "Hyprland's active window could not be read");
}

TEST(WaylandFocusedWindow, LayoutRectanglesBecomeTheOutputsPixels)
{
    struct Case {
        const char* name;
        WaylandOutput output;
        LayoutRect rect;
        Rect expected;
    };
    const Case cases[] = {
        {"scale 1", describedOutput(1280, 800, 1, 0, 0, 0, 1280, 800), {8, -5, 304, 227}, {8, -5, 312, 222}},
        {"scale 2", describedOutput(1280, 800, 2, 0, 0, 0, 640, 400), {8, -5, 304, 227}, {16, -10, 624, 444}},
        {"second output", describedOutput(1280, 800, 1, 0, 1920, 100, 1280, 800), {2000, 150, 10, 10}, {80, 50, 90, 60}},
        {"fractional 1.5", describedOutput(1500, 900, 2, 0, 0, 0, 1000, 600), {10, 10, 101, 101}, {15, 15, 167, 167}},
        {"rotated", describedOutput(1280, 800, 1, 1, 0, 0, 800, 1280), {0, 0, 800, 1280}, {0, 0, 800, 1280}},
        {"no xdg-output, scale 2", describedOutput(1280, 800, 2, 0, 0, 0, 0, 0), {1, 2, 3, 4}, {2, 4, 8, 12}},
    };
    for (const Case& c : cases) EXPECT_EQ(outputPixelsOf(c.rect, c.output), c.expected) << c.name;
}

// A socket that answers one i3-ipc message the way sway does, checking what it got.
class FakeSway {
public:
    explicit FakeSway(std::string reply, bool answer = true) : reply_(std::move(reply)), answer_(answer)
    {
        path_ = (std::filesystem::temp_directory_path() / ("pixalune-fake-sway-" + std::to_string(getpid()))).string();
        unlink(path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path_.c_str());
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeSway()
    {
        thread_.join();
        close(listener_);
        unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string received;

private:
    void serve()
    {
        const int peer = accept(listener_, nullptr, nullptr);
        char buffer[14];
        std::size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = read(peer, buffer + got, sizeof buffer - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        received.assign(buffer, got);
        if (answer_) {
            std::string message("i3-ipc", 6);
            const std::uint32_t header[2] = {static_cast<std::uint32_t>(reply_.size()), 4};
            message.append(reinterpret_cast<const char*>(header), 8);
            message += reply_;
            // In two pieces, as a busy compositor may send it.
            write(peer, message.data(), 9);
            write(peer, message.data() + 9, message.size() - 9);
        } else {
            // Holds the connection without a word until the client gives up.
            char c;
            read(peer, &c, 1);
        }
        close(peer);
    }

    std::string reply_;
    bool answer_;
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

TEST(WaylandFocusedWindow, SwayIpcSendsGetTreeAndReadsTheWholeReply)
{
    FakeSway sway(kTree);
    const std::string reply = swayIpcRequest(sway.path(), 4, "", std::chrono::seconds(5));
    EXPECT_EQ(reply, kTree);
    const std::uint32_t header[2] = {0, 4};
    EXPECT_EQ(sway.received, std::string("i3-ipc", 6) + std::string(reinterpret_cast<const char*>(header), 8));
}

TEST(WaylandFocusedWindow, SwayIpcThatNeverAnswersIsGivenUp)
{
    FakeSway sway(kTree, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(swayIpcRequest(sway.path(), 4, "", std::chrono::milliseconds(200)), Exception);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(WaylandFocusedWindow, NoSocketIsAnError)
{
    EXPECT_THROW(swayIpcRequest("/nonexistent/sway.sock", 4, "", std::chrono::seconds(1)), Exception);
}

}  // namespace
}  // namespace pixalune
