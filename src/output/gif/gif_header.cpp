#include "output/gif/gif_header.h"

#include <algorithm>
#include <array>

#include "errors/errors.h"
#include "output/byte_sink.h"
#include "output/gif/gif_image.h"

namespace pixalune {

void GifHeader::clear()
{
    descriptor_ = GifLogicalScreenDescriptor{};
    colorMap_.clear();
}

void GifHeader::growScreen(int right, int bottom)
{
    if (right > descriptor_.screenWidth) descriptor_.screenWidth = static_cast<std::uint16_t>(right);
    if (bottom > descriptor_.screenHeight) descriptor_.screenHeight = static_cast<std::uint16_t>(bottom);
}

std::uint8_t logicalScreenPackedFields(const GifImage& image)
{
    const GifGlobalColorTable& global = image.header().colorTable();
    int resolution = bitsForColorCount(global.count()) - 1;
    int size = bitsForColorCount(global.count());
    for (const auto& frame : image.frames()) {
        const int bits = bitsForColorCount(frame->colorTable().count());
        resolution = std::max(resolution, bits - 1);
        size = std::max(size, bits);
    }
    // Only the low three bits count: no colours at all (-1) give 7.
    unsigned packed = 0;
    if (global.count() > 0) {
        packed |= 0x80;
        if (global.sorted()) packed |= 0x08;
    }
    packed |= (static_cast<unsigned>(resolution) & 7u) << 4;
    packed |= static_cast<unsigned>(size - 1) & 7u;
    return static_cast<std::uint8_t>(packed);
}

void GifHeader::saveToStream(ByteSink& sink) const
{
    const GifVersion version = image().version();
    if (version == kGifVersionUnknown) throw GIFException("Unsupported GIF version");

    std::array<std::uint8_t, 13> bytes{'G', 'I', 'F', '8', version == kGif89a ? std::uint8_t('9') : std::uint8_t('7'),
                                       'a'};
    const std::uint8_t packed = logicalScreenPackedFields(image());
    putLE16(&bytes[6], descriptor_.screenWidth);
    putLE16(&bytes[8], descriptor_.screenHeight);
    bytes[10] = packed;
    bytes[11] = descriptor_.backgroundColorIndex;
    bytes[12] = descriptor_.aspectRatio;
    sink.write(bytes.data(), bytes.size());

    if (packed & 0x80) colorMap_.saveToStream(sink);
}

}  // namespace pixalune
