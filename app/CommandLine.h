// The program's command line, read as Linux tools read theirs: options first ("--" ends them),
// then at most one folder, given as a path or as a file:// URI (as file managers pass it).
// Reading it needs no window system, so --help and --version work without a display.
//
//     CommandLine line = ParseCommandLine({argv + 1, argv + argc});
//     switch (line.action) { case CommandLine::Action::Help: ...; }
//
// Each option is one row of the table in CommandLine.cpp (its names, its value and its help
// line); the help text is made from that table.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action {
        Start,   // start the program (and scan `folder` when one was given)
        Help,    // print HelpText() to stdout and end with 0
        Version, // print VersionText() to stdout and end with 0
        Usage,   // print `error` and UsageText() to stderr and end with kUsageExit
        Export,  // scan `folder` without a window and write it as a scan file to `exportFile`
        Report,  // print what grew from `compareFile` to `folder` (a scan file or a folder)
    };
    static constexpr int kUsageExit = 2;

    Action action = Action::Start;
    // The folder argument exactly as given (a URI not yet turned into a path); see hasFolder.
    std::string folder;
    // True when a folder argument was given, also an empty one.
    bool hasFolder = false;
    // --report: print the comparison instead of showing it.
    bool report = false;
    // For Usage: what was wrong, without the program's name ("unrecognized option '-x'").
    std::string error;
    // --import FILE: the scan file to show at start-up ("-": standard input); empty for none.
    std::string importFile;
    // --export FILE: where Export writes ("-": standard output).
    std::string exportFile;
    // --compare FILE: the earlier scan file the growth map (or the report) compares with;
    // empty for none.
    std::string compareFile;
};

// Reads the arguments after the program's name. The first --help or --version wins over what
// follows it; an unknown option, a missing option value or a second folder gives Usage, and so
// do --import with a folder or with --export, an empty FILE, --export without a folder,
// --compare with --export or with nothing to compare, and --report without --compare and the
// later scan.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();
// "quiltmapper 1.3.5\n".
std::string VersionText();
// The short usage lines that follow a usage error.
std::string UsageText();

// The local path of a folder argument: the argument itself, or for a "file:" URI its path as
// FileUriPath decodes it. False (with `reason`) for a URI of another host or an invalid one.
bool FolderArgumentPath(const std::string& argument, std::string& path, std::string& reason);
