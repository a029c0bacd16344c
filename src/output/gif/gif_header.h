// The signature, the version and the logical screen descriptor (GIF89a, 17 to 19).
#pragma once

#include <cstdint>

#include "output/gif/gif_color_map.h"
#include "output/gif/gif_item.h"

namespace pixalune {

struct TGIFLogicalScreenDescriptor {
    std::uint16_t ScreenWidth = 0;
    std::uint16_t ScreenHeight = 0;
    std::uint8_t PackedFields = 0;
    std::uint8_t BackgroundColorIndex = 0;
    std::uint8_t AspectRatio = 0;
};

class TGIFHeader : public TGIFItem {
public:
    using TGIFItem::TGIFItem;

    int Width() const { return descriptor_.ScreenWidth; }
    int Height() const { return descriptor_.ScreenHeight; }
    const TGIFLogicalScreenDescriptor& Descriptor() const { return descriptor_; }
    TGIFGlobalColorMap& ColorMap() { return colorMap_; }
    const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }

    // Logical screen 0 x 0 and no global colours.
    void Clear();
    // The logical screen grows to contain a frame's right and bottom edges.
    void GrowScreen(int right, int bottom);

    // "Unsupported GIF version" when the image has no frame.
    void SaveToStream(ByteSink& sink) const override;

private:
    TGIFLogicalScreenDescriptor descriptor_;
    TGIFGlobalColorMap colorMap_;
};

// The packed fields of the logical screen descriptor, from the global map and the
// colour maps of every frame; the size field is filled even without a global table.
std::uint8_t LogicalScreenPackedFields(const TGIFImage& image);

}  // namespace pixalune
