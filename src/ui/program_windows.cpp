#include "ui/program_windows.h"

#include <cstdio>
#include <exception>

#include "platform/platform.h"

namespace pixalune {

namespace {

// Without a main window there is no handler yet: the message as it stands.
void showWithoutMainWindow(Dialogs& dialogs, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        try {
            dialogs.showMessage(e.what(), MessageKind::Information, MessageButtons::Ok);
        } catch (const std::exception& nested) {
            std::fprintf(stderr, "pixalune: %s (while reporting: %s)\n", nested.what(), e.what());
        }
    } catch (...) {
        std::fprintf(stderr, "pixalune: unknown error at start-up\n");
    }
}

}  // namespace

bool createProgramWindows(Platform& platform, std::unique_ptr<MainWindow>& mainWindow, std::unique_ptr<SelectionOverlay>& overlay)
{
    try {
        mainWindow = std::make_unique<MainWindow>(platform);
        mainWindow->startUp();
        MainWindow& window = *mainWindow;
        overlay = std::make_unique<SelectionOverlay>(
            window.captureFlow(), [&window](const std::function<void()>& handler) { window.guarded(handler); },
            platform);
        mainWindow->attachOverlay(overlay.get());
        overlay->startUp(window.language().code);
        return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The main window's guard shows it as any handler's error would be shown now.
        if (mainWindow)
            mainWindow->guarded([&error] { std::rethrow_exception(error); });
        else
            showWithoutMainWindow(platform.dialogs(), error);
        // The icon may be there already; nothing else would take it away.
        if (mainWindow) platform.tray().removeIcon();
        destroyProgramWindows(mainWindow, overlay);
        return false;
    }
}

void destroyProgramWindows(std::unique_ptr<MainWindow>& mainWindow, std::unique_ptr<SelectionOverlay>& overlay)
{
    if (mainWindow) mainWindow->attachOverlay(nullptr);
    overlay.reset();
    // Giving the keys back must not stop the rest of the way out.
    if (mainWindow) mainWindow->guarded([&mainWindow] { mainWindow->unregisterHotkeys(); });
    mainWindow.reset();
}

}  // namespace pixalune
