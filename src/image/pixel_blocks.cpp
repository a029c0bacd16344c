/*
 * Keeps large byte blocks alive between uses so their pages need not be mapped and cleared a
 * second time, and records each use of that kept memory in two process-wide atomics.
 * PixelBlockPool hands out blocks as shared_ptrs whose deleter sends large ones back to a short
 * waiting list; a later acquire reuses a waiting block only when it is at most twice the request.
 * KeptBytes and KeptBuffer each hold one vector or malloc block that a caller takes, uses and
 * gives back, and they keep only the larger of the two. Each take, give-back and reserve calls
 * markKeptMemoryUse, so comparing two readings of the time and the count shows whether kept memory
 * was used in between.
 */
#include "image/pixel_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

namespace pixalune {

namespace {

// A raw tick count, so a plain integer atomic can hold it; it is set during static initialisation,
// so idle time counts from start-up until the first use.
std::atomic<std::chrono::steady_clock::rep> lastUse{std::chrono::steady_clock::now().time_since_epoch().count()};
// Counts every mark; two equal readings mean no take, give-back or reserve happened between them.
std::atomic<std::uint64_t> uses{0};

}  // namespace

std::chrono::steady_clock::time_point lastKeptMemoryUse()
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUse.load()));
}

std::uint64_t keptMemoryUses()
{
    return uses.load();
}

void markKeptMemoryUse(std::chrono::steady_clock::time_point when)
{
    lastUse.store(when.time_since_epoch().count());
    uses.fetch_add(1);
}

namespace {

constexpr std::size_t kMostWaitingBlocks = 2;
constexpr std::size_t kPageSize = 4096;

// Writes a byte in every page, so that the system maps them all now.
void touchPages(std::uint8_t* data, std::size_t size)
{
    // Offsets 0, 4096, 8192 and so on: a size of 0 writes nothing, and 5000 writes bytes 0 and
    // 4096.
    for (std::size_t i = 0; i < size; i += kPageSize) data[i] = 0;
}

}  // namespace

PixelBlockPool::~PixelBlockPool()
{
    for (const Block& b : waiting_) std::free(b.data);
}

std::shared_ptr<std::uint8_t> PixelBlockPool::acquire(std::size_t size)
{
    markKeptMemoryUse();
    // Smaller requests skip the lock: no waiting block can pass the twice-as-large test for them,
    // since every waiting block is at least kKeptBlockMinimum.
    if (size >= kKeptBlockMinimum) {
        std::lock_guard lock(mutex_);
        // The smallest waiting block that holds `size` without wasting more than as much again.
        auto best = waiting_.end();
        // With waiting blocks of 4 MiB and 8 MiB and a 3 MiB request, only 4 MiB qualifies (8/2 =
        // 4 > 3), so it is taken.
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
            if (it->capacity >= size && it->capacity / 2 <= size && (best == waiting_.end() || it->capacity < best->capacity))
                best = it;
        if (best != waiting_.end()) {
            // Copied before erase, which invalidates `best`.
            const Block block = *best;
            waiting_.erase(best);
            return share(block);
        }
    }
    // A new block's capacity is exactly `size`, and that is the capacity it will later wait with.
    return share(allocate(size));
}

void PixelBlockPool::reserve(std::size_t size)
{
    markKeptMemoryUse();
    {
        std::lock_guard lock(mutex_);
        for (const Block& b : waiting_)
            if (b.capacity >= size && b.capacity / 2 <= size) return;
    }
    // Allocated and written outside the lock, so acquire is not held up while pages are mapped.
    Block block = allocate(size);
    touchPages(block.data, block.capacity);
    // A size below kKeptBlockMinimum is freed here at once, so reserving such a size leaves
    // nothing waiting.
    release(block);
}

std::size_t PixelBlockPool::waitingBytes() const
{
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const Block& b : waiting_) total += b.capacity;
    return total;
}

void PixelBlockPool::releaseWaiting()
{
    std::vector<Block> freed;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and freed after it, so no other thread waits on free.
        freed.swap(waiting_);
    }
    for (const Block& b : freed) std::free(b.data);
}

PixelBlockPool::Block PixelBlockPool::allocate(std::size_t size)
{
    // malloc(0) may return null; asking for at least one byte keeps a zero size from throwing,
    // while the recorded capacity stays 0.
    auto* data = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)));
    if (!data) throw std::bad_alloc();
    return {data, size};
}

std::shared_ptr<std::uint8_t> PixelBlockPool::share(Block block)
{
    // The deleter keeps `this`, so the pool must outlive every block it shared. It also carries
    // the capacity, which the shared_ptr alone does not know.
    return std::shared_ptr<std::uint8_t>(block.data, [this, capacity = block.capacity](std::uint8_t* data) {
        release({data, capacity});
    });
}

void PixelBlockPool::release(Block block)
{
    // Small blocks are freed without the lock and without marking a use.
    if (block.capacity < kKeptBlockMinimum) {
        std::free(block.data);
        return;
    }
    markKeptMemoryUse();  // kept again, maybe after a release: the idle time starts over
    std::lock_guard lock(mutex_);
    waiting_.push_back(block);
    // Blocks are appended in release order, so the front is the oldest. With A and B waiting,
    // releasing C makes three, and A is freed.
    if (waiting_.size() > kMostWaitingBlocks) {
        std::free(waiting_.front().data);  // the one let go longest ago
        waiting_.erase(waiting_.begin());
    }
}

// Never destroyed: a picture kept in a static may let go of its block after every
// other static object is gone.
PixelBlockPool& pixelBlocks()
{
    static PixelBlockPool* const instance = new PixelBlockPool;
    return *instance;
}

std::vector<std::uint8_t> KeptBytes::take(std::size_t size)
{
    // The kept vector is swapped out under the lock, so a second take at the same time gets an
    // empty vector and allocates.
    markKeptMemoryUse();
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(mutex_);
        bytes.swap(kept_);
    }
    // Shrinking keeps the capacity. A kept 5 MB vector taken at 3 MB still reports 5 MB to
    // giveBack.
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> KeptBytes::takeAtLeast(std::size_t size)
{
    markKeptMemoryUse();
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(mutex_);
        bytes.swap(kept_);
    }
    if (bytes.size() < size) bytes.resize(size);
    return bytes;
}

void KeptBytes::giveBack(std::vector<std::uint8_t>&& bytes)
{
    // Capacity is what counts, not length. On either early return the caller's vector is left as
    // it was and stays the caller's.
    if (bytes.capacity() < kKeptBlockMinimum) return;
    markKeptMemoryUse();
    // Declared before the lock_guard, so the vector it replaces is destroyed after the mutex is
    // unlocked.
    std::vector<std::uint8_t> dropped;
    std::lock_guard lock(mutex_);
    if (bytes.capacity() <= kept_.capacity()) return;
    dropped.swap(kept_);
    kept_.swap(bytes);
}

void KeptBytes::reserve(std::size_t size)
{
    markKeptMemoryUse();
    std::lock_guard lock(mutex_);
    if (kept_.size() >= size) return;
    // Only the new tail is zero-filled; bytes already kept keep their values.
    kept_.resize(size);  // written with zeros: every page is mapped now
}

std::size_t KeptBytes::keptSize() const
{
    std::lock_guard lock(mutex_);
    return kept_.size();
}

void KeptBytes::release()
{
    // Destroyed after `lock` is released, so the memory is freed outside the mutex.
    std::vector<std::uint8_t> freed;
    std::lock_guard lock(mutex_);
    freed.swap(kept_);
}

KeptBuffer::~KeptBuffer()
{
    std::free(kept_.data);
}

KeptBuffer::Block KeptBuffer::take()
{
    markKeptMemoryUse();
    std::lock_guard lock(mutex_);
    // After this the kept block is empty, and a concurrent take gets {nullptr, 0}.
    const Block block = kept_;
    kept_ = {};
    return block;
}

void KeptBuffer::giveBack(Block block)
{
    if (block.size >= kKeptBlockMinimum) {
        markKeptMemoryUse();
        std::lock_guard lock(mutex_);
        // Whichever block is smaller ends up in `block` and is freed below outside the lock. Given
        // 3 MB against a kept 2 MB, the 2 MB block is freed. free of the null data of an empty
        // kept block does nothing.
        if (block.size > kept_.size) std::swap(block, kept_);
    }
    std::free(block.data);
}

void KeptBuffer::reserve(std::size_t size)
{
    markKeptMemoryUse();
    std::lock_guard lock(mutex_);
    if (kept_.size >= size) return;
    // realloc of a null pointer allocates fresh. On failure kept_ is unchanged and still owns its
    // old memory.
    auto* data = static_cast<std::uint8_t*>(std::realloc(kept_.data, size));
    if (!data) throw std::bad_alloc();
    // Only the new tail is written: growing from 4 MiB to 6 MiB touches 2 MiB starting at offset 4
    // MiB.
    touchPages(data + kept_.size, size - kept_.size);
    kept_ = {data, size};
}

std::size_t KeptBuffer::keptSize() const
{
    std::lock_guard lock(mutex_);
    return kept_.size;
}

void KeptBuffer::release()
{
    Block freed;
    {
        std::lock_guard lock(mutex_);
        std::swap(freed, kept_);
    }
    std::free(freed.data);
}

}  // namespace pixalune
