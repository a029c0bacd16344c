// The signature, the version and the logical screen descriptor (GIF89a, 17 to 19).
#pragma once

#include <cstdint>

#include "output/gif/gif_color_table.h"
#include "output/gif/gif_item.h"

namespace pixalune {

struct GifLogicalScreenDescriptor {
    std::uint16_t screenWidth = 0;
    std::uint16_t screenHeight = 0;
    std::uint8_t packedFieldsByte = 0;
    std::uint8_t backgroundColorIndex = 0;
    std::uint8_t aspectRatio = 0;
};

class GifHeader : public GifBlock {
public:
    using GifBlock::GifBlock;

    int width() const { return descriptor_.screenWidth; }
    int height() const { return descriptor_.screenHeight; }
    const GifLogicalScreenDescriptor& descriptor() const { return descriptor_; }
    GifGlobalColorTable& colorTable() { return colorMap_; }
    const GifGlobalColorTable& colorTable() const { return colorMap_; }

    // Logical screen 0 x 0 and no global colours.
    void clear();
    // The logical screen grows to contain a frame's right and bottom edges.
    void growScreen(int right, int bottom);

    // "Unsupported GIF version" when the image has no frame.
    void saveToStream(ByteSink& sink) const override;

private:
    GifLogicalScreenDescriptor descriptor_;
    GifGlobalColorTable colorMap_;
};

// The packed fields of the logical screen descriptor, from the global map and the
// colour maps of every frame; the size field is filled even without a global table.
std::uint8_t logicalScreenPackedFields(const GifImage& image);

}  // namespace pixalune
