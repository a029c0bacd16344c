#include "ui/main_window/capture_command.h"

#include <cstdio>
#include <exception>

#include "ui/main_window/main_window.h"

namespace pixalune {

namespace {

void runHandler(MainWindow& window, CaptureCommand command)
{
    switch (command) {
    case CaptureCommand::Screen:
        window.onHotkey(CaptureAction::CaptureScreen);
        return;
    case CaptureCommand::Window:
        window.onHotkey(CaptureAction::CaptureWindow);
        return;
    case CaptureCommand::Selection:
        window.onSelectionClicked();
        return;
    }
}

}  // namespace

void runCaptureCommand(MainWindow& window, CaptureCommand command, const CaptureListener::Answer& answer)
{
    bool failed = false;
    auto fail = [&](const std::string& message) {
        failed = true;
        answer(message);
    };
    window.guarded([&] {
        try {
            runHandler(window, command);
        } catch (const std::exception& e) {
            fail(e.what());
            throw;
        } catch (...) {
            fail("Exception inconnue");
            throw;
        }
    });
    if (!failed) answer({});
}

std::unique_ptr<CaptureListener> listenForCaptureCommands(MainWindow& window)
{
    const std::string lockFolder = window.platform().process().instanceLockFolder();
    if (lockFolder.empty()) {
        // Any other folder might be another user's, who could answer in our place.
        std::fprintf(stderr, "pixalune: pixalune --capture is unavailable: this copy holds no single-instance lock "
                             "in a private folder, the only place it listens\n");
        return nullptr;
    }
    std::string error;
    auto listener = CaptureListener::start(
        captureSocketPath(lockFolder),
        [&window](CaptureCommand command, const CaptureListener::Answer& answer) {
            runCaptureCommand(window, command, answer);
        },
        error);
    if (!listener) std::fprintf(stderr, "pixalune: pixalune --capture cannot reach this copy: %s\n", error.c_str());
    return listener;
}

void adviseCaptureCommandBinding()
{
    std::fprintf(stderr,
                 "pixalune: no global shortcut for Print here; bind Print in the desktop's keyboard settings to "
                 "\"pixalune --capture screen\" (sway: bindsym Print exec pixalune --capture screen)\n");
}

}  // namespace pixalune
