// Large blocks of bytes kept for reuse. A picture of a screen's size takes tens of
// megabytes, and memory the process has never written costs far more to write the
// first time (the system maps and clears each page then) than memory it has written
// before. So a large block one picture lets go of waits for the next picture that
// needs as much, and the buffers of a save wait for the next save.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pixalune {

// When a kept block or buffer was last taken, given back or made ready: memory kept
// for reuse is given back once the program has gone a while without using it.
std::chrono::steady_clock::time_point lastKeptMemoryUse();
// How many times kept memory has been used since the start: what was released and
// not used since needs no second release.
std::uint64_t keptMemoryUses();
// Taking, giving back or reserving marks the use; a test may mark another moment.
void markKeptMemoryUse(std::chrono::steady_clock::time_point when = std::chrono::steady_clock::now());

// Blocks from this size up are kept when let go; smaller ones are simply freed.
constexpr std::size_t kKeptBlockMinimum = std::size_t{1} << 20;

// The blocks that wait, two at most.
class PixelBlockPool {
public:
    PixelBlockPool() = default;
    // Blocks handed out must all be gone first.
    ~PixelBlockPool();
    PixelBlockPool(const PixelBlockPool&) = delete;
    PixelBlockPool& operator=(const PixelBlockPool&) = delete;

    // At least `size` bytes, content unspecified: a waiting block when one fits (not
    // more than twice as large), else a new one. When the last owner lets go of a
    // large block it waits (two at most: the one let go longest ago is freed).
    std::shared_ptr<std::uint8_t> acquire(std::size_t size);
    // Makes a block of at least `size` bytes wait, its pages written once; nothing
    // happens when one that fits waits already.
    void reserve(std::size_t size);
    // The bytes of the blocks that wait, unused.
    std::size_t waitingBytes() const;
    // Frees the blocks that wait; blocks in use are untouched.
    void releaseWaiting();

private:
    struct Block {
        std::uint8_t* data;
        std::size_t capacity;
    };
    static Block allocate(std::size_t size);
    std::shared_ptr<std::uint8_t> share(Block block);
    void release(Block block);

    mutable std::mutex mutex_;
    std::vector<Block> waiting_;
};

// The program's pool, which every picture's pixels come from.
PixelBlockPool& pixelBlocks();

// One kept byte vector for one use (the GIF frame's indices, the JPEG stream): taken
// by a save and given back after it.
class KeptBytes {
public:
    // A vector of `size` bytes: the kept one when there is one (holding what it held
    // before, zeros past its former size), else a new one of zeros.
    std::vector<std::uint8_t> take(std::size_t size);
    // The same, keeping the kept vector's own length when it is at least `size`.
    std::vector<std::uint8_t> takeAtLeast(std::size_t size);
    // Keeps `bytes` for the next take when it is large and larger than what is kept.
    void giveBack(std::vector<std::uint8_t>&& bytes);
    // Makes the kept vector at least `size` bytes long, its pages written once.
    void reserve(std::size_t size);
    std::size_t keptSize() const;
    // Frees the kept vector; one taken meanwhile is its taker's.
    void release();

private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> kept_;
};

// One kept buffer from malloc for one use that grows it with realloc (the JPEG
// stream): a large buffer then grows by moving its pages, without a copy.
class KeptBuffer {
public:
    struct Block {
        std::uint8_t* data = nullptr;  // from malloc; std::free'd by whoever holds it
        std::size_t size = 0;
    };
    ~KeptBuffer();

    // The kept block (empty when none), now the caller's.
    Block take();
    // Keeps `block` when it is large and larger than the kept one; frees it otherwise.
    void giveBack(Block block);
    // Makes the kept block at least `size` bytes long, its pages written once.
    void reserve(std::size_t size);
    std::size_t keptSize() const;
    // Frees the kept block; one taken meanwhile is its taker's.
    void release();

private:
    mutable std::mutex mutex_;
    Block kept_;
};

}  // namespace pixalune
