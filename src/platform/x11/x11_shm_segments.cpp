#include "platform/x11/x11_shm_segments.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

#include "platform/x11/xcb_util.h"

namespace pixalune {

ShmSegment::~ShmSegment()
{
    if (address) shmdt(address);
}

ShmSegmentPool::~ShmSegmentPool()
{
    for (const auto& segment : segments_) detach(*segment);
    if (!segments_.empty()) xcb_flush(connection_);
}

std::shared_ptr<ShmSegment> ShmSegmentPool::attach(std::size_t size)
{
    const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0) return nullptr;
    void* address = shmat(shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    auto segment = std::make_shared<ShmSegment>();
    segment->address = static_cast<std::uint8_t*>(address);
    segment->size = size;
    segment->id = xcb_generate_id(connection_);
    auto error = xcb::own(xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment->id, shmid, 0)));
    // Marked for removal now: the system frees it once both sides have detached.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error) return nullptr;  // unmapped by the segment's destructor
    return segment;
}

void ShmSegmentPool::detach(const ShmSegment& segment)
{
    xcb_shm_detach(connection_, segment.id);
}

ShmSegment* ShmSegmentPool::freeSegment(std::size_t size, std::size_t preferredSize)
{
    ShmSegment* found = nullptr;
    for (const auto& segment : segments_)
        if (!segment->lent && segment->size >= size && (!found || segment->size < found->size)) found = segment.get();
    if (!found) {
        auto made = attach(std::max(size, preferredSize));
        if (!made) return nullptr;
        found = made.get();
        segments_.push_back(std::move(made));
    }
    trim(found);
    return found;
}

std::shared_ptr<std::uint8_t> ShmSegmentPool::lend(ShmSegment& segment)
{
    segment.lent = true;
    // The pointer keeps the segment mapped even after the pool is gone.
    std::shared_ptr<ShmSegment> owner;
    for (const auto& s : segments_)
        if (s.get() == &segment) owner = s;
    return std::shared_ptr<std::uint8_t>(segment.address, [owner](std::uint8_t*) { owner->lent = false; });
}

void ShmSegmentPool::releaseFree()
{
    const std::size_t before = segments_.size();
    std::erase_if(segments_, [this](const std::shared_ptr<ShmSegment>& segment) {
        if (segment->lent) return false;
        detach(*segment);
        return true;
    });
    if (segments_.size() != before) xcb_flush(connection_);
}

void ShmSegmentPool::trim(const ShmSegment* keep)
{
    for (auto it = segments_.begin(); it != segments_.end() && segments_.size() > kKept;) {
        if ((*it)->lent || it->get() == keep) {
            ++it;
            continue;
        }
        detach(**it);
        it = segments_.erase(it);
    }
}

}  // namespace pixalune
