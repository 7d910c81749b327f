// The command line: how the arguments are read, how a folder argument becomes a scan root, when
// an error may be shown in a box, and what the program itself prints and returns for each kind
// of command line (run as a separate process, with no display for --help and --version).
#include "app/CommandLine.h"
#include "platform/FolderPath.h"
#include "platform/WinApp.h"
#include "tests/ScanFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using Action = CommandLine::Action;

// Arguments go in without the program's own name. A folder already read survives a later --help
// ("some", "--help" gives Help and "some"), while a usage error drops it: "a", "b" gives Usage and
// no folder.
TEST(CommandLine, ReadsOptionsThenOneFolder) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        const char* folder; // null: no folder argument
        const char* error;  // part of the usage error
    };
    const Case cases[] = {
        {{}, Action::Start, nullptr, ""},
        {{"/srv/data"}, Action::Start, "/srv/data", ""},
        {{"--help"}, Action::Help, nullptr, ""},
        {{"-h"}, Action::Help, nullptr, ""},
        {{"--version"}, Action::Version, nullptr, ""},
        {{"--version", "--bogus"}, Action::Version, nullptr, ""}, // the first option ends it
        {{"some", "--help"}, Action::Help, "some", ""},
        {{"--bogus", "--help"}, Action::Usage, nullptr, "unrecognized option '--bogus'"},
        {{"--help=yes"}, Action::Usage, nullptr, "'--help' doesn't allow an argument"},
        {{"a", "b"}, Action::Usage, nullptr, "unexpected argument 'b'"},
        // The toolkit's own options are unknown options like any other.
        {{"-reverse"}, Action::Usage, nullptr, "'-reverse'"},
        {{"-stylesheet", "x.qss"}, Action::Usage, nullptr, "'-stylesheet'"},
        {{"-style=fusion"}, Action::Usage, nullptr, "'-style=fusion'"},
        {{"-platform", "xcb", "/"}, Action::Usage, nullptr, "'-platform'"},
        // "--" ends the options; "-" alone is a name.
        {{"--", "-odd name"}, Action::Start, "-odd name", ""},
        {{"--", "--help"}, Action::Start, "--help", ""},
        {{"--", "a", "--"}, Action::Usage, nullptr, "unexpected argument '--'"},
        {{"-"}, Action::Start, "-", ""},
        {{""}, Action::Start, "", ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets show where each argument begins and ends, so an empty argument prints as [] and
        // stays apart from no arguments, which print nothing.
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << shown;
        // The flag is checked apart from the text because {""} and {} both leave the folder empty,
        // and only the flag tells a given empty name from none.
        EXPECT_EQ(line.hasFolder, c.folder != nullptr) << shown;
        EXPECT_EQ(line.folder, c.folder != nullptr ? c.folder : "") << shown;
        // An empty expected text is found at position 0 of any string, so the rows with "" say
        // nothing about the error; only the usage rows demand words in it.
        EXPECT_NE(line.error.find(c.error), std::string::npos) << shown << ": " << line.error;
    }
}

TEST(CommandLine, FileUrisBecomeLocalPaths) {
    struct Case {
        const char* argument;
        const char* path; // null: refused
    };
    // Escapes are decoded after the URI is split: %23 becomes a "#" in the name, but a bare "#" is
    // refused. The host must be empty or exactly localhost in any case, so localhostile is refused
    // as server is.
    const Case cases[] = {
        {"relative/dir", "relative/dir"},
        {"file:///home/u/My%20Music", "/home/u/My Music"},
        {"FILE:///tmp", "/tmp"},
        {"file://localhost/srv/a%2Fb", nullptr}, // no "/" inside a name
        {"file://LOCALHOST/srv/x", "/srv/x"},
        {"file:/srv/x", "/srv/x"},
        {"file:///caf%C3%A9%ff", "/caf\xC3\xA9\xFF"}, // bytes, not necessarily UTF-8
        {"file:///a%23b%3Fc", "/a#b?c"},
        {"file:///a%23b?query#part", nullptr}, // no fragment in a file's URI
        {"file://server/share", nullptr},
        {"file://localhostile/x", nullptr},
        {"file:///broken%2", nullptr},
        {"file:///nul%00byte", nullptr},
        {"file:", "file:"}, // no URI: a name
    };
    for (const Case& c : cases) {
        std::string path, reason;
        const bool ok = FolderArgumentPath(c.argument, path, reason);
        EXPECT_EQ(ok, c.path != nullptr) << c.argument;
        // The path counts only on success. A refused row needs some reason, whose wording is left
        // open here.
        if (ok) {
            EXPECT_EQ(path, c.path != nullptr ? c.path : "") << c.argument;
        } else {
            EXPECT_FALSE(reason.empty()) << c.argument;
        }
    }
}

TEST(CommandLine, FolderBecomesItsRealPathWithOneSlash) {
    const std::string dir = scantest::MakeFixtureDir();
    scantest::MakeFolder(dir + "/-odd name");
    scantest::MakeFile(dir + "/file", 10);
    // The link's target is relative, so it is looked up from the link's own folder and leads to
    // dir + "/-odd name".
    scantest::MakeLink("-odd name", dir + "/link");
    struct Case {
        std::string path;
        const char* root; // null: refused
        const char* reason;
    };
    // The empty path is refused and not taken as the current folder. The fixture folder itself
    // gives "/" after its name, so a root ends in one slash whether or not the argument did.
    const Case cases[] = {
        {dir + "/link", "/-odd name/", ""},
        {dir + "/-odd name/../link/", "/-odd name/", ""},
        {dir, "/", ""},
        {dir + "/gone", nullptr, "No such file or directory"},
        {dir + "/file", nullptr, "Not a directory"},
        {"", nullptr, "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string root, reason;
        const bool ok = ResolveFolderPath(c.path, root, reason);
        EXPECT_EQ(ok, c.root != nullptr) << c.path;
        if (c.root != nullptr) {
            // The fixture folder may itself lie behind a symbolic link, so the expectation starts
            // from its canonical path. That path has no slash at its end; c.root brings it.
            EXPECT_EQ(root, std::filesystem::canonical(dir).string() + c.root) << c.path;
        }
        // The reason is compared whole, and on success it has to be empty.
        EXPECT_EQ(reason, c.reason) << c.path;
    }
    scantest::RemoveFixtureDir(dir);
}

TEST(CommandLine, ErrorBoxOnlyWhereSomeoneSeesIt) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    // Null is a variable that is not set, and an empty display counts the same. A named platform
    // needs its own display: xcb with only wayland-0 is false, but in "wayland;xcb" with :0 one
    // fitting entry is enough.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, ":0", nullptr, true},
        {nullptr, "", "", false},
        {nullptr, nullptr, "wayland-0", true},
        {"offscreen", ":0", nullptr, false},
        {"minimal", ":0", nullptr, false},
        {"xcb", nullptr, "wayland-0", false},
        {"xcb", ":1", nullptr, true},
        {"wayland", ":0", nullptr, false},
        {"wayland;xcb", ":0", nullptr, true},
        {"vnc:size=800x600", nullptr, nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayIsAvailable(c.platform, c.display, c.wayland), c.available)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-");
}

struct ProgramRun {
    // Stays -1 when the program did not start or ran out of time; -2 stands for a crash. No test
    // expects either, so both show up as a mismatch.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with `args`; `display` false takes every display and platform setting out
// of its environment, true runs it on the offscreen platform.
ProgramRun RunProgram(const QStringList& args, bool display) {
    // The rest of the environment is passed on; only the three names that choose a display are
    // dropped, so the result does not depend on the desktop the tests run from.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (display)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QM_EXECUTABLE, args);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end, since a QProcess must not be destroyed while its
        // program still runs.
        process.waitForFinished();
        return run;
    }
    // The exit code means something only after a normal exit, so the status is asked first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// A start that needs a window and finds no display to open ends with 1 and says why, whether no
// display is named or the one named does not answer.
TEST(CommandLine, StartWithoutADisplayEndsWithItsReason) {
    struct Case {
        const char* display; // null: none
        const char* reason;
    };
    for (const Case& c : {Case{nullptr, "no display is set"},
                          Case{":987", "could not connect to display :987"}}) {
        // RunProgram does not fit here: it can only drop the display or go offscreen, and the
        // second case needs a DISPLAY that is named but dead.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        if (c.display != nullptr)
            env.insert("DISPLAY", c.display);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QM_EXECUTABLE, QStringList());
        ASSERT_TRUE(process.waitForFinished(60000));
        // Qt by itself aborts when no platform plugin can start, which would count as a crash; the
        // program has to end in an orderly way before that.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.reason;
        EXPECT_EQ(process.exitCode(), 1) << c.reason;
        const std::string err = process.readAllStandardError().toStdString();
        // Searched for anywhere in stderr, as the toolkit may print lines of its own around it.
        EXPECT_NE(err.find(std::string("quiltmapper: cannot open the display: ") + c.reason),
                  std::string::npos)
            << err;
    }
}

TEST(CommandLine, ProgramAnswersAndRefusesWithoutOpeningAWindow) {
    const std::string dir = scantest::MakeFixtureDir();
    const std::string file = dir + "/notes.txt";
    scantest::MakeFile(file, 10);
    const QString q = QString::fromStdString(dir);
    struct Case {
        QStringList args;
        bool display;
        int exitCode;
        const char* out; // the start of stdout
        std::string err; // the first line of stderr, empty for none
    };
    // The "/gone" folder is tried with and without a display and must give the same answer. The
    // URI row expects the argument as it was typed, with %20 left undecoded.
    const Case cases[] = {
        {{"--help"}, false, 0, "Usage: quiltmapper [OPTION]... [FOLDER]\n", ""},
        {{"--version"}, false, 0, "quiltmapper 1.3.5\n", ""},
        {{"--bogus"}, false, 2, "", "quiltmapper: unrecognized option '--bogus'"},
        {{"-reverse"}, true, 2, "", "quiltmapper: unrecognized option '-reverse'"},
        {{"-stylesheet", q + "/notes.txt"},
         true,
         2,
         "",
         "quiltmapper: unrecognized option '-stylesheet'"},
        {{q, q},
         true,
         2,
         "",
         "quiltmapper: unexpected argument '" + dir + "' (one folder at most)"},
        {{q + "/gone"}, true, 2, "", "quiltmapper: " + dir + "/gone: No such file or directory"},
        {{q + "/gone"}, false, 2, "", "quiltmapper: " + dir + "/gone: No such file or directory"},
        {{q + "/notes.txt"}, true, 2, "", "quiltmapper: " + file + ": Not a directory"},
        {{"file://" + q + "/no%20such"},
         true,
         2,
         "",
         "quiltmapper: file://" + dir + "/no%20such: No such file or directory"},
        {{"--", "-my folder"}, true, 2, "", "quiltmapper: -my folder: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.args, c.display);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // True when stdout starts with c.out; an empty c.out fits any output.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err) << run.err;
        // Only a misused command line is followed by the usage text. A folder that cannot be
        // opened also returns 2 but prints its reason alone, so the expectation is read from the
        // wording of c.err.
        const bool usage = c.err.find("option '") != std::string::npos ||
                           c.err.find("argument '") != std::string::npos;
        EXPECT_EQ(run.err.find("\nUsage: quiltmapper") != std::string::npos, usage) << run.err;
    }
    // An answer that cannot be written (a full disk, a closed output) is a failure.
    for (const char* args : {"--help >/dev/full", "--version >&-"}) {
        // The redirections need a shell. Opening /dev/full works but writing to it fails, and >&-
        // starts the program with stdout closed.
        const int status =
            std::system((std::string("'") + QM_EXECUTABLE + "' " + args + " 2>/dev/null").c_str());
        // The value is a wait status, not an exit code: an exit with 1 arrives as 256 on Linux,
        // hence the macros.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args << ": " << status;
    }
    scantest::RemoveFixtureDir(dir);
}

} // namespace
