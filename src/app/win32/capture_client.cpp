// The capture command's client on Windows: the request through the running copy's
// named pipe (platform/win32/capture_pipe.h), with the same outcomes, messages and
// exit statuses as over the socket on Linux.
#include "app/capture_client.h"

#include <windows.h>

#include <cstdio>

#include "output/win32/wide_path.h"
#include "platform/capture_command/protocol.h"
#include "platform/win32/capture_pipe.h"

namespace pixalune {

namespace {

constexpr int kClientConnectTimeoutMs = 5000;
// A capture on a loaded machine takes seconds; a failure is answered before its error box.
constexpr int kClientReplyTimeoutMs = 60000;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return utf8FromWide(message);
}

// Opens the pipe, waiting while every instance is busy, until the deadline.
HANDLE openPipe(const std::wstring& name, ULONGLONG deadline, DWORD& error)
{
    for (;;) {
        HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        error = ::GetLastError();
        const ULONGLONG now = ::GetTickCount64();
        if (error != ERROR_PIPE_BUSY || now >= deadline) return INVALID_HANDLE_VALUE;
        ::WaitNamedPipeW(name.c_str(), static_cast<DWORD>(deadline - now));
    }
}

// One overlapped transfer within `milliseconds`; the bytes moved, or -1 (error set;
// WAIT_TIMEOUT on the deadline).
long long transfer(HANDLE pipe, bool reading, void* data, DWORD size, DWORD milliseconds, DWORD& error)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD moved = 0;
    const BOOL done = reading ? ::ReadFile(pipe, data, size, &moved, &overlapped)
                              : ::WriteFile(pipe, data, size, &moved, &overlapped);
    long long result = done ? static_cast<long long>(moved) : -1;
    if (!done) {
        error = ::GetLastError();
        if (error == ERROR_IO_PENDING) {
            if (::WaitForSingleObject(overlapped.hEvent, milliseconds) == WAIT_OBJECT_0 &&
                ::GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) {
                result = moved;
            } else {
                error = ::GetLastError() == ERROR_IO_PENDING ? WAIT_TIMEOUT : ::GetLastError();
                ::CancelIoEx(pipe, &overlapped);
                ::GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
                if (error == 0 || error == ERROR_IO_INCOMPLETE) error = WAIT_TIMEOUT;
            }
        }
    }
    ::CloseHandle(overlapped.hEvent);
    return result;
}

}  // namespace

CaptureAnswer askRunningCopy(const std::string& path, CaptureCommand command, int connectTimeoutMs,
                             int replyTimeoutMs)
{
    CaptureAnswer answer;
    answer.path = path;
    auto outcome = [&answer](CaptureAnswer::Outcome o, std::string detail) {
        answer.outcome = o;
        answer.detail = std::move(detail);
        return answer;
    };
    const auto name = wideFromUtf8(path);
    if (path.empty() || !name) return outcome(CaptureAnswer::Outcome::NotRunning, "no user to name the pipe after");

    DWORD error = 0;
    HANDLE pipe = openPipe(*name, ::GetTickCount64() + static_cast<ULONGLONG>(connectTimeoutMs), error);
    if (pipe == INVALID_HANDLE_VALUE) {
        if (error == ERROR_FILE_NOT_FOUND) return outcome(CaptureAnswer::Outcome::NotRunning, systemMessage(error));
        if (error == ERROR_PIPE_BUSY) return outcome(CaptureAnswer::Outcome::NoAnswer, "");
        return outcome(CaptureAnswer::Outcome::Unreachable, systemMessage(error));
    }
    struct Close {
        HANDLE pipe;
        ~Close() { ::CloseHandle(pipe); }
    } close{pipe};
    // Only this user may make the pipe; a server of another user is not spoken to.
    if (!pipePeerIsThisUser(pipe, true)) return outcome(CaptureAnswer::Outcome::Refused, "");

    std::string request = captureRequestLine(command);
    if (transfer(pipe, false, request.data(), static_cast<DWORD>(request.size()), static_cast<DWORD>(connectTimeoutMs),
                 error) != static_cast<long long>(request.size()))
        return outcome(CaptureAnswer::Outcome::NoAnswer, error == WAIT_TIMEOUT ? "" : systemMessage(error));

    std::string line;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(replyTimeoutMs);
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return outcome(CaptureAnswer::Outcome::NoAnswer, "timeout");
        char buffer[kMaxLineLength];
        const long long n = transfer(pipe, true, buffer, sizeof buffer, static_cast<DWORD>(deadline - now), error);
        if (n < 0 && error == WAIT_TIMEOUT) return outcome(CaptureAnswer::Outcome::NoAnswer, "timeout");
        if (n < 0 && (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED))
            return outcome(CaptureAnswer::Outcome::NoAnswer, "closed");
        if (n < 0) return outcome(CaptureAnswer::Outcome::NoAnswer, systemMessage(error));
        line.append(buffer, static_cast<std::size_t>(n));
        if (const auto end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            break;
        }
        if (line.size() >= kMaxLineLength) return outcome(CaptureAnswer::Outcome::NoAnswer, "too long");
    }
    if (line == "done") return outcome(CaptureAnswer::Outcome::Done, "");
    if (line == "refused") return outcome(CaptureAnswer::Outcome::Refused, "");
    if (startsWith(line, "failed ")) return outcome(CaptureAnswer::Outcome::Failed, line.substr(7));
    if (startsWith(line, "error ")) return outcome(CaptureAnswer::Outcome::Rejected, line.substr(6));
    return outcome(CaptureAnswer::Outcome::Unexpected, line);
}

int runCaptureClient(CaptureCommand command)
{
    const CaptureAnswer answer =
        askRunningCopy(utf8FromWide(capturePipeName()), command, kClientConnectTimeoutMs, kClientReplyTimeoutMs);
    if (answer.outcome == CaptureAnswer::Outcome::Done) return 0;
    std::fprintf(stderr, "pixalune: %s\n", describeAnswer(answer, command).c_str());
    return 1;
}

}  // namespace pixalune
