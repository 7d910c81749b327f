// Helpers of the scan tests: fixture trees in a temporary folder, an independent walk of them
// with GNU find, a comparison of a scanned tree with that walk, and running a check in a
// forked child (to drop privileges or to mount in a namespace of its own).
#pragma once

#include "model/FolderDialog.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace scantest {

// A new empty folder under the test's temporary folder, readable by every user. Its path has
// no trailing "/".
std::string MakeFixtureDir();
// Removes a fixture folder, whatever its depth and permissions.
void RemoveFixtureDir(const std::string& dir);

// A fixture folder removed with the test.
struct Fixture {
    Fixture() : dir(MakeFixtureDir()) {}
    ~Fixture() { RemoveFixtureDir(dir); }
    std::string Path(const std::string& relative) const { return dir + "/" + relative; }
    std::string dir;
};

void MakeFolder(const std::string& path);
// A file of `size` bytes, all of them written, so it takes its whole size on the disk.
void MakeFile(const std::string& path, std::uint64_t size);
// A sparse file of `length` bytes of which only `dataBlocks` blocks of 4096 bytes are written,
// spread over the length; the rest holds no data and takes no space.
void MakeSparseFile(const std::string& path, std::uint64_t length, std::uint32_t dataBlocks);
void MakeLink(const std::string& target, const std::string& path);

// One entry of a walk, by its path relative to the scanned folder.
struct Entry {
    bool folder = false;
    std::uint64_t size = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};
using EntryMap = std::map<std::string, Entry>;

// What GNU find sees below `dir` without following links or leaving the file system: every
// file and link with the size its length, allocated blocks and link count give (RecordedSize,
// with the `clusterSize` of the volume where it tells no blocks),
// every folder with the sum below it.
EntryMap WalkWithFind(const std::string& dir, std::uint64_t clusterSize);
// The scanned tree in the same form; the free-space entry is left out.
EntryMap EntriesOf(const CFolderTree& tree);
// Differences between two walks, empty when they agree.
std::string Compare(const EntryMap& expected, const EntryMap& actual);
// Broken invariants of a scanned tree (links, sums, order), empty when it is sound.
std::string CheckInvariants(const FolderNode* node);
// Where two scanned trees differ, entry by entry in slot order (names byte for byte, sizes,
// files or folders, the sums) and in their counts; empty when they are the same tree.
std::string DiffTrees(const CFolderTree& expected, const CFolderTree& actual);
std::uint64_t CountFiles(const EntryMap& entries);
std::uint64_t CountFolders(const EntryMap& entries);

// The exit code of a shell command line (-1 when it did not end by exiting).
int Shell(const std::string& command);
// The bytes of a file; empty when it cannot be read.
std::string ReadText(const std::string& path);

// Folders this process has open (the window system keeps other descriptors of its own).
int OpenFolderDescriptors();

// Runs `body` in a forked child and returns the text it produced; a child that dies adds a
// note to the text. The child pumps no events (its tick count stands still).
std::string RunInChild(const std::function<std::string()>& body);

// Sets QM_SCAN_THREADS (the scan's thread count) for the life of the object; null unsets it.
class ScanThreads {
public:
    explicit ScanThreads(const char* setting);
    ~ScanThreads();
};

// Makes the tick count advance a whole second at each reading for the life of the object, so
// every item of a walk reports progress and the hold at the end of a scan takes no time.
class FastClock {
public:
    FastClock();
    ~FastClock();
};

// A progress dialog that presses Cancel at its second update, once the walk is under way.
struct CancelAtSecondUpdate : CFolderDialog {
    void Update(CFolderTree* tree) override {
        if (++updates == 2) {
            cancelled = 1;
            pressed.store(true);
        }
        CFolderDialog::Update(tree);
    }
    int updates = 0;
    std::atomic<bool> pressed{false};
};

} // namespace scantest
