#include "app/quick_answers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/capture_client.h"

namespace pixalune {

namespace {

// A closed or full standard output is an error like any other, not a silent success.
int printAnswer(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pixalune: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<int> answerWithoutWindows(const CommandLine& commandLine)
{
    switch (commandLine.action) {
    case CommandLineAction::ShowHelp:
        return printAnswer(usageText());
    case CommandLineAction::ShowVersion:
        return printAnswer(versionText());
    case CommandLineAction::Refuse:
        std::fprintf(stderr, "%s\n", commandLine.error.c_str());
        return kUsageExitStatus;
    case CommandLineAction::Run:
        break;
    }
    // A request for the running copy: no display, no lock, no window of its own.
    if (commandLine.capture) return runCaptureClient(*commandLine.capture);
    return std::nullopt;
}

}  // namespace pixalune
