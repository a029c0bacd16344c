// Writing a file so that a failure never destroys the file it was to replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/byte_sink.h"

namespace pixalune {

// A sink over an open file descriptor. Small writes are gathered in a buffer, large
// ones go straight through; every write(2) is checked, and a short or failed write
// raises EWriteError. flush() must be called before the data is relied upon.
class FileSink : public ByteSink {
public:
    explicit FileSink(int fd, std::size_t bufferSize = 64 * 1024);
    void write(const void* data, std::size_t size) override;
    void writeGathered(const ByteSpan* pieces, std::size_t count) override;
    void flush();
    std::uint64_t bytesWritten() const { return total_; }

private:
    void writeAll(const std::uint8_t* data, std::size_t size);

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

// The file a write to `path` really lands in: a symbolic link is followed to its
// target (even a target that does not exist yet), so the link itself is kept.
std::string resolveWriteTarget(const std::string& path);

// Writes a file through a temporary file beside its target, then renames it over
// the target once every byte is on disk. On any error the temporary file is removed,
// an existing file is left exactly as it was, and the error is rethrown.
// A file that cannot be created: EFCreateError with `path` as given.
// A write that stores fewer bytes than asked: EWriteError.
// An existing file keeps its permission bits. An existing target that is not a
// regular file (a device, a pipe) is written in place instead.
void writeFileReplacing(const std::string& path, const std::function<void(ByteSink&)>& produce);

}  // namespace pixalune
