// The clipboard's data under Qt: the PNG form other programs paste is offered by
// name, decodes to the capture's exact pixels, and is made once.
#include <gtest/gtest.h>

#include <QImage>

#include "output/file_writer_test_support.h"
#include "output/png_decoding.h"
#include "platform/qt/bitmap_mime_data.h"

using namespace pixalune;
using namespace pixalune::testing_support;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size()};
}

TEST(BitmapMimeData, OffersAPngThatDecodesToTheCaptureInEveryFormat)
{
    for (PixelFormat f : kAllFormats) {
        SCOPED_TRACE(testing::Message() << bitsPerPixel(f) << " bpp");
        const auto bitmap = std::make_shared<const Bitmap>(oddPicture(f));
        BitmapMimeData data(bitmap);
        EXPECT_TRUE(data.hasFormat("image/png"));
        EXPECT_TRUE(data.formats().contains("image/png"));
        EXPECT_TRUE(data.hasImage());
        const QByteArray png = data.data("image/png");
        expectSamePixels(*bitmap, decodeWithLibpng(bytesOf(png)));
        // Asked again (each paste asks), the same bytes come back without being made again.
        EXPECT_EQ(data.data("image/png").constData(), png.constData());
        // The image form Qt turns into its other types is the same picture.
        const QImage image = qvariant_cast<QImage>(data.imageData());
        ASSERT_EQ(image.width(), bitmap->width());
        for (int y = 0; y < bitmap->height(); y += 7)
            for (int x = 0; x < bitmap->width(); x += 5) {
                const Rgb c = bitmap->pixel(x, y);
                EXPECT_EQ(image.pixel(x, y) & 0xFFFFFFu, (static_cast<unsigned>(c.r) << 16) | (c.g << 8) | c.b);
            }
    }
}

TEST(BitmapMimeData, OffersNothingElse)
{
    BitmapMimeData data(std::make_shared<const Bitmap>(oddPicture(PixelFormat::Bgrx32)));
    for (const char* type : {"text/plain", "image/bmp", "image/jpeg"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(data.hasFormat(type));
        EXPECT_TRUE(data.data(type).isEmpty());
    }
}

}  // namespace
