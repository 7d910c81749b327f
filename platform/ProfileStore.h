// CProfileStore: the per-user store of the program's settings, named 32-bit integers in one
// section of a settings file in the desktop's text format:
//
//     $XDG_CONFIG_HOME/<organisation>/<application>.conf  (~/.config when XDG_CONFIG_HOME is
//     unset or not absolute), section [<group>], one "name=value" line per setting, the value
//     in signed decimal ("density=-2").
//
// The file is read once, when the store is opened; the folder is looked up at that moment, so
// a changed XDG_CONFIG_HOME applies to the next store. A missing, unreadable or malformed file
// reads as empty. Save writes the whole file through a temporary file and a rename, so the
// file on disk is always either the old one or the new one in full; lines the store does not
// own (other sections, other names) are kept as they were. A save that would write the very
// text the file held when read writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CProfileStore {
public:
    CProfileStore(const char* organisation, const char* application, const char* group);

    // The settings file; empty when neither XDG_CONFIG_HOME nor HOME names a folder.
    const std::string& FilePath() const { return path; }
    // True when the store holds `name` as a decimal integer in the 32-bit range; `value` is
    // then set. False (value unchanged) when the name is missing, its text is no integer or
    // does not fit, or the file could not be read.
    bool ReadInt(const char* name, std::int32_t& value) const;
    // Sets `name` to `value` in the store; Save puts it on disk.
    void WriteInt(const char* name, std::int32_t value);
    // Writes the file, creating its folders as needed. False when it could not be written
    // (no folder, a file in the folder's place, a full disk, ...): the file on disk is then
    // unchanged and the store's values stay in memory.
    bool Save();

private:
    bool FindValue(const std::string& name, std::string& text) const;
    std::string Compose() const;

    std::string path;
    std::string group;
    std::vector<std::string> lines; // the file as read, one entry per line, without "\n"
    // The file's text as read or last saved, and whether there was one to read.
    std::string onDisk;
    bool readWhole = false;
    std::vector<std::pair<std::string, std::int32_t>> written;
};
