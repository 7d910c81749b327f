// Checking a folder the user names to be scanned, before anything is shown.
#pragma once

#include <string>

// The folder's absolute path without symbolic links, ending in one "/" ("/", "/home/u/"),
// when it exists, is a folder and can be opened for reading. Otherwise false, with the
// system's reason in `reason` ("No such file or directory", "Not a directory",
// "Permission denied").
bool ResolveFolderPath(const std::string& path, std::string& rootPath, std::string& reason);
// True when `path` names a folder (through symbolic links).
bool IsFolder(const std::string& path);
