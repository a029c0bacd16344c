#include "ui/main_window/capture_command.h"

#include <QTimer>
#include <cstdio>
#include <exception>
#include <new>

#include "errors/errors.h"
#include "i18n/desktop_texts.h"
#include "ui/main_window/main_window.h"

namespace pixalune {

namespace {

void runHandler(MainWindow& window, CaptureCommand command)
{
    CaptureFlow& flow = window.captureFlow();
    switch (command) {
    case CaptureCommand::Screen:
        flow.onCaptureKey(CaptureCommand::Screen);
        return;
    case CaptureCommand::Window:
        flow.onCaptureKey(CaptureCommand::Window);
        return;
    case CaptureCommand::Selection:
        flow.onSelectionClicked();
        return;
    case CaptureCommand::ShowWindow:
        flow.onShowRequested();
        return;
    }
}

}  // namespace

void runCaptureCommand(MainWindow& window, CaptureCommand command, const CaptureListener::Answer& answer)
{
    // A command read while a capture waits on the desktop would start a second
    // one inside it: it is refused at once instead of being kept for later.
    if (window.captureFlow().captureInProgress()) {
        answer(captureBusyText(languageOf(window.language().code).value_or(Language::French)));
        return;
    }
    std::exception_ptr failure;
    try {
        runHandler(window, command);
    } catch (const std::bad_alloc&) {
        failure = std::make_exception_ptr(Exception("Mémoire insuffisante"));
    } catch (const std::exception&) {
        failure = std::current_exception();
    } catch (...) {
        failure = std::make_exception_ptr(Exception("Exception inconnue"));
    }
    if (!failure) {
        answer({});
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        answer(e.what());
    }
    // The error box runs a loop of its own until it is closed: shown once the
    // command has returned, it holds up neither this command nor the next.
    QTimer::singleShot(0, &window, [&window, failure] { window.guarded([failure] { std::rethrow_exception(failure); }); });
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
    std::fprintf(stderr, "%s\n", captureBindingAdvice(sessionDesktopFamily()).c_str());
}

}  // namespace pixalune
