// `pixalune --capture screen|window|selection` received by the running copy: the
// same handlers as Print, Alt+Print and the Selection button.
#pragma once

#include <memory>

#include "platform/capture_command/qt/capture_listener.h"

namespace pixalune {

class MainWindow;

// Runs the command's handler. A failure is answered with its message, and its
// error box shows once the command has returned, so that neither this command nor
// a later one waits for the box to close. A command that comes while a capture is
// being taken is refused at once.
void runCaptureCommand(MainWindow& window, CaptureCommand command, const CaptureListener::Answer& answer);

// Starts listening for the command in the folder the single-instance lock is held
// in; with no lock held, or on failure, says why on standard error and returns
// nullptr (the program goes on without it).
std::unique_ptr<CaptureListener> listenForCaptureCommands(MainWindow& window);

// The one line on standard error, when Print cannot be had as a global shortcut,
// that gives the desktop's own way to bind the command instead.
void adviseCaptureCommandBinding();

}  // namespace pixalune
