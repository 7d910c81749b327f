// The painting of the map: every tile as a black-framed, bevelled rectangle in the colours of
// its kind's scheme; folders as a ring with a title strip, files as a filled box with the name
// centred, the free space as a plain panel with the drive's figures. On the growth map new
// entries are hatched, and a map where nothing grew says so on a plain panel.
#include "view/FolderView.h"

#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "platform/SystemMetrics.h"
#include "view/AppSettings.h"
#include "view/FormatSize.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Face (fill, ring and title strip), light (top and left bevel) and dark (bottom and right).
struct TileColors {
    COLORREF face;
    COLORREF light;
    COLORREF dark;
};

constexpr int kSchemeCount = 12;
constexpr int kRainbow = 0;
constexpr int kWindowsColors = 1;

// "Rainbow", by depth modulo 8.
constexpr std::array<TileColors, 8> kRainbowColors = {{
    {RGB(255, 127, 127), RGB(255, 159, 159), RGB(191, 127, 127)},
    {RGB(255, 191, 127), RGB(255, 223, 191), RGB(191, 159, 159)},
    {RGB(255, 255, 0), RGB(255, 255, 191), RGB(191, 191, 63)},
    {RGB(127, 255, 127), RGB(191, 255, 191), RGB(127, 191, 127)},
    {RGB(127, 255, 255), RGB(223, 255, 255), RGB(127, 191, 191)},
    {RGB(191, 191, 255), RGB(223, 223, 255), RGB(159, 159, 255)},
    {RGB(191, 191, 191), RGB(223, 223, 223), RGB(159, 159, 159)},
    {RGB(255, 127, 255), RGB(255, 191, 255), RGB(191, 127, 191)},
}};

// Schemes 2 ("White") to 11 ("Violet"): one triple each, whatever the depth. The coloured
// ones are rows of the rainbow (all but its gray).
constexpr std::array<TileColors, kSchemeCount - 2> kFixedColors = {{
    {RGB(255, 255, 255), RGB(255, 255, 255), RGB(191, 191, 191)},
    {RGB(191, 191, 191), RGB(255, 255, 255), RGB(127, 127, 127)},
    {RGB(127, 127, 127), RGB(191, 191, 191), RGB(63, 63, 63)},
    kRainbowColors[0],
    kRainbowColors[1],
    kRainbowColors[2],
    kRainbowColors[3],
    kRainbowColors[4],
    kRainbowColors[5],
    kRainbowColors[7],
}};

// The colours the map realizes on palette displays.
constexpr std::array<PALETTEENTRY, 26> kPaletteEntries = {{
    {255, 127, 127, 0}, {255, 191, 127, 0}, {255, 255, 0, 0},   {127, 255, 127, 0},
    {127, 255, 255, 0}, {191, 191, 255, 0}, {191, 191, 191, 0}, {255, 127, 255, 0},
    {255, 159, 159, 0}, {255, 223, 191, 0}, {255, 255, 191, 0}, {191, 255, 191, 0},
    {223, 255, 255, 0}, {223, 223, 255, 0}, {223, 223, 223, 0}, {255, 191, 255, 0},
    {191, 127, 127, 0}, {191, 159, 63, 0},  {191, 191, 63, 0},  {127, 191, 127, 0},
    {127, 191, 191, 0}, {159, 159, 255, 0}, {159, 159, 159, 0}, {191, 127, 191, 0},
    {0, 0, 0, 0},       {255, 255, 255, 0},
}};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TileColors SchemeColors(std::int32_t scheme, std::int32_t depth) {
    // A scheme number outside the list (a hand-edited settings file) paints as "Rainbow".
    if (scheme < 0 || scheme >= kSchemeCount)
        scheme = kRainbow;
    if (scheme == kRainbow)
        return kRainbowColors[static_cast<std::size_t>(((depth % 8) + 8) % 8)];
    if (scheme == kWindowsColors)
        return {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT),
                GetSysColor(COLOR_BTNSHADOW)};
    return kFixedColors[static_cast<std::size_t>(scheme - 2)];
}

TileColors ColorsOf(const Tile* tile, bool highlighted, const AppSettings* settings) {
    const bool special = (tile->flags & TILE_SPECIAL) != 0;
    if (highlighted && !special)
        return {kBlack, kBlack, kBlack};
    if (tile->depth == -1) {
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        return {face, face, face};
    }
    std::int32_t scheme = 0;
    if (settings != nullptr)
        scheme = (tile->flags & TILE_FOLDER) != 0 ? settings->folder_color : settings->file_color;
    return SchemeColors(scheme, tile->depth);
}

// Lines of new entries' hatching run this many pixels apart, on diagonals x + y = k * step, so
// that neighbouring new tiles continue each other's lines.
constexpr int kHatchStep = 5;

// Black diagonal lines across `area` (right and bottom edges excluded), the mark of an entry
// that is new on the growth map: drawn in the frame's black, they read on every scheme's face.
void Hatch(CDC* dc, const CRect& area) {
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    CRgn clip;
    clip.CreateRectRgn(area.left, area.top, area.right, area.bottom);
    dc->SelectClipRgn(&clip);
    CPen pen(PS_SOLID, 1, kBlack);
    CPen* old = dc->SelectObject(&pen);
    const int h = area.Height();
    // From (k, bottom) up to the right: x + y = k + bottom.
    int k = area.left - h - 1;
    k -= ((k + area.bottom) % kHatchStep + kHatchStep) % kHatchStep;
    for (; k < area.right; k += kHatchStep) {
        dc->MoveTo(k, area.bottom);
        dc->LineTo(k + h + 1, area.top - 1);
    }
    dc->SelectObject(old);
    dc->SelectClipRgn(nullptr);
}

std::string Counted(const char* label, std::uint64_t count) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%llu", label, static_cast<unsigned long long>(count));
    return text;
}

} // namespace

void CFolderView::CreateDrawingResources() {
    LOGPALETTE log{0x300, static_cast<std::uint16_t>(kPaletteEntries.size()),
                   kPaletteEntries.data()};
    mapPalette.CreatePalette(&log);
    frameBrush.CreateSolidBrush(kBlack);
    // Nine pixels high at the usual desktop font size, larger where the desktop's text is.
    labelFont.CreateFont(-ScaledForDesktopText(9), 0, 0, 0, FW_NORMAL, false, false, false, 0, 6, 0,
                         0, 0x22, "Small Fonts");
}

void CFolderView::PrepareDC(CDC* dc) {
    dc->SelectObject(&labelFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SelectPalette(&mapPalette, false);
}

void CFolderView::OnDraw(CDC* dc) {
    PrepareDC(dc);
    dc->RealizePalette();
    CBrush* buttonFace = GetSysColorBrush(COLOR_BTNFACE);
    const CRect client(0, 0, width, height);
    if (tileHead == nullptr) { // a plain panel: all of it in one fill
        dc->FillRect(&client, buttonFace);
        DrawNothingGrown(dc);
        return;
    }
    dc->FrameRect(&client, buttonFace);
    for (const Tile* tile = tileHead; tile != nullptr; tile = tile->next)
        DrawTile(dc, tile, tile == selectedTile);
}

// Pixel ranges below include both ends (a tile covers columns x .. x + w); the rectangles
// handed to the DC leave out their right and bottom edges, hence the + 1s.
void CFolderView::DrawTile(CDC* dc, const Tile* tile, bool highlighted) {
    const int x = tile->x;
    const int y = tile->y;
    const int w = tile->width;
    const int h = tile->height;
    const bool folder = (tile->flags & TILE_FOLDER) != 0;

    if (tile->depth != -1) {
        const CRect outer(x, y, x + w + 1, y + h + 1);
        dc->FrameRect(&outer, &frameBrush);
    }

    if (w > 1 && h > 1) {
        const TileColors colors = ColorsOf(tile, highlighted, settings);
        CBrush face(colors.face);
        CBrush light(colors.light);
        CBrush dark(colors.dark);

        const CRect top(x + 1, y + 1, x + w, y + 2);
        const CRect bottom(x + 1, y + h - 1, x + w, y + h);
        const CRect left(x + 1, y + 1, x + 2, y + h);
        const CRect right(x + w - 1, y + 1, x + w, y + h);
        dc->FillRect(&top, &light);
        dc->FillRect(&bottom, &dark);
        dc->FillRect(&left, &light);
        dc->FillRect(&right, &dark);

        if (folder) {
            const CRect ring(x + 2, y + 2, x + w - 1, y + h - 1);
            dc->FrameRect(&ring, &face);
            // The strip stops at the ring's bottom row in a folder too low for all of it, so
            // that it never covers the bevel, the frame or the tile below.
            // It is as high as the layout leaves it (12 rows at the usual text size).
            const CRect strip(x + 3, y + 3, x + w - 2, std::min(y + folderInsetTop, y + h - 1));
            dc->FillRect(&strip, &face);
        } else {
            const CRect body(x + 2, y + 2, x + w - 1, y + h - 1);
            dc->FillRect(&body, &face);
        }
    }

    const bool marked = (tile->flags & TILE_NEW) != 0 && !highlighted && w > 4 && h > 4;
    if (marked)
        Hatch(dc, folder ? CRect(x + 3, y + 3, x + w - 2, std::min(y + folderInsetTop, y + h - 1))
                         : CRect(x + 2, y + 2, x + w - 1, y + h - 1));

    if (tile->name == nullptr)
        return;

    CRgn clip;
    clip.CreateRectRgn(x, y, x + w + 1, y + h + 1);
    dc->SelectClipRgn(&clip);

    const std::string name = ShownName(GetTree(), tile->name);
    const CSize extent = dc->GetTextExtent(name);
    const int tx = folder || extent.cx > w - 1 ? x + 2 : x + ((w + 1) - extent.cx) / 2;
    const int ty = folder || extent.cy > h - 1 ? y + 1 : y + ((h + 1) - extent.cy) / 2;

    // A hatched tile keeps its face behind the name, so the name reads as on any other tile.
    if (marked) {
        const CRect behind(std::max(tx - 1, x + 2), std::max(ty, y + 2), tx + extent.cx + 1,
                           std::min(ty + extent.cy, folder ? y + folderInsetTop : y + h - 1));
        CBrush face(ColorsOf(tile, false, settings).face);
        dc->FillRect(&behind, &face);
    }
    if (highlighted) {
        dc->SetTextColor(kWhite);
        dc->TextOut(tx, ty, name);
        dc->SetTextColor(kBlack);
    } else if ((tile->flags & TILE_SPECIAL) != 0) {
        const CFolderTree* tree = GetTree();
        const std::uint64_t freeBytes = tree != nullptr ? tree->freeBytes : 0;
        const std::uint64_t totalBytes = tree != nullptr ? tree->totalBytes : 0;
        // The lines' offsets grow with the text.
        dc->TextOut(tx, ty - ScaledForDesktopText(18), name);
        dc->TextOut(tx, ty - ScaledForDesktopText(6),
                    FormatSize(freeBytes, totalBytes, false) + " Free");
        dc->TextOut(tx, ty + ScaledForDesktopText(6),
                    Counted("Files Total:        ", tree != nullptr ? tree->fileCount : 0));
        dc->TextOut(tx, ty + ScaledForDesktopText(15),
                    Counted("Folders Total:  ", tree != nullptr ? tree->folderCount : 0));
    } else {
        dc->TextOut(tx, ty, name);
    }

    dc->SelectClipRgn(nullptr);
}

// The growth map with nothing grown: a plain panel like the free space's, which says so.
void CFolderView::DrawNothingGrown(CDC* dc) {
    const CGrowthTree* growth = GetGrowthTree();
    if (growth == nullptr || shownFolder == nullptr)
        return;
    const std::string lines[] = {
        "Nothing grew " + SinceScanText(growth->olderTimeMs),
        FormatSize(growth->FreedBelow(shownFolder), 0, false) + " freed",
    };
    CRgn clip;
    clip.CreateRectRgn(1, 1, width - 1, height - 1);
    dc->SelectClipRgn(&clip);
    // Twelve rows a line at the usual text size, more where the desktop's text is larger.
    const int lineHeight = ScaledForDesktopText(12);
    int ty = height / 2 - lineHeight;
    for (const std::string& line : lines) {
        const CSize extent = dc->GetTextExtent(line);
        dc->TextOut(std::max(2, (width - extent.cx) / 2), ty, line);
        ty += lineHeight;
    }
    dc->SelectClipRgn(nullptr);
}

void CFolderView::Redraw() {
    CWindowDC dc(this);
    OnDraw(&dc);
}
