// The one-byte trailer that ends a GIF file (GIF89a, 27. Trailer).
#pragma once

#include "output/gif/gif_item.h"

namespace pixalune {

class GifTrailer : public GifBlock {
public:
    using GifBlock::GifBlock;
    void saveToStream(ByteSink& sink) const override;
};

}  // namespace pixalune
