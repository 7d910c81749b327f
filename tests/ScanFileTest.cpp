// Scan files: our export read back by our import, files written by ncdu read as our scan reads
// the same tree, our export read by ncdu, the rules of the import on small files, and a table
// of damaged files with the line and reason of each fault.
#include "app/CommandLine.h"
#include "app/ScanExport.h"
#include "model/FolderTree.h"
#include "model/ScanFileReader.h"
#include "model/ScanFileWriter.h"
#include "model/ScanMonitor.h"
#include "platform/Volume.h"
#include "tests/ScanFixture.h"
#include "view/FormatSize.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace scantest;

namespace {

// A tree with the names that are hard to carry through JSON, files with data (the size rule
// takes the allocated space), a sparse file with two blocks of data, hard links and an empty
// folder.
void MakeOddTree(const Fixture& f) {
    const std::string longName(255, 'n');
    MakeFolder(f.Path("sub"));
    MakeFolder(f.Path("sub/empty"));
    MakeFolder(f.Path(std::string(255, 'd')));
    MakeFile(f.Path("new\nline"), 5000);
    MakeFile(f.Path("quo\"te"), 100);
    MakeFile(f.Path("back\\slash"), 8192);
    MakeFile(f.Path("ctl\x01\x1f\x7f\tx"), 9000);
    MakeFile(f.Path("bad \xff\xfe utf8"), 4096);
    MakeFile(f.Path("Ĉapelo データ"), 12000);
    MakeFile(f.Path("sub/" + longName), 20000);
    MakeFile(f.Path(std::string(255, 'd') + "/inner"), 4097);
    MakeFile(f.Path("sub/linked"), 30000);
    ASSERT_EQ(link(f.Path("sub/linked").c_str(), f.Path("linked twice").c_str()), 0);
    ASSERT_EQ(link(f.Path("sub/linked").c_str(), f.Path("sub/empty/../linked 3").c_str()), 0);
    MakeSparseFile(f.Path("sparse"), 1ull << 30, 2);
    MakeFile(f.Path("empty file"), 0);
    MakeLink("quo\"te", f.Path("link"));
}

// The tree in slot order, one line per entry: its path, folder or file, and its size.
void List(const CFolderTree& tree, const FolderNode* node, const std::string& prefix,
          std::vector<std::string>& lines) {
    for (std::uint32_t i = 0; i < node->count; ++i) {
        if (tree.IsFreeSpaceEntry(node, i))
            continue;
        std::string path = prefix + node->names[i];
        lines.push_back(path + (node->children[i] ? " D " : " F ") +
                        std::to_string(node->sizes[i]));
        if (node->children[i] != nullptr)
            List(tree, node->children[i], path + "/", lines);
    }
}

std::vector<std::string> Listing(const CFolderTree& tree) {
    std::vector<std::string> lines;
    if (tree.root != nullptr)
        List(tree, tree.root, "", lines);
    return lines;
}

std::string Export(const CFolderTree& tree, const std::string& rootName) {
    std::string text;
    EXPECT_TRUE(CScanFileWriter::Write(tree, rootName, 1700000000, "test",
                                       [&text](const char* data, std::size_t size) {
                                           text.append(data, size);
                                           return true;
                                       }));
    return text;
}

// Imports `text` as a file called "test.json".
bool ImportText(CFolderTree& tree, const std::string& text, std::string& error) {
    std::size_t at = 0;
    return tree.Import(
        "test.json",
        [&](char* buffer, std::uint32_t size, std::string&) -> std::int64_t {
            // A few bytes at a time, so every token meets a buffer's end.
            std::size_t n = std::min<std::size_t>({size, 7, text.size() - at});
            std::copy_n(text.data() + at, n, buffer);
            at += n;
            return static_cast<std::int64_t>(n);
        },
        error);
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void ExpectSameTree(const CFolderTree& expected, const CFolderTree& actual) {
    EXPECT_EQ(Listing(expected), Listing(actual));
    EXPECT_EQ(expected.fileCount, actual.fileCount);
    EXPECT_EQ(expected.folderCount, actual.folderCount);
    EXPECT_EQ(CheckInvariants(actual.root), "");
}

} // namespace

TEST(ScanFile, OurExportReadBackIsTheScannedTree) {
    Fixture f;
    MakeOddTree(f);
    CFolderTree scanned;
    ASSERT_TRUE(scanned.Open(f.dir, true, nullptr, nullptr));
    const std::string text = Export(scanned, f.dir);

    CFolderTree imported;
    std::string error;
    ASSERT_TRUE(ImportText(imported, text, error)) << error;
    ExpectSameTree(scanned, imported);
    EXPECT_EQ(imported.rootPath, f.dir);
    EXPECT_EQ(imported.freeSpaceName, nullptr);
    EXPECT_TRUE(imported.IsImported());
    EXPECT_EQ(imported.scanFileName, "test.json");
    EXPECT_EQ(imported.totalBytes, imported.root->TotalSize());
    EXPECT_EQ(imported.freeBytes, 0u);
    // The scan's time comes from the metadata.
    EXPECT_EQ(imported.scanTimeMs, 1700000000000);

    // Compressed, from a file and from standard input.
    WriteText(f.Path("scan.json"), text);
    ASSERT_EQ(Shell("gzip -c '" + f.Path("scan.json") + "' > '" + f.Path("scan.json.gz") + "'"), 0);
    CFolderTree fromGzip;
    ASSERT_TRUE(fromGzip.Import(f.Path("scan.json.gz"), error)) << error;
    ExpectSameTree(scanned, fromGzip);
    EXPECT_EQ(fromGzip.scanFileName, f.Path("scan.json.gz"));

    const int saved = dup(STDIN_FILENO);
    const int file = open(f.Path("scan.json.gz").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    dup2(file, STDIN_FILENO);
    CFolderTree fromStdin;
    const bool read = fromStdin.Import("-", error);
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(file);
    ASSERT_TRUE(read) << error;
    ExpectSameTree(scanned, fromStdin);
    EXPECT_EQ(fromStdin.scanFileName, "standard input");
}

// The capitals rule of a file system that folds case changes the shown names only: the scan
// file has the names as the disk has them.
TEST(ScanFile, ExportKeepsNamesAsTheDiskHasThem) {
    Fixture f;
    MakeFolder(f.Path("WINDOWS"));
    MakeFile(f.Path("WINDOWS/SETUP.EXE"), 4096);
    MakeFile(f.Path("README.TXT"), 4096);
    SetFoldsCaseForTesting(1);
    CFolderTree tree;
    const bool scanned = tree.Open(f.dir, false, nullptr, nullptr);
    SetFoldsCaseForTesting(-1);
    ASSERT_TRUE(scanned);
    EXPECT_TRUE(tree.nameRule);
    const std::string text = Export(tree, f.dir);
    for (const char* name : {"\"WINDOWS\"", "\"SETUP.EXE\"", "\"README.TXT\""})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
}

TEST(ScanFile, NcduExportOfATreeReadsAsOurScanOfIt) {
    Fixture f;
    Fixture out; // where an ordinary user may write the file
    ASSERT_EQ(chmod(out.dir.c_str(), 0777), 0);
    MakeOddTree(f);
    MakeFolder(f.Path("mnt"));
    MakeFolder(f.Path("locked"));
    MakeFile(f.Path("locked/secret"), 8192);
    ASSERT_EQ(chmod(f.Path("locked").c_str(), 0), 0);
    // In a mount namespace of its own (where there is one), a mount point inside the tree,
    // which ncdu marks as excluded and our scan keeps as an empty folder; as an ordinary user
    // (permission bits do not stop root), a folder that cannot be read, which ncdu marks with
    // read_error and our scan keeps as an empty folder as well.
    const std::string report = RunInChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("qm-test", f.Path("mnt").c_str(), "tmpfs", 0, "size=1m") == 0)
            MakeFile(f.Path("mnt/hidden"), 8192);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return "cannot drop privileges\n";
        const std::string file = out.Path("ncdu.json");
        if (Shell("ncdu --ignore-config -0 -x -o '" + file + "' '" + f.dir + "' 2>'" +
                  out.Path("err") + "'") != 0)
            return "ncdu -o failed: " + ReadText(out.Path("err")) + "\n";
        CFolderTree scanned;
        CFolderTree imported;
        std::string error;
        if (!scanned.Open(f.dir, false, nullptr, nullptr))
            return "scan failed\n";
        if (!imported.Import(file, error))
            return error + "\n";
        std::string report = Compare(EntriesOf(scanned), EntriesOf(imported));
        if (scanned.fileCount != imported.fileCount || scanned.folderCount != imported.folderCount)
            report += "counts differ\n";
        if (imported.rootPath != f.dir)
            report += "root path " + imported.rootPath + "\n";
        if (ReadText(file).find("\"read_error\":true") == std::string::npos)
            report += "no unreadable folder in the file\n";
        return report + CheckInvariants(imported.root);
    });
    EXPECT_EQ(report, "");
}

TEST(ScanFile, NcduReadsOurExportAndWritesItBackUnchanged) {
    Fixture f;
    MakeOddTree(f);
    CFolderTree scanned;
    ASSERT_TRUE(scanned.Open(f.dir, false, nullptr, nullptr));
    WriteText(f.Path("ours.json"), Export(scanned, f.dir));
    ASSERT_EQ(Shell("ncdu --ignore-config -0 -f '" + f.Path("ours.json") + "' -o - > '" +
                    f.Path("again.json") + "' 2>/dev/null"),
              0);
    CFolderTree again;
    std::string error;
    ASSERT_TRUE(again.Import(f.Path("again.json"), error)) << error;
    ExpectSameTree(scanned, again);
    EXPECT_EQ(again.rootPath, f.dir);
}

TEST(ScanFile, GduExportOfATreeWithHardLinksReadsAsOurScanOfIt) {
    // Files of two and of three names in different folders (gdu marks every name but the first
    // it meets), with sizes of their own so that every name is told apart; gdu writes names
    // that are not UTF-8 changed, so there are none.
    Fixture f;
    Fixture outside;
    MakeFolder(f.Path("a"));
    MakeFolder(f.Path("a/deep"));
    MakeFolder(f.Path("b"));
    MakeFile(f.Path("a/two"), 40960);
    ASSERT_EQ(link(f.Path("a/two").c_str(), f.Path("b/two again").c_str()), 0);
    MakeFile(f.Path("b/three"), 12288);
    ASSERT_EQ(link(f.Path("b/three").c_str(), f.Path("a/deep/three 2").c_str()), 0);
    ASSERT_EQ(link(f.Path("b/three").c_str(), f.Path("three 3").c_str()), 0);
    MakeFile(f.Path("a/plain"), 8192);
    MakeFile(f.Path("b/small"), 100);
    const std::string file = outside.Path("gdu.json");
    ASSERT_EQ(Shell("gdu --no-color -n -o '" + file + "' '" + f.dir + "' 2>'" +
                    outside.Path("err") + "'"),
              0)
        << ReadText(outside.Path("err"));
    ASSERT_NE(ReadText(file).find("\"hlnkc\":true"), std::string::npos) << ReadText(file);

    CFolderTree scanned;
    ASSERT_TRUE(scanned.Open(f.dir, false, nullptr, nullptr));
    CFolderTree imported;
    std::string error;
    ASSERT_TRUE(imported.Import(file, error)) << error;
    EXPECT_EQ(Compare(EntriesOf(scanned), EntriesOf(imported)), "");
    EXPECT_EQ(imported.root->TotalSize(), scanned.root->TotalSize());
    EXPECT_EQ(imported.scannedBytes, imported.root->TotalSize());
    EXPECT_EQ(imported.fileCount, scanned.fileCount);
    EXPECT_EQ(CheckInvariants(imported.root), "");
}

TEST(ScanFile, MarkedNamesWithoutLinkCountsShareTheirSize) {
    // Names marked with one inode share its size; another device's inode is another file; a
    // link count where the file gives one holds; in gdu's files one unmarked name of the same
    // size is the file's first name.
    struct Case {
        const char* progname;
        std::vector<std::string> expected;
    };
    const std::string body = R"(
[{"name":"/r","dev":5},
{"name":"a","asize":16384,"dsize":16384,"ino":9,"hlnkc":true},
[{"name":"x"},{"name":"b","asize":16384,"dsize":16384,"ino":9,"hlnkc":true}],
[{"name":"y","dev":6},{"name":"c","asize":16384,"dsize":16384,"ino":9,"hlnkc":true}],
{"name":"counted","asize":12288,"dsize":12288,"ino":4,"hlnkc":true,"nlink":3},
{"name":"first","asize":20480,"dsize":20480},
{"name":"second","asize":20480,"dsize":20480,"ino":3,"hlnkc":true}]])";
    const Case cases[] = {
        {"ncdu",
         {"first F 20480", "second F 20480", "y D 16384", "y/c F 16384", "a F 8192", "x D 8192",
          "x/b F 8192", "counted F 4096"}},
        {"gdu",
         {"y D 16384", "y/c F 16384", "first F 10240", "second F 10240", "a F 8192", "x D 8192",
          "x/b F 8192", "counted F 4096"}},
    };
    for (const Case& c : cases) {
        CFolderTree tree;
        std::string error;
        const std::string text = std::string("[1,2,{\"progname\":\"") + c.progname + "\"}," + body;
        ASSERT_TRUE(ImportText(tree, text, error)) << error;
        EXPECT_EQ(Listing(tree), c.expected) << c.progname;
        EXPECT_EQ(tree.scannedBytes, tree.root->TotalSize()) << c.progname;
        EXPECT_EQ(CheckInvariants(tree.root), "") << c.progname;
    }
}

TEST(ScanFile, ImportAppliesTheScansRules) {
    // Sizes as the allocated space, links sharing a file's size, entries
    // that were not scanned, unknown fields and later additions to the format passed over;
    // "\/" is a "/", as JSON allows.
    const std::string text = R"([1,2,{"progname":"x","extra":[1,{"a":[]}]},
[{"name":"\/srv\/data","asize":4096,"dsize":4096,"dev":12},
{"name":"small","asize":5000,"dsize":8192},
{"name":"sparse","asize":1073741824,"dsize":12288},
{"name":"no dsize","asize":40960},
{"name":"three links","asize":40960,"dsize":40960,"ino":7,"hlnkc":true,"nlink":3},
{"name":"link count unknown","asize":8192,"dsize":8192,"hlnkc":true},
{"name":"pattern","excluded":"pattern"},
[{"name":"other fs","asize":4096,"excluded":"othfs"}],
[{"name":"locked","read_error":true}],
[{"name":"half read","read_error":true},{"name":"got","asize":4096,"dsize":4096}],
{"name":"esc\u0001\n\"\\\u00e9\ud83d\ude00","asize":0,"future":{"x":[true,null,-1.5e3]}},
{"name":"a","asize":8192,"dsize":8192},
{"name":"b","asize":8192,"dsize":8192}],
"a later element"])";
    CFolderTree tree;
    std::string error;
    ASSERT_TRUE(ImportText(tree, text, error)) << error;
    EXPECT_EQ(tree.rootPath, "/srv/data");
    const std::vector<std::string> expected = {
        "three links F 13653",
        "sparse F 12288",
        "small F 8192",
        "link count unknown F 8192",
        "a F 8192",
        "b F 8192",
        "half read D 4096",
        "half read/got F 4096",
        "no dsize F 0",
        "pattern F 0",
        "other fs D 0",
        "locked D 0",
        "esc\x01\n\"\\\xc3\xa9\xf0\x9f\x98\x80 F 0",
    };
    EXPECT_EQ(Listing(tree), expected);
    EXPECT_EQ(tree.fileCount, 10u);
    EXPECT_EQ(tree.folderCount, 3u);
    EXPECT_EQ(tree.scannedBytes, tree.root->TotalSize());
    EXPECT_EQ(CheckInvariants(tree.root), "");
}

TEST(ScanFile, DamagedFilesAreRefusedWithLineAndReason) {
    const std::string head = "[1,2,{},\n[{\"name\":\"/r\"},\n";
    struct Case {
        std::string text;
        std::string error; // what follows "quiltmapper: test.json: "
    };
    const Case cases[] = {
        {"", "line 1: the file is empty"},
        {"[", "line 1: the file ends early, it is cut short"},
        {"[1,2,{\"progname\":", "line 1: the file ends early, it is cut short"},
        {head + "{\"name\":", "line 3: the file ends early, it is cut short"},
        {head + "{\"name\":\"\\ud83d", "line 3: the file ends early, it is cut short"},
        {"{\"a\":1}", "line 1: not a scan file: it does not begin with \"[\""},
        {"[\"x\"]", "line 1: not a scan file: it does not begin with a version number"},
        {"[2,0,{},[{\"name\":\"/\"}]]", "line 1: major version 2 is not 1, the only one this "
                                        "program reads"},
        {"[1,10001,{},[{\"name\":\"/\"}]]", "line 1: minor version 10001 is unknown (above 10000)"},
        {"[1,2,[],[{\"name\":\"/\"}]]",
         "line 1: not a scan file: expected the metadata object, found \"[\""},
        {head + "{\"name\":\"a\",\"asize\":1}", "line 3: the file ends early, it is cut short"},
        {head + "{\"name\":\"a\",\"asi", "line 3: the file ends early, it is cut short"},
        {head + "{\"name\":\"a\" \"asize\":1}]]",
         "line 3: invalid JSON: expected \",\" or \"}\", found \"\"\""},
        {head + "{\"name\":\"a\"}}]]",
         "line 3: invalid JSON: expected \",\" or \"]\", found \"}\""},
        {head + "{\"name\":\"a\",\"asize\":01}]]", "line 3: invalid JSON: a number begins with 0"},
        {head + "{\"name\":\"a\x01\"}]]",
         "line 3: invalid JSON: a string holds the control byte 0x01"},
        {head + "{\"name\":\"a\\x\"}]]", "line 3: invalid JSON: unknown escape \\x"},
        {head + "{\"name\":\"\\ud800x\"}]]", "line 3: invalid JSON: a \\u escape is the first "
                                             "half of a pair without the second"},
        {head + "\n\n{\"name\":\"a/b\"}]]", "line 5: the name \"a/b\" holds a \"/\""},
        {head + "{\"name\":\"a\\/b\"}]]", "line 3: the name \"a/b\" holds a \"/\""},
        // Lines end in CR LF: each is still one line.
        {"[1,2,{},\r\n[{\"name\":\"/r\"},\r\n{\"name\":\"a\",\"asize\":01}]]",
         "line 3: invalid JSON: a number begins with 0"},
        {head + "{\"name\":\"\"}]]", "line 3: an entry has an empty name"},
        {head + "{\"name\":\"..\"}]]", "line 3: an entry is named \"..\""},
        {head + "{\"name\":\"a\\u0000b\"}]]", "line 3: the name \"a\\x00b\" holds a NUL byte"},
        {head + "{\"asize\":1}]]", "line 3: an entry has no name"},
        {head + "{\"name\":7}]]", "line 3: a name is not a string"},
        {"[1,2,{},\n[{\"name\":\"\"}]]", "line 2: the scanned folder has an empty name"},
        {head + "{\"name\":\"a\",\"asize\":-4096}]]", "line 3: asize is negative"},
        {head + "{\"name\":\"a\",\"dsize\":9223372036854775808}]]",
         "line 3: dsize is 2^63 or more"},
        {head + "{\"name\":\"a\",\"asize\":1.5}]]", "line 3: asize is not a plain whole number"},
        {head + "{\"name\":\"a\",\"asize\":\"12\"}]]", "line 3: asize is not a number"},
        {head + "{\"name\":\"a\",\"asize\":9223372036854775807,\"dsize\":9223372036854775807},\n"
                "{\"name\":\"b\",\"asize\":9223372036854775807,\"dsize\":9223372036854775807},\n"
                "{\"name\":\"c\",\"asize\":8192,\"dsize\":8192}]]",
         "line 5: the sizes add up to 2^64 bytes or more"},
        {head + "{\"name\":\"a\"},\n\"text\"]]",
         "line 4: not a scan file: expected an entry (\"{\") or a folder (\"[\"), found \"\"\""},
        {head + "{\"name\":\"a\"}]] x", "line 3: more text follows the end of the scan"},
        {head + "{\"name\":\"" + std::string(CScanFileReader::kMaxString + 1, 'n') + "\"}]]",
         "line 3: a name is longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        // A tree read before stays as it was.
        CFolderTree tree;
        std::string error;
        ASSERT_TRUE(ImportText(tree, "[1,2,{},[{\"name\":\"/before\"},{\"name\":\"f\"}]]", error));
        FolderNode* before = tree.root;
        EXPECT_FALSE(ImportText(tree, c.text, error)) << c.error;
        EXPECT_EQ(error, "quiltmapper: test.json: " + c.error);
        EXPECT_EQ(tree.root, before);
        EXPECT_EQ(tree.rootPath, "/before");
        EXPECT_EQ(tree.root->count, 1u);
    }
}

TEST(ScanFile, AnyDepthIsRead) {
    // Deeper than any limit a reader with recursion could hold on its stack.
    constexpr std::uint32_t kDepth = 20000;
    std::string text = "[1,0,{},\n";
    for (std::uint32_t i = 0; i < kDepth; ++i)
        text += "[{\"name\":\"d\"},";
    text += "{\"name\":\"f\",\"asize\":4096,\"dsize\":4096}";
    text += std::string(kDepth, ']') + "]";
    CFolderTree tree;
    std::string error;
    ASSERT_TRUE(ImportText(tree, text, error)) << error;
    EXPECT_EQ(tree.folderCount, kDepth - 1);
    EXPECT_EQ(tree.root->TotalSize(), 4096u);
}

// Files that cannot be opened, compressed files that are damaged and a file that cannot be
// read: the reason names the fault, never the library's inner workings.
TEST(ScanFile, UnreadableAndDamagedCompressedFiles) {
    Fixture f;
    const std::string scan = "[1,2,{},[{\"name\":\"/x\"},{\"name\":\"a\"}]]\n";
    WriteText(f.Path("scan.json"), scan);
    const std::string gz = f.Path("scan.json.gz");
    ASSERT_EQ(Shell("gzip -c '" + f.Path("scan.json") + "' > '" + gz + "'"), 0);
    const std::string size = std::to_string(std::filesystem::file_size(gz));
    struct Case {
        const char* name;
        std::string make;  // shell commands writing the file NAME in the fixture folder
        std::string error; // empty: read
    };
    const Case cases[] = {
        {"missing.json", "true", "No such file or directory"},
        {"folder", "mkdir folder", "Is a directory"},
        {"cut.gz", "head -c 30 '" + gz + "' > cut.gz", "line 1: the compressed data is cut short"},
        {"header.gz", "head -c 5 '" + gz + "' > header.gz",
         "line 1: the compressed data is cut short"},
        // The checksum at the end no longer matches the data.
        {"checksum.gz",
         "cp '" + gz +
             "' checksum.gz && printf '\\377\\377\\377\\377' | dd of=checksum.gz bs=1 "
             "seek=$((" +
             size + " - 8)) conv=notrunc status=none",
         "line 1: the compressed data is damaged"},
        {"trailing.gz", "{ cat '" + gz + "'; printf 'xy'; } > trailing.gz",
         "line 2: more data follows the end of the compressed data"},
        {"zeros.gz", "{ cat '" + gz + "'; head -c 512 /dev/zero; } > zeros.gz",
         "line 2: more data follows the end of the compressed data"},
        // Two compressed streams one after the other are one file, as gzip reads them.
        {"two.gz", "{ head -c 20 scan.json | gzip; tail -c +21 scan.json | gzip; } > two.gz", ""},
    };
    for (const Case& c : cases) {
        const std::string path = f.Path(c.name);
        ASSERT_EQ(Shell("cd '" + f.dir + "' && " + c.make), 0) << c.name;
        CFolderTree tree;
        std::string error;
        EXPECT_EQ(tree.Import(path, error), c.error.empty()) << c.name << ": " << error;
        if (!c.error.empty())
            EXPECT_EQ(error, "quiltmapper: " + path + ": " + c.error);
        else
            EXPECT_EQ(tree.fileCount, 1u) << c.name;
    }
    // Memory that is not mapped: the read fails.
    CFolderTree tree;
    std::string error;
    EXPECT_FALSE(tree.Import("/proc/self/mem", error));
    EXPECT_EQ(error, "quiltmapper: /proc/self/mem: line 1: read error: Input/output error");
}

TEST(ScanFile, CommandLineOptions) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Action action;
        const char* importFile;
        const char* exportFile;
        const char* error;
    };
    using A = CommandLine::Action;
    const Case cases[] = {
        {{"--import", "scan.json"}, A::Start, "scan.json", "", ""},
        {{"--import=-"}, A::Start, "-", "", ""},
        {{"--export", "-", "/srv"}, A::Export, "", "-", ""},
        {{"/srv", "--export=out.json"}, A::Export, "", "out.json", ""},
        {{"--export", "out.json"}, A::Usage, "", "", "--export needs the FOLDER to scan"},
        {{"--import", "a", "/srv"}, A::Usage, "", "", "not FOLDER as well"},
        {{"--import", "a", "--export", "b", "/"}, A::Usage, "", "", "cannot be given together"},
        {{"--import", ""}, A::Usage, "", "", "'--import' needs a FILE that is not empty"},
        {{"--import"}, A::Usage, "", "", "'--import' requires an argument"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << c.args[0];
        EXPECT_EQ(line.importFile, c.importFile) << c.args[0];
        EXPECT_EQ(line.exportFile, c.exportFile) << c.args[0];
        EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
}

TEST(ScanFile, ExportRunsWithoutADisplay) {
    Fixture f;
    Fixture out;
    MakeOddTree(f);
    const std::string program =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + QM_EXECUTABLE +
        "' --export ";
    const std::string err = " 2>'" + out.Path("err") + "'";
    ASSERT_EQ(Shell(program + "'" + out.Path("scan.json") + "' '" + f.dir + "'" + err), 0);
    // Standard error is no terminal here: no progress.
    EXPECT_EQ(ReadText(out.Path("err")), "");
    ASSERT_EQ(Shell(program + "- 'file://" + f.dir + "' | gzip >'" + out.Path("scan.gz") + "'"), 0);

    CFolderTree scanned;
    ASSERT_TRUE(scanned.Open(f.dir, false, nullptr, nullptr));
    for (const char* name : {"scan.json", "scan.gz"}) {
        CFolderTree imported;
        std::string error;
        ASSERT_TRUE(imported.Import(out.Path(name), error)) << error;
        ExpectSameTree(scanned, imported);
        EXPECT_EQ(imported.rootPath, std::filesystem::canonical(f.dir).string());
    }

    EXPECT_EQ(Shell(program + "'" + out.Path("no/such.json") + "' '" + f.dir + "'" + err), 1);
    EXPECT_EQ(ReadText(out.Path("err")),
              "quiltmapper: " + out.Path("no/such.json") + ": No such file or directory\n");
    EXPECT_EQ(Shell(program + "'" + out.Path("x.json") + "' '" + f.Path("gone") + "'" + err), 2);
    EXPECT_EQ(ReadText(out.Path("err")),
              "quiltmapper: " + f.Path("gone") + ": No such file or directory\n");
    // A write that fails on the way (a full disk) is told, not taken for success.
    EXPECT_EQ(Shell(program + "/dev/full '" + f.dir + "'" + err), 1);
    EXPECT_EQ(ReadText(out.Path("err")), "quiltmapper: /dev/full: No space left on device\n");

    // On a terminal the scan shows its progress and the end says what was written.
    const std::string typescript = out.Path("terminal");
    ASSERT_EQ(Shell("script -qfc \"" + program + "'" + out.Path("t.json") + "' '" + f.dir +
                    "'\" '" + typescript + "' >/dev/null"),
              0);
    EXPECT_NE(ReadText(typescript)
                  .find("quiltmapper: 14 files and 3 folders, " +
                        FormatSize(scanned.root->TotalSize(), 0, false) + ", written to " +
                        out.Path("t.json")),
              std::string::npos)
        << ReadText(typescript);
}

namespace {
// The names in `dir`, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// An export that does not complete leaves the file it would replace byte for byte, and no
// temporary file beside it; one that completes replaces it, with its permissions.
TEST(ScanFile, ExportReplacesTheOldFileOnlyWhenWhole) {
    Fixture f;
    Fixture out;
    MakeOddTree(f);
    const std::string old = "an earlier scan file\n";
    const std::string file = out.Path("scan.json");

    // Each ending signal, arriving in the middle of the scan (on a worker of the parallel walk).
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        WriteText(file, old);
        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(out.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            ScanThreads threads("2");
            CScanMonitor::SetHookForTesting([sig] { raise(sig); });
            ExportScan(file, f.dir);
            _exit(99);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << strsignal(sig);
        EXPECT_EQ(ReadText(file), old) << strsignal(sig);
        EXPECT_EQ(NamesIn(out.dir), (std::vector<std::string>{"err", "scan.json"}));
        EXPECT_EQ(ReadText(out.Path("err")), "quiltmapper: " + file + ": interrupted\n");
    }

    // As under `ulimit -n 4`: standard input, output and error and the file being written
    // leave no descriptor for the scan, which fails and says why.
    WriteText(file, old);
    const pid_t limited = fork();
    if (limited == 0) {
        const int err = open(out.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        close_range(3, ~0u, 0);
        // The sanitizers' type check needs a descriptor the first time it meets a type: both
        // walks and the message stream meet theirs here.
        std::cerr << std::flush;
        for (const char* threads : {"1", "2"}) {
            ScanThreads setting(threads);
            CFolderTree seen;
            seen.Open(f.dir, false, nullptr, nullptr);
        }
        const struct rlimit four = {4, 4};
        setrlimit(RLIMIT_NOFILE, &four);
        _exit(ExportScan(file, f.dir));
    }
    int limitedStatus = 0;
    ASSERT_EQ(waitpid(limited, &limitedStatus, 0), limited);
    EXPECT_TRUE(WIFEXITED(limitedStatus) && WEXITSTATUS(limitedStatus) == 1) << limitedStatus;
    EXPECT_EQ(ReadText(file), old);
    EXPECT_EQ(ReadText(out.Path("err"))
                  .rfind("quiltmapper: " + f.dir + ": a folder could not be opened", 0),
              0u)
        << ReadText(out.Path("err"));
    EXPECT_EQ(NamesIn(out.dir), (std::vector<std::string>{"err", "scan.json"}));

    const std::string program = std::string("'") + QM_EXECUTABLE + "' --export ";
    const std::string err = " 2>'" + out.Path("err") + "'";
    // An export that completes replaces the file, which keeps its permissions.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(Shell(program + "'" + file + "' '" + f.dir + "'" + err), 0);
    EXPECT_EQ(ReadText(file).rfind("[1,", 0), 0u);
    struct stat replaced {};
    EXPECT_EQ(stat(file.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    EXPECT_EQ(NamesIn(out.dir), (std::vector<std::string>{"err", "scan.json"}));
    WriteText(file, old);

    // A disk that fills up on the way: a small file system of its own, where mounting is allowed.
    for (int i = 0; i < 400; ++i)
        MakeFile(f.Path("sub/" + std::string(150, 'f') + std::to_string(i)), 0);
    std::string report = RunInChild([&]() -> std::string {
        const std::string small = out.Path("small");
        if (mkdir(small.c_str(), 0755) != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("qm-test", small.c_str(), "tmpfs", 0, "size=32k") != 0)
            return "SKIP";
        const std::string kept = small + "/scan.json";
        WriteText(kept, old);
        std::string result;
        if (Shell(program + "'" + kept + "' '" + f.dir + "'" + err) != 1)
            result += "a full disk did not fail the export\n";
        if (ReadText(out.Path("err")) != "quiltmapper: " + kept + ": No space left on device\n")
            result += "message: " + ReadText(out.Path("err"));
        if (ReadText(kept) != old)
            result += "the old file changed\n";
        if (NamesIn(small) != std::vector<std::string>{"scan.json"})
            result += "a temporary file is left\n";
        return result;
    });
    if (report == "SKIP")
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(report, "");
}

// Standard output whose reader has gone: the export fails with the reason instead of ending
// silently on SIGPIPE.
TEST(ScanFile, ExportToABrokenPipeSaysSo) {
    Fixture f;
    Fixture out;
    MakeOddTree(f);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int err = open(out.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        std::signal(SIGPIPE, SIG_DFL);
        execl(QM_EXECUTABLE, QM_EXECUTABLE, "--export", "-", f.dir.c_str(), nullptr);
        _exit(99);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadText(out.Path("err")), "quiltmapper: standard output: Broken pipe\n");
}

TEST(ScanFile, ProgressLineShowsControlCharactersAsQuestionMarks) {
    struct Case {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        {"/srv/plain", "/srv/plain"},
        {"/a\x1b]0;title\x07"
         "b",
         "/a?]0;title?b"},
        {"/csi\xc2\x9b"
         "2J/osc\xc2\x9d"
         "0;x\xc2\x9c/del\x7f",
         "/csi?2J/osc?0;x?/del?"},
        {"/raw\x9b"
         "31m\r\n",
         "/raw?31m??"},
        {"/nbsp\xc2\xa0Ĉapelo データ", "/nbsp\xc2\xa0Ĉapelo データ"},
        {"/cut\xe3\x83", "/cut??"},
        {"/overlong\xc0\x9b\xe0\x82\x9b", "/overlong?????"},
    };
    for (const Case& c : cases) {
        const std::string line =
            ProgressLine(3, 2, c.path, static_cast<std::uint32_t>(std::strlen(c.path)));
        EXPECT_EQ(line,
                  std::string("\rquiltmapper: scanning, 3 files, 2 folders: ") + c.shown + "\033[K")
            << c.path;
    }
}
