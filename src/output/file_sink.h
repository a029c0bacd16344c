// A byte sink over an open file, for the file writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/byte_sink.h"

namespace pixalune {

// What the system opens a file as: a descriptor here, a HANDLE on Windows.
#ifdef _WIN32
using NativeFile = void*;
#else
using NativeFile = int;
#endif

// A sink over an open file. Small writes are gathered in a buffer, large ones go
// straight through; every system write is checked, and a short or failed write
// raises EWriteError. flush() must be called before the data is relied upon.
class FileSink : public ByteSink {
public:
    explicit FileSink(NativeFile file, std::size_t bufferSize = 64 * 1024);
    void write(const void* data, std::size_t size) override;
    // With the system's own gathered write where it has one (file_writer.cpp,
    // win32/file_writer_win32.cpp).
    void writeGathered(const ByteSpan* pieces, std::size_t count) override;
    void flush();
    std::uint64_t bytesWritten() const { return total_; }

private:
    // The system's own write, beside writeGathered.
    void writeAll(const std::uint8_t* data, std::size_t size);

    NativeFile file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace pixalune
