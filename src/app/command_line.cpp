#include "app/command_line.h"

#include <optional>
#include <string_view>

#include "pixalune_version.h"

namespace pixalune {
namespace {

CommandLine refused(std::string error)
{
    CommandLine result;
    result.action = CommandLineAction::Refuse;
    result.error = "pixalune: " + std::move(error);
    return result;
}

std::optional<PlatformChoice> platformNamed(std::string_view word)
{
    if (word == "x11") return PlatformChoice::X11;
    if (word == "wayland") return PlatformChoice::Wayland;
    return std::nullopt;
}

struct ValueOption {
    std::string_view name;
    std::string_view choices;   // for the error line
};

constexpr ValueOption kCaptureOption{"--capture", "screen, window or selection"};
constexpr ValueOption kPlatformOption{"--platform", "x11 or wayland"};

// Splits "--name=value"; a bare "--name" has no value yet.
struct SplitOption {
    std::string_view name;
    std::optional<std::string_view> value;
};

SplitOption splitOption(std::string_view arg)
{
    const auto eq = arg.find('=');
    if (arg.starts_with("--") && eq != std::string_view::npos)
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    return {arg, std::nullopt};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const SplitOption option = splitOption(args[i]);
        const bool takesValue = option.name == kCaptureOption.name || option.name == kPlatformOption.name;

        if (!takesValue && option.value)
            return refused("option '" + std::string(option.name) + "' takes no value");
        if (option.name == "--help" || option.name == "-h") {
            result.action = CommandLineAction::ShowHelp;
            return result;
        }
        if (option.name == "--version") {
            result.action = CommandLineAction::ShowVersion;
            return result;
        }
        if (!takesValue) {
            if (option.name.starts_with("-"))
                return refused("unknown option '" + args[i] + "' (see pixalune --help)");
            return refused("unexpected argument '" + args[i] + "' (see pixalune --help)");
        }

        const ValueOption& valueOption = option.name == kCaptureOption.name ? kCaptureOption : kPlatformOption;
        std::optional<std::string_view> word = option.value;
        if (!word) {
            if (i + 1 == args.size())
                return refused("option '" + std::string(valueOption.name) + "' needs " + std::string(valueOption.choices));
            word = args[++i];
        }
        if (valueOption.name == kCaptureOption.name) {
            const auto capture = captureCommandFromWord(*word);
            if (!capture)
                return refused("unknown capture '" + std::string(*word) + "' for --capture (" +
                               std::string(valueOption.choices) + ")");
            result.capture = *capture;
        } else {
            const auto platform = platformNamed(*word);
            if (!platform)
                return refused("unknown platform '" + std::string(*word) + "' for --platform (" +
                               std::string(valueOption.choices) + ")");
            result.platform = *platform;
        }
    }
    return result;
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args);
}

std::string usageText()
{
    return "Usage: pixalune [OPTION]...\n"
           "Screen capture from the notification area. Without options, starts hidden:\n"
           "Print Screen captures the screen, Alt+Print Screen the active window.\n"
           "\n"
           "Options:\n"
           "  --capture screen|window|selection\n"
           "                      ask the running copy for a capture of the whole screen,\n"
           "                      the active window, or a rectangle dragged over the screen\n"
           "  --platform x11|wayland\n"
           "                      use this display system instead of the session's own\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "See pixalune(1) for the keys, files and environment variables.\n";
}

std::string versionText()
{
    return "pixalune " PIXALUNE_VERSION "\n";
}

}  // namespace pixalune
