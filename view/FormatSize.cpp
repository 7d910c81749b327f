#include "view/FormatSize.h"

#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "view/Tile.h"

#include <ctime>
#include <vector>

namespace {

struct Unit {
    std::uint64_t below; // first value of the next unit
    int shift;
    const char* text;
};

constexpr Unit kUnits[] = {
    {1024ull, 0, "bytes"},
    {1048576ull, 10, "kb"},
    {1073741824ull, 20, "Mb"},
    {~0ull, 30, "Gb"},
};

// Decimal digits of a 128-bit count (a share of a tiny total can pass 2^64 tenths).
std::string Digits(unsigned __int128 n) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    return text;
}

// Every control character as its visible picture, so that no name breaks a line or jumps to a
// tab stop.
std::string WithControlPictures(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            // U+2400 + c: the Control Pictures block, three bytes in UTF-8.
            shown += "\xE2\x90";
            shown += static_cast<char>(0x80 + byte);
        } else if (byte == 0x7F) {
            shown += "\xE2\x90\xA1";
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::string FormatSize(std::uint64_t value, std::uint64_t total, bool percent) {
    // A zero total counts as the largest one, so every share of it is 0.0%.
    if (total == 0)
        total = ~0ull;
    if (percent) {
        // In 128 bits: value * 1000 passes 2^64 from about 16 PiB on.
        unsigned __int128 tenths = static_cast<unsigned __int128>(value) * 1000u / total;
        return Digits(tenths / 10) + "." + Digits(tenths % 10) + "%";
    }
    const Unit* unit = kUnits;
    while (value >= unit->below && unit->shift < 30)
        ++unit;
    std::uint64_t whole = value >> unit->shift;
    std::uint64_t rest = value & ((std::uint64_t{1} << unit->shift) - 1);
    std::uint64_t tenth = (rest * 10) >> unit->shift;
    return std::to_string(whole) + "." + std::to_string(tenth) + " " + unit->text;
}

void AppendFolderPath(const FolderNode* folder, std::string& text) {
    // Walked upwards, then written from the root's child down.
    std::vector<const FolderNode*> chain;
    for (const FolderNode* f = folder; f != nullptr && f->parent != nullptr; f = f->parent)
        chain.push_back(f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        text += (*it)->parent->names[(*it)->indexInParent];
        text += '/';
    }
}

std::string FolderPath(const CFolderTree* tree, const FolderNode* folder) {
    if (tree == nullptr)
        return {};
    std::string path = tree->rootPath;
    // The root path ends in "/"; one that does not still gets a separator before the names.
    if (!path.empty() && path.back() != '/')
        path += '/';
    AppendFolderPath(folder, path);
    return path;
}

std::string FolderPath(const CFolderTree* tree, const Tile* tile) {
    return tile != nullptr ? FolderPath(tree, tile->folder) : std::string();
}

std::string ShownName(const CFolderTree* tree, const char* name) {
    std::string shown = name;
    if (tree != nullptr && tree->nameRule)
        ApplyNameRule(shown.data(), static_cast<std::uint32_t>(shown.size()));
    return WithControlPictures(shown);
}

std::string ShownPath(const CFolderTree* tree, const std::string& path) {
    std::string names = path;
    if (tree != nullptr && tree->nameRule &&
        path.compare(0, tree->rootPath.size(), tree->rootPath) == 0) {
        for (std::size_t at = tree->rootPath.size(); at < names.size();) {
            std::size_t end = names.find('/', at);
            if (end == std::string::npos)
                end = names.size();
            ApplyNameRule(names.data() + at, static_cast<std::uint32_t>(end - at));
            at = end + 1;
        }
    }
    return WithControlPictures(names);
}

std::string EntryPath(const CFolderTree* tree, const Tile* tile) {
    if (tree == nullptr || tile == nullptr)
        return {};
    std::string path = FolderPath(tree, tile);
    if (tile->name != nullptr)
        path += tile->name;
    return path;
}

std::string FormatScanTime(std::int64_t timeMs) {
    if (timeMs <= 0)
        return {};
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    // The window thread alone formats times, so localtime's shared record is safe here.
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr)
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
    return text;
}

std::string SinceScanText(std::int64_t timeMs) {
    const std::string time = FormatScanTime(timeMs);
    return "since " + (time.empty() ? std::string("the earlier scan") : time);
}
