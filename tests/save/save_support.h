// Shared pieces of the Save, error-handler and Invert window tests.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/capture_flow_scene.h"
#include "support/window_fixture.h"

namespace pixalune::testing_save {

// 47x33 at the display's 32 bits: a red F on blue with a distinct green corner,
// so a flip, a channel swap or an off-by-one row shows.
inline Bitmap letterF()
{
    Bitmap b(47, 33, PixelFormat::Bgrx32);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const bool stem = x >= 10 && x < 16 && y >= 5 && y < 28;
            const bool top = y >= 5 && y < 10 && x >= 10 && x < 36;
            const bool middle = y >= 14 && y < 18 && x >= 10 && x < 28;
            Rgb c{20, 40, 200};
            if (stem || top || middle) c = Rgb{230, 10, 30};
            if (x >= 44 && y >= 30) c = Rgb{5, 250, 90};
            b.setPixel(x, y, c);
        }
    b.changed();
    return b;
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Both windows on the fake platform, plus a folder to save into.
class WindowTest : public pixalune::testing::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    // A capture as the hotkey leaves it: the picture held, its copy on the clipboard.
    void hold(const Bitmap& picture)
    {
        window->heldImage->setPicture(picture);
        fake.setBitmap(picture);
        CaptureFlowScene::setState(window->captureFlow(), CaptureState::Held);
    }

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
};

}  // namespace pixalune::testing_save
