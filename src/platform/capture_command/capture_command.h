// What a capture request asks for, whoever sends it: the capture keys (Print,
// Alt+Print), `pixalune --capture screen|window|selection`, and a second start that
// asks the running copy to come forward.
#pragma once

#include <optional>
#include <string_view>

namespace pixalune {

enum class CaptureCommand {
    Screen,     // the whole screen (Print)
    Window,     // the window in front (Alt+Print)
    Selection,  // a rectangle dragged over the frozen screen (the Selection button)
    ShowWindow, // no capture: the window forward, for a second start on a desktop
                // without tray icons; it has no command-line word
};

// The word that names a command on the command line and on the capture socket.
std::optional<CaptureCommand> captureCommandFromWord(std::string_view word);
std::string_view captureCommandWord(CaptureCommand command);

}  // namespace pixalune
