// What the command line answers by itself, without a display, the instance lock
// or any window: --help, --version, a refused line, and a capture request for the
// running copy. Plain POSIX, so that the launcher can answer them without Qt.
#pragma once

#include <optional>

#include "app/command_line.h"

namespace pixalune {

// The exit status when the command line has been answered; nothing when the
// program itself must start.
std::optional<int> answerWithoutWindows(const CommandLine& commandLine);

}  // namespace pixalune
