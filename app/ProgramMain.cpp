#include "app/ProgramMain.h"

#include "app/CommandLine.h"
#include "app/GrowthReport.h"
#include "app/QuiltmapperApp.h"
#include "app/ScanExport.h"
#include "platform/FolderPath.h"
#include "platform/FontSetup.h"
#include "platform/WinApp.h"

#include <iostream>
#include <string>
#include <vector>

namespace {
// The scan root for the folder argument, or the message that refuses it.
bool StartFolder(const CommandLine& line, std::string& rootPath, std::string& message) {
    std::string path, reason;
    // The path is resolved only if the argument could be decoded, so `reason` comes from the step
    // that failed.
    if (FolderArgumentPath(line.folder, path, reason) && ResolveFolderPath(path, rootPath, reason))
        return true;
    message = "quiltmapper: " + line.folder + ": " + reason;
    return false;
}
} // namespace

// Reading the command line needs no constructor to have run: it is read once more here. A
// folder argument is checked only later, with the libraries ready; the window's own start
// begins the reading then, once the folder has been found.
void QuiltmapperEarlyStart(int argc, char** argv, char**) {
    if (argv == nullptr)
        return;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = ParseCommandLine(args);
    if (line.action == CommandLine::Action::Start && !line.hasFolder)
        StartFontSetup();
}

int QuiltmapperMain(int argc, char** argv) {
    // A font set-up begun early ends with the program, also where no window was opened.
    const FontSetupEnd fontSetupEnd;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = ParseCommandLine(args);
    switch (line.action) {
    // Output that cannot be written (a closed or full standard output) is a failure.
    case CommandLine::Action::Help:
        std::cout << HelpText() << std::flush;
        return std::cout ? 0 : 1;
    case CommandLine::Action::Version:
        std::cout << VersionText() << std::flush;
        return std::cout ? 0 : 1;
    case CommandLine::Action::Usage:
        std::cerr << "quiltmapper: " << line.error << "\n" << UsageText() << std::flush;
        return CommandLine::kUsageExit;
    case CommandLine::Action::Export:
        return ExportScan(line.exportFile, line.folder);
    case CommandLine::Action::Report:
        return ReportGrowth(line.compareFile, line.folder);
    case CommandLine::Action::Start:
        break;
    }
    theApp.startImport = line.importFile;
    theApp.startCompare = line.compareFile;
    if (line.hasFolder) {
        std::string message;
        if (!StartFolder(line, theApp.startFolder, message)) {
            std::cerr << message << std::endl;
            AfxStartupErrorBox("Quiltmapper", message);
            return CommandLine::kUsageExit;
        }
    }
    return AfxWinMain(argc, argv);
}
