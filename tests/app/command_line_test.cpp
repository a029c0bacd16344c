// The command line, read before the program touches the display.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "pixalune_version.h"

namespace pixalune {
namespace {

using Action = CommandLineAction;
using Capture = CaptureCommand;
using Platform = PlatformChoice;

struct ArgvCase {
    std::vector<std::string> args;   // after the program name
    Action action;
    std::optional<Capture> capture;
    Platform platform;
    const char* error;   // the whole stderr line when refused, else ""
};

std::ostream& operator<<(std::ostream& os, const ArgvCase& c)
{
    os << "pixalune";
    for (const auto& a : c.args) os << " '" << a << "'";
    return os;
}

class CommandLineArgv : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(CommandLineArgv, ActionChoicesAndError)
{
    const ArgvCase& c = GetParam();
    const CommandLine parsed = parseCommandLine(c.args);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.error, c.error);
    if (c.action == Action::Run) {
        EXPECT_EQ(parsed.capture, c.capture);
        EXPECT_EQ(parsed.platform, c.platform);
    }
}

constexpr auto Run = Action::Run;
constexpr auto Help = Action::ShowHelp;
constexpr auto Version = Action::ShowVersion;
constexpr auto Refuse = Action::Refuse;
constexpr std::optional<Capture> NoCapture;
constexpr auto Auto = Platform::Automatic;

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineArgv,
    ::testing::Values(
        ArgvCase{{}, Run, NoCapture, Auto, ""},
        ArgvCase{{"--help"}, Help, NoCapture, Auto, ""},
        ArgvCase{{"-h"}, Help, NoCapture, Auto, ""},
        ArgvCase{{"--version"}, Version, NoCapture, Auto, ""},
        // the first deciding option wins, as options are read in order
        ArgvCase{{"--version", "--help"}, Version, NoCapture, Auto, ""},
        ArgvCase{{"--help", "--bogus"}, Help, NoCapture, Auto, ""},
        ArgvCase{{"--bogus", "--help"}, Refuse, NoCapture, Auto,
                 "pixalune: unknown option '--bogus' (see pixalune --help)"},
        ArgvCase{{"--capture", "screen", "--version"}, Version, NoCapture, Auto, ""},
        // capture and platform, in both spellings
        ArgvCase{{"--capture", "screen"}, Run, Capture::Screen, Auto, ""},
        ArgvCase{{"--capture", "window"}, Run, Capture::Window, Auto, ""},
        ArgvCase{{"--capture=selection"}, Run, Capture::Selection, Auto, ""},
        ArgvCase{{"--platform", "x11"}, Run, NoCapture, Platform::X11, ""},
        ArgvCase{{"--platform=wayland"}, Run, NoCapture, Platform::Wayland, ""},
        ArgvCase{{"--platform", "wayland", "--capture", "window"}, Run, Capture::Window, Platform::Wayland, ""},
        ArgvCase{{"--capture", "screen", "--capture", "selection"}, Run, Capture::Selection, Auto, ""},
        // refusals: one line each
        ArgvCase{{"--bogus"}, Refuse, NoCapture, Auto, "pixalune: unknown option '--bogus' (see pixalune --help)"},
        ArgvCase{{"-x"}, Refuse, NoCapture, Auto, "pixalune: unknown option '-x' (see pixalune --help)"},
        ArgvCase{{"-"}, Refuse, NoCapture, Auto, "pixalune: unknown option '-' (see pixalune --help)"},
        ArgvCase{{"--Help"}, Refuse, NoCapture, Auto, "pixalune: unknown option '--Help' (see pixalune --help)"},
        ArgvCase{{"-platform", "xcb"}, Refuse, NoCapture, Auto,
                 "pixalune: unknown option '-platform' (see pixalune --help)"},
        ArgvCase{{"screen"}, Refuse, NoCapture, Auto, "pixalune: unexpected argument 'screen' (see pixalune --help)"},
        ArgvCase{{""}, Refuse, NoCapture, Auto, "pixalune: unexpected argument '' (see pixalune --help)"},
        ArgvCase{{"--version=2"}, Refuse, NoCapture, Auto, "pixalune: option '--version' takes no value"},
        ArgvCase{{"--help=x"}, Refuse, NoCapture, Auto, "pixalune: option '--help' takes no value"},
        ArgvCase{{"--capture"}, Refuse, NoCapture, Auto,
                 "pixalune: option '--capture' needs screen, window or selection"},
        ArgvCase{{"--platform"}, Refuse, NoCapture, Auto, "pixalune: option '--platform' needs x11 or wayland"},
        ArgvCase{{"--capture", "desktop"}, Refuse, NoCapture, Auto,
                 "pixalune: unknown capture 'desktop' for --capture (screen, window or selection)"},
        ArgvCase{{"--capture", "Screen"}, Refuse, NoCapture, Auto,
                 "pixalune: unknown capture 'Screen' for --capture (screen, window or selection)"},
        ArgvCase{{"--capture="}, Refuse, NoCapture, Auto,
                 "pixalune: unknown capture '' for --capture (screen, window or selection)"},
        // a value option takes the next word whatever it is, as getopt does
        ArgvCase{{"--capture", "--help"}, Refuse, NoCapture, Auto,
                 "pixalune: unknown capture '--help' for --capture (screen, window or selection)"},
        ArgvCase{{"--platform", "xcb"}, Refuse, NoCapture, Auto,
                 "pixalune: unknown platform 'xcb' for --platform (x11 or wayland)"},
        ArgvCase{{"--platform=x11", "extra"}, Refuse, NoCapture, Auto,
                 "pixalune: unexpected argument 'extra' (see pixalune --help)"}));

TEST(CommandLine, ReadsArgvAfterTheProgramName)
{
    const char* argv[] = {"--capture", "--platform", "wayland", nullptr};
    // argv[0] is the program's name, so "--capture" there is not an option.
    const CommandLine parsed = parseCommandLine(3, argv);
    EXPECT_EQ(parsed.action, Action::Run);
    EXPECT_EQ(parsed.platform, Platform::Wayland);
    EXPECT_EQ(parsed.capture, NoCapture);
    EXPECT_EQ(parseCommandLine(0, argv).action, Action::Run);
}

TEST(CommandLine, UsageTextStartsWithUsageAndNamesEveryOption)
{
    const std::string text = usageText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: pixalune [OPTION]...");
    for (const char* option : {"--capture screen|window|selection", "--platform x11|wayland", "-h, --help",
                               "--version"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    EXPECT_EQ(text.back(), '\n');
}

TEST(CommandLine, VersionTextIsTheProjectVersion)
{
    EXPECT_EQ(versionText(), std::string("pixalune ") + PIXALUNE_VERSION + "\n");
    // a real dotted version, not an empty substitution
    EXPECT_STRNE(PIXALUNE_VERSION, "");
    EXPECT_NE(std::string(PIXALUNE_VERSION).find('.'), std::string::npos);
}

}  // namespace
}  // namespace pixalune
