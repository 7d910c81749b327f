// The last look at an entry of a scanned tree before the program acts on it for good (moving it
// to the trash): is the path still the entry that was scanned, and does it hold nothing of
// another file system?
#pragma once

#include <string>

// Checks the entry `relative` (its names below the scanned folder, joined by "/") of the scan
// of the folder `root`: it must still be reached from `root` without a symbolic link in any of
// its folders and without leaving the root's file system (the entry itself no mount point
// either), it must still be a folder when `folder` is set and no folder when it is not, and a
// folder must hold no mount point of the mount table at any depth. True when all holds; false
// with the reason in `reason` otherwise.
bool CheckScannedEntry(const std::string& root, const std::string& relative, bool folder,
                       std::string& reason);
