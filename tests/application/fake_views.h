// The two windows as the application layer sees them, in memory: what they show,
// and every call in one log, so that a test reads the order things happened in.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <map>

#include "application/caption_view.h"
#include "application/help_about_view.h"
#include "application/main_window_view.h"
#include "application/print_panel_view.h"
#include "application/selection_overlay_view.h"

namespace pixalune::test {

using CallLog = std::vector<std::string>;

// The application layer's main window, with its state kept in public fields that a test sets
// before a call and reads after it. Only the calls that show, hide, end, bring to front, clear,
// blacken or change the held picture append to the shared log. Banner, panel and focus calls
// change fields without logging.
class FakeMainWindowView : public MainWindowView {
public:
    // The log is held by reference, so it must outlive the view; FlowScene declares its log before
    // the views that take it.
    explicit FakeMainWindowView(CallLog& log) : log_(log) {}

    bool visible = false;
    bool bannerVisible = false;
    bool helpVisible = false;
    bool aboutVisible = false;
    bool ended = false;
    // clearHeldImage sizes a new bitmap from this field. blackenHeldImage and
    // showHeldImageAtItsSize overwrite it, and showHeldImage leaves it alone.
    Extent heldSize{120, 90};        // the held image control
    Extent scrollBox{200, 150};
    Bitmap held;                     // its picture; empty: none yet
    bool withCursor = false;
    // When false, focusSaveButton leaves focus as it was, as a disabled button would.
    bool saveEnabled = true;
    std::string focus;               // "save", "selection", "minimize" or nothing yet

    void showAndActivate() override { visible = true; log_.push_back("main.show"); }
    void hideWindow() override { visible = false; log_.push_back("main.hide"); }
    void endProgram() override { ended = true; log_.push_back("main.end"); }
    void bringProgramToFront() override { log_.push_back("front"); }
    void setBannerVisible(bool v) override { bannerVisible = v; }
    void hideHelpPanel() override { helpVisible = false; }
    void hideAboutPanel() override { aboutVisible = false; }
    Extent heldImageSize() override { return heldSize; }
    Extent scrollBoxSize() override { return scrollBox; }
    void clearHeldImage(const Rect& area, PixelFormat format) override
    {
        // A bitmap is created only when none is held and both sides are positive. With the default
        // 120 by 90, the fill lands on a new 120 by 90 bitmap in the given format. With a zero
        // side, no bitmap is made before the fill.
        if (held.empty() && heldSize.width > 0 && heldSize.height > 0) held = Bitmap(heldSize.width, heldSize.height, format);
        // Only the given area takes kCleared, so a test can tell cleared pixels from blackened or
        // untouched ones.
        held.fillRect(area, kCleared);
        log_.push_back("main.clear");
    }
    void blackenHeldImage(Extent size, PixelFormat format) override
    {
        // An existing bitmap is resized and keeps its own format; only a newly created one takes
        // the format passed in.
        if (held.empty()) held = Bitmap(size.width, size.height, format);
        else held.resize(size.width, size.height);
        held.fillRect(Rect{0, 0, size.width, size.height}, Rgb{0, 0, 0});
        // Recording the size here makes a later heldImageSize report the blackened size.
        heldSize = size;
        log_.push_back("main.blacken");
    }
    void showHeldImage(Bitmap picture) override
    {
        held = std::move(picture);
        // This logs the same tag as showHeldImageAtItsSize, so only heldSize tells the two calls
        // apart.
        log_.push_back("main.picture");
    }
    void showHeldImageAtItsSize(Bitmap picture) override
    {
        held = std::move(picture);
        heldSize = Extent{held.width(), held.height()};
        log_.push_back("main.picture");
    }
    bool withCursorChecked() override { return withCursor; }
    void focusSaveButton() override
    {
        if (saveEnabled) focus = "save";
    }
    void focusSelectionButton() override { focus = "selection"; }
    void focusMinimizeButton() override { focus = "minimize"; }
    // The reference lets the code under test draw into the held picture in place;
    // heldPictureChanged then marks that in the log.
    Bitmap& heldPicture() override { return held; }
    void heldPictureChanged() override { log_.push_back("main.pictureChanged"); }
    void prepareSaveBuffersSoon() override { log_.push_back("main.prepareSave"); }
    void releaseIdleMemory() override { log_.push_back("main.releaseMemory"); }

    // This colour differs from the black used by blackenHeldImage.
    static constexpr Rgb kCleared{0x78, 0xA7, 0xFE};

private:
    CallLog& log_;
};

// The print panel keeps no log; tests read only its fields.
class FakePrintPanelView : public PrintPanelView {
public:
    bool panelVisible = false;
    bool commandButtonsEnabled = true;
    bool languageButtonVisible = true;
    // This is a count rather than a flag, so a test can tell how many times the view scrolled.
    int scrolledToOrigin = 0;
    std::string printerName;
    // The margins start at 20 and the zoom at 100. fieldText uses operator[], so reading a field
    // missing from the map inserts it and returns an empty string.
    std::map<PrintField, std::string> fields{
        {PrintField::LeftMargin, "20"}, {PrintField::TopMargin, "20"}, {PrintField::Zoom, "100"}};
    std::optional<PrintField> selected;
    std::string focus;   // "ok", "print" or nothing

    void setPrintPanelVisible(bool v) override { panelVisible = v; }
    void setCommandButtonsEnabled(bool enabled) override { commandButtonsEnabled = enabled; }
    void setLanguageButtonVisible(bool v) override { languageButtonVisible = v; }
    void scrollToOrigin() override { ++scrolledToOrigin; }
    void showPrinterName(const std::string& name) override { printerName = name; }
    std::string fieldText(PrintField field) override { return fields[field]; }
    void setFieldText(PrintField field, const std::string& text) override { fields[field] = text; }
    void selectField(PrintField field) override { selected = field; }
    void focusPrintPanelOkButton() override { focus = "ok"; }
    void focusPrintButton() override { focus = "print"; }
};

// The captions as the language switch leaves them, and the order of its steps.
class FakeCaptionView : public CaptionView {
public:
    // A control never captioned has no entry, so an empty map shows that no caption was written.
    std::map<CaptionItem, std::string> captions;
    // Labels are kept in call order, and repeats are kept too.
    std::vector<CaptionItem> centred;

    void setCaption(CaptionItem control, const std::string& text) override { captions[control] = text; }
    void centreLabel(CaptionItem label) override { centred.push_back(label); }
};

// Help and about panels: their visibility and each tutorial build go to the shared log.
// helpPanelVisible reads back the field, so a test can preset a panel as open.
class FakeHelpAboutView : public HelpAboutView {
public:
    explicit FakeHelpAboutView(CallLog& log) : log_(log) {}

    bool helpVisible = false;
    bool aboutVisible = false;
    // This stays empty both before any tutorial and after one shown with no language;
    // tutorialsShown tells those cases apart.
    std::optional<Language> tutorial;   // the language of the tutorial shown
    int tutorialsShown = 0;

    void setHelpPanelVisible(bool v) override
    {
        helpVisible = v;
        log_.push_back(v ? "help.show" : "help.hide");
    }
    bool helpPanelVisible() override { return helpVisible; }
    void showTutorial(std::optional<Language> language) override
    {
        tutorial = language;
        ++tutorialsShown;
        log_.push_back("help.tutorial");
    }
    void setAboutPanelVisible(bool v) override
    {
        aboutVisible = v;
        log_.push_back(v ? "about.show" : "about.hide");
    }

private:
    CallLog& log_;
};

class FakeSelectionOverlayView : public SelectionOverlayView {
public:
    explicit FakeSelectionOverlayView(CallLog& log) : log_(log) {}

    bool visible = false;
    bool arrowCursor = false;
    Bitmap frozen;
    int freezes = 0;
    // Every toggleBand call is kept in order, repeats included; bandsLeft reduces them to what
    // stays drawn.
    std::vector<std::pair<Point, Point>> bandToggles;
    bool exitVisible = false;
    Point exitTopLeft;
    Extent exitSize{121, 27};
    Extent area{640, 480};           // in the window system's units
    // unitHolding divides both coordinates by this value with integer division. For example, pixel
    // (5, 7) at 2 gives unit (2, 3). It must not be zero.
    int pixelsPerUnit = 1;           // 2 on an output scaled twice
    std::string exitCaption;

    void showAndActivate() override { visible = true; log_.push_back("overlay.show"); }
    void hideWindow() override { visible = false; log_.push_back("overlay.hide"); }
    void raiseWindow() override { log_.push_back("overlay.raise"); }
    void useArrowCursor() override { arrowCursor = true; }
    void useCrossCursor() override { arrowCursor = false; }
    void showFrozenScreen(Bitmap screenPicture) override
    {
        frozen = std::move(screenPicture);
        ++freezes;
        log_.push_back("overlay.freeze");
    }
    const Bitmap& frozenScreenPicture() override { return frozen; }
    void toggleBand(Point from, Point to) override { bandToggles.emplace_back(from, to); }
    Extent areaInUnits() override { return area; }
    Point unitHolding(Point p) override { return Point{p.x / pixelsPerUnit, p.y / pixelsPerUnit}; }
    Extent exitPanelSize() override { return exitSize; }
    void moveExitPanel(Point topLeft) override { exitTopLeft = topLeft; }
    void setExitPanelVisible(bool v) override { exitVisible = v; }
    bool exitPanelVisible() override { return exitVisible; }
    void setExitPanelCaption(const std::string& caption) override { exitCaption = caption; }

    // The outlines left on the screen: each rectangle drawn an odd number of times.
    std::vector<std::pair<Point, Point>> bandsLeft() const
    {
        std::vector<std::pair<Point, Point>> left;
        for (const auto& t : bandToggles) {
            // Pairs match only on exact from and to points, so the same rectangle given with its
            // corners swapped counts as a different one.
            auto it = std::find(left.begin(), left.end(), t);
            // Each toggle flips a rectangle on or off. The toggles A, B, A leave only B.
            if (it == left.end()) left.push_back(t);
            else left.erase(it);
        }
        return left;
    }

private:
    CallLog& log_;
};

}  // namespace pixalune::test
