// Files decoded by giflib give back the web-mapped pixels, on small asymmetric
// pictures and on pictures that fill the LZW dictionary many times.
#include <gtest/gtest.h>

#include <algorithm>

#include "gif_support.h"
#include "output/gif/gif_image.h"

namespace pixalune {
namespace {

using giftest::codedData;
using giftest::decodeWithGiflib;
using giftest::gifOf;
using giftest::webColour;

void expectWebMappedPixels(const Bitmap& picture, const giftest::DecodedGif& decoded)
{
    ASSERT_EQ(decoded.frames, 1);
    ASSERT_EQ(decoded.width, picture.width());
    ASSERT_EQ(decoded.height, picture.height());
    EXPECT_EQ(decoded.screenWidth, picture.width());
    EXPECT_EQ(decoded.screenHeight, picture.height());
    ASSERT_EQ(decoded.colours.size(), 256u);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(decoded.at(x, y), webColour(picture.pixel(x, y))) << x << "," << y;
}

TEST(GIFRoundTrip, SmallAsymmetricPicturesDecodeToTheirWebColours)
{
    const Bitmap pictures[] = {
        giftest::letterF(PixelFormat::Bgrx32), giftest::letterF(PixelFormat::Bgr24),
        giftest::letterF(PixelFormat::Rgb565), giftest::gradient(47, 33), giftest::gradient(1, 29),
        giftest::gradient(31, 1), giftest::gradient(1, 1), giftest::gradient(3, 7, PixelFormat::Rgb555),
    };
    for (const Bitmap& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        const std::vector<std::uint8_t> file = gifOf(picture);
        const giftest::DecodedGif decoded = decodeWithGiflib(file);
        EXPECT_EQ(decoded.signature, "GIF87a");
        expectWebMappedPixels(picture, decoded);
    }
}

TEST(GIFRoundTrip, LetterFKeepsItsShape_RedStrokesOnBlue)
{
    const giftest::DecodedGif decoded = decodeWithGiflib(gifOf(giftest::letterF()));
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    EXPECT_EQ(decoded.at(0, 0), red);
    EXPECT_EQ(decoded.at(4, 0), red);
    EXPECT_EQ(decoded.at(5, 0), blue);
    EXPECT_EQ(decoded.at(3, 2), red);
    EXPECT_EQ(decoded.at(4, 2), blue);
    EXPECT_EQ(decoded.at(1, 4), blue);
    EXPECT_EQ(decoded.at(0, 4), red);
}

// Noise fills the 4096-code dictionary every few thousand pixels; a long run of one
// colour makes long strings; text-like stripes fall in between.
TEST(GIFRoundTrip, PicturesThatFillTheDictionaryManyTimesDecodeExactly)
{
    Bitmap stripes(523, 301, PixelFormat::Bgrx32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, ((x / 3 + y / 5) % 4 == 0) ? Rgb{20, 20, 20} : Rgb{240, 240, 250});
    Bitmap flat(1200, 900, PixelFormat::Bgrx32);
    flat.fillRect({0, 0, 1200, 900}, {0x99, 0x33, 0xCC});
    const Bitmap pictures[] = {giftest::noise(401, 299, 11), stripes, flat, giftest::gradient(640, 481)};
    for (const Bitmap& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        expectWebMappedPixels(picture, decodeWithGiflib(gifOf(picture)));
    }
}

TEST(GIFRoundTrip, FullDictionaryEndsWithCode4094ThenA12BitClearThen9Bits)
{
    const std::vector<std::uint8_t> file = gifOf(giftest::noise(257, 181, 3));
    const giftest::CodedData coded = codedData(file);
    const std::vector<giftest::CodeRead> codes = giftest::readCodes(coded.data, coded.minCodeSize);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front().code, 256);
    EXPECT_EQ(codes.front().width, 9);
    EXPECT_EQ(codes.back().code, 257);

    int clears = 0;
    std::size_t segmentStart = 1;
    for (std::size_t i = 1; i < codes.size(); ++i) {
        if (codes[i].code != 256) continue;
        ++clears;
        // A decoder assigns one code per code read but the first of a segment: 3838
        // codes between two clears means codes 258 to 4094 were assigned, and 4095
        // never was.
        EXPECT_EQ(i - segmentStart, 3838u) << "clear " << clears;
        EXPECT_EQ(codes[i].width, 12);
        int highest = 0;
        for (std::size_t j = segmentStart; j < i; ++j) highest = std::max(highest, codes[j].code);
        EXPECT_LE(highest, 4094);
        ASSERT_LT(i + 1, codes.size());
        EXPECT_EQ(codes[i + 1].width, 9);
        EXPECT_LT(codes[i + 1].code, 256);
        segmentStart = i + 1;
    }
    EXPECT_GE(clears, 3);
    expectWebMappedPixels(giftest::noise(257, 181, 3), decodeWithGiflib(file));
}

TEST(GIFRoundTrip, CodedDataOf255TimesKBytesHasNoShortBlock)
{
    // Search noise pictures of growing length for coded data of an exact multiple of
    // 255 bytes; a few hundred tries always find some.
    int found = 0;
    for (int width = 200; width < 2000 && found < 2; ++width) {
        const Bitmap picture = giftest::noise(width, 1, 99);
        const std::vector<std::uint8_t> file = gifOf(picture);
        const giftest::CodedData coded = codedData(file);
        if (coded.data.size() % 255 != 0) continue;
        ++found;
        SCOPED_TRACE(width);
        EXPECT_EQ(coded.blockSizes, std::vector<int>(coded.data.size() / 255, 255));
        EXPECT_EQ(coded.tail, std::vector<std::uint8_t>{0x3B});
        expectWebMappedPixels(picture, decodeWithGiflib(file));
    }
    EXPECT_EQ(found, 2);
}

// giflib's own encoder follows the same dictionary rules (clear at 4095, width growth
// after the code that fills a width), so for the same indices the coded data must be
// the same bytes.
std::vector<std::uint8_t> giflibCodedData(const GifFrame& frame)
{
    std::vector<std::uint8_t> out;
    auto append = [](GifFileType* gif, const GifByteType* data, int size) -> int {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
        bytes->insert(bytes->end(), data, data + size);
        return size;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append, &error);
    if (!gif) throw std::runtime_error("giflib cannot open");
    std::vector<GifColorType> colours(256);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, frame.width(), frame.height(), 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, frame.width(), frame.height(), false, map);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width()));
    for (int y = 0; y < frame.height(); ++y) {
        std::copy_n(frame.indices().begin() + static_cast<std::ptrdiff_t>(y) * frame.width(), frame.width(), line.begin());
        EGifPutLine(gif, line.data(), frame.width());
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

TEST(GIFRoundTrip, CodedDataEqualGiflibsEncoderForTheSameIndices)
{
    Bitmap stripes(300, 200, PixelFormat::Bgrx32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, ((x + 2 * y) % 7 < 2) ? Rgb{0, 0, 0} : Rgb{255, 255, 204});
    const Bitmap pictures[] = {giftest::noise(333, 251, 5), stripes, giftest::gradient(211, 97),
                               giftest::letterF()};
    for (const Bitmap& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
        Bitmap held = picture;
        GifImage image;
        image.assign(held);
        const std::vector<std::uint8_t> ours = giftest::saveToBytes(image);
        const std::vector<std::uint8_t> theirs = giflibCodedData(image.frames()[0]);
        // Both files end with the code size, the sub-blocks, the terminator and 3B.
        const std::vector<std::uint8_t> ourData(ours.begin() + 791, ours.end());
        ASSERT_GE(theirs.size(), ourData.size());
        EXPECT_EQ(ourData, std::vector<std::uint8_t>(theirs.end() - static_cast<std::ptrdiff_t>(ourData.size()),
                                                     theirs.end()));
    }
}

TEST(GIFRoundTrip, WidestAllowedPictureIsWritten)
{
    Bitmap picture = giftest::gradient(65535, 2);
    const std::vector<std::uint8_t> file = gifOf(picture);
    EXPECT_EQ(file[6], 0xFF);
    EXPECT_EQ(file[7], 0xFF);
    expectWebMappedPixels(picture, decodeWithGiflib(file));
}

}  // namespace
}  // namespace pixalune
