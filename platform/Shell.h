// The desktop's "open with the default program" for one entry of a scanned drive.
//
// ShellOpen starts `xdg-open` with the entry's absolute path as its only argument and the
// entry's folder as the working directory: no shell lies in between, so no name can become a
// command or an option, and the path reaches the program byte for byte. Where xdg-open is
// missing (or cannot be started), GIO's default application for the entry is launched instead.
// The call does not wait for the program; the started process is nobody's child here, so it
// leaves no zombie. It gets none of the program's descriptors beyond standard output and error
// (its input is /dev/null) and the open-file limit the program started with, whatever a scan
// raised it to since.
#pragma once

#include <functional>
#include <string>

// `path` is absolute ("/home/me/notes.txt"), built from the entry's exact bytes. True when a
// program was started; false for a path that is not absolute, or when neither xdg-open nor
// GIO could start one. Whether the program then manages to open the entry is not known here.
bool ShellOpen(const std::string& path);

// Tests replace the opener (the offscreen platform cannot open anything); an empty function
// restores the desktop's.
void SetShellOpenerForTesting(std::function<bool(const std::string& path)> opener);
