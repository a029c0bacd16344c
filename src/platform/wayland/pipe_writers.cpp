#include "platform/wayland/pipe_writers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace pixalune {

namespace {

void writeAll(int fd, const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds stallLimit)
{
    // A reader that closes its end must not end the program: SIGPIPE is held back in
    // this thread alone, and the write then fails with EPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(stallLimit.count())) <= 0 || (p.revents & (POLLERR | POLLHUP))) break;
    }
    close(fd);
    // A SIGPIPE raised here is dropped with the thread.
    timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
}

}  // namespace

PipeWriters::~PipeWriters()
{
    for (auto& w : writers_) w->thread.join();
}

void PipeWriters::start(int fd, std::function<Bytes()> make)
{
    const auto stall = stallLimit_;
    try {
        run([fd, make = std::move(make), stall] {
            if (Bytes bytes = make())
                writeAll(fd, *bytes, stall);
            else
                close(fd);
        });
    } catch (...) {
        close(fd);
        throw;
    }
}

void PipeWriters::run(std::function<void()> work)
{
    joinFinished();
    auto writer = std::make_unique<Writer>();
    Writer* w = writer.get();
    writers_.push_back(std::move(writer));
    try {
        w->thread = std::thread([w, work = std::move(work)] {
            work();
            w->finished = true;
        });
    } catch (...) {
        writers_.pop_back();
        throw;
    }
}

int PipeWriters::inProgress()
{
    joinFinished();
    return static_cast<int>(writers_.size());
}

void PipeWriters::joinFinished()
{
    for (auto it = writers_.begin(); it != writers_.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = writers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace pixalune
