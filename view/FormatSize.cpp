#include "view/FormatSize.h"

// Placeholder until the formatter lands.
std::string FormatSize(std::uint64_t, std::uint64_t, bool) {
    return {};
}
void AppendFolderPath(const FolderNode*, std::string&) {}
std::string EntryPath(const CFolderTree*, const Tile*) {
    return {};
}
std::string FolderPath(const CFolderTree*, const Tile*) {
    return {};
}
