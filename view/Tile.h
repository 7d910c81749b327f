// Tile: one rectangle of the map. The view keeps its tiles in one list in depth-first order;
// a tile borrows its entry's name and folder from the tree.
#pragma once

#include <cstdint>

struct FolderNode;

constexpr std::uint32_t TILE_FOLDER = 1;  // the entry has a child folder record
constexpr std::uint32_t TILE_SPECIAL = 2; // the entry was made up by the scan (free space)
constexpr std::uint32_t TILE_NEW = 4;     // on the growth map: the entry was not there before

struct Tile {
    const char* name;    // null for a placeholder
    std::int32_t depth;  // depth of the holding folder from the tree's root; -1 when special
    std::uint32_t flags; // TILE_FOLDER, TILE_SPECIAL, TILE_NEW
    FolderNode* folder;  // the holding folder (a placeholder: the folder it stands for)
    std::int32_t index;  // entry index in `folder`; -1 for a placeholder
    std::int16_t x;      // the tile covers columns x .. x + width and rows y .. y + height
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    Tile* next;
};
