// An in-memory platform for the window tests: a screen made of a Bitmap, a
// clipboard, recorded hotkeys and tray calls, scripted dialogs and a recording printer.
// One object serves every service, so that a test sets and reads it in one place.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pixalune {

class FakePrinter : public Printer {
public:
    struct Job {
        std::vector<std::pair<Bitmap, Rect>> drawings;
        bool ended = false;
        bool aborted = false;
    };

    bool hasDefaultPrinter = true;
    std::string entry = "Fake printer";
    int resolutionX = 600, resolutionY = 600, pageWidth = 4800;
    bool failDrawing = false;     // drawBitmap throws, to test the job's clean-up
    std::vector<Job> jobs;

    std::string printerName() override;
    int dpiX() override;
    int dpiY() override;
    int printableWidth() override;
    void beginJob() override;
    void drawBitmap(const Bitmap& bitmap, const Rect& target) override;
    void endJob() override;
    void abortJob() override;

private:
    void requirePrinter() const;
};

class FakePlatform : public Platform,
                     public Screen,
                     public Clipboard,
                     public Hotkeys,
                     public Tray,
                     public Dialogs,
                     public Process,
                     public WindowManager {
public:
    FakePlatform();

    // ---- what the tests set and read -------------------------------------
    bool otherInstanceRunning = false;
    std::string lockFolder;   // where the lock is held; empty for an unguarded copy
    int beeps = 0;
    std::vector<int> sleeps;
    std::vector<std::string> openedUrls;
    std::string settingsPath;
    std::vector<Language> interfaceLanguages;   // each language the platform was told, in order
    int displayFlushes = 0;
    std::vector<std::uintptr_t> focusedUnmanagedWindows;
    bool windowsPlaced = true;             // false: as a Wayland client, whose windows the compositor places
    bool releaseBeforeMotion = false;      // true: as on Wayland, a release before its frame's motion

    Bitmap screenPixels;                   // the primary screen, in its own format
    Point screenOrigin;                    // its corner in the window system's coordinates
    std::function<void()> onScreenSizeQuery;  // runs at each size query (may throw)
    std::optional<FrameExtents> frame;     // what the window manager announces, if anything
    std::vector<std::uintptr_t> keptOffTaskbar;   // windows, in the order they were shown
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> stackedBelow;  // (window, above)
    std::optional<Rect> foreground;        // the foreground window's frame
    bool desktopTakesGrabs = false;        // grabs come from the desktop's portal
    std::function<void(const Rect&)> onGrab;  // runs at each grab (may throw)
    std::optional<CursorImage> cursor;     // nullopt: hidden, or the query fails
    Point pointer;

    bool clipboardHas = false;
    Bitmap clipboardPicture;
    bool clipboardLocked = false;          // another program holds it open
    int clipboardSets = 0;
    int idleMemoryReleases = 0;            // calls of releaseIdleMemory

    // The capture keys: which ones another program holds, taken or not, and the receiver of their presses.
    bool printHeldElsewhere = false, altPrintHeldElsewhere = false;
    bool hotkeysRegistered = false;
    std::vector<std::string> calls;        // "registerCaptureHotkeys", "unregisterCaptureHotkeys"
    std::function<void(CaptureCommand)> hotkeyReceiver;

    std::function<void()> onTrayAdd;       // runs before the icon is added (may throw)
    bool trayShown = false;
    bool trayHost = true;                  // the desktop shows tray icons
    std::string trayTip;
    int trayAdds = 0, trayRemoves = 0;
    TrayReceiver trayReceiver;

    struct ShownDialog { std::string text; MessageKind kind; MessageButtons buttons; };
    std::vector<ShownDialog> shownDialogs;
    // Answers given in turn; when empty a box answers Ok, or Yes when it offers Yes.
    std::deque<MessageAnswer> dialogAnswers;
    // Called while a box is open, before it is answered (nested events).
    std::function<void(const ShownDialog&)> onDialog;
    // When set, gives every answer instead of dialogAnswers (a test may show a real box).
    std::function<MessageAnswer(const ShownDialog&)> dialogAnswerer;

    // The save dialog: the script edits the settings and returns true to confirm.
    std::function<bool(SaveDialogSettings&)> saveDialogScript;
    int saveDialogRuns = 0;
    std::function<void()> printerSetupScript;
    int printerSetupRuns = 0;

    // Events waiting for processMessages(), run in order.
    std::deque<std::function<void()>> pendingEvents;
    int processMessagesCalls = 0;

    FakePrinter fakePrinter;

    // ---- Platform ---------------------------------------------------------
    Screen& screen() override { return *this; }
    void releaseIdleMemory() override { ++idleMemoryReleases; }
    Clipboard& clipboard() override { return *this; }
    Hotkeys& hotkeys() override { return *this; }
    Tray& tray() override { return *this; }
    Dialogs& dialogs() override { return *this; }
    Printer& printer() override { return fakePrinter; }
    Process& process() override { return *this; }
    WindowManager& windowManager() override { return *this; }
    void setInterfaceLanguage(Language language) override { interfaceLanguages.push_back(language); }

    // ---- Process ----------------------------------------------------------
    bool acquireInstanceLock(const std::string& name) override;
    std::string instanceLockFolder() const override { return lockFolder; }
    void beep() override { ++beeps; }
    void sleep(int milliseconds) override { sleeps.push_back(milliseconds); }
    void processMessages() override;
    void flushDisplay() override { ++displayFlushes; }
    void openUrl(const std::string& url) override { openedUrls.push_back(url); }
    std::string settingsFilePath() override { return settingsPath; }

    // ---- WindowManager ----------------------------------------------------
    void keepOffTaskbar(std::uintptr_t nativeWindow) override { keptOffTaskbar.push_back(nativeWindow); }
    std::optional<FrameExtents> frameExtents(std::uintptr_t) override { return frame; }
    void stackBelow(std::uintptr_t nativeWindow, std::uintptr_t above) override
    {
        stackedBelow.emplace_back(nativeWindow, above);
    }
    void focusUnmanagedWindow(std::uintptr_t nativeWindow) override { focusedUnmanagedWindows.push_back(nativeWindow); }
    bool placesWindows() override { return windowsPlaced; }
    bool releaseMayPrecedeItsMotion() override { return releaseBeforeMotion; }

    // ---- Screen -----------------------------------------------------------
    Point origin() override { return screenOrigin; }
    int width() override
    {
        if (onScreenSizeQuery) onScreenSizeQuery();
        return screenPixels.width();
    }
    int height() override
    {
        if (onScreenSizeQuery) onScreenSizeQuery();
        return screenPixels.height();
    }
    int bitsPerPixel() override { return screenPixels.bitsPerPixel(); }
    PixelFormat format() override { return screenPixels.format(); }
    Bitmap grab(const Rect& area) override;
    std::optional<Rect> foregroundWindowFrame() override { return foreground; }
    bool grabsThroughDesktop() override { return desktopTakesGrabs; }
    std::optional<CursorImage> cursorImage() override { return cursor; }
    Point cursorPosition() override { return pointer; }

    // ---- Clipboard --------------------------------------------------------
    void setBitmap(const Bitmap& bitmap) override;
    bool hasBitmap() override { return clipboardHas; }
    Bitmap bitmap() override;
    void clear() override;

    // ---- Hotkeys ----------------------------------------------------------
    void registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                std::function<void(CaptureCommand)> refused) override;
    void unregisterCaptureHotkeys() override;

    // ---- Tray -------------------------------------------------------------
    void showIcon(const std::string& toolTip, TrayReceiver receiver) override;
    void removeIcon() override;
    bool hostAvailable() const override { return trayHost; }

    // ---- Dialogs ----------------------------------------------------------
    MessageAnswer showMessage(const std::string& text, MessageKind kind, MessageButtons buttons) override;
    bool runSaveDialog(SaveDialogSettings& settings) override;
    void runPrinterSetup() override;

    // Helpers for tests
    void pressHotkey(CaptureCommand action) { if (hotkeyReceiver) hotkeyReceiver(action); }
    // `at`: where the tray host says the click was; none reads `pointer`, as on X11.
    void clickTray(TrayClick click, TrayPoint at = std::nullopt) { if (trayReceiver) trayReceiver(click, at); }
};

}  // namespace pixalune
