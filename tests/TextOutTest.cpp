// Text through a device context: the layer keeps the shapes of the texts it has drawn, and
// must still put down exactly the pixels that the painter's own text drawing does.
#include "platform/DC.h"
#include "platform/DCImpl.h"
#include "platform/WndImpl.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Text is drawn through a CDC into a small bitmap and held against what QPainter and QFontMetrics
// give for the same font. The fixture owns the bitmap, the context and two fonts; its bitmap stays
// selected throughout a test, so a test calls Clear before drawing that it will examine. This
// paper color marks the pixels that nothing has touched, which is how the background and clipping
// tests find the edges of a drawing.
constexpr COLORREF kPaper = RGB(250, 240, 230);

// What the painter itself draws for `text` with the font, its cell's top-left at (x, y).
QImage Reference(const CFont& font, const std::string& text, int x, int y, COLORREF color,
                 QSize size) {
    // QImage treats images of different formats as unequal, so this format has to match that of
    // the bitmap under test.
    QImage image(size, QImage::Format_RGB32);
    image.fill(ToQColor(kPaper));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font.Impl()->font);
    p.setPen(ToQColor(color));
    // drawText takes the baseline while TextOut takes the top of the cell, so the ascent is added:
    // with an ascent of 10, a cell at y 5 has its baseline at 15.
    p.drawText(QPoint(x, y + QFontMetrics(font.Impl()->font).ascent()), FromLocal8(text));
    return image;
}

class TextOut : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bitmap.CreateBitmap(240, 40));
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&bitmap);
        dc.SetBkMode(TRANSPARENT);
        small.CreateFont(-9, 0, 0, 0, FW_NORMAL, false, false, false, 0, 6, 0, 0, 0x22,
                         "Small Fonts");
        large.CreateFont(-20, 0, 0, 0, FW_BOLD, false, false, false, 0, 0, 0, 0, 0, nullptr);
    }
    // The cast picks the bitmap overload of SelectObject, which a bare nullptr would leave
    // ambiguous. This runs before the fixture's members are destroyed.
    void TearDown() override { dc.SelectObject(static_cast<CBitmap*>(nullptr)); }
    void Clear() {
        CRect all(0, 0, 240, 40);
        dc.FillSolidRect(&all, kPaper);
    }
    // Refers to the live image, so it shows later drawing too; copy it to keep a state.
    const QImage& Image() { return bitmap.Impl()->image; }

    CBitmap bitmap;
    CDC dc;
    CFont small, large;
};

TEST_F(TextOut, DrawsWhatThePainterDrawsEveryTime) {
    // The accented literal is split after \x88 because a hex escape swallows every hex digit that
    // follows, and the "a" of "apelo" is one.
    const std::vector<std::string> texts = {
        "report 1469.tar.gz",
        "AVAWAY To.Ty", // kerning pairs
        "\xc4\x88"
        "apelo kaj "
        "\xc5\x9d"
        "uoj",                                  // accented letters
        "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf", // a script the face may lack
        "bad \xff\xfe bytes",                   // not UTF-8
        "",
    };
    for (CFont* font : {&small, &large}) {
        dc.SelectObject(font);
        for (const std::string& text : texts) {
            // The second color comes after the same text was drawn in black, so a kept shape must
            // not bring its old color along.
            for (COLORREF color : {RGB(0, 0, 0), RGB(200, 10, 20)}) {
                for (int pass = 0; pass < 2; ++pass) { // the second from the kept shape
                    Clear();
                    dc.SetTextColor(color);
                    EXPECT_TRUE(dc.TextOut(7, 5, text));
                    EXPECT_EQ(Image(), Reference(*font, text, 7, 5, color, Image().size()))
                        << text << " pass " << pass;
                }
            }
        }
    }
}

TEST_F(TextOut, ExtentIsTheFontsOwnMeasureForEachFont) {
    // A null font stands for the default GUI font, and selecting it must also drop the measures of
    // the font before it.
    for (CFont* font : {&small, &large, static_cast<CFont*>(nullptr)}) {
        dc.SelectObject(font);
        const QFont qfont = font != nullptr ? font->Impl()->font : DefaultGuiFont();
        const QFontMetrics fm(qfont);
        for (const char* text : {"Documents", "iiii", "WWWW"}) {
            const CSize extent = dc.GetTextExtent(text);
            EXPECT_EQ(extent.cx, fm.horizontalAdvance(QString::fromUtf8(text))) << text;
            EXPECT_EQ(extent.cy, fm.height()) << text;
        }
    }
    // Going back to a font used earlier must bring back its own measure, not that of the last one
    // selected.
    dc.SelectObject(&small);
    const int smallWidth = dc.GetTextExtent("Documents").cx;
    dc.SelectObject(&large);
    EXPECT_GT(dc.GetTextExtent("Documents").cx, smallWidth);
}

TEST_F(TextOut, OpaqueBackgroundFillsTheCell) {
    dc.SelectObject(&small);
    Clear();
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 0, 255));
    dc.TextOut(10, 10, "cell");
    const CSize extent = dc.GetTextExtent("cell");
    // The cell is half-open: with an extent 20 wide, columns 10 to 29 are filled and column 30 is
    // still paper. The corners checked are ones the letters leave free.
    EXPECT_EQ(bitmap.GetPixel(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(bitmap.GetPixel(10 + extent.cx - 1, 10 + extent.cy - 1), RGB(0, 0, 255));
    EXPECT_EQ(bitmap.GetPixel(10 + extent.cx, 10), kPaper);
    EXPECT_EQ(bitmap.GetPixel(10, 10 + extent.cy), kPaper);
}

TEST_F(TextOut, ClipKeepsTextInsideAndAnInvertedRegionLetsNothingThrough) {
    dc.SelectObject(&large);
    struct Case {
        CRect region;
        CRect inside; // where pixels may change
    };
    // The first region is 20 by 12. The other two have left and right, or top and bottom, swapped;
    // they must count as empty and not be turned round into a valid rectangle.
    for (const Case& c :
         {Case{CRect(20, 8, 40, 20), CRect(20, 8, 40, 20)}, Case{CRect(40, 8, 20, 20), CRect()},
          Case{CRect(20, 20, 40, 8), CRect()}}) {
        Clear();
        CRgn clip;
        clip.CreateRectRgn(c.region.left, c.region.top, c.region.right, c.region.bottom);
        dc.SelectClipRgn(&clip);
        dc.TextOut(5, 5, "WWWWWW");
        CBrush red(RGB(255, 0, 0));
        CRect all(0, 0, 240, 40);
        // Text leaves gaps between its strokes, so a fill of the whole bitmap follows, through the
        // same clip. It changes every pixel the region lets through.
        dc.FillRect(&all, &red);
        // The clip is lifted before the next round, or Clear would repaint only the part inside
        // it.
        dc.SelectClipRgn(nullptr);
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 240; ++x)
                if (bitmap.GetPixel(x, y) != kPaper) {
                    ++changed;
                    EXPECT_TRUE(c.inside.PtInRect(CPoint(x, y))) << x << "," << y;
                }
        // Exactly 20 * 12 = 240 pixels must change in the first case and none in the others, so a
        // region that is too small fails as well as one that leaks.
        EXPECT_EQ(changed, c.inside.Width() * c.inside.Height());
    }
}

} // namespace
