// The painting of the map, read back from the view's back buffer pixel by pixel.
#include "framework/ExFrameWnd.h"
#include "model/FolderTree.h"
#include "platform/WndImpl.h"
#include "tests/FixtureTree.h"
#include "view/AppSettings.h"
#include "view/FolderView.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// What the buffer holds before a test draws; no scheme uses it.
constexpr COLORREF kUntouched = RGB(1, 2, 3);

// By MFC convention a frame deletes itself in this hook. Here a unique_ptr of the fixture owns the
// frame, so the override does nothing and the object is freed once.
struct TestFrame : CExFrameWnd {
    void PostNcDestroy() override {}
};

// Width and height are distances to the last column and row, not counts: a tile at x 10 with w 30
// covers columns 10 to 40, 31 pixels. Negative sizes are passed on as they are. The name is stored
// as a pointer, so its text must outlive the tile.
Tile MakeTile(int x, int y, int w, int h, std::uint32_t flags = 0, std::int32_t depth = 0,
              const char* name = nullptr) {
    Tile t{};
    t.name = name;
    t.depth = depth;
    t.flags = flags;
    t.index = name != nullptr ? 0 : -1;
    t.x = static_cast<std::int16_t>(x);
    t.y = static_cast<std::int16_t>(y);
    t.width = static_cast<std::int16_t>(w);
    t.height = static_cast<std::int16_t>(h);
    return t;
}

// The colours of one tile: the body, the bevel at the top and left, and the bevel at the bottom
// and right.
struct Triple {
    COLORREF face, light, dark;
};

// Most tests build a tile with MakeTile, paint it alone through Draw and then read the back buffer
// with Pixel, Count or Changed. The others give the view a tile list or a document and let it
// paint everything. Coordinates are the view's own, counted from its top left corner.
class Render : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<TestFrame>();
        frame->CreateFrame(nullptr, "Test", 100, nullptr, false);
        frame->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
        ASSERT_TRUE(view.CreateView(frame.get(), true));
        frame->RecalcLayout();
        view.Impl()->EnsureBuffer(); // the tiles are drawn into it one by one
        // Buffer and view must have the same size, so that a tile coordinate is also a pixel
        // coordinate.
        ASSERT_EQ(view.GetWidth(), Buffer().width());
        ASSERT_EQ(view.GetHeight(), Buffer().height());
        // The tests below use fixed positions without asking for the size again. The free-space
        // panel reaches furthest, to column 280 and row 150, so 300 by 200 holds them all.
        ASSERT_GE(view.GetWidth(), 300);
        ASSERT_GE(view.GetHeight(), 200);
        view.settings = &settings;
        // The fill comes last, so nothing that creating and laying out the windows may have
        // painted is taken for the work of a test.
        Buffer().fill(ToQColor(kUntouched));
    }
    void TearDown() override {
        // Tiles may be locals of the test body, as in the OnDraw test, and those are gone when
        // this runs. The view has to forget them before its window is destroyed, and the child
        // goes before its frame.
        view.tileHead = view.tileTail = view.selectedTile = nullptr; // tiles of the test
        view.DestroyWindow();
        frame->DestroyWindow();
    }

    // A reference to the live image: a fill through it changes what the next drawing starts from.
    QImage& Buffer() { return view.Impl()->backBuffer; }
    // COLORREF keeps red in its lowest byte and Qt's pixel value keeps blue there, so the value is
    // converted before it is compared with RGB(). The position is not checked; callers stay inside
    // the buffer.
    COLORREF Pixel(int x, int y) { return FromQColor(QColor(Buffer().pixel(x, y))); }

    // Paints one tile directly, without layout, tile list or selection. The device context ends
    // with the call, before the caller reads or refills the buffer.
    void Draw(const Tile& tile, bool highlighted = false) {
        CWindowDC dc(&view);
        view.PrepareDC(&dc);
        view.DrawTile(&dc, &tile, highlighted);
    }

    // The pixels of a rectangle (both ends included) that differ from `background`.
    std::vector<std::pair<int, int>> Changed(int x0, int y0, int x1, int y1,
                                             COLORREF background = kUntouched) {
        std::vector<std::pair<int, int>> out;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Pixel(x, y) != background)
                    out.emplace_back(x, y);
        return out;
    }
    // Both ends are included, as in Changed: a span from x to x + w has w + 1 columns.
    int Count(int x0, int y0, int x1, int y1, COLORREF color) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += Pixel(x, y) == color;
        return n;
    }

    // Declared before the view, so it is destroyed after it.
    std::unique_ptr<TestFrame> frame;
    CFolderView view;
    AppSettings settings;
};

TEST_F(Render, FileTileHasFrameBevelAndBody) {
    // Rainbow depth 0: face 255,127,127, light 255,159,159, dark 191,127,127.
    const Triple c{RGB(255, 127, 127), RGB(255, 159, 159), RGB(191, 127, 127)};
    // The tile covers columns 10 to 40 and rows 20 to 36. Going inwards there is one pixel of
    // frame, one of bevel, and then the body from offset 2 to w - 2.
    const int x = 10, y = 20, w = 30, h = 16;
    Draw(MakeTile(x, y, w, h));
    struct Probe {
        int x, y;
        COLORREF expected;
    };
    for (const Probe& p : std::vector<Probe>{
             {x, y, kBlack},                     // frame corners, both ends included
             {x + w, y + h, kBlack},             //
             {x + w, y, kBlack},                 //
             {x + w / 2, y + h, kBlack},         // bottom frame row
             {x + 1, y + 1, c.light},            // top-left bevel corner
             {x + w - 1, y + 1, c.dark},         // top-right corner ends dark
             {x + 1, y + h - 1, c.light},        // bottom-left corner ends light
             {x + w - 1, y + h - 1, c.dark},     //
             {x + w / 2, y + 1, c.light},        // top bevel row
             {x + w / 2, y + h - 1, c.dark},     // bottom bevel row
             {x + 2, y + 2, c.face},             // body from x + 2 ...
             {x + w - 2, y + h - 2, c.face},     // ... to x + w - 2
             {x + w + 1, y + h / 2, kUntouched}, // nothing outside the tile
             {x - 1, y - 1, kUntouched},
             {x + w / 2, y + h + 1, kUntouched},
         }) {
        // A failure names the offset from the tile's corner, which can be looked up in the table
        // above.
        EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x - x << "," << p.y - y;
    }
}

TEST_F(Render, FolderTileHasRingAndTitleStripAndLeavesItsInside) {
    const Triple c{RGB(255, 191, 127), RGB(255, 223, 191), RGB(191, 159, 159)}; // depth 1
    // With these sizes the inside of the ring is columns 43 to 137, which is w - 5 = 95. The strip
    // takes the 9 rows 33 to 41, and the 46 rows 42 to 87 below it, h - 14, must stay untouched.
    const int x = 40, y = 30, w = 100, h = 60;
    Draw(MakeTile(x, y, w, h, TILE_FOLDER, 1));
    EXPECT_EQ(Pixel(x, y), kBlack);
    EXPECT_EQ(Pixel(x + w - 1, y + 1), c.dark);
    EXPECT_EQ(Pixel(x + 1, y + h - 1), c.light);
    for (int i = 2; i <= w - 2; ++i) { // ring rows
        EXPECT_EQ(Pixel(x + i, y + 2), c.face);
        EXPECT_EQ(Pixel(x + i, y + h - 2), c.face);
    }
    for (int j = 2; j <= h - 2; ++j) { // ring columns
        EXPECT_EQ(Pixel(x + 2, y + j), c.face);
        EXPECT_EQ(Pixel(x + w - 2, y + j), c.face);
    }
    // The title strip covers rows y + 3 .. y + 11, columns x + 3 .. x + w - 3.
    EXPECT_EQ(Count(x + 3, y + 3, x + w - 3, y + 11, c.face), (w - 5) * 9);
    // Below it, inside the ring, the contents' area is left alone.
    EXPECT_EQ(Count(x + 3, y + 12, x + w - 3, y + h - 3, kUntouched), (w - 5) * (h - 14));
}

TEST_F(Render, LowFolderStripStaysInsideTheTile) {
    // A full strip would run to y + 11 = 21, but this tile's bevel is at row 17 and its frame at
    // row 18. The strip has to be cut short, and the last check looks at rows 19 to 24, where the
    // overflow would show.
    const int x = 10, y = 10, w = 40, h = 8;
    Draw(MakeTile(x, y, w, h, TILE_FOLDER, 0));
    EXPECT_EQ(Pixel(x + 10, y + h - 1), RGB(191, 127, 127)); // bottom bevel kept
    EXPECT_EQ(Pixel(x + 10, y + h), kBlack);                 // bottom frame kept
    EXPECT_TRUE(Changed(x - 1, y + h + 1, x + w + 1, y + 14).empty());
}

TEST_F(Render, ColoursFollowSchemeKindAndDepth) {
    // Indexed by depth modulo 8. The schemes of one fixed colour are compared with the same
    // entries.
    const Triple rainbow[8] = {
        {RGB(255, 127, 127), RGB(255, 159, 159), RGB(191, 127, 127)},
        {RGB(255, 191, 127), RGB(255, 223, 191), RGB(191, 159, 159)},
        {RGB(255, 255, 0), RGB(255, 255, 191), RGB(191, 191, 63)},
        {RGB(127, 255, 127), RGB(191, 255, 191), RGB(127, 191, 127)},
        {RGB(127, 255, 255), RGB(223, 255, 255), RGB(127, 191, 191)},
        {RGB(191, 191, 255), RGB(223, 223, 255), RGB(159, 159, 255)},
        {RGB(191, 191, 191), RGB(223, 223, 223), RGB(159, 159, 159)},
        {RGB(255, 127, 255), RGB(255, 191, 255), RGB(191, 127, 191)},
    };
    // Asked for at run time, because the system colours depend on the desktop and have no fixed
    // values to write down.
    const Triple desktop{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT),
                         GetSysColor(COLOR_BTNSHADOW)};
    struct Case {
        int fileScheme, folderScheme;
        std::uint32_t flags;
        int depth;
        Triple expected;
    };
    // File and folder scheme differ in each row, so that using the wrong one of the two shows.
    // Depth 9 gives entry 1 and depth 16 entry 0. Schemes 5 to 11 ignore the depth: 5 to 10 map to
    // entries 0 to 5, but 11 maps to entry 7, so the entry is not simply the scheme less 5.
    const std::vector<Case> cases = {
        {0, 4, 0, 0, rainbow[0]},
        {0, 4, 0, 5, rainbow[5]},
        {0, 4, 0, 9, rainbow[1]}, // depth modulo 8
        {4, 0, TILE_FOLDER, 7, rainbow[7]},
        {4, 0, TILE_FOLDER, 16, rainbow[0]},
        {1, 0, 0, 3, desktop},
        {2, 0, 0, 3, {kWhite, kWhite, RGB(191, 191, 191)}},
        {3, 0, 0, 3, {RGB(191, 191, 191), kWhite, RGB(127, 127, 127)}},
        {0, 4, TILE_FOLDER, 3, {RGB(127, 127, 127), RGB(191, 191, 191), RGB(63, 63, 63)}},
        {5, 0, 0, 3, rainbow[0]},
        {6, 0, 0, 3, rainbow[1]},
        {7, 0, 0, 0, rainbow[2]},
        {8, 0, 0, 0, rainbow[3]},
        {9, 0, 0, 0, rainbow[4]},
        {10, 0, 0, 0, rainbow[5]},
        {0, 11, TILE_FOLDER, 0, rainbow[7]},
        {12, 0, 0, 2, rainbow[2]}, // out of the list: painted as Rainbow
        {-1, 0, 0, 2, rainbow[2]},
    };
    for (const Case& c : cases) {
        settings.file_color = c.fileScheme;
        settings.folder_color = c.folderScheme;
        // Without a new fill, the pixels of the case before could satisfy this one.
        Buffer().fill(ToQColor(kUntouched));
        const int x = 5, y = 5, w = 40, h = 30;
        Draw(MakeTile(x, y, w, h, c.flags, c.depth));
        const std::string what = "file " + std::to_string(c.fileScheme) + " folder " +
                                 std::to_string(c.folderScheme) + " depth " +
                                 std::to_string(c.depth);
        EXPECT_EQ(Pixel(x + w / 2, y + 1), c.expected.light) << what;
        EXPECT_EQ(Pixel(x + w / 2, y + h - 1), c.expected.dark) << what;
        // Row y + 2 is the first body row of a file and the upper ring row of a folder, so one
        // probe serves both kinds.
        EXPECT_EQ(Pixel(x + w / 2, y + 2), c.expected.face) << what;
    }
}

TEST_F(Render, WithoutSettingsFilesAndFoldersAreRainbow) {
    // A view without settings must still paint. The files' probe is in the middle of the body; the
    // folder's is at row y + 2 = 7, on its ring, as the inside of a folder is not painted.
    view.settings = nullptr;
    Draw(MakeTile(5, 5, 40, 30, 0, 2));
    Draw(MakeTile(60, 5, 40, 30, TILE_FOLDER, 3));
    EXPECT_EQ(Pixel(20, 20), RGB(255, 255, 0));
    EXPECT_EQ(Pixel(70, 7), RGB(127, 255, 127));
}

TEST_F(Render, HighlightedTilesAreBlackWithWhiteLabels) {
    for (std::uint32_t flags : {0u, TILE_FOLDER}) {
        Buffer().fill(ToQColor(kUntouched));
        const int x = 20, y = 20, w = 120, h = 50;
        Draw(MakeTile(x, y, w, h, flags, 0, "Documents"), true);
        EXPECT_EQ(Pixel(x, y), kBlack);
        EXPECT_EQ(Pixel(x + 1, y + 1), kBlack);
        EXPECT_EQ(Pixel(x + w - 1, y + h - 1), kBlack);
        EXPECT_EQ(Pixel(x + w - 2, y + 5), kBlack);
        // Only a lower bound, since the exact number of white pixels depends on the font.
        EXPECT_GT(Count(x, y, x + w, y + h, kWhite), 10) << flags;
        if (flags == TILE_FOLDER) {
            EXPECT_GT(Count(x + 2, y + 1, x + w, y + 12, kWhite), 10); // in the title strip
            EXPECT_EQ(Count(x + 3, y + 13, x + w - 3, y + h - 3, kUntouched), (w - 5) * (h - 15));
        } else {
            // Nothing of the earlier fill may show through: a file's body is painted whole, while
            // a folder leaves its inside open.
            EXPECT_EQ(Count(x + 2, y + 2, x + w - 2, y + h - 2, kUntouched), 0);
        }
    }
}

TEST_F(Render, FreeSpacePanelIsPlainButtonFaceWithFourLines) {
    CFolderTree tree;
    // 3 of 8 megabytes is the 37.5% in the tile's name. The name comes from the tile, the other
    // three lines from the figures of the document.
    tree.freeBytes = 3u << 20;
    tree.totalBytes = 8u << 20;
    tree.fileCount = 1234;
    tree.folderCount = 56;
    view.SetDocument(&tree);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int x = 100, y = 40, w = 180, h = 110;
    // SetDocument paints the view, so the fill has to follow it.
    Buffer().fill(ToQColor(kUntouched));
    Draw(MakeTile(x, y, w, h, TILE_SPECIAL, -1, "<Free Space: 37.5%>"));
    EXPECT_EQ(Pixel(x, y), kUntouched); // no black frame
    EXPECT_EQ(Pixel(x + w, y + h), kUntouched);
    EXPECT_GT(Count(x, y, x + w, y + h, kBlack), 0); // the text
    EXPECT_EQ(Pixel(x + 1, y + 1), face);
    EXPECT_EQ(Pixel(x + w - 1, y + 1), face);
    EXPECT_EQ(Pixel(x + 1, y + h - 1), face);
    EXPECT_EQ(Pixel(x + 3, y + h / 2), face);
    // Four separate bands of text rows.
    int bands = 0;
    bool inText = false;
    for (int row = y; row <= y + h; ++row) {
        const bool text = Count(x, row, x + w, row, kBlack) > 0;
        // Counts a band where text begins after a row without any. The last two lines start only 9
        // rows apart, so a blank row must remain between them for the count to reach 4.
        bands += text && !inText;
        inText = text;
    }
    EXPECT_EQ(bands, 4);

    // The four lines, written out: the name centred, the others from its left edge, at 18 and
    // 6 rows above its top and 6 and 15 below.
    const QImage panel = Buffer().copy();
    // The painted panel is kept as a separate copy, and the expected one is drawn over the same
    // fill. Comparing the whole images therefore also catches pixels outside the panel.
    Buffer().fill(ToQColor(kUntouched));
    {
        CWindowDC dc(&view);
        view.PrepareDC(&dc);
        CBrush faceBrush(face);
        // The right and bottom edges of a CRect are exclusive: this fills columns x + 1 to x + w -
        // 1 and leaves the outermost pixels alone.
        const CRect inside(x + 1, y + 1, x + w, y + h);
        dc.FillRect(&inside, &faceBrush);
        const std::string name = "<Free Space: 37.5%>";
        const CSize ext = dc.GetTextExtent(name);
        // The tile has w + 1 = 181 columns. A text 100 pixels wide would start at 100 + 81 / 2 =
        // 140, rounded down.
        const int tx = x + ((w + 1) - ext.cx) / 2;
        const int ty = y + ((h + 1) - ext.cy) / 2;
        dc.TextOut(tx, ty - 18, name);
        dc.TextOut(tx, ty - 6, "3.0 Mb Free");
        dc.TextOut(tx, ty + 6, "Files Total:        1234");
        dc.TextOut(tx, ty + 15, "Folders Total:  56");
    }
    EXPECT_TRUE(Buffer() == panel) << "the panel's lines differ from the expected texts";
    // The tree is a local, so the view lets go of it before it is destroyed.
    view.SetDocument(nullptr);
}

TEST_F(Render, DegenerateTilesDrawAtMostTheirFrame) {
    struct Case {
        int w, h;
        std::set<std::pair<int, int>> black; // offsets from the tile's corner
    };
    auto line = [](int dx0, int dy0, int dx1, int dy1) {
        std::set<std::pair<int, int>> s;
        for (int dy = dy0; dy <= dy1; ++dy)
            for (int dx = dx0; dx <= dx1; ++dx)
                s.emplace(dx, dy);
        return s;
    };
    auto unite = [](std::set<std::pair<int, int>> a, const std::set<std::pair<int, int>>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // Size 0 is still one pixel wide, as both ends belong to the tile; size 1 is two frame lines
    // with no room for a bevel. A negative size draws nothing.
    const std::vector<Case> cases = {
        {0, 6, line(0, 0, 0, 6)},
        {6, 0, line(0, 0, 6, 0)},
        {0, 0, line(0, 0, 0, 0)},
        {1, 6, unite(line(0, 0, 0, 6), line(1, 0, 1, 6))},
        {6, 1, unite(line(0, 0, 6, 0), line(0, 1, 6, 1))},
        {-1, 6, {}},
        {6, -3, {}},
        {-4, -4, {}},
    };
    for (std::uint32_t flags : {0u, TILE_FOLDER}) {
        for (const Case& c : cases) {
            Buffer().fill(ToQColor(kUntouched));
            const int x = 50, y = 50;
            Draw(MakeTile(x, y, c.w, c.h, flags));
            std::set<std::pair<int, int>> changed;
            // The margin of 10 pixels is wider than the largest case, 6, so strokes that run too
            // far or in the wrong direction are seen.
            for (auto [px, py] : Changed(x - 10, y - 10, x + 10, y + 10)) {
                EXPECT_EQ(Pixel(px, py), kBlack);
                changed.emplace(px - x, py - y);
            }
            // Comparing the sets finds missing frame pixels as well as extra ones.
            EXPECT_EQ(changed, c.black) << c.w << "x" << c.h << " flags " << flags;
            if (c.w < 0 || c.h < 0) { // a name changes nothing either: the clip is empty
                Draw(MakeTile(x, y, c.w, c.h, flags, 0, "WWWWWWWWWW"));
                EXPECT_TRUE(Changed(x - 10, y - 10, x + 80, y + 20).empty()) << c.w << "x" << c.h;
            }
        }
    }
}

TEST_F(Render, LabelsAreCentredOrStartAtTheCornerAndStayInTheirTile) {
    CDC measure; // no target: only measures
    // PrepareDC sets up this context as it does the drawing one, so the widths measured here are
    // those of the painted labels.
    view.PrepareDC(&measure);
    struct Case {
        std::uint32_t flags;
        int w, h;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{
             {0, 120, 40, "report.pdf"},                          // fits: centred
             {0, 30, 40, "a-name-far-too-long-for-its-tile.txt"}, // starts at x + 2
             {0, 120, 6, "short"},                                // too low: at y + 1
             {TILE_FOLDER, 150, 60, "Projects"},                  // left of the strip
         }) {
        Buffer().fill(ToQColor(kUntouched));
        const int x = 60, y = 50;
        Draw(MakeTile(x, y, c.w, c.h, c.flags, 6, c.name));
        const CSize ext = measure.GetTextExtent(c.name);
        const bool folder = c.flags == TILE_FOLDER;
        // Up to w - 1 pixels fit between the frame lines. In the first case, w 120, a name 50 wide
        // starts at 60 + (121 - 50) / 2 = 95; a wider one than 119 starts at x + 2 = 62 and is cut
        // at the tile's edge.
        const int tx = folder || ext.cx > c.w - 1 ? x + 2 : x + ((c.w + 1) - ext.cx) / 2;
        const int ty = folder || ext.cy > c.h - 1 ? y + 1 : y + ((c.h + 1) - ext.cy) / 2;
        int ink = 0;
        // The search goes well beyond the tile, above all to the right, where a long name would
        // run on if it were not clipped.
        for (auto [px, py] : Changed(x - 20, y - 20, x + c.w + 60, y + c.h + 20)) {
            EXPECT_TRUE(px >= x && px <= x + c.w && py >= y && py <= y + c.h)
                << c.name << " draws outside its tile at " << px << "," << py;
            // Any changed pixel outside the tile has failed by now. From here on only black
            // counts, which is the label once the frame is left out.
            if (Pixel(px, py) != kBlack)
                continue;
            if (px == x || px == x + c.w || py == y || py == y + c.h)
                continue; // the frame
            ++ink;
            // A glyph may overhang its advance by a pixel (the hook of an "f").
            EXPECT_TRUE(px >= tx - 1 && px <= tx + ext.cx && py >= ty && py < ty + ext.cy)
                << c.name << " ink at " << px << "," << py;
        }
        EXPECT_GT(ink, 5) << c.name;
        if (!folder && ext.cx <= c.w - 1) { // centred: equal margins within a pixel
            // The limits start at the opposite edges, so the first ink pixel sets both.
            int left = x + c.w, right = x;
            for (int py = y + 2; py <= y + c.h - 2; ++py)
                for (int px = x + 2; px <= x + c.w - 2; ++px)
                    if (Pixel(px, py) == kBlack)
                        left = std::min(left, px), right = std::max(right, px);
            // Measured from the ink itself, not from the computed start. Ink does not fill the
            // text's extent evenly, so the tolerance grows with the name: 14 pixels for one 48
            // wide.
            EXPECT_LE(std::abs((left - x) - (x + c.w - right)), ext.cx / 4 + 2) << c.name;
        }
    }
}

TEST_F(Render, OnDrawPaintsEveryTileAndTheSelectionOnTop) {
    Tile a = MakeTile(0, 0, 150, 100, 0, 0, "a");
    Tile b = MakeTile(150, 0, 100, 100, 0, 0, "b");
    // The list is linked by hand in place of a layout. Tile b is the selected one and covers
    // columns 150 to 250.
    a.next = &b;
    view.tileHead = &a;
    view.tileTail = &b;
    view.selectedTile = &b;
    view.Redraw();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(Pixel(view.GetWidth() - 1, view.GetHeight() - 1), face); // client frame
    EXPECT_EQ(Pixel(0, 0), kBlack); // tile frame over the client frame at the corner
    EXPECT_EQ(Pixel(70, 70), RGB(255, 127, 127));
    EXPECT_EQ(Pixel(200, 70), kBlack);     // selected
    // Column 270 is to the right of both tiles. When there are tiles, the view does not clear the
    // space between them and its frame.
    EXPECT_EQ(Pixel(270, 70), kUntouched); // no tile there: left alone
}

TEST_F(Render, EmptyViewIsButtonFace) {
    view.Redraw();
    const int w = view.GetWidth(), h = view.GetHeight();
    // With no tiles at all the whole area is painted, unlike the bare part in the test above.
    EXPECT_EQ(Count(0, 0, w - 1, h - 1, GetSysColor(COLOR_BTNFACE)), w * h);
}

TEST_F(Render, LabelFontIsARealSmallProportionalFace) {
    const std::string family = view.labelFont.GetResolvedFamily();
    EXPECT_FALSE(family.empty());
    CWindowDC dc(&view);
    view.PrepareDC(&dc);
    // A box font draws every character in the same cell; a real proportional face does not.
    EXPECT_LT(dc.GetTextExtent("iiiiiiii").cx, dc.GetTextExtent("WWWWWWWW").cx) << family;
    const int cy = dc.GetTextExtent("Ag").cy;
    // The title strip is 9 rows high and the panel's lines are 9 and 12 rows apart; a much taller
    // face would not suit these distances.
    EXPECT_GE(cy, 9);
    EXPECT_LE(cy, 14);
}

TEST_F(Render, LaidOutFilesTakeTheirDepthFromTheRootWhenZoomed) {
    CFolderTree tree;
    // The tree is built from the bottom up: sub is filled before it becomes an entry of the root.
    // It holds 300 + 200 = 500, more than the 400 of top.
    auto* sub = new FolderNode;
    sub->AddFile(&tree, "inner", 5, 300, false);
    sub->AddFile(&tree, "second", 6, 200, false);
    auto* root = new FolderNode;
    root->AddFolder("sub", 3, sub, false);
    root->AddFile(&tree, "top", 3, 400, false);
    root->SortBySize();
    tree.root = root;
    // Finds a tile by name and reads the lower left corner of its body, away from a centred label.
    // A missing tile is reported and gives kUntouched, which no scheme uses, so the comparison
    // fails too.
    auto faceOf = [&](const char* name) {
        for (const Tile* t = view.tileHead; t != nullptr; t = t->next)
            if (t->name != nullptr && std::string(t->name) == name)
                return Pixel(t->x + 2, t->y + t->height - 2);
        ADD_FAILURE() << name << " has no tile";
        return kUntouched;
    };
    const COLORREF depth0 = RGB(255, 127, 127), depth1 = RGB(255, 191, 127);
    view.SetDocument(&tree);
    EXPECT_EQ(faceOf("top"), depth0);
    EXPECT_EQ(faceOf("inner"), depth1);
    // Both fields are set together: zoomDepth tells how far the shown folder lies below the root.
    // The files of sub then keep the colour of depth 1, though they are now at the top of the
    // picture.
    view.shownFolder = sub; // zoomed into "sub"
    view.zoomDepth = 1;
    // The layout must come first: it replaces the tiles that Redraw paints and faceOf searches.
    view.Relayout();
    view.Redraw();
    EXPECT_EQ(faceOf("inner"), depth1);
    EXPECT_EQ(faceOf("second"), depth1);
    view.SetDocument(nullptr);
}

// Not a check: paints a realistic map into PNG files for a person to look at
// (QM_MAP_PNG names the first; default /tmp/map.png). Run with
// --gtest_also_run_disabled_tests --gtest_filter=*MapPicture*.
TEST_F(Render, DISABLED_MapPicture) {
    const char* env = std::getenv("QM_MAP_PNG");
    const std::string base = env != nullptr ? env : "/tmp/map.png";
    frame->SetWindowPos(nullptr, 0, 0, 1024, 700, SWP_NOZORDER | SWP_NOMOVE);
    frame->RecalcLayout();
    CFolderTree tree;
    fixture::BuildFixtureTree(tree, 3000, 7);
    struct Shot {
        const char* suffix;
        int density, fileColor, folderColor;
        // An index of -1 matches no tile and leaves the picture without a selection.
        int select; // index of the tile to select
    };
    for (const Shot& s : std::vector<Shot>{{"", 0, 0, 0, 3},
                                           {"-dense", 3, 0, 0, -1},
                                           {"-schemes", -1, 1, 3, 1},
                                           {"-blue", 1, 10, 4, 6}}) {
        // The settings are in place before SetDocument, which lays out and paints with them.
        settings.density = s.density;
        settings.file_color = s.fileColor;
        settings.folder_color = s.folderColor;
        view.SetDocument(&tree);
        int i = 0;
        for (Tile* t = view.tileHead; t != nullptr; t = t->next, ++i)
            if (i == s.select)
                view.selectedTile = t;
        // The selection was made after SetDocument had painted, so the view is painted again.
        view.Redraw();
        std::string path = base;
        // The suffix goes before the last four characters: /tmp/map.png becomes
        // /tmp/map-dense.png. A name given in QM_MAP_PNG therefore needs an extension of three
        // letters.
        path.insert(path.size() - 4, s.suffix);
        EXPECT_TRUE(Buffer().save(QString::fromStdString(path)));
        std::printf("%s: %dx%d\n", path.c_str(), Buffer().width(), Buffer().height());
        view.SetDocument(nullptr);
    }
}

} // namespace
