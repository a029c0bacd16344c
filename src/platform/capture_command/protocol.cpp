/*
 * Builds the one-line requests and replies of the capture socket, and parses requests.
 * CaptureRequestReader::feed gathers a request piece by piece up to its first newline. finish then
 * matches it against "show" or "capture " plus a word, leaving the reader Complete or Invalid for
 * good. Reply text passes through replyWithText, which keeps it to one line within kMaxLineLength.
 */
#include "platform/capture_command/protocol.h"

namespace pixalune {

namespace {

constexpr std::string_view kRequestVerb = "capture ";
constexpr std::string_view kShowRequest = "show";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string replyWithText(std::string_view head, std::string_view text)
{
    std::string line(head);
    // Control bytes and DEL become spaces, while bytes of 0x80 and above pass through unchanged,
    // so UTF-8 text survives.
    for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    // The line is cut to 255 bytes so that the newline makes 256. The loop steps back over
    // continuation bytes to the lead byte, then drops the sequence if fewer bytes remain than it
    // announces: a line ending in lead 0xE2 plus one continuation byte loses both, leaving 253.
    if (line.size() > kMaxLineLength - 1) {
        line.resize(kMaxLineLength - 1);
        // Not in the middle of a UTF-8 sequence: a last sequence cut short goes whole.
        auto byte = [&line](std::size_t i) { return static_cast<unsigned char>(line[i]); };
        std::size_t lead = line.size();
        while (lead > 0 && (byte(lead - 1) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            --lead;
            const std::size_t length = byte(lead) >= 0xF0 ? 4 : byte(lead) >= 0xE0 ? 3 : byte(lead) >= 0xC0 ? 2 : 1;
            if (line.size() - lead < length) line.resize(lead);
        }
    }
    return line + "\n";
}

}  // namespace

std::string captureRequestLine(CaptureCommand command)
{
    if (command == CaptureCommand::ShowWindow) return std::string(kShowRequest) + "\n";
    return std::string(kRequestVerb) + std::string(captureCommandWord(command)) + "\n";
}

CaptureRequestReader::State CaptureRequestReader::feed(std::string_view bytes)
{
    // Once Complete or Invalid, the reader stays so, and bytes after the first newline or in later
    // pieces are ignored.
    if (state_ != State::Incomplete) return state_;
    const std::size_t end = bytes.find('\n');
    const std::string_view taken = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end);
    // The limit counts the newline. With 250 bytes gathered, a 6-byte piece without a newline is
    // accepted (256 bytes), but the newline that follows then needs 257, so the request turns
    // Invalid.
    if (line_.size() + taken.size() + (end == std::string_view::npos ? 0 : 1) > kMaxLineLength) {
        state_ = State::Invalid;
        problem_ = "request too long";
        return state_;
    }
    line_.append(taken);
    if (end != std::string_view::npos) finish(line_);
    return state_;
}

void CaptureRequestReader::finish(std::string_view line)
{
    // Matching is exact: "capture screen\r" fails as an unknown capture.
    if (line == kShowRequest) {
        command_ = CaptureCommand::ShowWindow;
        state_ = State::Complete;
        return;
    }
    if (!startsWith(line, kRequestVerb)) {
        state_ = State::Invalid;
        problem_ = "unknown request";
        return;
    }
    const std::optional<CaptureCommand> command = captureCommandFromWord(line.substr(kRequestVerb.size()));
    if (!command) {
        state_ = State::Invalid;
        problem_ = "unknown capture; expected screen, window or selection";
        return;
    }
    command_ = *command;
    state_ = State::Complete;
}

std::string doneReplyLine() { return "done\n"; }
std::string refusedReplyLine() { return "refused\n"; }
std::string failedReplyLine(std::string_view message) { return replyWithText("failed ", message); }
std::string errorReplyLine(std::string_view reason) { return replyWithText("error ", reason); }

}  // namespace pixalune
