// The PNG image object: an ordered list of chunks built from a bitmap, written as
// the PNG signature followed by each chunk.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "output/byte_sink.h"
#include "output/png/png_chunks.h"
#include "output/png/png_filters.h"

namespace pixalune {

class PngImage {
public:
    static constexpr std::size_t kMinIdatSize = 65535;

    PngImage() = default;
    // The chunks know their owner: the object stays where it was made.
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    PngFilterSet filters() const { return filters_; }
    void setFilters(PngFilterSet set) { filters_ = set; }
    int compressionLevel() const { return compressionLevel_; }
    void setCompressionLevel(int level) { compressionLevel_ = level; }
    // Only non-interlaced images are written.
    int interlaceMethod() const { return 0; }
    std::size_t maxIdatSize() const { return maxIdatSize_; }
    // A value below 65,535 is raised to it.
    void setMaxIdatSize(std::size_t size) { maxIdatSize_ = size < kMinIdatSize ? kMinIdatSize : size; }

    // Builds the chunk list for the bitmap, replacing any earlier content. The
    // picture is taken as it is now: what happens to the bitmap afterwards (a new
    // capture, Invert) does not reach the file. Its pixels are shared, not copied,
    // until the bitmap is changed.
    void assign(const Bitmap& bitmap);

    void saveToStream(ByteSink& sink);
    // The same into a file, replacing an existing one only once the write succeeded.
    void saveToFile(const std::string& path);

    const std::vector<std::unique_ptr<PngChunk>>& chunks() const { return chunks_; }
    // The header chunk, or null before the first assign.
    PngChunkIHDR* header() const;

private:
    PngFilterSet filters_ = filterBit(PngFilter::Sub);
    int compressionLevel_ = 7;
    std::size_t maxIdatSize_ = kMinIdatSize;
    std::vector<std::unique_ptr<PngChunk>> chunks_;
};

}  // namespace pixalune
