// Size and share formatting, and the paths of entries of the tree.
#pragma once

#include <cstdint>
#include <string>

struct FolderNode;
struct Tile;
class CFolderTree;

// The one formatter of byte counts: with `percent` false the size form ("12.3 Mb"), with
// `percent` true the share of `total` that `value` is.
std::string FormatSize(std::uint64_t value, std::uint64_t total, bool percent);
// Appends the names of the folders from the root's child down to `folder`, each followed by
// "/"; nothing for the root.
void AppendFolderPath(const FolderNode* folder, std::string& text);
// rootPath + folder path + the entry's name.
std::string EntryPath(const CFolderTree* tree, const Tile* tile);
// rootPath + the path of `folder` below the root (ends with "/").
std::string FolderPath(const CFolderTree* tree, const FolderNode* folder);
// rootPath + the path of the tile's folder (ends with "/").
std::string FolderPath(const CFolderTree* tree, const Tile* tile);
// An entry's name as the map shows it: after the capitals rule where the tree's file system
// folds case (`tree` null: as it is), every control character as its visible picture (a tab
// as U+2409). Never used for a path that reaches the file system.
std::string ShownName(const CFolderTree* tree, const char* name);
// A path of the tree (EntryPath, FolderPath) as a title shows it: each name below the root
// path as ShownName shows it, and every control character as its visible picture (a newline
// as U+240A), so that no name breaks the line.
std::string ShownPath(const CFolderTree* tree, const std::string& path);
// A scan's time (milliseconds since 1970) in local time as "2026-12-11 14:02"; empty for 0.
std::string FormatScanTime(std::int64_t timeMs);
// "since 2026-12-11 14:02" for a scan's time, or "since the earlier scan" when it is not known.
std::string SinceScanText(std::int64_t timeMs);
