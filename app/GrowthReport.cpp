/*
 * Fills one tree from the earlier scan file and a second from a folder scan or another scan file,
 * then prints the largest entries of the growth tree built from both. The earlier file is read
 * first, so one that is refused ends the run before a scan starts.
 */
#include "app/GrowthReport.h"

#include "app/CommandLine.h"
#include "model/FolderTree.h"
#include "model/GrowthTree.h"
#include "platform/Clock.h"
#include "platform/FolderPath.h"

#include <cstdio>
#include <iostream>

std::string ReportPath(const std::string& path) {
    std::string text;
    text.reserve(path.size());
    for (char c : path) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // unsigned, the UTF-8 bytes of a name pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\n') {
            text += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

int ReportGrowth(const std::string& olderFile, const std::string& newer) {
    CFolderTree older;
    std::string error;
    if (!older.Import(olderFile, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    CFolderTree later;
    std::string path, root, reason;
    // An argument that names no folder is tried as a scan file, and a refusal then reports the
    // import's error, not `reason`.
    if (FolderArgumentPath(newer, path, reason) && IsFolder(path)) {
        if (!ResolveFolderPath(path, root, reason)) {
            std::cerr << "quiltmapper: " << newer << ": " << reason << std::endl;
            return CommandLine::kUsageExit;
        }
        later.Open(root, false, nullptr, nullptr);
        later.scanTimeMs = CurrentTimeMs();
        if (later.root == nullptr) {
            std::cerr << "quiltmapper: " << newer << ": the folder could not be scanned"
                      << std::endl;
            return CommandLine::kUsageExit;
        }
    } else if (!later.Import(newer, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    CGrowthTree growth;
    growth.Build(older, later, older.scanTimeMs);
    for (const GrowthEntry& entry : growth.Largest(kReportEntries))
        std::cout << entry.bytes << '\t' << ReportPath(entry.path) << '\n';
    std::cout << std::flush;
    // The flush above comes first, so that a failed write shows in the stream state.
    return std::cout ? 0 : 1;
}
