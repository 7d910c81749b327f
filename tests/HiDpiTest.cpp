// Drawing for a screen of double density: a surface of 2 device pixels per unit takes the same
// drawing calls in the same units, its rectangles and lines cover twice the pixels each way,
// its text uses the finer pixels, and pictures drawn at 2x land pixel for pixel.
#include "platform/DC.h"
#include "platform/DCImpl.h"
#include "platform/Resources.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A bitmap of `cx` x `cy` units at `scale` device pixels per unit, white.
void MakeSurface(CBitmap& bitmap, int cx, int cy, int scale) {
    ASSERT_TRUE(bitmap.CreateBitmap(cx, cy));
    QImage& image = bitmap.Impl()->image;
    image = QImage(cx * scale, cy * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
}

QRgb At(CBitmap& bitmap, int x, int y) {
    return bitmap.Impl()->image.pixel(x, y) | 0xFF000000u;
}

TEST(HiDpi, RectanglesAndLinesCoverTheirUnitsInDevicePixels) {
    CBitmap bitmap;
    MakeSurface(bitmap, 20, 10, 2);
    EXPECT_EQ(bitmap.GetSize(), CSize(20, 10));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(2, 3, 4, 1, RGB(255, 0, 0));
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(At(bitmap, x, y), x >= 4 && x < 12 && y >= 6 && y < 8 ? red : white)
                << x << "," << y;
    EXPECT_EQ(dc.GetPixel(5, 3), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(6, 3), RGB(255, 255, 255));
    EXPECT_EQ(bitmap.GetPixel(2, 3), RGB(255, 0, 0));

    // An inverted line (a rubber band) inverts both device rows of its unit row.
    dc.SetROP2(R2_NOT);
    dc.MoveTo(0, 5);
    dc.LineTo(3, 5);
    for (int x = 0; x < 6; ++x) // the end point is left out
        EXPECT_EQ(At(bitmap, x, 10) & 0xFFFFFF, 0u) << x;
    EXPECT_EQ(At(bitmap, 5, 11) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(bitmap, 6, 10), white);
    EXPECT_EQ(At(bitmap, 0, 12), white);
    EXPECT_EQ(At(bitmap, 0, 9), white);

    // The clip is in units too.
    dc.SetROP2(R2_COPYPEN);
    CRgn clip;
    clip.CreateRectRgn(10, 0, 12, 10);
    dc.SelectClipRgn(&clip);
    dc.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 255));
    EXPECT_EQ(At(bitmap, 19, 0), white);
    EXPECT_EQ(At(bitmap, 20, 0), qRgb(0, 0, 255));
    EXPECT_EQ(At(bitmap, 23, 19), qRgb(0, 0, 255));
    EXPECT_EQ(At(bitmap, 24, 0), white);
}

// Text at 2x is drawn with the font at twice the pixel size, not as the 1x text doubled: its
// pixels do not all come in 2 x 2 blocks.
TEST(HiDpi, TextUsesTheFinerPixels) {
    CFont font;
    ASSERT_TRUE(font.CreateFont(-9, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Small Fonts"));
    CBitmap one, two;
    MakeSurface(one, 60, 14, 1);
    MakeSurface(two, 60, 14, 2);
    for (CBitmap* b : {&one, &two}) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(b);
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        EXPECT_TRUE(dc.TextOut(1, 1, "Quilt 42"));
    }
    const QImage& fine = two.Impl()->image;
    int inked = 0, unpaired = 0;
    for (int y = 0; y + 1 < fine.height(); y += 2)
        for (int x = 0; x + 1 < fine.width(); x += 2) {
            const QRgb c = fine.pixel(x, y);
            const bool block = fine.pixel(x + 1, y) == c && fine.pixel(x, y + 1) == c &&
                               fine.pixel(x + 1, y + 1) == c;
            inked += qGray(c) < 128 ? 1 : 0;
            unpaired += block ? 0 : 1;
        }
    EXPECT_GT(inked, 10);
    EXPECT_GT(unpaired, 10);
}

TEST(HiDpi, PicturesComeAtTwiceTheResolutionAndBlitPixelForPixel) {
    for (int id : {103, 114, 115, 116, 117}) {
        const QImage plain = LoadResourceImage(id);
        const QImage fine = LoadResourceImage(id, 2);
        EXPECT_EQ(fine.size(), plain.size() * 2) << id;
        EXPECT_EQ(fine.devicePixelRatio(), 2.0) << id;
    }
    // A picture without a 2x drawing comes plain.
    EXPECT_EQ(LoadResourceImage(100, 2).size(), LoadResourceImage(100).size());

    CBitmap picture, target;
    MakeSurface(picture, 4, 3, 2);
    picture.Impl()->image.setPixel(3, 1, qRgb(0, 128, 0)); // one device pixel
    MakeSurface(target, 10, 10, 2);
    CDC from, to;
    from.CreateCompatibleDC(nullptr);
    from.SelectObject(&picture);
    to.CreateCompatibleDC(nullptr);
    to.SelectObject(&target);
    EXPECT_TRUE(to.BitBlt(5, 2, 4, 3, &from, 0, 0, SRCCOPY));
    EXPECT_EQ(At(target, 13, 5), qRgb(0, 128, 0));
    EXPECT_EQ(At(target, 12, 5), qRgb(255, 255, 255));
    EXPECT_EQ(At(target, 13, 6), qRgb(255, 255, 255));
}

} // namespace
