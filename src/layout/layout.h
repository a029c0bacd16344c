// The main window's geometry: the design table and the start-up arithmetic
// (scaling to the screen, centring, the panels), free of any window system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixalune {

// a * b / c without overflow, rounded to the nearest integer with halves away
// from zero; -1 when c is 0, as the system's own function answers.
std::int32_t mulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c);

struct Geometry {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Fonts are designed as pixel heights at 96 pixels per inch and handled in points.
constexpr int kDesignDpi = 96;
int pixelsToPoints(int pixels);
int pointsToPixels(int points);

// The design size of the window's client area.
constexpr int kDesignClientWidth = 620;
constexpr int kDesignClientHeight = 375;
constexpr int kDesignScreenHeight = 600;
constexpr int kMinimumFontPoints = 7;

struct ControlDesign {
    std::string_view name;
    std::string_view parent;   // "" for the window itself
    Geometry geometry;         // labels: only left and top count, they size to their text
    int fontPixels = 0;        // 0: the control uses its parent's font
    bool sizesToText = false;  // labels
};

// Every control of the main window with its design place, in creation order
// (a parent always comes before its children).
const std::vector<ControlDesign>& designControls();
const ControlDesign* findDesign(std::string_view name);
// The controls whose font is raised to the minimum after scaling, in order.
const std::vector<std::string_view>& minimumFontControls();

// One control relative to its parent, scaled by m : d. The width and height come
// from the scaled right and bottom edges, so that neighbours stay joined.
Geometry scaleGeometry(const Geometry& g, int m, int d);
int scaleFontPoints(int points, int m, int d);
int raiseToMinimum(int points);

// The window's top-left corner that centres it on the screen once scaled by
// `ratio`, from its outer size at design size.
struct Position { int left = 0, top = 0; friend bool operator==(const Position&, const Position&) = default; };
Position centredWindowPosition(int screenWidth, int screenHeight, int outerWidth, int outerHeight, double ratio);

// The controls placed in the scroll box or the window after scaling (the banner,
// the icon, the print settings, about and help panels, the help text's box); each
// takes the sizes it depends on.
Geometry bannerGeometry(int scrollWidth, int scrollHeight, const Geometry& banner);
Geometry iconGeometry(int scrollWidth, int windowClientWidth, int panel2Top);
Geometry centredIn(int parentWidth, int parentHeight, int width, int height);
Geometry aboutPanelGeometry(int scrollWidth, int scrollHeight);
Geometry helpPanelGeometry(int scrollWidth, int scrollHeight);
Geometry richEditGeometry(int panelWidth, int panelHeight);
// The left edge that centres a control horizontally in its parent.
int centredLeft(int parentWidth, int width);

// The whole start-up layout for one screen, for the controls whose size does
// not depend on a text. Labels get their scaled top-left and font only.
// `frameWidth` is what the window manager's frame adds to the client width: the
// icon is centred in the strip right of the scroll box up to the outer edge.
struct ControlLayout {
    std::string name;
    Geometry geometry;
    int fontPoints = 0;   // 0: inherited
};
struct WindowLayout {
    int clientWidth = 0, clientHeight = 0;
    int windowFontPoints = 0;
    std::vector<ControlLayout> controls;
    const ControlLayout* find(std::string_view name) const;
};
WindowLayout startupLayout(int screenHeight, int frameWidth = 0);

}  // namespace pixalune
