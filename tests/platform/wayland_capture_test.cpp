// The Wayland screen capture against the tests' own compositor: both capture
// protocols and the choice between them, the cursor flag, pixel layouts, the buffer
// kept across captures, refusals, outputs that go away before or during a capture,
// a compositor that does not answer or dies, and nothing to capture with or from.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "fake_compositor.h"
#include "platform/wayland/screen_capture.h"
#include "platform/wayland/shm_pixels.h"
#include "platform/wayland/wayland_connection.h"

namespace pixalune {
namespace {

using testing::FakeCompositor;
using testing::FakeCompositorOptions;

// A picture in which every pixel differs from its neighbours and its mirror images.
std::uint32_t pattern(int x, int y) { return (((x * 7) & 0xFF) << 16) | (((y * 5) & 0xFF) << 8) | ((x + 3 * y) & 0xFF); }
std::uint32_t flat(int, int) { return 0x00336699; }
std::uint32_t stripes(int x, int y) { return ((x / 3) % 2 ? 0x00FF8000u : 0x000080FFu) ^ static_cast<std::uint32_t>(y); }

// The address ranges of this process's mappings of the capture's memory files: the
// program's own and the compositor's (a thread of this test).
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> captureMappings()
{
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:pixalune-capture") == std::string::npos) continue;
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2) ranges.emplace_back(from, to);
    }
    return ranges;
}

bool inCaptureMemory(const Bitmap& b)
{
    const auto at = reinterpret_cast<std::uintptr_t>(b.data());
    for (const auto& [from, to] : captureMappings())
        if (at >= from && at + b.byteSize() <= to) return true;
    return false;
}

void expectPicture(const Bitmap& b, int width, int height, std::uint32_t (*colour)(int, int))
{
    ASSERT_EQ(b.width(), width);
    ASSERT_EQ(b.height(), height);
    ASSERT_EQ(b.format(), PixelFormat::Bgrx32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            const Rgb expected{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
            if (b.pixel(x, y) != expected) {
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
                return;
            }
        }
}

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

// A compositor of the tests, prepared (its outputs, its frames' layout) before the
// program's connection reads what it offers, and the capture over that connection.
struct CaptureRig {
    CaptureRig(const FakeCompositorOptions& options, const std::function<void(FakeCompositor&)>& prepare)
        : compositor(options), connection(preparedSocket(compositor, prepare).c_str()), capture(connection)
    {
    }
    CaptureRig(const FakeCompositorOptions& options, int width, int height, std::uint32_t (*colour)(int, int))
        : CaptureRig(options, [&](FakeCompositor& c) { c.addOutput(width, height, colour); })
    {
    }

    FakeCompositor compositor;
    WaylandConnection connection;
    WaylandScreenCapture capture;

private:
    static std::string preparedSocket(FakeCompositor& c, const std::function<void(FakeCompositor&)>& prepare)
    {
        prepare(c);
        return c.socketName();
    }
};

struct Offer {
    const char* name;
    FakeCompositorOptions options;
    CaptureInterface expected;
};

const Offer kOffers[] = {
    {"wlr-screencopy only", {true, false}, CaptureInterface::WlrScreencopy},
    {"ext-image-copy-capture only", {false, true}, CaptureInterface::ImageCopyCapture},
    {"both: the newer one first", {true, true}, CaptureInterface::ImageCopyCapture},
};

TEST(WaylandCapture, EachProtocolGivesTheOutputsPictureWithTheCursorFlagAsAsked)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 47, 33, pattern);
        EXPECT_EQ(rig.capture.captureInterface(), offer.expected);
        expectPicture(rig.capture.captureOutput(false), 47, 33, pattern);
        expectPicture(rig.capture.captureOutput(true), 47, 33, pattern);
        EXPECT_EQ(rig.compositor.cursorFlags(), (std::vector<bool>{false, true}));
    }
}

TEST(WaylandCapture, TheSharedBufferIsKeptFromOneCaptureToTheNext)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 20, 10, flat);
        for (int i = 0; i < 3; ++i) rig.capture.captureOutput(false);
        const std::vector<std::uint32_t> ids = rig.compositor.bufferIds();
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(ids[1], ids[2]);
    }
}

// A picture in the screen's own layout is the buffer the compositor wrote it into;
// the captures made while it is held go elsewhere and leave it as it was, even once
// the capture, its connection and the compositor are gone.
TEST(WaylandCapture, AHeldPictureIsTheSharedBufferAndLaterCapturesLeaveItAlone)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        Bitmap first, second, third;
        {
            CaptureRig rig(offer.options, 47, 33, pattern);
            first = rig.capture.captureOutput(false);
            EXPECT_TRUE(inCaptureMemory(first));
            rig.compositor.setPicture(0, flat);
            second = rig.capture.captureOutput(false);
            rig.compositor.setPicture(0, stripes);
            third = rig.capture.captureOutput(true);
            EXPECT_TRUE(inCaptureMemory(third));
            EXPECT_NE(first.data(), second.data());
            EXPECT_NE(second.data(), third.data());
            EXPECT_NE(first.data(), third.data());
            EXPECT_LE(rig.capture.keptBuffers(), 2u);
            expectPicture(first, 47, 33, pattern);
            expectPicture(second, 47, 33, flat);
        }
        expectPicture(first, 47, 33, pattern);
        expectPicture(third, 47, 33, stripes);
    }
}

// As the screen uses it: one bitmap captured into again and again, a copy of the
// last capture held meanwhile (the main window's, the clipboard's).
TEST(WaylandCapture, ACopyOfTheLastCaptureIsNotChangedByCapturingIntoItsBitmapAgain)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 47, 33, pattern);
        Bitmap whole;
        rig.capture.captureOutput(false, whole);
        const Bitmap shown = whole;
        rig.compositor.setPicture(0, stripes);
        rig.capture.captureOutput(false, whole);
        expectPicture(shown, 47, 33, pattern);
        expectPicture(whole, 47, 33, stripes);
    }
}

// Many captures, some held for a while: never more than two buffers known to the
// compositor, and every mapping of one that is let go is given back.
TEST(WaylandCapture, BuffersAreReusedAndGivenBackOverManyCaptures)
{
    std::uint32_t (*const pictures[])(int, int) = {pattern, flat, stripes};
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 64, 48, pattern);
        Bitmap whole;
        Bitmap shown;
        std::vector<Bitmap> keptLonger;
        for (int i = 0; i < 60; ++i) {
            rig.compositor.setPicture(0, pictures[i % 3]);
            rig.capture.captureOutput(false, whole);
            shown = whole;
            if (i % 7 == 0) keptLonger.push_back(whole);
            if (keptLonger.size() > 3) keptLonger.clear();
            ASSERT_LE(rig.capture.keptBuffers(), 2u) << "capture " << i;
        }
        expectPicture(shown, 64, 48, pictures[59 % 3]);
        for (std::size_t k = 0; k < keptLonger.size(); ++k) EXPECT_TRUE(inCaptureMemory(keptLonger[k]));
        keptLonger.clear();
        rig.compositor.setPicture(0, pattern);
        rig.capture.captureOutput(false, whole);
        shown = whole;
        expectPicture(shown, 64, 48, pattern);
        // Two buffers, each mapped here and in the compositor; none of those let go.
        EXPECT_EQ(rig.capture.keptBuffers(), 2u);
        EXPECT_EQ(captureMappings().size(), 4u);
    }
}

// Every other layout is converted: exact, into memory of the bitmap's own, and a
// held picture is left alone as well.
TEST(WaylandCapture, OtherLayoutsAreConvertedExactly)
{
    struct Case {
        const char* name;
        std::uint32_t format;
        bool yInverted;
        int stridePadding;
        bool inPlace;
    };
    const Case cases[] = {
        {"XRGB8888", shm_format::XRGB8888, false, 0, true},
        {"ARGB8888", shm_format::ARGB8888, false, 0, true},
        {"XBGR8888", shm_format::XBGR8888, false, 0, false},
        {"XRGB8888 bottom-up", shm_format::XRGB8888, true, 0, false},
        {"XRGB8888 with padded rows", shm_format::XRGB8888, false, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig({}, [&](FakeCompositor& compositor) {
            compositor.addOutput(31, 17, pattern);
            compositor.setFrameFormat(c.format);
            compositor.setYInverted(c.yInverted);
            compositor.setStridePadding(c.stridePadding);
        });
        Bitmap whole;
        rig.capture.captureOutput(false, whole);
        const Bitmap first = whole;
        EXPECT_EQ(inCaptureMemory(first), c.inPlace);
        rig.compositor.setPicture(0, stripes);
        rig.capture.captureOutput(false, whole);
        expectPicture(first, 31, 17, pattern);
        expectPicture(whole, 31, 17, stripes);
    }
}

TEST(WaylandCapture, OtherLayoutsAndBottomUpRowsAreReadUpright)
{
    CaptureRig rig({}, [](FakeCompositor& compositor) {
        compositor.addOutput(31, 17, pattern);
        compositor.setFrameFormat(shm_format::XBGR8888);
        compositor.setYInverted(true);
    });
    expectPicture(rig.capture.captureOutput(false), 31, 17, pattern);
}

TEST(WaylandCapture, ARefusedCaptureIsAnErrorAndTheNextOneWorks)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 20, 10, flat);
        rig.compositor.failCopies(1);
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }), "Le compositeur Wayland a refusé la capture de l'écran");
        expectPicture(rig.capture.captureOutput(false), 20, 10, flat);
    }
}

TEST(WaylandCapture, AnOutputRemovedBetweenCapturesLeavesTheNextOne)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        int first = -1;
        CaptureRig rig(offer.options, [&](FakeCompositor& compositor) {
            first = compositor.addOutput(20, 10, flat);
            compositor.addOutput(47, 33, pattern);
        });
        expectPicture(rig.capture.captureOutput(false), 20, 10, flat);
        rig.compositor.removeOutput(first);
        // Its removal is read before the capture chooses an output, without a wait.
        expectPicture(rig.capture.captureOutput(false), 47, 33, pattern);
        rig.compositor.removeOutput(1);
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }), "Aucun écran à capturer");
    }
}

TEST(WaylandCapture, AnOutputRemovedDuringTheCaptureIsTriedOnceMoreOnTheNext)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        for (bool another : {true, false}) {
            SCOPED_TRACE(another ? "another output left" : "no output left");
            CaptureRig rig(offer.options, [&](FakeCompositor& compositor) {
                compositor.addOutput(20, 10, flat);
                if (another) compositor.addOutput(47, 33, pattern);
            });
            bool removed = false;
            rig.capture.setBeforeCopy([&] {
                if (!removed) rig.compositor.removeOutput(0);
                removed = true;
            });
            if (another)
                expectPicture(rig.capture.captureOutput(false), 47, 33, pattern);
            else
                EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }), "Aucun écran à capturer");
        }
    }
}

TEST(WaylandCapture, ACompositorThatDoesNotAnswerIsGivenUpInTime)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 20, 10, flat);
        rig.capture.setTimeout(std::chrono::milliseconds(300));
        rig.compositor.setAnswering(false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }),
                  "Le compositeur Wayland ne répond pas à la capture de l'écran");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
}

TEST(WaylandCapture, ACompositorThatDiesMidCaptureIsAnErrorEveryTimeAfter)
{
    for (const Offer& offer : kOffers) {
        SCOPED_TRACE(offer.name);
        CaptureRig rig(offer.options, 20, 10, flat);
        rig.capture.setBeforeCopy([&] { rig.compositor.stop(); });
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }), "Connexion au compositeur Wayland perdue");
        EXPECT_TRUE(rig.connection.broken());
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }), "Connexion au compositeur Wayland perdue");
    }
}

TEST(WaylandCapture, NothingToCaptureWithOrFromIsSaidPlainly)
{
    {
        CaptureRig rig({false, false}, 20, 10, flat);
        EXPECT_EQ(rig.capture.captureInterface(), CaptureInterface::None);
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }),
                  "Ce bureau n'offre aucune interface de capture d'écran : la capture est impossible");
    }
    {
        CaptureRig rig({}, [](FakeCompositor&) {});
        EXPECT_EQ(messageOf([&] { rig.capture.captureOutput(false); }), "Aucun écran à capturer");
    }
    EXPECT_EQ(messageOf([] { WaylandConnection connection("pixalune-no-such-display"); }),
              "Connexion au compositeur Wayland impossible");
}

TEST(WaylandCapture, OutputsAreKnownByTheirPixelSizeInAnnouncementOrder)
{
    FakeCompositor compositor;
    compositor.addOutput(20, 10, flat);
    compositor.addOutput(47, 33, pattern);
    WaylandConnection connection(compositor.socketName().c_str());
    ASSERT_EQ(connection.outputs().size(), 2u);
    EXPECT_EQ(connection.primaryOutput(), connection.outputs().front().get());
    EXPECT_EQ(connection.outputs()[0]->pixelWidth, 20);
    EXPECT_EQ(connection.outputs()[1]->pixelHeight, 33);
}

}  // namespace
}  // namespace pixalune
