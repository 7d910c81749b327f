// The headless export: scans a folder with the program's own scan, without a window or a
// display, and writes the tree as a scan file (CScanFileWriter), for a server's disk to be
// looked at on a desktop. Progress goes to standard error when that is a terminal.
#pragma once

#include <cstdint>
#include <string>

// Scans the folder argument `folder` (a path or a file:// URI) and writes it to `file` ("-":
// standard output). A file is replaced only once the whole scan file is written and on the
// disk; until then, and whenever anything fails, it is as it was. Returns the exit code: 0
// when the file was written; 2 (a usage error) when the folder cannot be scanned; 1 when the
// scan failed or the file cannot be written (a broken pipe on standard output included); 130
// after SIGINT, SIGTERM or SIGHUP. Messages go to stderr as "quiltmapper: NAME: reason".
int ExportScan(const std::string& file, const std::string& folder);

// The progress line on the terminal, rewritten in place: the counts and the end of the folder
// being read (`length` bytes of `path`), every control character (C1's UTF-8 forms included)
// and every byte of no sound UTF-8 character shown as "?", so no name can steer the terminal.
std::string ProgressLine(std::uint64_t files, std::uint64_t folders, const char* path,
                         std::uint32_t length);
