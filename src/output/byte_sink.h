// Where writers put their bytes: a file, memory, or a test sink that fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixalune {

// One piece of a gathered write.
struct ByteSpan {
    const void* data;
    std::size_t size;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Stores all the bytes or throws EWriteError; never a silent short write.
    virtual void write(const void* data, std::size_t size) = 0;
    // The pieces in order, as if written one by one; a sink that can hand them to
    // the system in one call (writev) does so, saving a copy.
    virtual void writeGathered(const ByteSpan* pieces, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) write(pieces[i].data, pieces[i].size);
    }
};

class MemorySink : public ByteSink {
public:
    void write(const void* data, std::size_t size) override;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Accepts the first `limit` bytes, then fails like a full disk.
class FailingSink : public ByteSink {
public:
    explicit FailingSink(std::size_t limit) : limit_(limit) {}
    void write(const void* data, std::size_t size) override;
    std::size_t written() const { return written_; }

private:
    std::size_t limit_;
    std::size_t written_ = 0;
};

}  // namespace pixalune
