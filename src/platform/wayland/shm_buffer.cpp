#include "platform/wayland/shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <limits>
#include <string>

#include "errors/errors.h"
#include "platform/posix/file_descriptor.h"

namespace pixalune {

ShmBuffer::~ShmBuffer()
{
    if (data) munmap(data, size);
}

ShmBufferPool::~ShmBufferPool()
{
    for (const auto& b : buffers_) forget(*b);
}

void ShmBufferPool::forget(ShmBuffer& b)
{
    if (b.buffer) wl_buffer_destroy(b.buffer);
    b.buffer = nullptr;
}

std::shared_ptr<ShmBuffer> ShmBufferPool::make(wl_shm* shm, const ShmLayout& l)
{
    const std::size_t size = l.stride * static_cast<std::size_t>(std::max(l.height, 0));
    constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (l.width <= 0 || l.height <= 0 || size == 0 || size > kLargest || l.stride > kLargest)
        throw Exception("Taille d'écran non gérée : " + std::to_string(l.width) + " x " + std::to_string(l.height));
    const FileDescriptor fd(memfd_create("pixalune-capture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd || ftruncate(fd.get(), static_cast<off_t>(size)) < 0)
        throw EOutOfMemory("Mémoire insuffisante pour la capture d'écran");
    // The compositor may not shrink it under us.
    fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK);
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (address == MAP_FAILED) throw EOutOfMemory("Mémoire insuffisante pour la capture d'écran");
    auto b = std::make_shared<ShmBuffer>();
    b->layout = l;
    b->data = static_cast<std::uint8_t*>(address);
    b->size = size;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd.get(), static_cast<std::int32_t>(size));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, l.width, l.height, static_cast<std::int32_t>(l.stride), l.format);
    // The buffer keeps the pool's memory, and the mapping here keeps the file: neither
    // the pool nor the descriptor is needed any more.
    wl_shm_pool_destroy(pool);
    return b;
}

ShmBuffer& ShmBufferPool::freeBuffer(wl_shm* shm, const ShmLayout& layout)
{
    ShmBuffer* found = nullptr;
    for (const auto& b : buffers_)
        if (!b->lent && b->layout == layout) found = b.get();
    if (!found) {
        buffers_.push_back(make(shm, layout));
        found = buffers_.back().get();
    }
    trim(found);
    return *found;
}

std::shared_ptr<std::uint8_t> ShmBufferPool::lend(ShmBuffer& buffer)
{
    buffer.lent = true;
    // The pointer keeps the memory mapped even after the pool has forgotten the buffer.
    std::shared_ptr<ShmBuffer> owner;
    for (const auto& b : buffers_)
        if (b.get() == &buffer) owner = b;
    return std::shared_ptr<std::uint8_t>(buffer.data, [owner](std::uint8_t*) { owner->lent = false; });
}

void ShmBufferPool::discard(ShmBuffer& buffer)
{
    auto it = std::find_if(buffers_.begin(), buffers_.end(), [&](const auto& b) { return b.get() == &buffer; });
    if (it == buffers_.end()) return;
    forget(**it);
    buffers_.erase(it);
}

void ShmBufferPool::releaseFree()
{
    std::erase_if(buffers_, [](const std::shared_ptr<ShmBuffer>& buffer) {
        if (buffer->lent) return false;
        forget(*buffer);
        return true;
    });
}

void ShmBufferPool::trim(const ShmBuffer* keep)
{
    for (bool lentToo : {false, true})
        for (auto it = buffers_.begin(); it != buffers_.end() && buffers_.size() > kKept;) {
            if (it->get() == keep || ((*it)->lent && !lentToo)) {
                ++it;
                continue;
            }
            forget(**it);
            it = buffers_.erase(it);
        }
}

}  // namespace pixalune
