// Bytes written to other programs' pipes, each by a thread of its own, so that a
// reader as slow as it likes never holds up the program's event loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <vector>

namespace pixalune {

class PipeWriters {
public:
    // A reader that takes none of the bytes for this long is given up.
    explicit PipeWriters(std::chrono::milliseconds stallLimit = std::chrono::seconds(10)) : stallLimit_(stallLimit) {}
    ~PipeWriters();  // waits for the writers, each at most the stall limit
    PipeWriters(const PipeWriters&) = delete;
    PipeWriters& operator=(const PipeWriters&) = delete;

    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    // Writes every byte `make` gives, on the writer's thread, to `fd`, then closes it;
    // takes the descriptor over. None (null) closes `fd` with nothing written. `make`
    // must not throw.
    void start(int fd, std::function<Bytes()> make);
    // Other work on a thread of its own, waited for as the writers are (the making
    // of bytes ahead of their demand). `work` must not throw.
    void run(std::function<void()> work);
    int inProgress();

private:
    struct Writer {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    void joinFinished();

    std::chrono::milliseconds stallLimit_;
    std::list<std::unique_ptr<Writer>> writers_;
};

}  // namespace pixalune
