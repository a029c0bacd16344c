// Both windows on the fake platform, with a known picture on its screen.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include "capture/form2.h"
#include "platform/fake/fake_platform.h"
#include "ui/form1.h"
#include "ui/widgets/program_end.h"

namespace pixalune::test {

// Every pixel differs from its neighbours, so a shifted or flipped rectangle shows.
inline Rgb patternAt(int x, int y)
{
    return Rgb{static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(y * 5 + 7),
               static_cast<std::uint8_t>((x * y) ^ 0x5A)};
}

class OverlayFixture : public ::testing::Test {
protected:
    static constexpr int kScreenW = 401;
    static constexpr int kScreenH = 301;

    void SetUp() override
    {
        fake = FakePlatform();   // a table's cases each start from a fresh platform too
        fake.screen = Bitmap(kScreenW, kScreenH, PixelFormat::Bgrx32);
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) fake.screen.setPixel(x, y, patternAt(x, y));
        setPlatform(&fake);
        resetRunState();
        terminations = 0;
        setTerminateHandler([this] { ++terminations; });
        form1 = new TForm1;
        setForm1(form1);
        form1->FormCreate();
        form2 = new TForm2;
        setForm2(form2);
        form2->FormCreate();
    }

    void TearDown() override
    {
        form2->hide();
        form1->hide();
        setForm2(nullptr);
        setForm1(nullptr);
        delete form2;
        delete form1;
        setTerminateHandler({});
        setPlatform(nullptr);
    }

    RunState& state() { return runState(); }
    void flushPaints() { QApplication::processEvents(); }

    // The usual road into a selection: a left tray click freezes the screen, then Selection.
    void startSelection()
    {
        fake.clickTray(513);
        form1->BBSelectionClick();
    }

    FakePlatform fake;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
    int terminations = 0;
};

}  // namespace pixalune::test
