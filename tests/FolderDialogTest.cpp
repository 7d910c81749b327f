// The scan progress dialog: its controls, the throttled update, the picture's frame sequence,
// the progress bar, the counters, Cancel, and the animation pictures as the program loads them.
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "model/ScanAnimation.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/DC.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// Dialog units to pixels as the window system converts them (rounded).
int DuToX(int du) {
    // A horizontal dialog unit is a quarter of the base width. Doubling both sides of the fraction
    // lets the added 4 round to the nearest pixel in integers: with a base width of 7, 103 units
    // give (1442 + 4) / 8 = 180, for 180.25.
    return (du * CDialog::GetDialogBaseUnits().cx * 2 + 4) / 8;
}
int DuToY(int du) {
    // A vertical unit is an eighth of the base height, rounded the same way: with a base height of
    // 15, 21 units give (630 + 8) / 16 = 39, for 39.375.
    return (du * CDialog::GetDialogBaseUnits().cy * 2 + 8) / 16;
}

// Gives each test a created and reset dialog, four loaded pictures and a clock that moves only
// when the test changes `tick`, so no test has to wait for real time.
class FolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadScanBitmaps(frames), 4);
        CFolderDialog::SetAnimationFrames(frames);
        // The function reads the member at each call, so raising `tick` is enough to let time pass
        // for the dialog.
        SetTickSourceForTesting([this] { return tick; });
        ASSERT_TRUE(dlg.CreateModeless(nullptr));
        dlg.Reset();
    }
    void TearDown() override {
        // The tick source holds `this` and the dialog class was given this fixture's `frames`.
        // Both are set outside the fixture object, so they are withdrawn before its members go.
        SetTickSourceForTesting({});
        CFolderDialog::SetAnimationFrames(nullptr);
    }

    std::string Text(int id) { return dlg.GetDlgItem(id)->GetWindowText(); }
    int BarPos() { return dynamic_cast<CProgressCtrl*>(dlg.GetDlgItem(1011))->GetPos(); }
    // An update at `ms` after the previous one.
    void UpdateAfter(std::uint32_t ms) {
        tick += ms;
        dlg.Update(&tree);
    }
    // True when the picture area of the client shows frame `frame` pixel for pixel.
    bool ShowsFrame(int frame) {
        // Reads what the dialog has painted into its back buffer, not which frame it believes it
        // shows. One differing pixel is enough to say no.
        const QImage& buffer = dlg.Impl()->backBuffer;
        CRect at = dlg.GetPictureRect();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 128; ++x)
                if (FromQColor(QColor(buffer.pixel(at.left + x, at.top + y))) !=
                    frames[frame].GetPixel(x, y))
                    return false;
        return true;
    }
    // The index of the first frame that matches the painted picture, or -1 when none does, as when
    // no pictures are set.
    int FrameShown() {
        for (int f = 0; f < 4; ++f)
            if (ShowsFrame(f))
                return f;
        return -1;
    }

    CBitmap frames[4];
    // Far above the 0 that Reset leaves in `lastUpdateTick`, so the first update after a Reset is
    // accepted even when no time is added.
    std::uint32_t tick = 100000;
    CFolderTree tree;
    CFolderDialog dlg;
};

TEST_F(FolderDialogTest, ControlsStandAtTheirTemplatePositions) {
    struct Case {
        int id;
        int x, y, cx, cy; // dialog units
    };
    // The Cancel button, the path line and the bar in full; the rest by their origin.
    for (Case c : {Case{2, 185, 24, 50, 14}, Case{1001, 7, 4, 228, 9}, Case{1011, 7, 44, 228, 6}}) {
        QRect r = dlg.GetDlgItem(c.id)->Impl()->widget->geometry();
        EXPECT_EQ(r, QRect(DuToX(c.x), DuToY(c.y), DuToX(c.cx), DuToY(c.cy))) << c.id;
    }
    // Only the origins of the two counters are compared, so the zero widths and heights are never
    // used.
    for (Case c : {Case{1002, 153, 21, 0, 0}, Case{1003, 153, 30, 0, 0}}) {
        QRect r = dlg.GetDlgItem(c.id)->Impl()->widget->geometry();
        EXPECT_EQ(r.topLeft(), QPoint(DuToX(c.x), DuToY(c.y))) << c.id;
    }
    // Both captions share the id IDC_STATIC, so they are told apart by their order among the
    // children: the files caption first, level with control 1002, then the folders caption, level
    // with 1003.
    int labels = 0;
    for (CWnd* child : dlg.Children())
        if (static_cast<int>(child->GetDlgCtrlID()) == IDC_STATIC) {
            QPoint origin = child->Impl()->widget->pos();
            EXPECT_EQ(origin.x(), DuToX(103));
            EXPECT_EQ(origin.y(), DuToY(labels == 0 ? 21 : 30));
            EXPECT_EQ(child->GetWindowText(), labels == 0 ? "Files found:" : "Folders found:");
            ++labels;
        }
    EXPECT_EQ(labels, 2);
    // The five controls checked by id and the two captions, so an extra control fails the test
    // too.
    EXPECT_EQ(dlg.Children().size(), 7u);
}

TEST_F(FolderDialogTest, ResetClearsStateAndShowsTheFirstFrame) {
    dlg.filesFound = 5;
    dlg.foldersFound = 6;
    dlg.folderPath = "/x/";
    // SetUp has already reset the dialog once, so every field is made dirty here; otherwise a
    // Reset that forgot one would go unnoticed.
    dlg.cancelled = dlg.filesChanged = dlg.foldersChanged = dlg.pathChanged = 1;
    dlg.animationStep = 3;
    dlg.lastUpdateTick = 77;
    dlg.SetDlgItemText(1001, "old");
    dlg.Reset();
    EXPECT_EQ(dlg.filesFound, 0);
    EXPECT_EQ(dlg.foldersFound, 0);
    EXPECT_EQ(dlg.folderPath, "");
    EXPECT_EQ(dlg.cancelled + dlg.filesChanged + dlg.foldersChanged + dlg.pathChanged, 0);
    EXPECT_EQ(dlg.animationStep, 0);
    EXPECT_EQ(dlg.lastUpdateTick, 0u);
    EXPECT_EQ(Text(1001), "");
    EXPECT_EQ(Text(1002), "0");
    EXPECT_EQ(Text(1003), "0");
    int lower = -1, upper = -1;
    dynamic_cast<CProgressCtrl*>(dlg.GetDlgItem(1011))->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 4096);
    EXPECT_EQ(BarPos(), 0);
    EXPECT_TRUE(ShowsFrame(0));
}

TEST_F(FolderDialogTest, UpdatesCloserThan200msChangeNothing) {
    tree.usedBytes = 1000;
    // Accepted although no time is added, because the last update tick is still 0. It sets the
    // starting point for the intervals below.
    UpdateAfter(0);
    ASSERT_EQ(dlg.animationStep, 1);
    std::uint32_t accepted = dlg.lastUpdateTick;

    dlg.folderPath = "/usr/";
    dlg.pathChanged = 1;
    dlg.filesFound = 3;
    dlg.filesChanged = 1;
    tree.scannedBytes = 500;
    // The steps add up, since a refused update must leave `lastUpdateTick` alone: 150, then 150 +
    // 50 = 200 ms after the accepted one. If refused updates moved the tick, frequent calls could
    // hold back the display for good.
    for (std::uint32_t later : {150u, 50u}) { // 150 ms, then exactly 200 ms after
        UpdateAfter(later);
        EXPECT_EQ(dlg.animationStep, 1);
        EXPECT_EQ(dlg.lastUpdateTick, accepted);
        // The flag has to outlive the refusal, or the new path would be lost for the next accepted
        // update.
        EXPECT_EQ(dlg.pathChanged, 1);
        EXPECT_EQ(Text(1001), "");
        EXPECT_EQ(Text(1002), "0");
        EXPECT_EQ(BarPos(), 0);
    }
    // Now 201 ms have passed, the first interval that counts. Everything held back appears at
    // once, with the bar at 500 * 4096 / 1000 = 2048.
    UpdateAfter(1);
    EXPECT_EQ(dlg.animationStep, 2);
    EXPECT_EQ(Text(1001), "/usr/");
    EXPECT_EQ(Text(1002), "3");
    EXPECT_EQ(BarPos(), 2048);
    EXPECT_EQ(dlg.pathChanged + dlg.filesChanged + dlg.foldersChanged, 0);
}

TEST_F(FolderDialogTest, ThrottleSurvivesTheTickCountWrapping) {
    tick = 0xFFFFFF00u;
    dlg.Update(&tree);
    ASSERT_EQ(dlg.animationStep, 1);
    // 0xFFFFFF00 + 0x200 wraps to 0x100. The unsigned difference is still 0x200, or 512 ms, while
    // comparing the two ticks directly would put the new one in the past.
    UpdateAfter(0x200); // the count has wrapped past zero
    EXPECT_EQ(dlg.animationStep, 2);
}

TEST_F(FolderDialogTest, PictureMovesOnAtEverySecondAcceptedUpdate) {
    ASSERT_EQ(FrameShown(), 0);
    // The frame is half the step reached, rounded down: step 3 shows frame 1, step 7 frame 3. The
    // step wraps from 7 to 0 at the eighth update, which brings frame 0 back.
    const int expected[] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 1}; // after updates 1 to 10
    for (int i = 0; i < 10; ++i) {
        UpdateAfter(250);
        EXPECT_EQ(FrameShown(), expected[i]) << "after update " << i + 1;
        EXPECT_EQ(dlg.animationStep, (i + 1) & 7);
    }
}

TEST_F(FolderDialogTest, BarComparesFoundWithUsedBytes) {
    struct Case {
        std::uint64_t scanned;
        std::uint64_t used;
        int pos;
    };
    // Positions are rounded down and stop at the top of the range: 999 of 1000 gives 4091.9 and so
    // 4091, 3000 of 1000 gives 4096. For 2^52 found bytes the product with 4096 is 2^64, which
    // would wrap to 0 in 64 bits.
    for (Case c : {Case{500, 1000, 2048}, Case{1000, 1000, 4096}, Case{3000, 1000, 4096},
                   Case{999, 1000, 4091}, Case{1ull << 40, 1ull << 41, 2048},
                   // found bytes times 4096 leave 64 bits (volumes above 4 PiB, sparse files)
                   Case{1ull << 52, 1ull << 53, 2048}, Case{1ull << 62, 3ull << 62, 1365},
                   Case{12345, 0, 0}}) { // no used bytes: no division, the bar stays at 0
        // Puts the bar back to 0 so that no case can pass on the position left by the one before.
        dlg.Reset();
        tree.scannedBytes = c.scanned;
        tree.usedBytes = c.used;
        UpdateAfter(250);
        EXPECT_EQ(BarPos(), c.pos) << c.scanned << " of " << c.used;
    }
    // The last case left no used bytes and an empty bar, yet the final display fills it: it does
    // not depend on the ratio.
    dlg.ShowFinal(&tree);
    EXPECT_EQ(BarPos(), 4096);
}

// The counters are 64-bit: a tree of more than 2^31 or 2^32 entries shows its real count.
TEST_F(FolderDialogTest, CountersShowPast32Bits) {
    // Chosen around the limits: 2^31 would turn negative in a signed 32-bit count, 2^32 + 5 would
    // show as 5 in an unsigned one, and the last is the largest 64-bit value.
    const std::uint64_t counts[] = {1234567, 2147483648ULL, 4294967301ULL, 18446744073709551615ULL};
    for (std::uint64_t n : counts) {
        ScanProgress progress;
        progress.files = n;
        progress.folders = n - 1;
        // No changed flag is set by the test, so the report alone must bring both new counts to
        // the display.
        dlg.OnScanProgress(nullptr, progress);
        UpdateAfter(250);
        EXPECT_EQ(Text(1002), std::to_string(n));
        EXPECT_EQ(Text(1003), std::to_string(n - 1));
    }
}

TEST_F(FolderDialogTest, FinalDisplayShowsEverythingWhetherFlaggedOrNot) {
    dlg.folderPath = "/home/user/";
    dlg.filesFound = 10;
    dlg.foldersFound = 4;
    // The flags are still 0 from Reset, and there is no tree to take a ratio from; texts and full
    // bar must appear all the same.
    dlg.ShowFinal(nullptr);
    EXPECT_EQ(Text(1001), "/home/user/");
    EXPECT_EQ(Text(1002), "10");
    EXPECT_EQ(Text(1003), "4");
    EXPECT_EQ(BarPos(), 4096);
}

TEST_F(FolderDialogTest, CancelHidesButKeepsTheDialog) {
    dlg.filesFound = 12;
    // Goes through the button itself, so the link from the control to the dialog's cancel handling
    // is covered as well.
    dynamic_cast<CButton*>(dlg.GetDlgItem(IDCANCEL))->Click();
    EXPECT_EQ(dlg.cancelled, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_EQ(dlg.filesFound, 12);
    // Updates go on harmlessly while it is hidden.
    dlg.filesChanged = 1;
    UpdateAfter(250);
    EXPECT_EQ(Text(1002), "12");
}

TEST_F(FolderDialogTest, WithoutPicturesNothingIsDrawn) {
    // The window from SetUp was made with pictures, so it is replaced by one created after they
    // are withdrawn.
    dlg.DestroyWindow();
    CFolderDialog::SetAnimationFrames(nullptr);
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
    dlg.Reset();
    for (int i = 0; i < 4; ++i)
        UpdateAfter(250);
    EXPECT_EQ(FrameShown(), -1);
    dlg.UpdateWindow();
    dlg.Impl()->EnsureBuffer(); // a buffer of what the window shows
    // The middle of the 128 by 48 picture area must have the plain dialog colour.
    CRect at = dlg.GetPictureRect();
    EXPECT_EQ(FromQColor(QColor(dlg.Impl()->backBuffer.pixel(at.left + 64, at.top + 24))),
              GetSysColor(COLOR_3DFACE));
}

TEST_F(FolderDialogTest, LongPathIsShortenedInTheMiddle) {
    auto* line = static_cast<QLabel*>(dlg.GetDlgItem(1001)->Impl()->widget);
    const std::string shortPath = "/home/user/";
    std::string longPath = "/home/user";
    for (int i = 0; i < 40; ++i)
        longPath += "/folder" + std::to_string(i);
    longPath += "/the-folder-being-read/";
    // The long path comes first, so the short one also shows that nothing of the shortened text
    // stays behind.
    for (const std::string& path : {longPath, shortPath}) {
        dlg.folderPath = path;
        dlg.pathChanged = 1;
        UpdateAfter(250);
        // The window text stays whole; what shows fits the line and keeps both ends.
        EXPECT_EQ(Text(1001), path);
        // The label's own text is what is drawn, which may differ from the window text checked
        // above.
        QString shown = line->text();
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(shown), line->width());
        if (path == shortPath) {
            EXPECT_EQ(shown.toStdString(), path);
            continue;
        }
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("/home/")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("being-read/")) << shown.toStdString();
    }
}

// The controls grow with the desktop's font, the picture does not: at any size it stands in
// the dialog, clear of the path line, the bar and every other control.
TEST(FolderDialog, PictureStaysClearOfTheControlsAtAnyFontSize) {
    const QFont desktop = QApplication::font();
    for (int points : {5, 7, 9, 11, 13, 20}) {
        QFont font = desktop;
        font.setPointSize(points);
        // Set before the dialog is created, so each pass lays its controls out in the new font.
        // The font belongs to the whole application and is put back after the loop.
        QApplication::setFont(font);
        CFolderDialog dlg;
        ASSERT_TRUE(dlg.CreateModeless(nullptr)) << points;
        const QRect picture = [&] {
            CRect r = dlg.GetPictureRect();
            return QRect(r.left, r.top, r.Width(), r.Height());
        }();
        EXPECT_EQ(picture.size(), QSize(128, 48)) << points;
        EXPECT_TRUE(dlg.Impl()->widget->rect().contains(picture)) << points;
        for (CWnd* child : dlg.Children()) {
            QRect control = child->Impl()->widget->geometry();
            EXPECT_FALSE(control.intersects(picture))
                << points << " pt: control " << static_cast<int>(child->GetDlgCtrlID());
        }
    }
    QApplication::setFont(desktop);
}

// No window is ever created here, so Reset must not even clear the plain fields: the count and the
// cancelled flag keep their values.
TEST(FolderDialog, WithoutWindowOperationsDoNothing) {
    CFolderDialog dlg;
    dlg.filesFound = 3;
    dlg.cancelled = 1;
    dlg.Reset();
    dlg.ShowFinal(nullptr);
    EXPECT_EQ(dlg.filesFound, 3);
    EXPECT_EQ(dlg.cancelled, 1);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST(ScanAnimation, PicturesTakeTheDesktopColours) {
    CBitmap frames[4];
    ASSERT_EQ(LoadScanBitmaps(frames), 4);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    for (int f = 0; f < 4; ++f) {
        // A second, untouched copy of the same bitmap, from which the expected colour of each
        // pixel is worked out.
        CBitmap raw;
        ASSERT_TRUE(raw.LoadBitmap(kScanBitmapIds[f]));
        ASSERT_EQ(frames[f].GetSize(), CSize(128, 48));
        // The top left pixel tells the picture's background colour, whatever it is; all pixels of
        // that colour must become the dialog face.
        const COLORREF backdrop = raw.GetPixel(0, 0);
        int greys = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 128; ++x) {
                COLORREF was = raw.GetPixel(x, y), now = frames[f].GetPixel(x, y);
                COLORREF want = was;
                if (was == backdrop || was == RGB(192, 192, 192))
                    want = face;
                else if (was == RGB(128, 128, 128))
                    want = GetSysColor(COLOR_BTNSHADOW);
                else if (was == RGB(223, 223, 223))
                    want = GetSysColor(COLOR_3DLIGHT);
                // Counts the pixels outside the backdrop whose colour had to change, so the check
                // after the loop proves that the greys were mapped and not the background alone.
                greys += want != was && was != backdrop;
                ASSERT_EQ(now, want) << "frame " << f << " at " << x << "," << y;
            }
        EXPECT_GT(greys, 0); // the drive is drawn in the 3-D greys
        EXPECT_EQ(frames[f].GetPixel(0, 0), face);
    }
    // The four frames differ from one another.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            // Each pair is compared once, and the search stops at the first differing pixel.
            bool differ = false;
            for (int y = 0; y < 48 && !differ; ++y)
                for (int x = 0; x < 128 && !differ; ++x)
                    differ = frames[a].GetPixel(x, y) != frames[b].GetPixel(x, y);
            EXPECT_TRUE(differ) << a << " and " << b;
        }
}

} // namespace
