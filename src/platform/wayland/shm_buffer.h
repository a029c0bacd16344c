// The wl_shm buffers the compositor copies the screen into, in memory files of our
// own. A picture copied in the held image's own layout keeps its buffer's memory as
// its pixels, so that a capture costs the compositor's copy and nothing more: the
// buffer is then lent, and captures made while a picture uses it go into another
// one. At most two buffers are kept known to the compositor: the one the held
// picture uses and the one the next capture goes into. A picture kept longer keeps
// only its own mapping, given back when its last copy goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_shm;
struct wl_buffer;

namespace pixalune {

struct ShmLayout {
    std::uint32_t format = 0;  // a wl_shm code
    int width = 0, height = 0;
    std::size_t stride = 0;
    friend bool operator==(const ShmLayout&, const ShmLayout&) = default;
};

// One memory file mapped here, and the compositor's buffer over it while it is kept.
struct ShmBuffer {
    ShmLayout layout;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    wl_buffer* buffer = nullptr;
    // A picture uses its memory as pixels: the last copy of that picture clears it,
    // from whatever thread lets go of it.
    std::atomic<bool> lent{false};

    ShmBuffer() = default;
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    ~ShmBuffer();  // unmaps it from this process
};

class ShmBufferPool {
public:
    static constexpr std::size_t kKept = 2;

    ShmBufferPool() = default;
    // Destroys every buffer kept; the memory of one a picture still uses stays mapped until that picture goes.
    ~ShmBufferPool();
    ShmBufferPool(const ShmBufferPool&) = delete;
    ShmBufferPool& operator=(const ShmBufferPool&) = delete;

    // A buffer of this layout that no picture uses: a kept one, else a new one.
    // Throws Exception when the layout is out of range or memory cannot be had.
    ShmBuffer& freeBuffer(wl_shm* shm, const ShmLayout& layout);
    // The buffer's memory as a picture's pixels: the buffer counts as lent until the
    // last copy of the returned pointer is gone.
    std::shared_ptr<std::uint8_t> lend(ShmBuffer& buffer);
    // Forgets a buffer the compositor will not take any more (the output changed mode).
    void discard(ShmBuffer& buffer);
    // Buffers known to the compositor.
    std::size_t count() const { return buffers_.size(); }
    // Destroys every buffer no picture uses.
    void releaseFree();

private:
    static std::shared_ptr<ShmBuffer> make(wl_shm* shm, const ShmLayout& layout);
    static void forget(ShmBuffer& buffer);
    // Lets go of buffers beyond kKept, never `keep`: free ones first, then lent ones,
    // which their pictures keep mapped.
    void trim(const ShmBuffer* keep);

    std::vector<std::shared_ptr<ShmBuffer>> buffers_;
};

}  // namespace pixalune
