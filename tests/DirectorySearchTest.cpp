// The directory search and volume queries under the scan: full paths, items that vanish while
// a folder is listed, links and other file systems never opened as folders, children only by
// one entry's name, and the file systems that fold case.
#include "platform/DirectorySearch.h"
#include "platform/Volume.h"
#include "tests/ScanFixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace scantest;

namespace {

TEST(DirectorySearch, FullPathResolvesTheText) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    std::string parent = here.substr(0, here.rfind('/'));
    if (parent.empty())
        parent = "/";
    std::string sub = here == "/" ? "/sub/" : here + "/sub/";
    struct Case {
        std::string path, expected;
    };
    for (const Case& c : {Case{"/", "/"}, Case{"/home/", "/home/"}, Case{"/usr//lib/", "/usr/lib/"},
                          Case{"/a/./b/../c", "/a/c"}, Case{"/..", "/"}, Case{"/a/..", "/"},
                          Case{"sub/", sub}, Case{"..", parent}}) {
        std::string full;
        EXPECT_TRUE(CDirectorySearch::FullPath(c.path.c_str(), full)) << c.path;
        EXPECT_EQ(full, c.expected) << c.path;
    }
    // No length limit.
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "/folder" + std::to_string(i);
    std::string full;
    EXPECT_TRUE(CDirectorySearch::FullPath((deep + "/x/..").c_str(), full));
    EXPECT_EQ(full, deep);
}

TEST(DirectorySearch, ItemDeletedWhileListingIsSkipped) {
    std::string dir = MakeFixtureDir();
    for (const char* name : {"a", "b", "c", "d"})
        MakeFile(dir + "/" + name, 10);
    CDirectorySearch search;
    ASSERT_TRUE(search.OpenRoot(dir.c_str()));
    DirectoryItem item;
    std::string first;
    while (first.empty() && search.Next(item))
        if (!item.isFolder)
            first = item.name;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(item.size, 10u);
    // The folder is small enough to be read whole by then; the others go before they are sized.
    for (const char* name : {"a", "b", "c", "d"}) {
        if (first != name) {
            ASSERT_EQ(unlink((dir + "/" + name).c_str()), 0);
        }
    }
    std::set<std::string> rest;
    while (search.Next(item))
        rest.insert(item.name);
    EXPECT_EQ(rest, (std::set<std::string>{".", ".."}));
    search.Close();
    RemoveFixtureDir(dir);
}

// A listing that gave back its descriptor goes on where it stood, in the same folder only.
TEST(DirectorySearch, SuspendedListingGoesOnInTheSameFolderOnly) {
    std::string dir = MakeFixtureDir();
    MakeFolder(dir + "/big");
    std::set<std::string> all = {".", ".."};
    // More names than one read of the listing takes.
    for (int i = 0; i < 3000; ++i) {
        std::string name = "file-with-a-longer-name-" + std::to_string(i);
        MakeFile(dir + "/big/" + name, 0);
        all.insert(name);
    }
    CDirectorySearch root;
    ASSERT_TRUE(root.OpenRoot(dir.c_str()));
    CDirectorySearch big;
    ASSERT_TRUE(big.OpenChild(root, "big"));
    std::multiset<std::string> seen;
    DirectoryItem item;
    int resumes = 0;
    while (big.Next(item)) {
        seen.insert(item.name);
        if (seen.size() % 700 == 0) {
            ASSERT_TRUE(big.Suspend());
            EXPECT_FALSE(big.IsOpen());
            EXPECT_FALSE(big.Next(item));
            ASSERT_TRUE(big.Resume(&root, "big"));
            ++resumes;
        }
    }
    EXPECT_EQ(resumes, 4);
    EXPECT_EQ(seen, (std::multiset<std::string>(all.begin(), all.end())));

    // Another folder put in its place, or a link to it, is not taken for it.
    CDirectorySearch again;
    ASSERT_TRUE(again.OpenChild(root, "big"));
    ASSERT_TRUE(again.Next(item));
    ASSERT_TRUE(again.Suspend());
    ASSERT_EQ(rename((dir + "/big").c_str(), (dir + "/moved").c_str()), 0);
    MakeFolder(dir + "/big");
    EXPECT_FALSE(again.Resume(&root, "big"));
    EXPECT_FALSE(again.RanOutOfDescriptors());
    ASSERT_EQ(rmdir((dir + "/big").c_str()), 0);
    MakeLink("moved", dir + "/big");
    EXPECT_FALSE(again.Resume(&root, "big"));
    EXPECT_TRUE(again.Resume(&root, "moved"));
    RemoveFixtureDir(dir);
}

TEST(DirectorySearch, LinksAreFilesAndNeverOpened) {
    std::string dir = MakeFixtureDir();
    MakeFolder(dir + "/real");
    MakeLink("real", dir + "/link");
    CDirectorySearch root;
    ASSERT_TRUE(root.OpenRoot(dir.c_str()));
    DirectoryItem item;
    bool sawLink = false;
    while (root.Next(item))
        if (std::string(item.name) == "link") {
            sawLink = true;
            EXPECT_FALSE(item.isFolder);
            EXPECT_EQ(item.size, 4u); // the link's own text, "real"
        }
    EXPECT_TRUE(sawLink);
    CDirectorySearch child;
    EXPECT_FALSE(child.OpenChild(root, "link"));
    EXPECT_TRUE(child.OpenChild(root, "real"));
    EXPECT_FALSE(child.OpenChild(root, "missing"));
    CDirectorySearch closed;
    EXPECT_FALSE(child.OpenChild(closed, "real"));
    RemoveFixtureDir(dir);
}

// A child is one entry of its parent, named by the entry's own bytes: nothing that climbs out
// of the parent, stays on it or reaches elsewhere is opened.
TEST(DirectorySearch, ChildIsOneNameBelowItsParent) {
    std::string dir = MakeFixtureDir();
    MakeFolder(dir + "/real");
    MakeFolder(dir + "/real/sub");
    CDirectorySearch root;
    ASSERT_TRUE(root.OpenRoot((dir + "/real").c_str()));
    CDirectorySearch child;
    for (std::string name : {"..", ".", "", "../real", "./sub", "sub/..", "sub/"}) {
        EXPECT_FALSE(child.OpenChild(root, name.c_str())) << '"' << name << '"';
        EXPECT_FALSE(child.IsOpen());
    }
    EXPECT_FALSE(child.OpenChild(root, dir.c_str())); // a full path, not a name
    EXPECT_TRUE(child.OpenChild(root, "sub"));
    RemoveFixtureDir(dir);
}

// The kernel's own file systems lie on other devices below "/": a search from "/" opens none.
TEST(DirectorySearch, ChildOnAnotherFileSystemIsNotOpened) {
    struct stat root {};
    ASSERT_EQ(stat("/", &root), 0);
    CDirectorySearch search;
    ASSERT_TRUE(search.OpenRoot("/"));
    int checked = 0;
    for (const char* name : {"proc", "sys", "dev"}) {
        struct stat st {};
        if (lstat((std::string("/") + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_dev == root.st_dev)
            continue;
        CDirectorySearch child;
        EXPECT_FALSE(child.OpenChild(search, name)) << name;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no other file system below /";
}

TEST(Volume, FreeIsWhatDfShowsAsAvailable) {
    // df reads the same call; the two readings may differ by what others write in between.
    FILE* pipe = popen("df -B1 --output=avail,used / | tail -1", "r");
    ASSERT_NE(pipe, nullptr);
    unsigned long long avail = 0, used = 0;
    const int got = fscanf(pipe, "%llu %llu", &avail, &used);
    pclose(pipe);
    ASSERT_EQ(got, 2);
    VolumeSizes sizes;
    ASSERT_TRUE(GetVolumeSizes("/", sizes));
    constexpr std::uint64_t kSlack = 64ull << 20;
    const std::uint64_t difference =
        sizes.freeBytes > avail ? sizes.freeBytes - avail : avail - sizes.freeBytes;
    EXPECT_LE(difference, kSlack) << sizes.freeBytes << " free, df says " << avail;
    // Blocks kept back for the administrator are not free to the user.
    if (sizes.totalBytes > avail + used + 2 * kSlack) {
        EXPECT_LT(sizes.freeBytes + used + kSlack, sizes.totalBytes);
    }
}

TEST(Volume, MountPointsAreTheRootsOfFileSystems) {
    const std::string dir = MakeFixtureDir();
    struct Case {
        std::string path;
        bool mountPoint;
    };
    for (const Case& c : {Case{"/", true}, Case{"/proc", true}, Case{"/proc/", true},
                          Case{dir, false}, Case{dir + "/", false}, Case{"/proc/self", false},
                          Case{"/nonexistent-qm-folder", false}})
        EXPECT_EQ(IsMountPoint(c.path.c_str()), c.mountPoint) << c.path;
    RemoveFixtureDir(dir);
}

TEST(Volume, SizesAndCaseFolding) {
    VolumeSizes sizes;
    std::string dir = MakeFixtureDir();
    ASSERT_TRUE(GetVolumeSizes(dir.c_str(), sizes));
    EXPECT_GT(sizes.clusterSize, 0u);
    EXPECT_GE(sizes.totalBytes, sizes.freeBytes);
    EXPECT_FALSE(FileSystemFoldsCase(dir.c_str()));
    RemoveFixtureDir(dir);
    EXPECT_FALSE(GetVolumeSizes("/nonexistent-qm-folder", sizes));
    EXPECT_EQ(sizes.clusterSize, 0u);
    EXPECT_EQ(sizes.totalBytes, 0u);

    struct Case {
        std::uint32_t type;
        bool folds;
    };
    // FAT and exFAT fold case; CIFS, SMB3 and SMB shares (which may be case-sensitive), ext4,
    // tmpfs, btrfs, xfs and NTFS (ntfs3) keep names as listed.
    for (const Case& c : {Case{0x4d44, true}, Case{0x2011BAB0, true}, Case{0xFF534D42, false},
                          Case{0xFE534D42, false}, Case{0x517B, false}, Case{0xEF53, false},
                          Case{0x01021994, false}, Case{0x9123683E, false}, Case{0x58465342, false},
                          Case{0x7366746E, false}})
        EXPECT_EQ(FileSystemTypeFoldsCase(c.type), c.folds) << std::hex << c.type;
}

} // namespace
