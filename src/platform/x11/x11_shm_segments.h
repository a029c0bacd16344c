// The shared-memory segments (MIT-SHM) the X server writes the screen into. A
// picture read into a segment keeps it as its own pixels, so a grab costs the
// server's copy and nothing more; the segment is free again once the last copy of
// that picture is gone, and a grab made meanwhile takes another one.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pixalune {

struct ShmSegment {
    xcb_shm_seg_t id = 0;
    std::uint8_t* address = nullptr;
    std::size_t size = 0;
    bool lent = false;  // a picture uses it as its pixels

    ShmSegment() = default;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment();  // unmaps it from this process
};

class ShmSegmentPool {
public:
    // Segments kept attached: the one a held picture uses and the one the next grab reads into.
    static constexpr std::size_t kKept = 2;

    explicit ShmSegmentPool(xcb_connection_t* connection) : connection_(connection) {}
    // Detaches every segment from the server; one a picture still uses stays mapped until that picture goes.
    ~ShmSegmentPool();
    ShmSegmentPool(const ShmSegmentPool&) = delete;
    ShmSegmentPool& operator=(const ShmSegmentPool&) = delete;

    // A segment of at least `size` bytes that no picture uses: a kept one, else a new
    // one of at least `preferredSize` bytes. Null when the system or the server refuses one.
    ShmSegment* freeSegment(std::size_t size, std::size_t preferredSize);
    // The segment's bytes as a picture's pixels: the segment counts as lent until the
    // last copy of the returned pointer is gone.
    std::shared_ptr<std::uint8_t> lend(ShmSegment& segment);
    std::size_t count() const { return segments_.size(); }
    // Detaches every segment no picture uses.
    void releaseFree();

private:
    std::shared_ptr<ShmSegment> attach(std::size_t size);
    void detach(const ShmSegment& segment);
    // Lets the server forget free segments beyond kKept, never `keep`.
    void trim(const ShmSegment* keep);

    xcb_connection_t* connection_;
    std::vector<std::shared_ptr<ShmSegment>> segments_;
};

}  // namespace pixalune
