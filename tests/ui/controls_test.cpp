// The widget classes and the bridge between bitmaps and Qt's images: bitmap views,
// the colour button, self-sizing labels, fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <cstring>

#include "layout/layout.h"
#include "platform/qt/bitmap_image.h"
#include "ui/widgets/controls.h"

namespace pixalune {
namespace {

// 47 x 33 with distinct channels per position, so a flip or a channel swap shows.
Rgb patternColour(int x, int y) { return {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 7), static_cast<std::uint8_t>(255 - x - y)}; }

Bitmap patternBitmap(PixelFormat format)
{
    Bitmap b(47, 33, format);
    if (format == PixelFormat::Indexed8 || format == PixelFormat::Indexed4 || format == PixelFormat::Indexed1) {
        std::vector<Rgb> table(std::size_t{1} << bitsPerPixel(format));
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 11)};
        b.setColorTable(table);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) b.setPixel(x, y, table[(x + 3 * y) % table.size()]);
    } else {
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) b.setPixel(x, y, patternColour(x, y));
    }
    return b;
}

QColor qt(Rgb c) { return QColor(c.r, c.g, c.b); }

TEST(ToQImage, SharesThePixelsWhereTheLayoutsAgreeAndShowsTheSameColours)
{
    struct Case { PixelFormat format; bool shared; };
    const Case cases[] = {
        {PixelFormat::Bgrx32, true}, {PixelFormat::Bgr24, true},    {PixelFormat::Rgb565, true},
        {PixelFormat::Rgb555, true}, {PixelFormat::Indexed8, true}, {PixelFormat::Indexed1, true},
        {PixelFormat::Indexed4, false},
    };
    for (const Case& c : cases) {
        const Bitmap b = patternBitmap(c.format);
        const QImage image = toQImage(b);
        ASSERT_EQ(image.size(), QSize(47, 33));
        EXPECT_EQ(image.constBits() == b.data(), c.shared) << bitsPerPixel(c.format);
        for (auto [x, y] : {std::pair{0, 0}, {46, 0}, {0, 32}, {46, 32}, {13, 21}})
            EXPECT_EQ(image.pixelColor(x, y), qt(b.pixel(x, y))) << bitsPerPixel(c.format) << " at " << x << "," << y;
    }
}

TEST(ToOwnQImage, IsACopyWithTheSameColours_AndOpaqueBytesIn32BitPixels)
{
    for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24, PixelFormat::Rgb565, PixelFormat::Rgb555,
                          PixelFormat::Indexed8, PixelFormat::Indexed4, PixelFormat::Indexed1}) {
        SCOPED_TRACE(bitsPerPixel(f));
        Bitmap b = patternBitmap(f);
        const QImage image = toOwnQImage(b);
        ASSERT_EQ(image.size(), QSize(47, 33));
        EXPECT_NE(image.constBits(), b.data());
        for (auto [x, y] : {std::pair{0, 0}, {46, 0}, {0, 32}, {46, 32}, {13, 21}})
            EXPECT_EQ(image.pixelColor(x, y), qt(b.pixel(x, y))) << " at " << x << "," << y;
        if (f == PixelFormat::Bgrx32) {
            EXPECT_EQ(image.constScanLine(32)[4 * 46 + 3], 0xFF);
        }
        // Later changes to the bitmap do not reach the image.
        const QImage before = image.copy();
        for (int y = 0; y < b.height(); ++y) std::memset(b.mutableRow(y), 0x5A, b.stride());
        EXPECT_EQ(image, before);
    }
}

TEST(ToOwnQImage, AScreenSizedCopyTakesTheBufferTheLastOneGaveBack_AndHoldsOnlyItsOwnPicture)
{
    // Large enough for the buffer to be kept (1 MiB and more).
    constexpr int kWidth = 1280, kHeight = 1024;
    auto screenshot = [](std::uint8_t seed) {
        Bitmap b(kWidth, kHeight, PixelFormat::Bgrx32);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = b.mutableRow(y);
            for (std::size_t i = 0; i < b.stride(); ++i) row[i] = static_cast<std::uint8_t>(i * 3 + static_cast<std::size_t>(y) + seed);
        }
        b.changed();
        return b;
    };
    auto sameColours = [](const QImage& image, const Bitmap& b) {
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const Rgb c = b.pixel(x, y);
                if (image.pixel(x, y) != qRgb(c.r, c.g, c.b)) return false;
            }
        return true;
    };
    const Bitmap first = screenshot(0), second = screenshot(101);
    const std::size_t size = static_cast<std::size_t>(kWidth) * kHeight * 4;
    const std::uint8_t* firstBytes = nullptr;
    {
        const QImage a = toOwnQImage(first);
        firstBytes = a.constBits();
        EXPECT_EQ(keptOpaqueCopy().keptSize(), 0u);  // taken while the copy lives
        EXPECT_TRUE(sameColours(a, first));
    }
    ASSERT_GE(keptOpaqueCopy().keptSize(), size);  // given back with the copy's last image
    const QImage again = toOwnQImage(second);
    EXPECT_EQ(again.constBits(), firstBytes);
    EXPECT_EQ(keptOpaqueCopy().keptSize(), 0u);
    EXPECT_TRUE(sameColours(again, second));  // nothing of the first picture left
    EXPECT_EQ(again.constScanLine(kHeight - 1)[4 * (kWidth - 1) + 3], 0xFF);
    // A copy made while another lives has a buffer of its own.
    const QImage other = toOwnQImage(first);
    EXPECT_NE(other.constBits(), again.constBits());
    EXPECT_TRUE(sameColours(other, first));
    EXPECT_TRUE(sameColours(again, second));
}

TEST(FromQImage, GivesTheImagesColoursInEachScreenFormat)
{
    QImage source(47, 33, QImage::Format_RGB32);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x) {
            const Rgb c = patternColour(x, y);
            source.setPixelColor(x, y, QColor(c.r, c.g, c.b));
        }
    for (const QImage& image : {source, source.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_RGB888)}) {
        SCOPED_TRACE(static_cast<int>(image.format()));
        for (PixelFormat f : {PixelFormat::Bgrx32, PixelFormat::Bgr24}) {
            const Bitmap b = fromQImage(image, f);
            EXPECT_EQ(b.format(), f);
            ASSERT_EQ(b.width(), 47);
            ASSERT_EQ(b.height(), 33);
            for (int y = 0; y < 33; y += 4)
                for (int x = 0; x < 47; x += 5) EXPECT_EQ(b.pixel(x, y), patternColour(x, y)) << x << "," << y;
        }
        // The byte without colour of 32-bit pixels is 0, as everywhere in a bitmap.
        EXPECT_EQ(fromQImage(image, PixelFormat::Bgrx32).row(32)[4 * 46 + 3], 0);
        for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
            const Bitmap b = fromQImage(image, f);
            EXPECT_EQ(b.format(), f);
            const Rgb got = b.pixel(13, 21), want = patternColour(13, 21);
            EXPECT_NEAR(got.r, want.r, 8);
            EXPECT_NEAR(got.g, want.g, 8);
            EXPECT_NEAR(got.b, want.b, 8);
        }
    }
}

TEST(FromQImage, GivesNothingForANullImageOrAFormatNoScreenHas)
{
    EXPECT_TRUE(fromQImage(QImage(), PixelFormat::Bgrx32).empty());
    QImage two(6, 5, QImage::Format_RGB32);
    two.fill(Qt::blue);
    for (PixelFormat f : {PixelFormat::Indexed8, PixelFormat::Indexed4, PixelFormat::Indexed1})
        EXPECT_TRUE(fromQImage(two, f).empty()) << bitsPerPixel(f);
}

TEST(PictureBox, ShowsItsBitmapWithoutACopyAndFollowsChanges)
{
    PictureBox box;
    box.setAutoSize(true);
    box.setPicture(patternBitmap(PixelFormat::Bgrx32));
    EXPECT_EQ(box.size(), QSize(47, 33));
    EXPECT_EQ(box.displayImage().constBits(), box.picture().data());
    EXPECT_EQ(box.grab().toImage().pixelColor(13, 21), qt(patternColour(13, 21)));

    box.mutablePicture().setPixel(13, 21, {1, 2, 3});
    box.pictureChanged();
    EXPECT_EQ(box.grab().toImage().pixelColor(13, 21), QColor(1, 2, 3));

    box.setPicture(Bitmap(5, 4, PixelFormat::Bgr24));
    EXPECT_EQ(box.size(), QSize(5, 4));
    EXPECT_EQ(box.grab().toImage().pixelColor(4, 3), QColor(0, 0, 0));
}

// A window surface that keeps alpha (Wayland's) shows what the picture leaves in
// it: whatever the byte without colour holds, the picture is opaque and exact.
TEST(PictureBox, DrawsA32BitPictureOpaque_OnASurfaceThatKeepsAlpha)
{
    for (std::uint8_t unused : {std::uint8_t{0}, std::uint8_t{0x80}}) {
        SCOPED_TRACE(int{unused});
        PictureBox box;
        box.setAutoSize(true);
        Bitmap b = patternBitmap(PixelFormat::Bgrx32);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) b.mutableRow(y)[4 * x + 3] = unused;
        box.setPicture(std::move(b));
        QImage surface(box.size(), QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        box.render(&surface, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const Rgb want = patternColour(x, y);
                ASSERT_EQ(surface.pixel(x, y), qRgba(want.r, want.g, want.b, 255)) << x << "," << y;
            }
    }
}

TEST(PictureBox, StretchesAnImageToTheControl)
{
    PictureBox box;
    box.resize(20, 10);
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixelColor(0, 0, Qt::red);
    img.setPixelColor(1, 0, Qt::green);
    box.setStretchedImage(img);
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 5), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(17, 5), QColor(Qt::green));
}

TEST(ColourButton, PaintsItsFaceInItsColourAndItsGlyphInsteadOfACaption)
{
    ColourButton button;
    button.resize(62, 25);
    button.setFaceColor(QColor(0xFF, 0, 0));
    EXPECT_EQ(button.grab().toImage().pixelColor(8, 12), QColor(0xFF, 0, 0));

    QImage glyph(10, 6, QImage::Format_ARGB32);
    glyph.fill(QColor(0, 0x80, 0));
    button.setGlyph(glyph);
    button.setText(QStringLiteral("ignored"));
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixelColor(31, 12), QColor(0, 0x80, 0));
    EXPECT_EQ(shot.pixelColor(8, 12), QColor(0xFF, 0, 0));
}

TEST(ColourButton, DrawsItsCaptionInItsFontColourAndGreysItWhenDisabled)
{
    ColourButton button;
    button.resize(62, 25);
    button.setFaceColor(QColor(0xDF, 0xEB, 0xFF));
    setControlFont(&button, QStringLiteral("Arial"), 12, true, QColor(0, 0, 0xFF));
    button.setText(QStringLiteral("MMMM"));
    auto count = [](const QImage& img, const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
        return n;
    };
    EXPECT_GT(count(button.grab().toImage(), QColor(0, 0, 0xFF)), 20);
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    EXPECT_EQ(count(disabled, QColor(0, 0, 0xFF)), 0);
    EXPECT_GT(count(disabled, QColor(0x80, 0x80, 0x80)), 20);
}

TEST(ClickLabel, RefitsWhenItsFontChanges)
{
    ClickLabel label;
    setFontPoints(&label, 8);
    label.setCaption(QStringLiteral("Touches clavier"));
    const QSize small = label.size();
    setFontPoints(&label, 16);
    EXPECT_GT(label.width(), small.width());
    EXPECT_GT(label.height(), small.height());
}

TEST(ClickLabel, EmptyCaptionIsOneLineHighAndNoWidth)
{
    ClickLabel label;
    label.setCaption(QString());
    EXPECT_EQ(label.width(), 0);
    EXPECT_EQ(label.height(), QFontMetrics(label.font()).height());
}

TEST(Fonts, PointsAreDrawnAtNinetySixPixelsPerInchAndInherited)
{
    QWidget parent;
    auto* child = new QWidget(&parent);
    setFontPoints(&parent, 8);
    EXPECT_EQ(parent.font().pixelSize(), 11);
    EXPECT_EQ(fontPoints(child), 8);
    EXPECT_EQ(child->font().pixelSize(), 11);
    setFontPoints(child, 7);
    EXPECT_EQ(child->font().pixelSize(), 9);
    setFontPoints(&parent, 10);
    EXPECT_EQ(fontPoints(child), 7);  // its own font stays
    EXPECT_EQ(child->font().pixelSize(), 9);
}

}  // namespace
}  // namespace pixalune
