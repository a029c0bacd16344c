#include "output/gif/indexed_picture.h"

#include <new>

#include "errors/errors.h"

namespace pixalune {

IndexedPictureWriter::IndexedPictureWriter(int width, int height, const std::vector<Rgb>& palette)
{
    if (width <= 0 || height <= 0) throw GIFException("Invalid image dimensions");
    if (palette.size() > kTableSize) throw GIFException("Color table overflow");
    image_.width = width;
    image_.height = height;
    image_.colorTable = palette;
    image_.colorTable.resize(kTableSize, Rgb{0, 0, 0});
    image_.importantColors = static_cast<int>(palette.size());
}

KeptBytes& keptGifIndices()
{
    static KeptBytes* const kept = new KeptBytes;  // never destroyed, like the frames that give back to it
    return *kept;
}

std::uint8_t* IndexedPictureWriter::scanLine(int y)
{
    if (image_.pixels.empty()) {
        const std::size_t size = static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height);
        try {
            image_.pixels = keptGifIndices().take(size);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory("Failed to allocate memory for GIF DIB");
        }
    }
    return image_.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width);
}

IndexedPicture IndexedPictureWriter::finish()
{
    if (image_.pixels.empty()) scanLine(0);
    return std::move(image_);
}

}  // namespace pixalune
