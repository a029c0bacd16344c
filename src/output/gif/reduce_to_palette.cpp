#include "output/gif/reduce_to_palette.h"

#include "output/gif/web_palette.h"

namespace pixalune {

IndexedPicture reduceToPalette(Bitmap& source)
{
    const int width = source.width();
    const int height = source.height();
    RgbRowReader reader(source);
    const std::vector<Rgb> palette = webPalette();
    const WebPaletteLookup lookup;
    IndexedPictureWriter writer(width, height, palette);

    // Every allocation happens before the source starts changing, so that a failure
    // never leaves it half converted.
    writer.scanLine(0);
    reader.readRows([&](int y, const std::uint8_t* bgr) {
        std::uint8_t* indices = writer.scanLine(y);
        for (int x = 0; x < width; ++x, bgr += 3) indices[x] = lookup.index(bgr[2], bgr[1], bgr[0]);
    });
    return writer.finish();
}

}  // namespace pixalune
