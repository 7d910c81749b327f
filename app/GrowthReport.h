// The headless growth report: what grew from an earlier scan file to a later scan (a scan file,
// or a folder scanned now), printed for scripts on servers.
#pragma once

#include <cstddef>
#include <string>

// How many entries the report lists.
constexpr std::size_t kReportEntries = 20;

// Prints the kReportEntries entries that grew most from the scan file `olderFile` to `newer`
// (a folder argument, path or file:// URI, when it names a folder; else a scan file), one per
// line: the bytes, a tab and the path. Returns the exit code: 0 when printed; 2 when the
// folder cannot be scanned; 1 when a scan file cannot be read. Messages go to stderr.
int ReportGrowth(const std::string& olderFile, const std::string& newer);

// A path as the report prints it: tabs, line ends, other control bytes and backslashes
// escaped ("\t", "\n", "\x01", "\\"), so each entry is one line of two fields.
std::string ReportPath(const std::string& path);
