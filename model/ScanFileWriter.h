// CScanFileWriter: writes a folder tree as a scan file, the JSON export format other
// disk-usage tools read (`-f FILE`) and CScanFileReader reads back: major version 1, minor 2.
//
// Every file carries the size the tree holds, the space it takes on the disk, as `dsize`, the
// allocated space the import reads back exactly; `asize` carries the same figure, since the
// tree keeps no file lengths. Folders carry no size of their own (theirs is what lies beneath),
// nor do files carry link counts (their sizes are already shared).
// Names are written byte for byte: `"`, `\`, control bytes and DEL escaped, all others (also bytes
// that are not UTF-8) as they are. The tree is walked with a list of open folders, not
// recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CFolderTree;

class CScanFileWriter {
public:
    // Takes the next `size` bytes of the file; false stops the writing.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    // Writes the tree below `tree.root` (which must not be null), the root named `rootName`
    // (an absolute path), stamped with `timestamp` (UNIX seconds) and the program's `version`;
    // the free-space entry is left out. False as soon as the sink fails.
    static bool Write(const CFolderTree& tree, const std::string& rootName, std::int64_t timestamp,
                      const std::string& version, const Sink& sink);
};
