// Program entry: one copy per user, the main window hidden, then the overlay.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include "app/capture_client.h"
#include "app/command_line.h"
#include "app/platform_choice.h"
#include "app/quick_answers.h"
#include "app/single_instance_message.h"
#include "errors/errors.h"
#include "i18n/language_setting.h"
#include "platform/capture_command/protocol.h"
#include "platform/qt/qt_dialog_state.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_platform.h"
#include "ui/main_window/capture_command.h"
#include "ui/program_windows.h"
#include "ui/widgets/pictures.h"

namespace {

// The running copy shows its window at once; a loaded machine may take seconds.
constexpr int kShowRequestConnectMs = 5000;
constexpr int kShowRequestReplyMs = 30000;

// Qt aborts when it cannot reach the display; say so plainly instead.
bool displayReachable()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

bool compositorReachable()
{
    wl_display* d = wl_display_connect(nullptr);
    if (d) wl_display_disconnect(d);
    return d != nullptr;
}

// Reachable, with Qt told which of its window-system plugins to use; else one line.
bool prepareDisplay(pixalune::SessionPlatform platform)
{
    if (platform == pixalune::SessionPlatform::Wayland) {
        if (!compositorReachable()) {
            const char* d = std::getenv("WAYLAND_DISPLAY");
            std::fprintf(stderr, "pixalune: cannot connect to the Wayland compositor '%s'\n", d ? d : "");
            return false;
        }
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return true;
    }
    if (!displayReachable()) {
        const char* d = std::getenv("DISPLAY");
        std::fprintf(stderr, "pixalune: cannot open the X11 display '%s'; Pixalune needs an X11 or a Wayland session\n",
                     d ? d : "");
        return false;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

// On Wayland, what the session lacks is said once: no capture protocol (each
// capture then says so in a box), no clipboard without focus, no tray host.
void reportWaylandGaps(const pixalune::WaylandPlatform& wayland)
{
    const bool tray = wayland.trayHostAvailable();
    if (wayland.canCapture() && wayland.clipboardWithoutFocus() && tray) return;
    std::fprintf(stderr, "pixalune: Wayland platform, %s; tray: %s\n", wayland.describe().c_str(),
                 tray ? "StatusNotifierItem"
                      : "none (no StatusNotifierItem host: the program runs hidden; Print and pixalune --capture still work)");
}

// The platform the start-up chose; one line on standard error and none when it cannot be made.
std::unique_ptr<pixalune::QtPlatform> makePlatform(pixalune::SessionPlatform chosen)
{
    using namespace pixalune;
    try {
        if (chosen == SessionPlatform::Wayland) {
            auto wayland = std::make_unique<WaylandPlatform>(programIcon);
            reportWaylandGaps(*wayland);
            return wayland;
        }
        return std::make_unique<X11Platform>(programIcon);
    } catch (const Exception& e) {
        std::fprintf(stderr, "pixalune: %s\n", e.what());
        return nullptr;
    }
}

// Without tray icons the running copy's window has no other way to be reached: it
// is asked to come forward once the message is closed.
void bringRunningCopyForward()
{
    using namespace pixalune;
    const CaptureAnswer answer =
        askRunningCopy(captureSocketPath(), CaptureCommand::ShowWindow, kShowRequestConnectMs, kShowRequestReplyMs);
    if (answer.outcome != CaptureAnswer::Outcome::Done)
        std::fprintf(stderr, "pixalune: %s\n", describeAnswer(answer, CaptureCommand::ShowWindow).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace pixalune;
    // Before the display, the lock and the settings: --help, --version and --capture
    // answer anywhere (the `pixalune` launcher answers them before this program starts).
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const auto status = answerWithoutWindows(commandLine)) return *status;

    const PlatformDecision decision =
        choosePlatform(commandLine.platform, std::getenv("PIXALUNE_PLATFORM"), std::getenv("WAYLAND_DISPLAY"));
    if (!decision.error.empty()) {
        std::fprintf(stderr, "%s\n", decision.error.c_str());
        return kUsageExitStatus;
    }
    if (!prepareDisplay(decision.platform)) return 1;

    // Qt sees no argument: it would take "--platform" as its own plugin option.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    keepQtDialogStateInMemory();
    const std::unique_ptr<QtPlatform> platform = makePlatform(decision.platform);
    if (!platform) return 1;
    // Qt's own dialogs (file, print) speak the interface's language; a switch of
    // language applies at the next start, so the one saved now decides for the session.
    QTranslator qtFrench;
    if (startupLanguage(platform->process().settingsFilePath()) == Language::French &&
        qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    if (!platform->process().acquireInstanceLock("MonMutexProject1")) {
        platform->dialogs().showMessage(pixalune::kSingleInstanceMessage, MessageKind::Information, MessageButtons::Ok);
        if (!platform->tray().hostAvailable()) bringRunningCopyForward();
        return 0;
    }

    // The application's title; no display name, which Qt would append to every window title.
    QApplication::setApplicationName("Pixalune");
    // The desktop entry's name: the Wayland app id that portals and docks look up.
    QGuiApplication::setDesktopFileName("fr.orvandine.pixalune");
    QApplication::setWindowIcon(programIcon());

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<SelectionOverlay> overlay;
    if (!createProgramWindows(*platform, mainWindow, overlay)) {
        return 1;
    }
    platform->setDialogOwner(mainWindow.get());
    // `pixalune --capture ...` from another process runs what Print, Alt+Print and Selection run.
    auto captureListener = listenForCaptureCommands(*mainWindow);

    const int rc = app.exec();
    captureListener.reset();
    platform->setDialogOwner(nullptr);
    destroyProgramWindows(mainWindow, overlay);
    return rc;
}
