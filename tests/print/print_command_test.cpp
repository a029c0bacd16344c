// The Print command on the fake platform with the recording printer.
#include <QApplication>

#include <QTest>
#include <string>
#include <vector>

#include "print/print_geometry.h"
#include "support/capture_flow_scene.h"
#include "support/window_fixture.h"

namespace pixalune {
namespace {

using testing::WindowFixture;

// A 6x5 letter F, red on blue: a flip or a channel swap shows.
Bitmap letterF(int scale = 1)
{
    Bitmap b(6 * scale, 5 * scale, PixelFormat::Bgrx32);
    const char* rows[] = {"######", "#.....", "####..", "#.....", "#....."};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel(x, y, rows[y / scale][x / scale] == '#' ? Rgb{255, 0, 0} : Rgb{0, 0, 255});
    b.changed();
    return b;
}

class PrintCommand : public WindowFixture {
protected:
    void hold(const Bitmap& picture)
    {
        window->heldImage->setPicture(picture);
        fake.setBitmap(picture);
        CaptureFlowScene::setState(window->captureFlow(), CaptureState::Held);
    }
    void showWindow()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void print() { window->guarded([&] { window->onPrintClicked(); }); }
    std::vector<std::string> dialogTexts()
    {
        std::vector<std::string> texts;
        for (const auto& d : fake.shownDialogs) texts.push_back(d.text);
        return texts;
    }
    const std::vector<FakePrinter::Job>& jobs() { return fake.fakePrinter.jobs; }
};

TEST_F(PrintCommand, FirstPrintAfterStartUp_UsesTheMarginsShownInTheFields)
{
    // A capture through a hotkey only: neither OK nor the panel has run yet.
    const Bitmap picture(640, 480, PixelFormat::Bgrx32);
    hold(picture);

    print();

    ASSERT_TRUE(fake.shownDialogs.empty()) << fake.shownDialogs[0].text;
    EXPECT_EQ(window->printSettings().leftMarginMm, 10);
    EXPECT_EQ(window->printSettings().topMarginMm, 10);
    EXPECT_EQ(window->printSettings().scale, 1.0);
    EXPECT_EQ(window->printSettings().leftMarginPx, 236);
    EXPECT_EQ(window->printSettings().topMarginPx, 236);
    ASSERT_EQ(jobs().size(), 1u);
    const FakePrinter::Job& job = jobs()[0];
    EXPECT_TRUE(job.ended);
    EXPECT_FALSE(job.aborted);
    ASSERT_EQ(job.drawings.size(), 1u);
    EXPECT_EQ(job.drawings[0].second, (Rect{236, 236, 236 + 4800, 236 + 3600}));
}

TEST_F(PrintCommand, DrawsTheWholeHeldBitmapAtItsOwnDepth)
{
    showWindow();
    const Bitmap picture = letterF(3);
    hold(picture);

    print();

    ASSERT_EQ(jobs().size(), 1u);
    ASSERT_EQ(jobs()[0].drawings.size(), 1u);
    EXPECT_EQ(jobs()[0].drawings[0].first, picture);
    // 18 x 15 on a 640 x 480 screen: 4800 × 18 / 640 = 135, 3600 × 15 / 480 = 112.5 → 112.
    EXPECT_EQ(jobs()[0].drawings[0].second, (Rect{236, 236, 236 + 135, 236 + 112}));
    EXPECT_EQ(QApplication::focusWidget(), window->minimizeButton);
}

TEST_F(PrintCommand, RegionAtZoom50OnAWideScreen_GetsTheWorkedExampleSize)
{
    fake.screenPixels = Bitmap(1920, 1080, PixelFormat::Bgrx32);
    window->zoomEdit->setText("50");
    window->printSettings().zoomText = "50";
    hold(Bitmap(960, 540, PixelFormat::Bgrx32));

    print();

    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].drawings.at(0).second, (Rect{236, 236, 236 + 1200, 236 + 900}));
    EXPECT_EQ(window->printSettings().scale, 0.5);
}

TEST_F(PrintCommand, UsesThePrintersResolutionForEachMargin)
{
    fake.fakePrinter.resolutionX = 300;
    fake.fakePrinter.resolutionY = 1200;
    fake.fakePrinter.pageWidth = 2400;
    window->leftMarginEdit->setText("-20");
    window->topMarginEdit->setText("250");
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));

    print();

    EXPECT_EQ(window->printSettings().pageWidthPx, 2400);
    EXPECT_EQ(window->printSettings().leftMarginPx, -236);   // -236.22
    EXPECT_EQ(window->printSettings().topMarginPx, 11811);   // 11811.02
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].drawings.at(0).second, (Rect{-236, 11811, -236 + 2400, 11811 + 1800}));
}

TEST_F(PrintCommand, ZoomZero_StillSendsAJobWithAnEmptyPicture)
{
    window->zoomEdit->setText("0");
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));

    print();

    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].ended);
    EXPECT_EQ(jobs()[0].drawings.at(0).second, (Rect{236, 236, 236, 236}));
}

TEST_F(PrintCommand, RejectedMarginThenEscape_PrintsWithTheRestoredText)
{
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));
    window->guarded([&] { window->onPrintSettingsClicked(); });
    window->leftMarginEdit->setText("151");
    window->guarded([&] { window->onPrintSettingsAccepted(); });
    ASSERT_EQ(window->printSettings().leftMarginMm, 151);
    window->onKey(Qt::Key_Escape);

    print();

    EXPECT_EQ(window->printSettings().leftMarginMm, 10);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].drawings.at(0).second.left, 236);
    EXPECT_TRUE(fake.shownDialogs.empty());
}

TEST_F(PrintCommand, ClosesHelpAndAboutAndClearsTheLanguageFlag)
{
    window->helpPanel->show();
    window->aboutPanel->show();
    window->language().switchedLast = true;

    print();

    EXPECT_TRUE(window->helpPanel->isHidden());
    EXPECT_TRUE(window->aboutPanel->isHidden());
    EXPECT_FALSE(window->language().switchedLast);
}

struct NoImageCase {
    const char* what;
    CaptureState state;
    bool clipboardHasBitmap;
};

class PrintCommandNoImage : public PrintCommand, public ::testing::WithParamInterface<NoImageCase> {};

TEST_P(PrintCommandNoImage, StartsNoJobButStillReadsTheSettings)
{
    const NoImageCase& c = GetParam();
    showWindow();
    window->heldImage->setPicture(Bitmap(640, 480, PixelFormat::Bgrx32));
    if (c.clipboardHasBitmap) fake.setBitmap(Bitmap(4, 4, PixelFormat::Bgrx32));
    CaptureFlowScene::setState(window->captureFlow(), c.state);

    print();

    EXPECT_TRUE(jobs().empty()) << c.what;
    EXPECT_TRUE(fake.shownDialogs.empty()) << c.what;
    EXPECT_EQ(window->printSettings().pageWidthPx, 4800) << c.what;
    EXPECT_EQ(window->printSettings().leftMarginPx, 236) << c.what;
    EXPECT_EQ(window->printSettings().topMarginPx, 236) << c.what;
    EXPECT_EQ(QApplication::focusWidget(), window->minimizeButton) << c.what;
}

INSTANTIATE_TEST_SUITE_P(States, PrintCommandNoImage,
                         ::testing::Values(NoImageCase{"idle with a bitmap on the clipboard", CaptureState::Idle, true},
                                           NoImageCase{"held, clipboard replaced by another program", CaptureState::Held, false},
                                           NoImageCase{"dragging", CaptureState::Dragging, true}));

TEST_F(PrintCommand, WithoutAPrinter_ReportsItAndStopsBeforeReadingTheFields)
{
    fake.fakePrinter.hasDefaultPrinter = false;
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));

    print();

    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"Aucune imprimante par défaut sélectionnée"});
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(window->printSettings().leftMarginMm, 0);
    EXPECT_EQ(window->printSettings().leftMarginPx, 0);
}

TEST_F(PrintCommand, DrawingFailure_AbortsTheJobAndIsReported)
{
    fake.fakePrinter.failDrawing = true;
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));

    print();

    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(jobs()[0].aborted);
    EXPECT_FALSE(jobs()[0].ended);
    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"drawing failed"});

    // The program goes on: the next print works.
    fake.fakePrinter.failDrawing = false;
    print();
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_TRUE(jobs()[1].ended);
}

struct OutOfRangeCase {
    const char* what;
    const char* left;
    const char* zoom;
};

class PrintCommandOutOfRange : public PrintCommand, public ::testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(PrintCommandOutOfRange, RefusesBeforeAnyJobAndKeepsGoing)
{
    const OutOfRangeCase& c = GetParam();
    window->leftMarginEdit->setText(c.left);
    window->zoomEdit->setText(c.zoom);
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));

    print();

    EXPECT_TRUE(jobs().empty()) << c.what;
    EXPECT_EQ(dialogTexts(), std::vector<std::string>{EPrintRange().what()}) << c.what;

    window->leftMarginEdit->setText("10");
    window->zoomEdit->setText("100");
    print();
    EXPECT_EQ(jobs().size(), 1u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PrintCommandOutOfRange,
    ::testing::Values(OutOfRangeCase{"huge zoom", "10", "2147483647"},
                      OutOfRangeCase{"huge negative zoom", "10", "-2147483648"},
                      OutOfRangeCase{"huge negative margin", "-2147483648", "100"}));

TEST_F(PrintCommand, LargeButRepresentableSettings_AreSentAsComputed)
{
    // Zoom 200: twice the printable width, the printer clips. Negative margin:
    // partly off the page.
    window->leftMarginEdit->setText("-50");
    window->zoomEdit->setText("200");
    hold(Bitmap(640, 480, PixelFormat::Bgrx32));

    print();

    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].drawings.at(0).second, (Rect{-1181, 236, -1181 + 9600, 236 + 7200}));
}

}  // namespace
}  // namespace pixalune
