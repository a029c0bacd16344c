// The one-byte trailer that ends a GIF file (GIF89a, 27. Trailer).
#pragma once

#include "output/gif/gif_item.h"

namespace pixalune {

class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(ByteSink& sink) const override;
};

}  // namespace pixalune
