// One frame of a GIF image: its image descriptor, local colour table, pixel indices
// and extension blocks (GIF89a, 20. Image Descriptor, 21. Local Color Table).
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"
#include "output/gif/gif_color_table.h"
#include "output/gif/gif_item.h"

namespace pixalune {

struct GifImageDescriptor {
    std::uint8_t separator = kGifImageSeparator;
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t packedFieldsByte = 0;
};

class GifFrame : public GifBlock {
public:
    using GifBlock::GifBlock;
    // The index rows are kept for the next frame.
    ~GifFrame() override;

    // Makes the frame from a bitmap with the image's reduction settings. The bitmap
    // itself is converted to 24 bits per pixel on the way and stays so. An empty
    // bitmap leaves an empty frame.
    void assign(Bitmap& bitmap);
    // No extensions, no colours, no pixels, size 0 x 0.
    void clear();

    int left() const { return descriptor_.left; }
    int top() const { return descriptor_.top; }
    int width() const { return descriptor_.width; }
    int height() const { return descriptor_.height; }
    // A new size drops the pixels for a zero-filled buffer of that size.
    void setWidth(int width);
    void setHeight(int height);
    bool empty() const { return pixels_.empty() || descriptor_.width == 0 || descriptor_.height == 0; }

    const GifImageDescriptor& descriptor() const { return descriptor_; }
    GifLocalColorTable& colorTable() { return colorMap_; }
    const GifLocalColorTable& colorTable() const { return colorMap_; }
    // One index per pixel, rows from the top down, back to back.
    const std::vector<std::uint8_t>& indices() const { return pixels_; }
    std::vector<std::uint8_t>& mutableIndices() { return pixels_; }

    // 89a when the colour map is sorted or any extension is present.
    GifVersion version() const override;
    // Extensions, then (unless empty) the descriptor, the local table and the coded data.
    void saveToStream(ByteSink& sink) const override;

private:
    void setSize(int width, int height);
    std::uint8_t packedFields() const;

    GifImageDescriptor descriptor_;
    GifLocalColorTable colorMap_;
    std::vector<std::uint8_t> pixels_;
};

// Refuses a side the format cannot record, before anything is changed.
void checkGifDimensions(int width, int height);

}  // namespace pixalune
