// The program's command line, read before anything touches the display, the
// instance lock or the settings file, so that --help and --version answer anywhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/capture_command/capture_command.h"

namespace pixalune {

enum class CommandLineAction {
    Run,           // start (or, with a capture request, ask the running copy)
    ShowHelp,      // print usageText() on standard output, exit 0
    ShowVersion,   // print versionText() on standard output, exit 0
    Refuse,        // print the error on standard error, exit 2
};

// The display system the program talks to; Automatic lets the session decide.
enum class PlatformChoice { Automatic, X11, Wayland };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    std::optional<CaptureCommand> capture;   // a request for the running copy
    PlatformChoice platform = PlatformChoice::Automatic;
    std::string error;   // one line without its newline, when action is Refuse
};

// The exit status of a refused command line, as command-line tools use for usage errors.
constexpr int kUsageExitStatus = 2;

// Options are read in order; the first --help, --version or error decides.
// Both "--capture screen" and "--capture=screen" are accepted.
CommandLine parseCommandLine(const std::vector<std::string>& args);
CommandLine parseCommandLine(int argc, const char* const* argv);

// The short English usage text, ending with a newline; its first line is "Usage: ...".
std::string usageText();

// "pixalune <version>" and a newline, the version being the build's project version.
std::string versionText();

}  // namespace pixalune
