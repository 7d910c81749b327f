// Looking into the test process's own trash ($XDG_DATA_HOME/Trash, a temporary folder): the
// record GIO wrote for a trashed entry, found by the entry's original path, and the file
// contents on both sides of a move.
#pragma once

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace trashtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string TrashDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data != nullptr ? data : "") + "/Trash";
}

// "%2F" and the like back to their bytes; anything malformed stays as it is.
inline std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex = text.substr(i + 1, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct Trashed {
    std::string info;     // the .trashinfo record
    std::string file;     // where the entry now lies
    std::string pathLine; // the record's Path value as written
};

// The home trash's record of the entry that was at `original`, if there is one.
inline std::optional<Trashed> FindTrashed(const std::string& original) {
    const std::string infoDir = TrashDir() + "/info";
    DIR* dir = opendir(infoDir.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<Trashed> found;
    const std::string suffix = ".trashinfo";
    while (dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string record = ReadFile(infoDir + "/" + name);
        const std::size_t at = record.find("\nPath=");
        if (at == std::string::npos)
            continue;
        const std::size_t end = record.find('\n', at + 1);
        const std::string value = record.substr(at + 6, end - at - 6);
        if (PercentDecode(value) == original) {
            found = Trashed{infoDir + "/" + name,
                            TrashDir() + "/files/" + name.substr(0, name.size() - suffix.size()),
                            value};
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace trashtest
