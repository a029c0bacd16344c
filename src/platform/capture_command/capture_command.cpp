/*
 * Maps capture commands to and from their words through one table, so both directions agree;
 * ShowWindow has no entry, so it has no word.
 */
#include "platform/capture_command/capture_command.h"

namespace pixalune {

namespace {

struct WordOf {
    CaptureCommand command;
    std::string_view word;
};
constexpr WordOf kWords[] = {
    {CaptureCommand::Screen, "screen"},
    {CaptureCommand::Window, "window"},
    {CaptureCommand::Selection, "selection"},
};

}  // namespace

std::optional<CaptureCommand> captureCommandFromWord(std::string_view word)
{
    for (const WordOf& w : kWords)
        if (w.word == word) return w.command;
    // Matching is exact and case-sensitive, so "Screen" gives nothing.
    return std::nullopt;
}

std::string_view captureCommandWord(CaptureCommand command)
{
    for (const WordOf& w : kWords)
        if (w.command == command) return w.word;
    // A command without a table entry gets an empty word.
    return {};
}

}  // namespace pixalune
