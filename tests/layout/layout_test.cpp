// The start-up arithmetic of the main window, without any window.
#include <gtest/gtest.h>

#include <climits>

#include "layout/layout.h"

namespace pixalune {
namespace {

TEST(MulDivRounded, RoundsHalvesAwayFromZero)
{
    struct Case { int a, b, c, expected; };
    const Case cases[] = {
        {1, 1, 2, 1},      {-1, 1, 2, -1},    {1, -1, 2, -1},   {-1, -1, 2, 1},
        {3, 1, 2, 2},      {5, 1, 4, 1},      {6, 1, 4, 2},     {-6, 1, 4, -2},
        {620, 768, 600, 794}, {375, 768, 600, 480}, {8, 768, 600, 10}, {6, 480, 600, 5},
        {8, 480, 600, 6},  {0, 255, 0, -1},   {5, 7, 0, -1},
        // The product needs 64 bits.
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {100000, 100000, 1000, 10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mulDivRounded(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(MulDivRounded, OverflowingResultAnswersMinusOne)
{
    EXPECT_EQ(mulDivRounded(INT_MAX, 2, 1), -1);
}

TEST(FontSizes, DesignPixelHeightsAreTheStatedPoints)
{
    const int pixels[] = {7, 8, 11, 12, 16};
    const int points[] = {5, 6, 8, 9, 12};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pixelsToPoints(pixels[i]), points[i]) << pixels[i];
}

TEST(ScaleGeometry, ScalesEdgesSoThatNeighboursStayJoined)
{
    // Width comes from the scaled right edge, not from the scaled width.
    const Geometry g = scaleGeometry({505, 356, 20, 15}, 768, 600);
    EXPECT_EQ(g, (Geometry{646, 456, 26, 19}));
    const Geometry right = scaleGeometry({3, 3, 3, 3}, 1, 2);
    EXPECT_EQ(right, (Geometry{2, 2, 1, 1}));  // left 1.5 -> 2, right 3 -> 3
    EXPECT_EQ(scaleGeometry({7, 9, 11, 13}, 600, 600), (Geometry{7, 9, 11, 13}));
}

TEST(StartupLayout, KeepsDesignSizesAt600)
{
    const WindowLayout l = startupLayout(600);
    EXPECT_EQ(l.clientWidth, 620);
    EXPECT_EQ(l.clientHeight, 375);
    EXPECT_EQ(l.windowFontPoints, 8);
    EXPECT_EQ(l.find("ScrollBox1")->geometry, (Geometry{0, 0, 496, 372}));
    EXPECT_EQ(l.find("BBSelection")->fontPoints, 8);
    EXPECT_EQ(l.find("Label8")->fontPoints, 6);
    EXPECT_EQ(l.find("Label1")->fontPoints, 7);  // raised from 5
    EXPECT_EQ(l.find("RichEdit1")->fontPoints, 12);
}

struct ControlCase {
    int screenHeight;
    const char* name;
    Geometry geometry;
    int fontPoints;
};

TEST(StartupLayout, ControlRectanglesAndFontsPerScreenHeight)
{
    const ControlCase cases[] = {
        // 600: design places; the banner, the icon and the panels centred in the scroll box
        {600, "Image3", {124, 165, 248, 42}, 0},
        {600, "Image2", {543, 15, 30, 30}, 0},
        {600, "Pconfig", {68, 68, 361, 237}, 0},
        {600, "PanelCopyright", {124, 93, 248, 186}, 0},
        {600, "PanelAide", {25, 19, 446, 334}, 0},
        {600, "RichEdit1", {5, 5, 436, 324}, 12},
        {600, "Panel2", {505, 60, 108, 291}, 0},
        {600, "GroupBox2", {5, 6, 98, 96}, 8},
        {600, "Label10", {2, 48, 0, 0}, 6},
        // 768: everything grows by 1.28, an 8-point caption becomes 10 points
        {768, "ScrollBox1", {0, 0, 635, 476}, 0},
        {768, "Panel2", {646, 77, 139, 372}, 0},
        {768, "BBSelection", {23, 19, 79, 32}, 10},
        {768, "BBcopyr", {646, 456, 26, 19}, 12},
        {768, "Label8", {3, 74, 0, 0}, 8},
        {768, "Label1", {13, 28, 0, 0}, 7},
        {768, "Image3", {159, 211, 317, 54}, 0},
        {768, "Image2", {695, 19, 38, 38}, 0},
        {768, "Pconfig", {86, 87, 462, 303}, 0},
        {768, "PanelAide", {32, 24, 571, 428}, 0},
        {768, "RichEdit1", {5, 5, 561, 418}, 15},
        // 480: the listed 8-point captions shrink to 6 and are raised to 7; wholeScreenKeyLabel-11 stay at 5
        {480, "ScrollBox1", {0, 0, 397, 298}, 0},
        {480, "BBSelection", {14, 12, 50, 20}, 7},
        {480, "BBok", {166, 128, 60, 20}, 7},
        {480, "Edit1", {124, 62, 26, 17}, 7},
        {480, "GroupBox1", {4, 112, 78, 64}, 7},
        {480, "GBconfig", {22, 15, 244, 155}, 6},
        {480, "Label8", {2, 46, 0, 0}, 5},
        {480, "Label9", {2, 54, 0, 0}, 5},
        {480, "Label10", {2, 38, 0, 0}, 5},
        {480, "Label11", {26, 64, 0, 0}, 5},
        {480, "Label1", {8, 18, 0, 0}, 7},
        {480, "RichEdit1", {5, 5, 347, 258}, 10},
        {480, "PanelAide", {20, 15, 357, 268}, 0},
        {480, "PanelCopyright", {99, 75, 198, 149}, 0},
    };
    for (const ControlCase& c : cases) {
        const WindowLayout l = startupLayout(c.screenHeight);
        const ControlLayout* control = l.find(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry, c.geometry) << c.name << " at " << c.screenHeight;
        EXPECT_EQ(control->fontPoints, c.fontPoints) << c.name << " at " << c.screenHeight;
    }
}

TEST(StartupLayout, ClientAreaPerScreenHeight)
{
    struct Case { int screenHeight, width, height, font; };
    const Case cases[] = {{600, 620, 375, 8}, {768, 794, 480, 10}, {480, 496, 300, 6}, {1080, 1116, 675, 14}};
    for (const Case& c : cases) {
        const WindowLayout l = startupLayout(c.screenHeight);
        EXPECT_EQ(l.clientWidth, c.width) << c.screenHeight;
        EXPECT_EQ(l.clientHeight, c.height) << c.screenHeight;
        EXPECT_EQ(l.windowFontPoints, c.font) << c.screenHeight;
    }
}

TEST(StartupLayout, CentresTheIconUpToTheFramesOuterEdge)
{
    // A frame 6 pixels wider than the client area moves the icon's strip 3 pixels right.
    EXPECT_EQ(startupLayout(600, 6).find("Image2")->geometry, (Geometry{546, 15, 30, 30}));
    EXPECT_EQ(startupLayout(600, 6).find("Image3")->geometry, startupLayout(600).find("Image3")->geometry);
}

TEST(CentredWindowPosition, UsesTheTruncatedScaledOuterSize)
{
    // 620 x 1.28 = 793.6 -> 793, 793 div 2 = 396
    EXPECT_EQ(centredWindowPosition(1366, 768, 620, 375, 1.28), (Position{683 - 396, 384 - 240}));
    EXPECT_EQ(centredWindowPosition(800, 600, 626, 404, 1.0), (Position{400 - 313, 300 - 202}));
    EXPECT_EQ(centredWindowPosition(640, 480, 620, 375, 0.8), (Position{320 - 248, 240 - 150}));
}

TEST(HelpPanel, IsNineTenthsRoundedDownWithTheBoxTenPixelsSmaller)
{
    EXPECT_EQ(helpPanelGeometry(496, 372), (Geometry{25, 19, 446, 334}));
    EXPECT_EQ(helpPanelGeometry(19, 9), (Geometry{9 - 8, 4 - 4, 17, 8}));
    EXPECT_EQ(richEditGeometry(446, 334), (Geometry{5, 5, 436, 324}));
    EXPECT_EQ(richEditGeometry(357, 268), (Geometry{5, 5, 347, 258}));
}

TEST(AboutPanel, IsHalfTheScrollBoxCentred)
{
    EXPECT_EQ(aboutPanelGeometry(496, 372), (Geometry{124, 93, 248, 186}));
    EXPECT_EQ(aboutPanelGeometry(397, 298), (Geometry{99, 75, 198, 149}));
}

TEST(IconGeometry, IsASquareCentredAboveTheSidePanel)
{
    EXPECT_EQ(iconGeometry(496, 620, 60), (Geometry{543, 15, 30, 30}));
    EXPECT_EQ(iconGeometry(496, 626, 61), (Geometry{546, 15, 30, 30}));
}

TEST(MinimumFont, RaisesOnlyBelowSeven)
{
    EXPECT_EQ(raiseToMinimum(5), 7);
    EXPECT_EQ(raiseToMinimum(6), 7);
    EXPECT_EQ(raiseToMinimum(7), 7);
    EXPECT_EQ(raiseToMinimum(10), 10);
}

}  // namespace
}  // namespace pixalune
