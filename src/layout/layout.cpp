/*
 * Computes the main window's start-up geometry from a fixed design table drawn for a
 * 600-pixel-high screen. startupLayout scales every control's place and font by screenHeight : 600
 * through mulDivRounded. It then re-places the banner, icon and panels from the scaled scroll box
 * and raises a listed set of fonts to the minimum. Fonts are turned from design pixel heights into
 * points at 96 per inch before they are scaled. The placing helpers use plain integer arithmetic,
 * and their halvings truncate.
 */
#include "layout/layout.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pixalune {

std::int32_t mulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0) return -1;
    // Two 32-bit factors always fit in 64 bits.
    const std::int64_t num = static_cast<std::int64_t>(a) * b;
    const std::int64_t absNum = num < 0 ? -num : num;
    const std::int64_t absDen = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Halves away from zero: (2|n| + |d|) / (2|d|) holds for odd and even divisors.
    const std::int64_t rounded = (2 * absNum + absDen) / (2 * absDen);
    const bool negative = (num < 0) != (c < 0);
    const std::int64_t r = negative ? -rounded : rounded;
    // Out of range gives the same -1 as a zero divisor, so a caller cannot tell either apart from
    // a true -1.
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<std::int32_t>(r);
}

// 11 px gives 11*72/96 = 8.25, so 8 points; 7 px gives 5.25, so 5.
int pixelsToPoints(int pixels) { return mulDivRounded(pixels, 72, kDesignDpi); }
int pointsToPixels(int points) { return mulDivRounded(points, kDesignDpi, 72); }

namespace {

ControlDesign label(std::string_view name, std::string_view parent, int left, int top, int px)
{
    // Width and height 0 with sizesToText set, as every label row of the table needs.
    return {name, parent, {left, top, 0, 0}, px, true};
}

}  // namespace

const std::vector<ControlDesign>& designControls()
{
    static const std::vector<ControlDesign> table = {
        {"ScrollBox1", "", {0, 0, 496, 372}, 0, false},
        {"Image1", "ScrollBox1", {0, 0, 491, 368}, 0, false},
        {"Image3", "ScrollBox1", {16, 32, 259, 42}, 0, false},
        {"Pconfig", "ScrollBox1", {120, 128, 361, 237}, 0, false},
        {"GBconfig", "Pconfig", {27, 19, 305, 193}, 11, false},
        {"BBimprimante", "GBconfig", {30, 19, 75, 25}, 11, false},
        label("Label6", "GBconfig", 32, 50, 11),
        label("Label3", "GBconfig", 32, 80, 11),
        {"Edit1", "GBconfig", {155, 77, 33, 22}, 11, false},
        label("Label4", "GBconfig", 32, 110, 11),
        {"Edit2", "GBconfig", {155, 107, 33, 22}, 11, false},
        label("Label5", "GBconfig", 32, 140, 11),
        {"Edit3", "GBconfig", {155, 137, 33, 22}, 11, false},
        {"BBok", "GBconfig", {208, 160, 75, 25}, 11, false},
        {"PanelCopyright", "ScrollBox1", {24, 72, 97, 89}, 0, false},
        label("Label1", "PanelCopyright", 10, 22, 7),
        label("Label2", "PanelCopyright", 0, 4, 11),
        label("Label7", "PanelCopyright", 24, 48, 11),
        {"PanelAide", "ScrollBox1", {16, 200, 145, 81}, 0, false},
        {"RichEdit1", "PanelAide", {72, 8, 185, 89}, 16, false},
        {"Panel2", "", {505, 60, 108, 291}, 0, false},
        {"GroupBox2", "Panel2", {5, 6, 98, 96}, 11, false},
        {"BBSelection", "GroupBox2", {18, 15, 62, 25}, 11, false},
        {"Bevel1", "GroupBox2", {1, 46, 95, 2}, 0, false},
        label("Label10", "GroupBox2", 2, 48, 8),
        label("Label8", "GroupBox2", 2, 58, 8),
        label("Label9", "GroupBox2", 2, 68, 8),
        {"CheckBox1", "GroupBox2", {20, 77, 11, 17}, 0, false},
        label("Label11", "GroupBox2", 33, 80, 8),
        {"BBinverse", "Panel2", {23, 110, 62, 25}, 11, false},
        {"GroupBox1", "Panel2", {5, 140, 98, 80}, 11, false},
        {"BBconfig", "GroupBox1", {18, 17, 62, 25}, 11, false},
        {"BBimpr", "GroupBox1", {18, 48, 62, 25}, 11, false},
        {"BBenregistrer", "Panel2", {23, 227, 62, 25}, 11, false},
        {"BBReduire", "Panel2", {23, 259, 62, 25}, 11, false},
        {"Image2", "", {502, 27, 51, 46}, 0, false},
        {"BBcopyr", "", {505, 356, 20, 15}, 12, false},
        {"BBlangue", "", {535, 356, 50, 13}, 0, false},
        {"BBexit", "", {593, 356, 20, 15}, 11, false},
        {"BBAide", "", {593, 5, 20, 15}, 11, false},
    };
    return table;
}

const ControlDesign* findDesign(std::string_view name)
{
    for (const auto& c : designControls())
        if (c.name == name) return &c;
    return nullptr;
}

const std::vector<std::string_view>& minimumFontControls()
{
    static const std::vector<std::string_view> names = {
        "BBSelection", "BBinverse", "BBconfig", "BBimpr", "BBenregistrer", "BBReduire",
        "BBimprimante", "BBok", "BBexit", "BBcopyr", "BBAide",
        "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7",
        "Edit1", "Edit2", "Edit3", "GroupBox1", "GroupBox2",
    };
    return names;
}

Geometry scaleGeometry(const Geometry& g, int m, int d)
{
    // Equal factors return the design unchanged, with no rounding at all.
    if (m == d) return g;
    Geometry s;
    s.left = mulDivRounded(g.left, m, d);
    s.top = mulDivRounded(g.top, m, d);
    // Left 3 and width 3 at 1:2 give left 2 and right edge 3, so width 1. A neighbour at design
    // left 6 lands at 3, still joined.
    s.width = mulDivRounded(g.left + g.width, m, d) - s.left;
    s.height = mulDivRounded(g.top + g.height, m, d) - s.top;
    return s;
}

int scaleFontPoints(int points, int m, int d) { return m == d ? points : mulDivRounded(points, m, d); }

int raiseToMinimum(int points) { return points < kMinimumFontPoints ? kMinimumFontPoints : points; }

Position centredWindowPosition(int screenWidth, int screenHeight, int outerWidth, int outerHeight, double ratio)
{
    // Both sizes are truncated, and each half is truncated again: screen 1366 and w 641 give 683 -
    // 320 = 363.
    const int w = static_cast<int>(std::trunc(outerWidth * ratio));
    const int h = static_cast<int>(std::trunc(outerHeight * ratio));
    return {screenWidth / 2 - w / 2, screenHeight / 2 - h / 2};
}

Geometry bannerGeometry(int scrollWidth, int scrollHeight, const Geometry& banner)
{
    Geometry g = banner;
    // Half the scroll box wide, centred, keeping its scaled height. At design size, 496 x 372 with
    // height 42 gives left 124 and top 165.
    g.width = scrollWidth / 2;
    g.left = scrollWidth / 2 - g.width / 2;
    g.top = scrollHeight / 2 - g.height / 2;
    return g;
}

Geometry iconGeometry(int scrollWidth, int windowWidth, int panel2Top)
{
    Geometry g;
    // A square, half as tall as the space above Panel2. At design size, Panel2 top 60 and a
    // 620-wide window give side 30, left 496 + 62 - 15 = 543 and top 15.
    g.width = panel2Top / 2;
    g.height = g.width;
    g.left = scrollWidth + (windowWidth - scrollWidth) / 2 - g.width / 2;
    g.top = panel2Top / 2 - g.height / 2;
    return g;
}

Geometry centredIn(int parentWidth, int parentHeight, int width, int height)
{
    return {parentWidth / 2 - width / 2, parentHeight / 2 - height / 2, width, height};
}

Geometry aboutPanelGeometry(int scrollWidth, int scrollHeight)
{
    return centredIn(scrollWidth, scrollHeight, scrollWidth / 2, scrollHeight / 2);
}

Geometry helpPanelGeometry(int scrollWidth, int scrollHeight)
{
    // Nine tenths, truncated: 496 gives 446.4, so 446.
    const int w = static_cast<int>(std::trunc(scrollWidth * 9 / 10.0));
    const int h = static_cast<int>(std::trunc(scrollHeight * 9 / 10.0));
    return centredIn(scrollWidth, scrollHeight, w, h);
}

Geometry richEditGeometry(int panelWidth, int panelHeight)
{
    // A 5-pixel margin each side for even sizes: a 446-wide panel gives width 436 and left 5.
    return centredIn(panelWidth, panelHeight, panelWidth - 10, panelHeight - 10);
}

int centredLeft(int parentWidth, int width) { return parentWidth / 2 - width / 2; }

const ControlLayout* WindowLayout::find(std::string_view name) const
{
    for (const auto& c : controls)
        if (c.name == name) return &c;
    return nullptr;
}

WindowLayout startupLayout(int screenHeight, int frameWidth)
{
    // At 600 the factors are equal, so the table's values come back exactly.
    const int m = screenHeight, d = kDesignScreenHeight;
    WindowLayout out;
    out.clientWidth = m == d ? kDesignClientWidth : mulDivRounded(kDesignClientWidth, m, d);
    out.clientHeight = m == d ? kDesignClientHeight : mulDivRounded(kDesignClientHeight, m, d);
    // The window font of 11 px is 8 points; it is rounded to points first and scaled after, so a
    // 900-high screen gives 12.
    out.windowFontPoints = scaleFontPoints(pixelsToPoints(11), m, d);

    for (const auto& c : designControls()) {
        ControlLayout l;
        l.name = std::string(c.name);
        l.geometry = scaleGeometry(c.geometry, m, d);
        // Labels stay 0 x 0 even after scaling.
        if (c.sizesToText) l.geometry.width = l.geometry.height = 0;
        // 0 stays 0, meaning the control inherits its parent's font.
        l.fontPoints = c.fontPixels ? scaleFontPoints(pixelsToPoints(c.fontPixels), m, d) : 0;
        out.controls.push_back(l);
    }
    // A name the table lacks is the program's own fault: it stops here rather than
    // placing a control nobody sees and sharing that geometry with the next lookup.
    auto at = [&](std::string_view name) -> Geometry& {
        for (auto& c : out.controls)
            if (c.name == name) return c.geometry;
        throw std::logic_error("a control missing from the design table: " + std::string(name));
    };
    // Copied, since the banner and panels below use the scroll box's scaled size.
    const Geometry sb = at("ScrollBox1");
    // bannerGeometry reads the banner's scaled height before it is overwritten.
    at("Image3") = bannerGeometry(sb.width, sb.height, at("Image3"));
    // Panel2's top is already the scaled one.
    at("Image2") = iconGeometry(sb.width, out.clientWidth + frameWidth, at("Panel2").top);
    for (auto name : minimumFontControls())
        for (auto& c : out.controls)
            if (c.name == name && c.fontPoints) c.fontPoints = raiseToMinimum(c.fontPoints);
    // Copied first because the same entry is overwritten with its re-centred place.
    const Geometry pc = at("Pconfig");
    at("Pconfig") = centredIn(sb.width, sb.height, pc.width, pc.height);
    at("PanelCopyright") = aboutPanelGeometry(sb.width, sb.height);
    // Kept so that RichEdit1 is sized from the help panel; it must therefore be placed after it.
    const Geometry pa = helpPanelGeometry(sb.width, sb.height);
    at("PanelAide") = pa;
    at("RichEdit1") = richEditGeometry(pa.width, pa.height);
    return out;
}

}  // namespace pixalune
