// The headless export: scans a folder with the program's own scan, without a window or a
// display, and writes the tree as a scan file (CScanFileWriter), for a server's disk to be
// looked at on a desktop. Progress goes to standard error when that is a terminal.
#pragma once

#include <string>

// Scans the folder argument `folder` (a path or a file:// URI) and writes it to `file` ("-":
// standard output). Returns the exit code: 0 when the file was written; 2 (a usage error) when
// the folder cannot be scanned; 1 when the file cannot be written. Messages go to stderr as
// "quiltmapper: NAME: reason".
int ExportScan(const std::string& file, const std::string& folder);
