// The base of every block of a GIF file.
#pragma once

#include <memory>
#include <vector>

#include "output/gif/gif_types.h"

namespace pixalune {

class ByteSink;
class GifImage;

class GifBlock {
public:
    explicit GifBlock(GifImage& image) : image_(&image) {}
    virtual ~GifBlock() = default;
    GifBlock(const GifBlock&) = delete;
    GifBlock& operator=(const GifBlock&) = delete;

    // The lowest GIF version that can hold this block.
    virtual GifVersion version() const { return kGif87a; }
    virtual void saveToStream(ByteSink& sink) const = 0;

    GifImage& image() const { return *image_; }

private:
    GifImage* image_;
};

}  // namespace pixalune
