#include "output/file_sink.h"

#include <cstring>

namespace pixalune {

FileSink::FileSink(NativeFile file, std::size_t bufferSize) : file_(file), buffer_(bufferSize) {}

void FileSink::write(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (used_ + size <= buffer_.size()) {
        std::memcpy(buffer_.data() + used_, p, size);
        used_ += size;
        return;
    }
    flush();
    if (size >= buffer_.size()) {
        writeAll(p, size);
    } else {
        std::memcpy(buffer_.data(), p, size);
        used_ = size;
    }
}

void FileSink::flush()
{
    if (used_ == 0) return;
    const std::size_t n = used_;
    used_ = 0;
    writeAll(buffer_.data(), n);
}

}  // namespace pixalune
