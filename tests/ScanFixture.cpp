/*
 * Builds small folder trees on disk for tests and checks a scanned tree against them. A test fills
 * a temporary folder, gets the expected entries from the system's find command and the scanned
 * ones by flattening a CFolderTree into the same map, then compares the two. The checks return
 * text, where an empty string means agreement, so a test can print what went wrong. The tick
 * source and the thread setting are state of the whole process, which the small guard objects
 * change while they live.
 */
#include "tests/ScanFixture.h"

#include "platform/Clock.h"
#include "platform/Volume.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace scantest {

// Returns an empty string when the folder can't be made, which RemoveFixtureDir accepts and
// ignores.
std::string MakeFixtureDir() {
    std::string templ = std::string(::testing::TempDir()) + "qm-scan-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer.
    char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    if (made == nullptr)
        return {};
    // mkdtemp gives the owner alone access (0700); this lets other users list and enter the folder
    // too.
    chmod(made, 0755);
    return made;
}

void RemoveFixtureDir(const std::string& dir) {
    if (dir.empty())
        return;
    // chmod first: a folder locked by a test must not stop the removal when not root.
    std::string command = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
    // The status is that of rm, the last command, so a failed chmod alone does not fail the test.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Gives the command's exit code, or -1 if it did not exit normally, for example when a signal
// ended it.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent must exist and the folder must not. A failed ASSERT leaves just this helper; the
// calling test runs on unless it checks for fatal failures.
void MakeFolder(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

// Writes real data, so the file takes up disk blocks. O_EXCL makes an existing path a failure
// instead of overwriting it. Size 0 leaves an empty file.
void MakeFile(const std::string& path, std::uint64_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    static const std::string chunk(64 * 1024, 'q');
    for (std::uint64_t done = 0; done < size;) {
        std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
        // write may take less than asked, so progress follows its result. With full writes, 150000
        // bytes go out as 65536, 65536 and 18928.
        ssize_t put = write(fd, chunk.data(), n);
        ASSERT_GT(put, 0) << path;
        done += static_cast<std::uint64_t>(put);
    }
    // A large file's blocks are settled on the disk before any scan: until the kernel writes it
    // back, its block count may still change by the extent block it gets then, and two scans
    // of one fixture would see two sizes.
    if (size >= (1u << 20)) {
        ASSERT_EQ(fsync(fd), 0) << path;
    }
    close(fd);
}

// ftruncate sets the length without writing data; then dataBlocks blocks of 4096 bytes are spread
// over it. Keep length at least dataBlocks * 4096, or blocks may land on each other or extend the
// file. With 0 blocks the loop, and its division, never runs.
void MakeSparseFile(const std::string& path, std::uint64_t length, std::uint32_t dataBlocks) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
    const std::string block(4096, 's');
    for (std::uint32_t i = 0; i < dataBlocks; ++i) {
        // Block-aligned, so each written block takes exactly one block of the disk.
        std::uint64_t at = length / dataBlocks * i / 4096 * 4096;
        // For length 1048576 and 3 blocks the step is 349525, and rounding down gives offsets 0,
        // 348160 and 696320.
        ASSERT_EQ(pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(block.size()));
    }
    close(fd);
}

// The target is stored as plain text and need not exist, so this can also make dangling links.
void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

EntryMap WalkWithFind(const std::string& dir, std::uint64_t clusterSize) {
    const std::uint64_t unallocatedCluster = FileSystemCountsBlocks(dir.c_str()) ? 0 : clusterSize;
    EntryMap entries;
    // Links are not followed, other file systems are not entered and the top folder itself is left
    // out. %P gives paths relative to it, and the zero byte after each record keeps names with
    // line breaks whole.
    std::string command = "find -P '" + dir + "' -xdev -mindepth 1 -printf '%y %s %b %n %P\\0'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr)
        return entries;
    std::string output;
    char chunk[4096];
    std::size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    pclose(pipe);

    // Each file adds to its folder; then each folder, the deepest first, to the one above it.
    std::vector<std::string> folders;
    auto parentOf = [](const std::string& path) {
        std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    };
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\0', at);
        std::string record = output.substr(at, end - at);
        at = end + 1;
        char type = record[0];
        // Skips the type letter and its space. Each strtoull then moves field to just past its
        // number.
        char* field = record.data() + 2;
        std::uint64_t size = std::strtoull(field, &field, 10);
        std::uint64_t blocks = std::strtoull(field, &field, 10);
        std::uint64_t links = std::strtoull(field, &field, 10);
        // Exactly one space is skipped, so spaces within or at the start of a name survive: "f
        // 5000 16 1 a b" gives the path "a b".
        std::string path = record.substr(static_cast<std::size_t>(field + 1 - record.data()));
        Entry& entry = entries[path];
        entry.folder = type == 'd';
        // The size find prints for a folder itself is dropped; a folder's size is built from its
        // contents alone.
        if (entry.folder) {
            folders.push_back(path);
            continue;
        }
        entry.size = RecordedSize(size, blocks, links, unallocatedCluster);
        if (std::string parent = parentOf(path); !parent.empty())
            entries[parent].size += entry.size;
    }
    // A folder's path is always longer than its parent's, so sorting by length is enough: "a/b/c"
    // is added to "a/b" before "a/b" is added to "a". In another order a parent could pass on an
    // incomplete sum.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders)
        if (std::string parent = parentOf(folder); !parent.empty())
            entries[parent].size += entries[folder].size;
    return entries;
}

namespace {
// Starting from an empty prefix, this builds paths like "a/b", the same form as find's %P, so both
// maps share keys.
void CollectEntries(const CFolderTree& tree, const FolderNode* node, const std::string& prefix,
                    EntryMap& entries) {
    for (std::uint32_t i = 0; i < node->count; ++i) {
        // Free space is no file on disk, so find has no entry to match it.
        if (tree.IsFreeSpaceEntry(node, i))
            continue;
        std::string path = prefix + node->names[i];
        entries[path] = Entry{node->children[i] != nullptr, node->sizes[i]};
        if (node->children[i] != nullptr)
            CollectEntries(tree, node->children[i], path + "/", entries);
    }
}
} // namespace

EntryMap EntriesOf(const CFolderTree& tree) {
    EntryMap entries;
    if (tree.root != nullptr)
        CollectEntries(tree, tree.root, "", entries);
    return entries;
}

// Looks from both sides: the first loop finds missing and differing paths, the second those that
// only the scan has.
std::string Compare(const EntryMap& expected, const EntryMap& actual) {
    std::ostringstream out;
    int shown = 0;
    auto note = [&](const std::string& line) {
        // Ten lines at most are printed, to keep a badly wrong scan readable.
        if (shown++ < 10)
            out << line << "\n";
    };
    for (const auto& [path, entry] : expected) {
        auto it = actual.find(path);
        if (it == actual.end())
            note("missing: " + path);
        else if (!(it->second == entry))
            note("differs: " + path + " expected " + (entry.folder ? "folder " : "file ") +
                 std::to_string(entry.size) + ", scanned " +
                 (it->second.folder ? "folder " : "file ") + std::to_string(it->second.size));
    }
    for (const auto& [path, entry] : actual)
        if (expected.find(path) == expected.end())
            note("unexpected: " + path);
    return out.str();
}

// Checks one folder and recurses into its children, joining their messages. The node must not be
// null.
std::string CheckInvariants(const FolderNode* node) {
    std::ostringstream out;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    for (std::uint32_t i = 0; i < node->count; ++i) {
        // Sizes must run from largest to smallest; equal neighbours are fine.
        if (i > 0 && node->sizes[i - 1] < node->sizes[i])
            out << "not sorted at " << node->names[i] << "\n";
        FolderNode* child = node->children[i];
        if (child == nullptr) {
            files += node->sizes[i];
            continue;
        }
        folders += node->sizes[i];
        if (child->parent != node || child->indexInParent != static_cast<std::int32_t>(i))
            out << "bad link of " << node->names[i] << "\n";
        if (child->TotalSize() != node->sizes[i])
            out << "size of " << node->names[i] << " is not its total\n";
        out << CheckInvariants(child);
    }
    // Entries without a child node count as files. A folder of 30 beside files of 20 and 5 needs
    // foldersSize 30 and filesSize 25.
    if (files != node->filesSize || folders != node->foldersSize)
        out << "sums do not add up\n";
    if (node->count > node->capacity)
        out << "count above capacity\n";
    return out.str();
}

namespace {
// Compares slot by slot, so the same entries in another order count as a difference. The counter
// is passed by reference, so the limit of ten lines holds for the whole recursion.
void DiffNodes(const FolderNode* a, const FolderNode* b, const std::string& path,
               std::ostringstream& out, int& shown) {
    auto note = [&](const std::string& line) {
        if (shown++ < 10)
            out << line << "\n";
    };
    if (a->count != b->count || a->filesSize != b->filesSize || a->foldersSize != b->foldersSize) {
        note(path + ": " + std::to_string(a->count) + " entries, " + std::to_string(a->filesSize) +
             " + " + std::to_string(a->foldersSize) + " bytes; against " +
             std::to_string(b->count) + ", " + std::to_string(b->filesSize) + " + " +
             std::to_string(b->foldersSize));
        // The loop below indexes b by a's count, so it must not run when the counts differ.
        return;
    }
    for (std::uint32_t i = 0; i < a->count; ++i) {
        std::string name = a->names[i];
        if (std::strcmp(a->names[i], b->names[i]) != 0 || a->sizes[i] != b->sizes[i] ||
            (a->children[i] == nullptr) != (b->children[i] == nullptr)) {
            note(path + name + " at slot " + std::to_string(i) + ": " + b->names[i] + " " +
                 std::to_string(b->sizes[i]) + " instead of " + std::to_string(a->sizes[i]));
            // Skipping the descent also ensures that below this point both children are null or
            // neither is.
            continue;
        }
        if (a->children[i] != nullptr)
            DiffNodes(a->children[i], b->children[i], path + name + "/", out, shown);
    }
}
} // namespace

std::string DiffTrees(const CFolderTree& expected, const CFolderTree& actual) {
    std::ostringstream out;
    if (expected.root == nullptr || actual.root == nullptr)
        return expected.root == actual.root ? "" : "one tree is empty\n";
    int shown = 0;
    DiffNodes(expected.root, actual.root, "/", out, shown);
    // The totals are reported outside the ten-line limit, so they show up however many entries
    // differ.
    if (expected.fileCount != actual.fileCount || expected.folderCount != actual.folderCount ||
        expected.scannedBytes != actual.scannedBytes)
        out << "counts " << actual.fileCount << " files, " << actual.folderCount << " folders, "
            << actual.scannedBytes << " bytes instead of " << expected.fileCount << ", "
            << expected.folderCount << ", " << expected.scannedBytes << "\n";
    return out.str();
}

// Whatever is not a folder counts as a file, symbolic links included.
std::uint64_t CountFiles(const EntryMap& entries) {
    std::uint64_t n = 0;
    for (const auto& [path, entry] : entries)
        n += entry.folder ? 0 : 1;
    return n;
}

std::uint64_t CountFolders(const EntryMap& entries) {
    return entries.size() - CountFiles(entries);
}

// Lets a test compare the count before and after a scan to notice folders left open. Returns -1 if
// the listing can't be opened.
int OpenFolderDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) {
            struct stat st {};
            std::string path = std::string("/proc/self/fd/") + entry->d_name;
            // stat follows each link to what the descriptor has open. The names "." and ".." are
            // folders themselves and would be counted wrongly.
            if (entry->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                ++n;
        }
        closedir(dir);
    }
    return n - 1; // the listing of /proc/self/fd itself
}

// Runs body in a forked copy of the process and returns its text through a pipe. Changes to memory
// and failed gtest checks stay in the child, so body must report problems in its text.
std::string RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SetTickSourceForTesting([] { return std::uint32_t{0}; });
        std::string text = body();
        std::size_t at = 0;
        while (at < text.size()) {
            ssize_t put = write(fds[1], text.data() + at, text.size() - at);
            if (put <= 0)
                break;
            at += static_cast<std::size_t>(put);
        }
        close(fds[1]);
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise print twice.
        _exit(0);
    }
    // Without this the parent would hold a write end itself and its read would never reach the
    // end.
    close(fds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got;
    // Read before waiting: a child with more text than the pipe holds would block in write while
    // the parent waited for it.
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "child died\n";
    return text;
}

// Null removes the variable. The destructor also removes it instead of restoring an earlier value,
// so these objects should not be nested.
ScanThreads::ScanThreads(const char* setting) {
    if (setting != nullptr)
        setenv("QM_SCAN_THREADS", setting, 1);
    else
        unsetenv("QM_SCAN_THREADS");
}

ScanThreads::~ScanThreads() {
    unsetenv("QM_SCAN_THREADS");
}

FastClock::FastClock() {
    // One count for the whole process, kept ahead of the real clock: the walk's last report
    // time lives on from scan to scan and must stay behind it.
    static std::uint32_t now = GetTickCount() + 1000000;
    // Each reading moves time on by 1000 ticks, so code that waits for time to pass gets there
    // without sleeping. A later FastClock continues from the last value.
    SetTickSourceForTesting([] {
        now += 1000;
        return now;
    });
}

FastClock::~FastClock() {
    SetTickSourceForTesting({});
}

} // namespace scantest
