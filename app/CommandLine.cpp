/*
 * Turns the argument list into a CommandLine in one walk: each option is looked up in a table, and
 * the function in its row writes the result field. The first error ends the walk with a Usage
 * result. A line that gets through is then checked for combinations, which is also where the
 * Export and Report actions are set. The help text is built from the same table, so a new row is
 * both parsed and listed. Nothing here prints; the caller acts on the result.
 */
#include "app/CommandLine.h"

#include "platform/FolderPath.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {
// One option of the command line. An option with a value takes it from the next argument or
// after "=" in its long form ("--name=value").
struct Option {
    const char* longName;  // "--help"
    const char* shortName; // "-h", or null
    const char* valueName; // what the value is ("FILE"), or null for an option without one
    const char* help;
    // Receives an empty `value` for an option without one. As a plain function pointer it can only
    // take lambdas without captures.
    void (*apply)(CommandLine& line, const std::string& value);
};

// The row order is the order in the help text. --export and --report only store what was given and
// leave `action` alone: an action set here would end the parse before a FOLDER behind the option
// is read. An option given twice keeps its last value.
const Option kOptions[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](CommandLine& line, const std::string&) { line.action = CommandLine::Action::Help; }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](CommandLine& line, const std::string&) { line.action = CommandLine::Action::Version; }},
    {"--import", nullptr, "FILE", "show the scan file FILE (\"-\": standard input)",
     [](CommandLine& line, const std::string& value) { line.importFile = value; }},
    {"--export", nullptr, "FILE", "scan FOLDER without a window into the scan file FILE",
     [](CommandLine& line, const std::string& value) { line.exportFile = value; }},
    {"--compare", nullptr, "FILE", "show what grew since the earlier scan file FILE",
     [](CommandLine& line, const std::string& value) { line.compareFile = value; }},
    {"--report", nullptr, nullptr, "with --compare: print the 20 entries that grew most",
     [](CommandLine& line, const std::string&) { line.report = true; }},
};

// Names must match in full, so "--imp" is not taken for "--import". The null test has to come
// before the comparison, because a std::string must not be compared with a null pointer.
const Option* FindOption(const std::string& name) {
    for (const Option& option : kOptions)
        if (name == option.longName || (option.shortName != nullptr && name == option.shortName))
            return &option;
    return nullptr;
}

// Starts from a fresh CommandLine, so no field read before the error reaches the caller.
CommandLine UsageError(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    line.error = std::move(error);
    return line;
}

// The combinations of options and folder that make no sense together.
CommandLine CheckCombination(CommandLine line) {
    // An empty name can stand for "not given" because the parser has already refused an empty
    // FILE.
    const bool importing = !line.importFile.empty();
    const bool exporting = !line.exportFile.empty();
    const bool comparing = !line.compareFile.empty();
    // Report goes first because it has its own rules: the folder argument names the later scan,
    // which may also be a scan file. "--compare old.json --report new.json" ends here with
    // `folder` set to "new.json". The checks below can take `report` as false.
    if (line.report) {
        if (!comparing)
            return UsageError("--report needs --compare FILE");
        if (importing || exporting)
            return UsageError("--report prints a comparison, without --import or --export");
        if (!line.hasFolder)
            return UsageError("--report needs the later scan (a scan file or FOLDER)");
        line.action = CommandLine::Action::Report;
        return line;
    }
    if (comparing && exporting)
        return UsageError("--compare and --export cannot be given together");
    // The later side may come from either source: "--compare old.json --import new.json" passes
    // and keeps the action Start.
    if (comparing && !importing && !line.hasFolder)
        return UsageError("--compare needs the FOLDER (or --import FILE) to compare with it");
    if (importing && exporting)
        return UsageError("--import and --export cannot be given together");
    if (importing && line.hasFolder)
        return UsageError("--import shows a scan file, not FOLDER as well");
    if (exporting && !line.hasFolder)
        return UsageError("--export needs the FOLDER to scan");
    if (exporting)
        line.action = CommandLine::Action::Export;
    return line;
}

// Only `text` is folded to lower case, so `prefix` must be given in lower case. Folding just A to
// Z by hand keeps the result independent of the locale. "FILE:/tmp" matches "file:/", while a text
// shorter than the prefix fails before it is read past its end.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is dropped. Everything after it is a folder name, so "-- --help"
        // gives the folder "--help".
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "-" alone is no option; it is taken as a folder name like any other.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // Only the long form is split, at its first "=": "--import=a=b" gives the name
            // "--import" and the value "a=b". "-h=x" is looked up whole and is unrecognized.
            // Without "=" the position is npos, and the substr below takes the entire argument.
            const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
            const std::string name = arg.substr(0, equals);
            const Option* option = FindOption(name);
            if (option == nullptr)
                return UsageError("unrecognized option '" + arg + "'");
            std::string value;
            if (option->valueName != nullptr) {
                // The next argument is taken whatever it looks like: "--import --help" reads a
                // file named "--help". The ++i keeps the loop from reading the value again as a
                // folder.
                if (equals != std::string::npos)
                    value = arg.substr(equals + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    return UsageError("option '" + name + "' requires an argument");
            } else if (equals != std::string::npos) {
                return UsageError("option '" + name + "' doesn't allow an argument");
            }
            // Catches both "--import=" and an empty next argument, which would otherwise look like
            // an option that was not given.
            if (option->valueName != nullptr && value.empty())
                return UsageError("option '" + name + "' needs a FILE that is not empty");
            option->apply(line, value);
            // Of the table's functions only those of --help and --version change the action.
            // Returning here skips the combination check, so "--report --help" still shows the
            // help. An error further left wins, as in "--bad --help".
            if (line.action != CommandLine::Action::Start)
                return line;
            continue;
        }
        // Tests the flag and not the text, since an empty argument also counts as the one folder.
        if (line.hasFolder)
            return UsageError("unexpected argument '" + arg + "' (one folder at most)");
        line.folder = arg;
        line.hasFolder = true;
    }
    return CheckCombination(std::move(line));
}

std::string HelpText() {
    std::string text = "Usage: quiltmapper [OPTION]... [FOLDER]\n"
                       "  or:  quiltmapper --import FILE\n"
                       "  or:  quiltmapper --export FILE FOLDER\n"
                       "  or:  quiltmapper --compare OLD_FILE (FOLDER | NEW_FILE) --report\n"
                       "Show where the space on a disk has gone: scan FOLDER (a path or a file://\n"
                       "URI) and draw it as a treemap. Without FOLDER the map starts empty and\n"
                       "Open chooses a drive. A scan file (JSON, as `ncdu -o` and `gdu -o` write\n"
                       "it, also gzip-compressed) made on another machine shows as if the folder\n"
                       "had been scanned here; --export writes one without needing a display.\n"
                       "Every scan of a folder is kept in ~/.cache/quiltmapper; --compare shows\n"
                       "the map of what grew since the earlier scan FILE instead; with --report\n"
                       "the entries that grew most are printed, one per line: bytes, a tab and\n"
                       "the path (a new folder as one entry; tabs, line ends and backslashes in\n"
                       "names as \\t, \\n and \\\\).\n\n";
    std::vector<std::string> heads;
    std::size_t width = 0;
    // The first pass builds the left column and finds its width, the second pads to it. The "  -h,
    // " in front of a long name takes six characters, as do the six spaces, so the long names line
    // up. The widest head is "      --compare FILE" with 20 characters, so each help text starts
    // after 22.
    for (const Option& option : kOptions) {
        std::string head = option.shortName != nullptr
                               ? std::string("  ") + option.shortName + ", " + option.longName
                               : std::string("      ") + option.longName;
        if (option.valueName != nullptr)
            head += std::string(" ") + option.valueName;
        width = std::max(width, head.size());
        heads.push_back(std::move(head));
    }
    // `heads` has one entry per table row in the same order, so one index serves both.
    for (std::size_t i = 0; i < heads.size(); ++i)
        text += heads[i] + std::string(width - heads[i].size() + 2, ' ') + kOptions[i].help + "\n";
    // "  --" is four characters long, so width - 2 spaces bring this text to the same column: 4 +
    // 18 = 22.
    text += "  --" + std::string(width - 2, ' ') + "end of the options: what follows is FOLDER\n";
    text += "\nThe display is taken from the environment (DISPLAY, WAYLAND_DISPLAY,\n"
            "QT_QPA_PLATFORM). Exit status: 0 when all went well, 1 when the window could not\n"
            "be made, the scan file of --import or --compare was refused, the one of --export\n"
            "not written or this text not, 2 for a usage error or a FOLDER that cannot be\n"
            "scanned.\n";
    return text;
}

std::string VersionText() {
    // The literals are joined at compile time, so QM_VERSION must be defined as a string literal.
    return "quiltmapper " QM_VERSION "\n";
}

std::string UsageText() {
    return "Usage: quiltmapper [OPTION]... [FOLDER]\n"
           "Try 'quiltmapper --help' for more information.\n";
}

// The prefix includes the slash, so "file:notes" stays a plain relative path. A plain path is
// handed on without a look at the disk, and `reason` is then left as it was.
bool FolderArgumentPath(const std::string& argument, std::string& path, std::string& reason) {
    // A folder whose name begins with "file:" is still reachable as "./file:...".
    if (!StartsWithNoCase(argument, "file:/")) {
        path = argument;
        return true;
    }
    return FileUriPath(argument, path, reason);
}
