#include "output/gif/gif_frame.h"

#include <array>
#include <string>

#include "errors/errors.h"
#include "output/byte_sink.h"
#include "output/gif/gif_image.h"
#include "output/gif/indexed_picture.h"
#include "output/gif/lzw_encoder.h"
#include "output/gif/reduce_to_palette.h"

namespace pixalune {

void checkGifDimensions(int width, int height)
{
    if (width > kGifMaxDimension || height > kGifMaxDimension)
        throw GIFException("Image too large for GIF: " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, the format allows at most " + std::to_string(kGifMaxDimension) +
                           " on each side");
}

GifFrame::~GifFrame()
{
    keptGifIndices().giveBack(std::move(pixels_));
}

void GifFrame::clear()
{
    colorMap_.clear();
    keptGifIndices().giveBack(std::move(pixels_));
    pixels_ = {};
    descriptor_.width = 0;
    descriptor_.height = 0;
}

void GifFrame::setSize(int width, int height)
{
    descriptor_.width = static_cast<std::uint16_t>(width);
    descriptor_.height = static_cast<std::uint16_t>(height);
    image().header().growScreen(descriptor_.left + width, descriptor_.top + height);
}

void GifFrame::setWidth(int newWidth)
{
    checkGifDimensions(newWidth, height());
    setSize(newWidth, height());
    pixels_.assign(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()), 0);
}

void GifFrame::setHeight(int newHeight)
{
    checkGifDimensions(width(), newHeight);
    setSize(width(), newHeight);
    pixels_.assign(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()), 0);
}

void GifFrame::assign(Bitmap& bitmap)
{
    clear();
    if (bitmap.empty()) return;
    checkGifDimensions(bitmap.width(), bitmap.height());

    // Every held image takes the reduction, whatever its format: it stands for a
    // screen bitmap, never for an indexed device-independent file image.
    IndexedPicture reduced = reduceToPalette(bitmap);
    setSize(reduced.width, reduced.height);
    colorMap_.importPalette(reduced.colorTable.data(), static_cast<int>(reduced.colorTable.size()));
    // The reduction wrote its rows top-down and unpadded, which is the frame's own
    // layout: the frame takes them over instead of copying them.
    pixels_ = std::move(reduced.pixels);
}

GifVersion GifFrame::version() const
{
    return colorMap_.sorted() ? kGif89a : kGif87a;
}

std::uint8_t GifFrame::packedFields() const
{
    if (colorMap_.count() == 0) return static_cast<std::uint8_t>(descriptor_.packedFieldsByte & ~(0x80 | 0x20 | 0x07));
    unsigned packed = 0x80;
    if (colorMap_.sorted()) packed |= 0x20;
    packed |= static_cast<unsigned>(bitsForColorCount(colorMap_.count()) - 1) & 7u;
    return static_cast<std::uint8_t>(packed);
}

void GifFrame::saveToStream(ByteSink& sink) const
{
    if (empty()) return;

    std::array<std::uint8_t, 10> bytes{};
    bytes[0] = descriptor_.separator;
    putLE16(&bytes[1], descriptor_.left);
    putLE16(&bytes[3], descriptor_.top);
    putLE16(&bytes[5], descriptor_.width);
    putLE16(&bytes[7], descriptor_.height);
    bytes[9] = packedFields();
    sink.write(bytes.data(), bytes.size());

    colorMap_.saveToStream(sink);

    int bits;
    int colorCount;
    if (colorMap_.count() > 0) {
        bits = bitsForColorCount(colorMap_.count());
        colorCount = colorMap_.count();
    } else {
        bits = gifColorBits(image());
        colorCount = 1 << bits;
    }
    LzwEncoder encoder;
    encoder.encodeImage(sink, bits, width(), height(), pixels_.data(), colorCount);
}

}  // namespace pixalune
