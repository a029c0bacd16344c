// A disk that fills up in the middle of a save: a tiny tmpfs mounted for the test.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "save/file_checks.h"
#include "save/save_support.h"

namespace pixalune::testing_save {
namespace {

// Noise defeats every compressor, so each format needs far more than the disk holds.
Bitmap noise(int w, int h)
{
    // At 400x300 and 32 bits a pixel, the picture is far larger than the 64k disk in any of the
    // four formats.
    Bitmap b(w, h, PixelFormat::Bgrx32);
    // A fixed seed gives the same picture on every run, so a failure can be reproduced.
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32; only the upper bytes feed the channels,
            // because the low bits of this kind of generator repeat quickly.
            state = state * 1664525u + 1013904223u;
            b.setPixel(x, y, Rgb{std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8)});
        }
    b.changed();
    return b;
}

struct FullCase {
    const char* title;
    // The dialog's 1-based filter index: in the cases below, 1 is JPEG at full quality, 3 BMP, 4
    // GIF and 5 PNG.
    int filter;
    const char* name;
};

// Prints the title, so a failing case names its format.
std::ostream& operator<<(std::ostream& os, const FullCase& c) { return os << c.title; }

class SaveOnFullDisk : public WindowTest, public ::testing::WithParamInterface<FullCase> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        disk = path("disk");
        std::filesystem::create_directory(disk);
        // Mounting needs privileges; without them the test is skipped rather than failed.
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        // Set only after a successful mount, so TearDown never unmounts a folder that was not
        // mounted.
        mounted = true;
    }
    void TearDown() override
    {
        // The detached unmount goes through even while a file on the disk is still open.
        if (mounted) umount2(disk.c_str(), MNT_DETACH);
        WindowTest::TearDown();
    }

    std::string disk;
    bool mounted = false;
};

TEST_P(SaveOnFullDisk, ReportsWriteError_AndLeavesOlderFileAsItWas)
{
    const FullCase& c = GetParam();
    const std::string target = disk + "/" + c.name;
    const std::string old = "the older picture, kept whole";
    // An existing target makes the save ask before overwriting, which is the first message
    // expected below.
    writeBytes(target, old);
    hold(noise(400, 300));
    fake.saveDialogScript = [&](SaveDialogSettings& s) {
        s.fileName = target;
        s.filterIndex = c.filter;
        return true;
    };

    window->saveButton->click();

    ASSERT_EQ(fake.shownDialogs.size(), 2u);
    EXPECT_EQ(fake.shownDialogs[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(fake.shownDialogs[1].text, "Erreur d'écriture dans le flux");
    EXPECT_EQ(fake.shownDialogs[1].kind, MessageKind::Information);
    // Byte-for-byte equality shows the failed write neither truncated nor replaced the older file.
    EXPECT_EQ(readBytes(target), std::vector<std::uint8_t>(old.begin(), old.end()));
    std::vector<std::string> left;
    // Only the target may remain on the disk: anything else written there during the save must be
    // gone after the failure.
    for (const auto& e : std::filesystem::directory_iterator(disk)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{c.name}) << "a temporary file was left behind";
    // The command still holds the chosen name after the failed write.
    EXPECT_EQ(window->saveCommand().state().fileName, target);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveOnFullDisk,
                         ::testing::Values(FullCase{"Jpeg", 1, "capture.jpg"}, FullCase{"Bmp", 3, "capture.bmp"},
                                           FullCase{"Gif", 4, "capture.gif"}, FullCase{"Png", 5, "capture.png"}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace pixalune::testing_save
