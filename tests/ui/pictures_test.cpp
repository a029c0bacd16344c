// The program's own pictures match their descriptions.
#include <gtest/gtest.h>

#include "ui/widgets/pictures.h"

namespace pixalune {
namespace {

int countColour(const QImage& img, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST(Pictures, BannerIsYellowCapitalsWithAShadowOnTheWindowColour)
{
    const QImage banner = bannerPicture();
    EXPECT_EQ(banner.size(), QSize(259, 42));
    EXPECT_EQ(banner.pixel(0, 0) & 0xFFFFFF, 0xC1E7FFu);
    EXPECT_EQ(banner.pixel(258, 41) & 0xFFFFFF, 0xC1E7FFu);
    EXPECT_GT(countColour(banner, banner.rect(), 0xFFFF00), 300);
    EXPECT_GT(countColour(banner, banner.rect(), 0x304070), 100);
}

TEST(Pictures, IconIsABlueSquareInADashedFrameWithACrossHairLowerRight)
{
    for (int size : {16, 32, 48, 256}) {
        const QImage icon = programIconPicture(size);
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    const QImage icon = programIconPicture(32);
    const QRect border(0, 0, 32, 2);
    EXPECT_GT(countColour(icon, border, 0x000000), 10);
    EXPECT_GT(countColour(icon, border, 0xFFFFFF), 10);
    EXPECT_GT(countColour(icon, QRect(4, 4, 10, 10), 0x1040F0), 90);  // upper left: plain blue
    EXPECT_EQ(countColour(icon, QRect(4, 4, 10, 10), 0xFFFFFF), 0);
    EXPECT_GT(countColour(icon, QRect(14, 14, 15, 15), 0xFFFFFF), 20);  // the cross-hair
}

TEST(Pictures, LanguagePictureIsFrenchFlagArrowBritishFlag)
{
    const QImage img = languagePicture();
    EXPECT_EQ(img.size(), QSize(50, 15));
    EXPECT_EQ(img.pixel(2, 8) & 0xFFFFFF, 0x0055A4u);
    EXPECT_EQ(img.pixel(8, 8) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(15, 8) & 0xFFFFFF, 0xEF4135u);
    EXPECT_GT(countColour(img, QRect(19, 2, 12, 12), 0x0000FF), 15);
    EXPECT_GT(countColour(img, QRect(32, 2, 18, 12), 0x012169), 20);
    EXPECT_GT(countColour(img, QRect(32, 2, 18, 12), 0xC8102E), 20);
}

TEST(Pictures, ProgramIconOffersSeveralSizes)
{
    EXPECT_GE(programIcon().availableSizes().size(), 5);
}

}  // namespace
}  // namespace pixalune
