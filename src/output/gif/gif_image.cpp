#include "output/gif/gif_image.h"

#include <algorithm>

#include "output/byte_sink.h"
#include "output/file_writer.h"

namespace pixalune {

TGIFImage::TGIFImage() : header_(*this), trailer_(*this) {}

void TGIFImage::Clear()
{
    images_.Clear();
    header_.Clear();
}

void TGIFImage::Assign(Bitmap& held)
{
    CheckGIFDimensions(held.width(), held.height());
    Clear();
    auto frame = std::make_unique<TGIFSubImage>(*this);
    frame->Assign(held);
    images_.Add(std::move(frame));
}

TGIFVersion TGIFImage::Version() const
{
    TGIFVersion version = gvUnknown;
    for (const auto& frame : images_) {
        version = std::max(version, frame->Version());
        if (version == gv89a) break;
    }
    return version;
}

int GIFColorBits(const TGIFImage& image)
{
    int bits = BitsForColorCount(image.Header().ColorMap().Count());
    for (const auto& frame : image.Images()) bits = std::max(bits, BitsForColorCount(frame->ColorMap().Count()));
    return bits;
}

void TGIFImage::SaveToStream(ByteSink& sink) const
{
    header_.SaveToStream(sink);
    for (const auto& frame : images_) frame->SaveToStream(sink);
    trailer_.SaveToStream(sink);
}

void TGIFImage::SaveToFile(const std::string& path) const
{
    writeFileReplacing(path, [this](ByteSink& sink) { SaveToStream(sink); });
}

}  // namespace pixalune
