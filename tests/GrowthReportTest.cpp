// The headless growth report: its options, and the program run on an earlier scan file and a
// later scan (a scan file, or the folder itself): the 20 entries that grew most, one line each
// of bytes, a tab and the path, names with tabs and line ends kept on their line.
#include "app/GrowthReport.h"
#include "app/CommandLine.h"
#include "tests/ScanFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace scantest;

namespace {
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}
} // namespace

TEST(GrowthReport, CompareAndReportOptions) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Action action;
        const char* compareFile;
        const char* error;
    };
    using A = CommandLine::Action;
    const Case cases[] = {
        {{"--compare", "old.json", "/srv"}, A::Start, "old.json", ""},
        {{"--compare=old.json", "--import", "new.json"}, A::Start, "old.json", ""},
        {{"--compare", "old.json", "new.json", "--report"}, A::Report, "old.json", ""},
        {{"--report", "--compare", "old.json", "/srv"}, A::Report, "old.json", ""},
        {{"--compare", "old.json"}, A::Usage, "", "--compare needs the FOLDER"},
        {{"--compare", "old.json", "--export", "x", "/srv"},
         A::Usage,
         "",
         "cannot be given together"},
        {{"--report", "/srv"}, A::Usage, "", "--report needs --compare FILE"},
        {{"--compare", "old.json", "--report"}, A::Usage, "", "needs the later scan"},
        {{"--compare", "a", "--import", "b", "--report", "c"}, A::Usage, "", "without --import"},
        {{"--report=yes"}, A::Usage, "", "doesn't allow an argument"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << c.args[0] << " " << line.error;
        EXPECT_EQ(line.compareFile, c.compareFile) << c.args[0];
        EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
    EXPECT_EQ(ReportPath("/a\tb\nc\\d\x01"), "/a\\tb\\nc\\\\d\\x01");
}

TEST(GrowthReport, PrintsTheTwentyEntriesThatGrewMost) {
    Fixture f;
    Fixture out;
    MakeFolder(f.Path("data"));
    for (int i = 0; i < 24; ++i)
        MakeFile(f.Path("data/f" + std::to_string(i)), 4096);
    MakeFile(f.Path("shrinks"), 65536);
    const std::string program =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + QM_EXECUTABLE + "' ";
    const std::string old = out.Path("old.json");
    ASSERT_EQ(Shell(program + "--export " + Quoted(old) + " " + Quoted(f.dir)), 0);

    // Each of the 24 files grows by i blocks more; a new folder and a name with a tab and a
    // line end in it join them; the shrunk file is not listed.
    for (int i = 0; i < 24; ++i) {
        std::filesystem::remove(f.Path("data/f" + std::to_string(i)));
        MakeFile(f.Path("data/f" + std::to_string(i)), 4096 * (2 + i));
    }
    std::filesystem::remove(f.Path("shrinks"));
    MakeFile(f.Path("shrinks"), 4096);
    MakeFolder(f.Path("new"));
    MakeFile(f.Path("new/a"), 4096 * 30);
    MakeFile(f.Path("new/b"), 4096 * 30);
    MakeFile(f.Path("tab\there\nline"), 4096 * 40);
    const std::string later = out.Path("new.json");
    ASSERT_EQ(Shell(program + "--export " + Quoted(later) + " " + Quoted(f.dir)), 0);

    CFolderTree scanned;
    ASSERT_TRUE(scanned.Open(f.dir, false, nullptr, nullptr));
    const EntryMap sizes = EntriesOf(scanned);
    const std::string root = std::filesystem::canonical(f.dir).string();
    std::string expected = std::to_string(sizes.at("new").size) + "\t" + root + "/new\n" +
                           std::to_string(sizes.at("tab\there\nline").size) + "\t" + root +
                           "/tab\\there\\nline\n";
    // The files by growth, most first: f23 grew by 23 blocks and so on down to f6.
    for (int i = 23; i >= 6; --i)
        expected +=
            std::to_string(4096 * (1 + i)) + "\t" + root + "/data/f" + std::to_string(i) + "\n";

    for (const std::string& newer : {later, f.dir}) {
        SCOPED_TRACE(newer);
        ASSERT_EQ(Shell(program + "--compare " + Quoted(old) + " " + Quoted(newer) + " --report >" +
                        Quoted(out.Path("report")) + " 2>" + Quoted(out.Path("err"))),
                  0);
        EXPECT_EQ(ReadText(out.Path("report")), expected);
        EXPECT_EQ(ReadText(out.Path("err")), "");
    }

    const std::string err = " 2>" + Quoted(out.Path("err"));
    EXPECT_EQ(Shell(program + "--compare " + Quoted(out.Path("none.json")) + " " + Quoted(later) +
                    " --report" + err),
              1);
    EXPECT_EQ(ReadText(out.Path("err")),
              "quiltmapper: " + out.Path("none.json") + ": No such file or directory\n");
}
