/*
 * Lets a second process hand a capture command to the running copy over a named pipe. start makes
 * the first pipe instance with a DACL that names only the current user's SID, a hidden message
 * window on the calling thread, and a thread that runs serve. That thread connects one peer at a
 * time, checks the peer's user, reads one request line within a deadline and posts a
 * PendingRequest to the window. The window's handler runs the request through the Runner and
 * writes the reply. The stop event ends the thread's waits, and the destructor frees any requests
 * still queued.
 */
#include "platform/win32/capture_pipe.h"

#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <thread>

#include "platform/win32/message_window.h"

namespace pixalune {

namespace {

// Carries a PendingRequest pointer in lParam from the pipe thread to the window's thread, where
// run deletes it.
constexpr UINT kRequestMessage = WM_APP + 2;

// The SID of the user a token runs as, as text; empty when it cannot be read.
std::wstring tokenUserSid(HANDLE token)
{
    // The first call asks only for the size the TOKEN_USER needs; a size of zero means the token
    // could not be queried.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::string buffer(size, '\0');
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    wchar_t* text = nullptr;
    // ConvertSidToStringSidW allocates the text form, which is copied into sid and then released
    // with LocalFree.
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

// Empty when the process cannot be opened for a limited query or its token cannot be read; callers
// treat empty as unknown.
std::wstring processUserSid(DWORD processId)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return {};
    HANDLE token = nullptr;
    std::wstring sid;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        sid = tokenUserSid(token);
        ::CloseHandle(token);
    }
    ::CloseHandle(process);
    return sid;
}

std::wstring thisUserSid() { return processUserSid(::GetCurrentProcessId()); }

// Full access for this user alone; nobody else may open, or make, the pipe.
struct OwnerOnlySecurity {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    explicit OwnerOnlySecurity(const std::wstring& sid)
    {
        // A protected DACL (P, so no inherited entries) with a single entry that allows generic
        // all access (GA) to this SID and to no one else.
        const std::wstring descriptor = L"D:P(A;;GA;;;" + sid + L")";
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1,
                                                               &attributes.lpSecurityDescriptor, nullptr);
    }
    ~OwnerOnlySecurity()
    {
        if (attributes.lpSecurityDescriptor) ::LocalFree(attributes.lpSecurityDescriptor);
    }
    // start refuses to listen when the descriptor could not be made, rather than creating a pipe
    // with default security.
    bool valid() const { return attributes.lpSecurityDescriptor != nullptr; }
};

// Waits for an overlapped operation, the stop event or the deadline; the operation
// is cancelled unless it completed. Answers the bytes moved, or -1.
long long finishOverlapped(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stop, DWORD milliseconds)
{
    // Index 0 is the operation's event, so only WAIT_OBJECT_0 means the operation finished; the
    // stop event, a timeout or a failed wait all lead to cancellation.
    const HANDLE events[] = {overlapped.hEvent, stop};
    const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, milliseconds);
    DWORD moved = 0;
    if (woke != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return -1;
    }
    return ::GetOverlappedResult(pipe, &overlapped, &moved, FALSE) ? static_cast<long long>(moved) : -1;
}

void writeLine(HANDLE pipe, const std::string& line)
{
    // The pipe is overlapped: a reply smaller than its buffer completes at once.
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD written = 0;
    // A write that completes at once, or that fails with anything but ERROR_IO_PENDING, needs no
    // wait; a pending write gets two seconds before it is cancelled.
    if (!::WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &written, &overlapped) &&
        ::GetLastError() == ERROR_IO_PENDING && ::WaitForSingleObject(overlapped.hEvent, 2000) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &written, TRUE);
    }
    ::CloseHandle(overlapped.hEvent);
}

// One peer whose request is waiting for the loop; the pipe is closed, not
// disconnected, after the reply, so the peer still reads what was written.
struct PendingRequest {
    HANDLE pipe;
    CaptureCommand command;
};

}  // namespace

// The name includes both the user's SID and the logon session, so each user in each session gets a
// separate pipe; in session 1 the name ends in "-1".
std::wstring capturePipeName()
{
    const std::wstring sid = thisUserSid();
    if (sid.empty()) return {};
    // If the session cannot be read, session stays 0.
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return L"\\\\.\\pipe\\Pixalune-capture-" + sid + L"-" + std::to_wstring(session);
}

bool pipePeerIsThisUser(void* pipe, bool peerIsServer)
{
    // The peer's process ID comes from the pipe itself; when it cannot be read, the peer counts as
    // another user.
    ULONG peer = 0;
    const BOOL known = peerIsServer ? ::GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &peer)
                                    : ::GetNamedPipeClientProcessId(static_cast<HANDLE>(pipe), &peer);
    if (!known) return false;
    const std::wstring mine = thisUserSid();
    // When this process's own SID cannot be read, every peer is refused, so two empty SIDs never
    // count as a match.
    return !mine.empty() && processUserSid(peer) == mine;
}

// Shared by the listener, the pipe thread and the window's handler, the last two of which reach it
// through a raw pointer; the listener's destructor joins the thread, and the window is one of its
// members.
struct CapturePipeListener::State {
    std::wstring name;
    Runner runner;
    int requestTimeoutMs = kDefaultRequestTimeoutMs;
    OwnerOnlySecurity security{thisUserSid()};
    // Manual-reset, so once set it stays signalled for every later wait in serve, connect and
    // handlePeer.
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The instance made by start, which serve takes over; the destructor closes it only if serve
    // never took it.
    HANDLE first = INVALID_HANDLE_VALUE;
    std::unique_ptr<MessageWindow> window;
    std::thread thread;

    ~State()
    {
        if (first != INVALID_HANDLE_VALUE) ::CloseHandle(first);
        if (stop) ::CloseHandle(stop);
    }

    // Byte mode, overlapped so that waits can be cut short by the stop event, local clients only,
    // and both buffers one line long; only an instance made with firstOne fails when the name
    // already exists.
    HANDLE makeInstance(bool firstOne)
    {
        return ::CreateNamedPipeW(name.c_str(),
                                  PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                                      (firstOne ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                  PIPE_UNLIMITED_INSTANCES, kMaxLineLength, kMaxLineLength, 0, &security.attributes);
    }

    // The thread: one peer at a time is connected and read; its request goes to the
    // loop, and a new instance waits for the next peer meanwhile.
    void serve()
    {
        HANDLE pipe = first;
        first = INVALID_HANDLE_VALUE;
        // An instance that could not be made ends the thread.
        while (pipe != INVALID_HANDLE_VALUE) {
            if (connect(pipe)) {
                handlePeer(pipe);
            } else {
                ::CloseHandle(pipe);
            }
            // Stop is checked only between peers; the waits inside connect and handlePeer watch
            // for it themselves.
            if (::WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return;
            pipe = makeInstance(false);
        }
    }

    bool connect(HANDLE pipe)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // A peer that connected between CreateNamedPipe and this call shows up as
        // ERROR_PIPE_CONNECTED, which counts as connected; a pending connect waits with no timeout
        // until a peer arrives or stop is set.
        bool connected = ::ConnectNamedPipe(pipe, &overlapped) != FALSE;
        if (!connected) {
            const DWORD e = ::GetLastError();
            connected = e == ERROR_PIPE_CONNECTED ||
                        (e == ERROR_IO_PENDING && finishOverlapped(pipe, overlapped, stop, INFINITE) >= 0);
        }
        ::CloseHandle(overlapped.hEvent);
        return connected;
    }

    void handlePeer(HANDLE pipe)
    {
        // The client process must run as this user; any other peer gets the refused line and is
        // closed before anything is read.
        if (!pipePeerIsThisUser(pipe, false)) {
            writeLine(pipe, refusedReplyLine());
            ::CloseHandle(pipe);
            return;
        }
        CaptureRequestReader reader;
        // One deadline covers the whole request: with the default 2000 ms, if the first read
        // returns after 1500 ms, the next read may wait at most 500 ms.
        const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(requestTimeoutMs);
        while (reader.state() == CaptureRequestReader::State::Incomplete) {
            const ULONGLONG now = ::GetTickCount64();
            char buffer[kMaxLineLength];
            OVERLAPPED overlapped{};
            overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            DWORD got = 0;
            long long n = -1;
            // Once the deadline has passed, no read is started and n stays -1.
            if (now < deadline) {
                if (::ReadFile(pipe, buffer, sizeof buffer, &got, &overlapped))
                    n = got;
                else if (::GetLastError() == ERROR_IO_PENDING)
                    n = finishOverlapped(pipe, overlapped, stop, static_cast<DWORD>(deadline - now));
            }
            ::CloseHandle(overlapped.hEvent);
            // Zero bytes (the peer closed), a failed read, the deadline or stop each end the
            // reading.
            if (n <= 0) break;
            reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        if (reader.state() != CaptureRequestReader::State::Complete) {
            // A peer that said nothing whole in time, or closed, gets the reason if it still listens.
            writeLine(pipe, errorReplyLine(reader.state() == CaptureRequestReader::State::Invalid ? reader.problem()
                                                                                                 : "no request in time"));
            ::CloseHandle(pipe);
            return;
        }
        // From here the PendingRequest owns the pipe; it is closed by run, by the destructor's
        // drain, or just below if posting fails.
        auto* pending = new PendingRequest{pipe, reader.command()};
        if (!::PostMessageW(static_cast<HWND>(window->handle()), kRequestMessage, 0, reinterpret_cast<LPARAM>(pending))) {
            ::CloseHandle(pipe);
            delete pending;
        }
    }

    // On the loop's thread: runs the request and answers it.
    void run(PendingRequest* pending)
    {
        // The handle lives in a shared_ptr captured by the answer, so the pipe stays open as long
        // as any copy of the answer exists and is closed when the last one goes.
        std::shared_ptr<HANDLE> pipe(new HANDLE(pending->pipe), [](HANDLE* p) {
            if (*p != INVALID_HANDLE_VALUE) ::CloseHandle(*p);
            delete p;
        });
        const CaptureCommand command = pending->command;
        delete pending;
        // Shared between all copies of the answer, so only the first call writes a reply.
        auto answered = std::make_shared<bool>(false);
        const Answer answer = [pipe, answered](const std::string& failure) {
            if (*answered) return;
            *answered = true;
            writeLine(*pipe, failure.empty() ? doneReplyLine() : failedReplyLine(failure));
        };
        runner(command, answer);
        // When the runner returned without answering, done is written on its behalf.
        if (!*answered) answer({});
    }
};

std::unique_ptr<CapturePipeListener> CapturePipeListener::start(const std::wstring& name, Runner runner,
                                                                std::string& error, int requestTimeoutMs)
{
    auto state = std::make_unique<State>();
    state->name = name;
    state->runner = std::move(runner);
    state->requestTimeoutMs = requestTimeoutMs;
    // The name, the descriptor and the stop event are all checked before any pipe exists.
    if (name.empty() || !state->security.valid() || !state->stop) {
        error = "cannot make the capture pipe's security";
        return nullptr;
    }
    // The first instance fails when any other program already has the name: no
    // other program can pose as the running copy, nor be posed as.
    state->first = state->makeInstance(true);
    if (state->first == INVALID_HANDLE_VALUE) {
        error = "the capture pipe is taken (error " + std::to_string(::GetLastError()) + ")";
        return nullptr;
    }
    // The window and the thread capture the raw State pointer; State's address does not change
    // when the unique_ptr moves into the listener.
    State* raw = state.get();
    // The window is made on the calling thread, so requests run on that thread whenever its
    // message loop dispatches kRequestMessage.
    state->window = std::make_unique<MessageWindow>([raw](unsigned message, std::uintptr_t, std::intptr_t lParam) {
        if (message != kRequestMessage) return false;
        raw->run(reinterpret_cast<PendingRequest*>(lParam));
        return true;
    });
    if (!state->window->handle()) {
        error = "cannot make the capture pipe's window";
        return nullptr;
    }
    // The thread starts last, because handlePeer posts to the window's handle.
    state->thread = std::thread([raw] { raw->serve(); });
    return std::unique_ptr<CapturePipeListener>(new CapturePipeListener(std::move(state)));
}

CapturePipeListener::CapturePipeListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

CapturePipeListener::~CapturePipeListener()
{
    ::SetEvent(state_->stop);
    // Setting stop wakes the thread from its waits, so the join returns once the thread finishes
    // its current step.
    if (state_->thread.joinable()) state_->thread.join();
    // Requests the loop has not run yet: their peers get no answer but a closed pipe.
    MSG message;
    // Only this window's kRequestMessage entries are removed; each carries a PendingRequest whose
    // pipe and memory are freed here.
    while (::PeekMessageW(&message, static_cast<HWND>(state_->window->handle()), kRequestMessage, kRequestMessage,
                          PM_REMOVE)) {
        auto* pending = reinterpret_cast<PendingRequest*>(message.lParam);
        ::CloseHandle(pending->pipe);
        delete pending;
    }
}

}  // namespace pixalune
