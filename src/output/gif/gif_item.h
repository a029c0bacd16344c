// The base of every block of a GIF file, and of the extension blocks a frame may carry.
#pragma once

#include <memory>
#include <vector>

#include "output/gif/gif_types.h"

namespace pixalune {

class ByteSink;
class TGIFImage;

class TGIFItem {
public:
    explicit TGIFItem(TGIFImage& image) : image_(&image) {}
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    // The lowest GIF version that can hold this block.
    virtual TGIFVersion Version() const { return gv87a; }
    virtual void SaveToStream(ByteSink& sink) const = 0;

    TGIFImage& Image() const { return *image_; }

private:
    TGIFImage* image_;
};

// An extension block written before a frame's image descriptor. Any extension makes
// the file a GIF89a.
class TGIFExtension {
public:
    virtual ~TGIFExtension() = default;
    virtual void SaveToStream(ByteSink& sink) const = 0;
};

using TGIFExtensionList = std::vector<std::unique_ptr<TGIFExtension>>;

}  // namespace pixalune
