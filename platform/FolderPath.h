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

// The local path of a "file:" URI ("file:///home/u/My%20Music" gives "/home/u/My Music"),
// decoded by GLib's rules: the %XX escapes become the bytes they stand for, whatever their
// encoding, and an escaped "/" or NUL, a "#" or a broken escape make the URI invalid. False
// with `reason` for an invalid URI and for one of another host than this computer (empty or
// "localhost").
bool FileUriPath(const std::string& uri, std::string& path, std::string& reason);
