// The treemap layout: a recursive balanced two-way split of each folder's entries, with the
// rectangle cut in proportion to the two groups' totals. Integer arithmetic only; coordinates
// are computed in 32 bits and stored in the tiles' 16-bit fields.
#include "view/FolderView.h"

#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "platform/SystemMetrics.h"
#include "view/AppSettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct Density {
    std::int32_t minTileWidth;
    std::int32_t minTileHeight;
};

// Minimum part sizes for the densities -3 .. 3.
constexpr Density DensityTable[7] = {{96, 64}, {64, 48}, {48, 32}, {32, 24},
                                     {24, 16}, {16, 12}, {8, 6}};

// One side of a cut: x, y, width, height.
struct Part {
    int x, y, w, h;
};

constexpr int kFolderInsetSide = 3;
// The title strip's height at the usual desktop text size; it grows with the labels.
constexpr int kFolderInsetTop = 12;
constexpr int kFolderInsetBottom = 3;

// Sums of sizes stop at the largest value instead of wrapping: sparse files can claim sizes
// near 2^63 bytes, and a wrapped or negative total would cut a part outside its rectangle.
std::uint64_t AddSize(std::uint64_t sum, std::uint64_t size) {
    return sum > std::numeric_limits<std::uint64_t>::max() - size
               ? std::numeric_limits<std::uint64_t>::max()
               : sum + size;
}

// (extent * part) / whole, truncated toward zero, for part <= whole and 0 < whole. Where the
// 64-bit product would overflow (totals beyond a few petabytes), both sizes lose low bits
// together instead, which changes the quotient by less than a pixel.
std::int64_t ScaleExtent(std::int64_t extent, std::uint64_t part, std::uint64_t whole) {
    auto magnitude = static_cast<std::uint64_t>(extent < 0 ? -extent : extent);
    if (magnitude != 0) {
        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / magnitude;
        while (part > limit) {
            part >>= 1;
            whole >>= 1;
        }
    }
    auto scaled = static_cast<std::int64_t>(magnitude * part / whole);
    return extent < 0 ? -scaled : scaled;
}

} // namespace

bool CFolderView::IsFreeSpaceEntry(const FolderNode* folder, std::int32_t index) const {
    const CFolderTree* tree = GetTree();
    return tree != nullptr && index >= 0 &&
           tree->IsFreeSpaceEntry(folder, static_cast<std::uint32_t>(index));
}

void CFolderView::LayoutFolder(int x, int y, int w, int h, FolderNode* folder, std::int32_t depth) {
    if (folder == nullptr)
        return;
    std::vector<std::int32_t> indices(folder->count);
    for (std::uint32_t i = 0; i < folder->count; ++i)
        indices[i] = static_cast<std::int32_t>(i);
    // Settings are validated on load; the clamp only keeps a stray value inside the table.
    std::int32_t density = settings != nullptr ? std::clamp(settings->density, -3, 3) : 0;
    folderInsetTop = ScaledForDesktopText(kFolderInsetTop);
    minTileWidth = DensityTable[density + 3].minTileWidth;
    minTileHeight = DensityTable[density + 3].minTileHeight;
    LayoutGroup(x, y, w, h, folder, indices.data(), static_cast<std::int32_t>(folder->count),
                depth);
}

void CFolderView::LayoutGroup(int x, int y, int w, int h, FolderNode* folder,
                              const std::int32_t* indices, std::int32_t count, std::int32_t depth) {
    // Deal the entries into two groups of nearly equal totals, keeping their order.
    std::vector<std::int32_t> groups[2];
    std::uint64_t sums[2] = {0, 0};
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t e = indices[i];
        if (!showFreeSpace && IsFreeSpaceEntry(folder, e))
            continue;
        std::uint64_t size = folder->sizes[e];
        if (size == 0)
            continue;
        int g = sums[0] > sums[1] ? 1 : 0;
        groups[g].push_back(e);
        sums[g] = AddSize(sums[g], size);
    }
    std::uint64_t total = AddSize(sums[0], sums[1]);
    if (total == 0)
        return;

    // Cut across the side that is longer after weighting by the bias.
    std::int32_t bias = settings != nullptr ? std::clamp(settings->bias, -20, 20) : 0;
    std::int32_t l = bias > 0 ? 8 + bias : 8;
    std::int32_t m = bias < 0 ? 8 - bias : 8;
    std::int32_t a = l * w / 8;
    std::int32_t b = m * h / 8;
    Part parts[2];
    if (a > b) {
        int t = static_cast<int>(ScaleExtent(w, sums[0], total));
        parts[0] = {x, y, t, h};
        parts[1] = {x + t, y, w - t, h};
    } else {
        int t = static_cast<int>(ScaleExtent(h, sums[0], total));
        parts[0] = {x, y, w, t};
        parts[1] = {x, y + t, w, h - t};
    }

    for (int g = 0; g < 2; ++g) {
        const std::vector<std::int32_t>& group = groups[g];
        auto k = static_cast<std::int32_t>(group.size());
        auto [px, py, pw, ph] = parts[g];
        bool roomy = pw > minTileWidth && ph > minTileHeight;
        if (k > 1 && roomy) {
            LayoutGroup(px, py, pw, ph, folder, group.data(), k, depth);
        } else if (k == 1 && roomy) {
            std::int32_t e = group[0];
            FolderNode* child = folder->children[e];
            AddTile(folder, e, depth, px, py, pw, ph, child != nullptr ? TILE_FOLDER : 0);
            if (child != nullptr)
                LayoutFolder(px + kFolderInsetSide, py + folderInsetTop, pw - 2 * kFolderInsetSide,
                             ph - folderInsetTop - kFolderInsetBottom, child, depth + 1);
        } else if (k >= 1) {
            AddTile(folder, -1, depth, px, py, pw, ph, 0);
        }
    }
}

Tile* CFolderView::AddTile(FolderNode* folder, std::int32_t index, std::int32_t depth, int x, int y,
                           int w, int h, std::uint32_t flags) {
    auto* tile = new Tile;
    tile->name = nullptr;
    if (folder != nullptr && index != -1) {
        tile->name = folder->names[index];
        if (IsFreeSpaceEntry(folder, index)) {
            flags |= TILE_SPECIAL;
            depth = -1;
        }
        if (const CGrowthTree* growth = GetGrowthTree();
            growth != nullptr && growth->IsNewEntry(folder, static_cast<std::uint32_t>(index)))
            flags |= TILE_NEW;
    }
    tile->depth = depth;
    tile->flags = flags;
    tile->folder = folder;
    tile->index = index;
    tile->x = static_cast<std::int16_t>(x);
    tile->y = static_cast<std::int16_t>(y);
    tile->width = static_cast<std::int16_t>(w);
    tile->height = static_cast<std::int16_t>(h);
    tile->next = nullptr;
    if (tileTail == nullptr)
        tileHead = tile;
    else
        tileTail->next = tile;
    tileTail = tile;
    return tile;
}

void CFolderView::ClearTiles() {
    Tile* tile = tileHead;
    while (tile != nullptr) {
        Tile* next = tile->next;
        delete tile;
        tile = next;
    }
    tileHead = tileTail = nullptr;
    selectedTile = nullptr;
    hoverTile = nullptr;
    hoverShown = false;
}

void CFolderView::Relayout() {
    ClearTiles();
    if (shownFolder != nullptr)
        LayoutFolder(0, 0, width - 1, height - 1, shownFolder, zoomDepth);
}
