#include "output/gif/gif_image.h"

#include <algorithm>

#include "output/byte_sink.h"
#include "output/file_writer.h"

namespace pixalune {

GifImage::GifImage() : header_(*this), trailer_(*this) {}

void GifImage::clear()
{
    images_.clear();
    header_.clear();
}

void GifImage::assign(Bitmap& held)
{
    checkGifDimensions(held.width(), held.height());
    clear();
    auto frame = std::make_unique<GifFrame>(*this);
    frame->assign(held);
    images_.add(std::move(frame));
}

GifVersion GifImage::version() const
{
    GifVersion version = kGifVersionUnknown;
    for (const auto& frame : images_) {
        version = std::max(version, frame->version());
        if (version == kGif89a) break;
    }
    return version;
}

int gifColorBits(const GifImage& image)
{
    int bits = bitsForColorCount(image.header().colorTable().count());
    for (const auto& frame : image.frames()) bits = std::max(bits, bitsForColorCount(frame->colorTable().count()));
    return bits;
}

void GifImage::saveToStream(ByteSink& sink) const
{
    header_.saveToStream(sink);
    for (const auto& frame : images_) frame->saveToStream(sink);
    trailer_.saveToStream(sink);
}

void GifImage::saveToFile(const std::string& path) const
{
    writeFileReplacing(path, [this](ByteSink& sink) { saveToStream(sink); });
}

}  // namespace pixalune
