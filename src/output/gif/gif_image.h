// A GIF file in memory: the header, the list of frames, and the settings that decide
// how a picture becomes a frame.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "output/gif/gif_header.h"
#include "output/gif/gif_frame.h"
#include "output/gif/gif_trailer.h"
#include "output/gif/gif_types.h"

namespace pixalune {

class ByteSink;

// The frames of an image, owned, in file order.
class GifFrameList {
public:
    using Frames = std::vector<std::unique_ptr<GifFrame>>;

    int count() const { return static_cast<int>(frames_.size()); }
    GifFrame& operator[](int index) const { return *frames_[static_cast<std::size_t>(index)]; }
    void add(std::unique_ptr<GifFrame> frame) { frames_.push_back(std::move(frame)); }
    void clear() { frames_.clear(); }
    Frames::const_iterator begin() const { return frames_.begin(); }
    Frames::const_iterator end() const { return frames_.end(); }

private:
    Frames frames_;
};

class GifImage {
public:
    GifImage();
    GifImage(const GifImage&) = delete;
    GifImage& operator=(const GifImage&) = delete;

    // The picture becomes the one frame of the image. `held` itself is converted to
    // 24 bits per pixel with the same colours, and stays so. A side above 65,535
    // pixels is refused before anything changes.
    void assign(Bitmap& held);
    // No frames, no global colours, logical screen 0 x 0.
    void clear();

    // Header, every frame in order, trailer.
    void saveToStream(ByteSink& sink) const;
    // Writes the file anew; an existing file is replaced only once the new one is
    // complete, and is left as it was when the save fails.
    void saveToFile(const std::string& path) const;

    // The highest version of the frames; kGifVersionUnknown without frames.
    GifVersion version() const;

    GifHeader& header() { return header_; }
    const GifHeader& header() const { return header_; }
    GifFrameList& frames() { return images_; }
    const GifFrameList& frames() const { return images_; }

private:
    GifHeader header_;
    GifFrameList images_;
    GifTrailer trailer_;
};

// S: the largest colour-table size in bits among the global map and every frame's
// map; 0 when there are no colours at all.
int gifColorBits(const GifImage& image);

}  // namespace pixalune
