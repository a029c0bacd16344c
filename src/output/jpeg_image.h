// The JPEG encoder object: a private copy of a bitmap and, once compressed, the
// complete baseline JFIF stream in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "image/bitmap.h"
#include "image/pixel_blocks.h"
#include "output/byte_sink.h"

namespace pixalune {

// The stream buffer of the last encoder, kept for the next one: a screen's worth of
// compressed bytes is written fresh only once.
KeptBuffer& keptJpegStream();

class JpegImage {
public:
    JpegImage() = default;
    // The stream buffer is kept for the next encoder.
    ~JpegImage();
    JpegImage(const JpegImage&) = delete;
    JpegImage& operator=(const JpegImage&) = delete;
    JpegImage(JpegImage&&) = default;
    JpegImage& operator=(JpegImage&&) = default;

    int quality() const { return quality_; }
    // 1 to 100; takes effect at the next compression.
    void setQuality(int quality);

    // Takes its own copy of the bitmap and forgets any compressed stream.
    void assign(const Bitmap& bitmap);

    // Compresses unless a compressed stream is already held, then writes it whole.
    // A library error raises EJPEG and leaves no compressed stream behind.
    void saveToStream(ByteSink& sink);
    // The same into a file, replacing an existing one only once the write succeeded.
    void saveToFile(const std::string& path);

    // Builds the compressed stream now (an empty bitmap gives an empty stream).
    void compress();
    bool hasCompressedStream() const { return compressed_; }
    const std::uint8_t* streamData() const { return compressed_ && streamSize_ > 0 ? stream_.get() : nullptr; }
    std::size_t streamSize() const { return streamSize_; }

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    void dropStream();

    int quality_ = 90;
    Bitmap bitmap_;
    // From malloc, streamCapacity_ bytes: the compressed bytes are its first
    // streamSize_, the rest is room to grow into.
    std::unique_ptr<std::uint8_t, FreeDeleter> stream_;
    std::size_t streamCapacity_ = 0;
    std::size_t streamSize_ = 0;
    bool compressed_ = false;
};

}  // namespace pixalune
