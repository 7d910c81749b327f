#include "tests/ScanFixture.h"

#include "platform/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scantest {

std::string MakeFixtureDir() {
    std::string templ = std::string(::testing::TempDir()) + "qm-scan-XXXXXX";
    char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    if (made == nullptr)
        return {};
    chmod(made, 0755);
    return made;
}

void RemoveFixtureDir(const std::string& dir) {
    if (dir.empty())
        return;
    // chmod first: a folder locked by a test must not stop the removal when not root.
    std::string command = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

void MakeFolder(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

void MakeFile(const std::string& path, std::uint64_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
}

void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

EntryMap WalkWithFind(const std::string& dir, std::uint64_t clusterSize) {
    EntryMap entries;
    std::string command = "find -P '" + dir + "' -xdev -mindepth 1 -printf '%y %s %P\\0'";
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

    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\0', at);
        std::string record = output.substr(at, end - at);
        at = end + 1;
        char type = record[0];
        std::size_t space = record.find(' ', 2);
        std::uint64_t size = std::strtoull(record.c_str() + 2, nullptr, 10);
        std::string path = record.substr(space + 1);
        bool folder = type == 'd';
        entries[path].folder = folder;
        if (folder)
            continue;
        std::uint64_t cut = CutToClusters(size, clusterSize);
        entries[path].size += cut;
        // Every folder above the file holds its size.
        for (std::size_t slash = path.rfind('/'); slash != std::string::npos;
             slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1))
            entries[path.substr(0, slash)].size += cut;
    }
    return entries;
}

namespace {
void CollectEntries(const CFolderTree& tree, const FolderNode* node, const std::string& prefix,
                    EntryMap& entries) {
    for (std::uint32_t i = 0; i < node->count; ++i) {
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

std::string Compare(const EntryMap& expected, const EntryMap& actual) {
    std::ostringstream out;
    int shown = 0;
    auto note = [&](const std::string& line) {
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

std::string CheckInvariants(const FolderNode* node) {
    std::ostringstream out;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    for (std::uint32_t i = 0; i < node->count; ++i) {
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
    if (files != node->filesSize || folders != node->foldersSize)
        out << "sums do not add up\n";
    if (node->count > node->capacity)
        out << "count above capacity\n";
    return out.str();
}

std::uint64_t CountFiles(const EntryMap& entries) {
    std::uint64_t n = 0;
    for (const auto& [path, entry] : entries)
        n += entry.folder ? 0 : 1;
    return n;
}

std::uint64_t CountFolders(const EntryMap& entries) {
    return entries.size() - CountFiles(entries);
}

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
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "child died\n";
    return text;
}

FastClock::FastClock() {
    // One count for the whole process, kept ahead of the real clock: the walk's last report
    // time lives on from scan to scan and must stay behind it.
    static std::uint32_t now = GetTickCount() + 1000000;
    SetTickSourceForTesting([] {
        now += 1000;
        return now;
    });
}

FastClock::~FastClock() {
    SetTickSourceForTesting({});
}

} // namespace scantest
