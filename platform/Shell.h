// The desktop's "open with the default program" for one entry of a scanned drive.
//
// ShellOpen starts `xdg-open` with the entry's absolute path as its only argument and the
// entry's folder as the working directory: no shell lies in between, so no name can become a
// command or an option, and the path reaches the program byte for byte. Where xdg-open is
// missing, GIO's default application for the entry is launched instead. The call returns at
// once: the start runs on a thread of its own, since entering a folder on a hung network file
// system can wait for ever, and a start that fails is told later, on the window's thread:
// that thread waits for xdg-open to end and reads from its exit status whether it found a
// program for the entry. The program xdg-open starts is nobody's child here, and xdg-open is
// reaped when it ends, so nothing leaves a zombie. It gets none of the
// program's descriptors beyond standard output and error (its input is /dev/null) and the
// program's open-file limit, the one it started with (nothing changes it).
#pragma once

#include <functional>
#include <string>

// `path` is absolute ("/home/me/notes.txt"), built from the entry's exact bytes. False at once
// for a path that is not absolute (or when no thread can be had); otherwise true, and when no
// program can be started after all, `failed` (may be empty) is called on the window's thread
// with the reason (GLib's, that no program is known for the entry, or that the program xdg-open
// chose failed). Whether the program then manages to open the entry is not known here.
bool ShellOpen(const std::string& path, std::function<void(const std::string& reason)> failed = {});

// Tests replace the opener (the offscreen platform cannot open anything); an empty function
// restores the desktop's.
void SetShellOpenerForTesting(std::function<bool(const std::string& path)> opener);
// Tests hold the start: the function runs on the start's thread before anything is started.
// An empty function removes it.
void SetShellStartHookForTesting(std::function<void()> hook);
