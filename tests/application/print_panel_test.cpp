// The print settings panel and Print on the fake platform with fake views: what
// opening, OK and Escape do to the panel and its fields, and the job Print sends.
#include <gtest/gtest.h>

#include "application/capture_flow.h"
#include "application/flow_scene.h"
#include "application/key_codes.h"
#include "application/print_panel.h"
#include "support/fake_platform.h"

namespace pixalune::test {
namespace {

class PrintPanelTest : public ::testing::Test, protected FlowScene {
protected:
    PrintPanelTest()
    {
        fake.screenPixels = Bitmap(40, 30, PixelFormat::Bgrx32);
        flow.attachOverlay(&overlay);
        flow.startUp();
        panel.startUp();
    }

    FakePrintPanelView view;
    PrintPanel panel{fake, language, flow, mainView, view};
};

TEST_F(PrintPanelTest, Opening_LocksTheCommands_AndShowsTheDefaultPrinter)
{
    language.switchedLast = true;
    mainView.aboutVisible = mainView.helpVisible = true;
    panel.onPrintSettingsClicked();
    EXPECT_TRUE(view.panelVisible);
    EXPECT_FALSE(view.commandButtonsEnabled);
    EXPECT_FALSE(view.languageButtonVisible);
    EXPECT_EQ(view.scrolledToOrigin, 1);
    EXPECT_EQ(view.printerName, "Fake printer");
    EXPECT_FALSE(language.switchedLast);
    EXPECT_FALSE(mainView.aboutVisible);
    EXPECT_FALSE(mainView.helpVisible);
}

TEST_F(PrintPanelTest, TheNewPrinter_IsShownAfterItsSetUp_AndOkTakesTheFocus)
{
    panel.onPrintSettingsClicked();
    fake.printerSetupScript = [this] { fake.fakePrinter.entry = "Other printer"; };
    panel.onPrinterClicked();
    EXPECT_EQ(fake.printerSetupRuns, 1);
    EXPECT_EQ(view.printerName, "Other printer");
    EXPECT_EQ(view.focus, "ok");
}

// Escape puts back what the fields showed when the panel last opened, or at the
// last accepted OK, whichever came later.
TEST_F(PrintPanelTest, Escape_RestoresTheFieldsAndUnlocksTheCommands)
{
    const struct {
        const char* what;
        bool acceptFirst;
        const char *left, *top, *zoom;
    } cases[] = {{"as opened", false, "20", "20", "100"}, {"as accepted since", true, "5", "6", "70"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.fields = {{PrintField::LeftMargin, "20"}, {PrintField::TopMargin, "20"}, {PrintField::Zoom, "100"}};
        panel.onPrintSettingsClicked();
        if (c.acceptFirst) {
            view.fields = {{PrintField::LeftMargin, "5"}, {PrintField::TopMargin, "6"}, {PrintField::Zoom, "70"}};
            panel.onOkClicked();
        }
        view.fields = {{PrintField::LeftMargin, "99"}, {PrintField::TopMargin, "98"}, {PrintField::Zoom, "97"}};
        mainView.aboutVisible = mainView.helpVisible = true;
        panel.onKey(kEscape);
        EXPECT_EQ(view.fields[PrintField::LeftMargin], c.left);
        EXPECT_EQ(view.fields[PrintField::TopMargin], c.top);
        EXPECT_EQ(view.fields[PrintField::Zoom], c.zoom);
        EXPECT_FALSE(view.panelVisible);
        EXPECT_TRUE(view.commandButtonsEnabled);
        EXPECT_TRUE(view.languageButtonVisible);
        EXPECT_FALSE(mainView.aboutVisible);
        EXPECT_FALSE(mainView.helpVisible);
    }
}

TEST_F(PrintPanelTest, OtherKeys_LeaveThePanelOpen_WithWhatTheFieldsShow)
{
    panel.onPrintSettingsClicked();
    view.fields[PrintField::Zoom] = "55";
    for (int key : {13, 32, 65, 0x01000000}) panel.onKey(key);
    EXPECT_TRUE(view.panelVisible);
    EXPECT_FALSE(view.commandButtonsEnabled);
    EXPECT_EQ(view.fields[PrintField::Zoom], "55");
}

struct OkCase {
    const char *left, *top, *zoom;
    bool accepted;
    const char *leftShown, *topShown;
    std::optional<PrintField> selected;
    std::int32_t leftMm, topMm;
};

class PrintPanelOk : public PrintPanelTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(PrintPanelOk, StoresTheSettings_OrCorrectsAMarginBeyondItsMaximum)
{
    const OkCase& c = GetParam();
    panel.onPrintSettingsClicked();
    view.fields = {{PrintField::LeftMargin, c.left}, {PrintField::TopMargin, c.top}, {PrintField::Zoom, c.zoom}};
    panel.onOkClicked();
    EXPECT_EQ(view.panelVisible, !c.accepted);
    EXPECT_EQ(view.commandButtonsEnabled, c.accepted);
    EXPECT_EQ(view.fields[PrintField::LeftMargin], c.leftShown);
    EXPECT_EQ(view.fields[PrintField::TopMargin], c.topShown);
    EXPECT_EQ(view.selected, c.selected);
    EXPECT_EQ(fake.beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(panel.settings().leftMarginMm, c.leftMm);
    EXPECT_EQ(panel.settings().topMarginMm, c.topMm);
    EXPECT_EQ(panel.settings().pageWidthPx, 4800);
    if (c.accepted) {
        EXPECT_DOUBLE_EQ(panel.settings().scale, std::stoi(c.zoom) / 100.0);
        EXPECT_EQ(view.focus, "print");
    }
}

INSTANTIATE_TEST_SUITE_P(Margins, PrintPanelOk,
                         ::testing::Values(OkCase{"150", "250", "50", true, "150", "250", std::nullopt, 150, 250},
                                           OkCase{"151", "10", "50", false, "150", "10", PrintField::LeftMargin, 151, 0},
                                           OkCase{"10", "251", "50", false, "10", "250", PrintField::TopMargin, 10, 251},
                                           OkCase{"-5", "0", "100", true, "-5", "0", std::nullopt, -5, 0}));

TEST_F(PrintPanelTest, Ok_WithAFieldThatIsNoInteger_RaisesTheConversionError_AndStaysOpen)
{
    panel.onPrintSettingsClicked();
    view.fields[PrintField::TopMargin] = "1O";
    try {
        panel.onOkClicked();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "'1O' n'est pas une valeur entière correcte");
    }
    EXPECT_TRUE(view.panelVisible);
    EXPECT_FALSE(view.commandButtonsEnabled);
}

TEST_F(PrintPanelTest, Print_SendsTheHeldImage_AtTheMarginsAndZoomTheFieldsShow)
{
    flow.onCaptureKey(CaptureCommand::Screen);
    fake.fakePrinter.resolutionY = 300;
    view.fields = {{PrintField::LeftMargin, "10"}, {PrintField::TopMargin, "20"}, {PrintField::Zoom, "100"}};
    panel.onPrintClicked();
    ASSERT_EQ(fake.fakePrinter.jobs.size(), 1u);
    const FakePrinter::Job& job = fake.fakePrinter.jobs[0];
    EXPECT_TRUE(job.ended);
    EXPECT_FALSE(job.aborted);
    ASSERT_EQ(job.drawings.size(), 1u);
    EXPECT_EQ(job.drawings[0].first, mainView.held);
    // 10 mm across at 600 dpi, 20 mm down at 300 dpi; the screen's width fills the
    // page's printable width.
    EXPECT_EQ(panel.settings().leftMarginPx, 236);
    EXPECT_EQ(panel.settings().topMarginPx, 236);
    EXPECT_EQ(job.drawings[0].second, (Rect{236, 236, 236 + 4800, 236 + 3600}));
    EXPECT_EQ(mainView.focus, "minimize");
}

TEST_F(PrintPanelTest, Print_WithoutAHeldCapture_StartsNoJob_ButStillReadsTheFields)
{
    view.fields = {{PrintField::LeftMargin, "10"}, {PrintField::TopMargin, "10"}, {PrintField::Zoom, "100"}};
    panel.onPrintClicked();
    EXPECT_TRUE(fake.fakePrinter.jobs.empty());
    EXPECT_EQ(panel.settings().leftMarginPx, 236);
    EXPECT_EQ(mainView.focus, "minimize");
}

TEST_F(PrintPanelTest, Print_ThatFailsWhileDrawing_AbortsTheJob_AndReportsTheError)
{
    flow.onCaptureKey(CaptureCommand::Screen);
    fake.fakePrinter.failDrawing = true;
    EXPECT_THROW(panel.onPrintClicked(), std::exception);
    ASSERT_EQ(fake.fakePrinter.jobs.size(), 1u);
    EXPECT_TRUE(fake.fakePrinter.jobs[0].aborted);
    EXPECT_FALSE(fake.fakePrinter.jobs[0].ended);
}

}  // namespace
}  // namespace pixalune::test
