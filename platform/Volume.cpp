#include "platform/Volume.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>

bool GetVolumeSizes(const char* path, VolumeSizes& sizes) {
    sizes = VolumeSizes{};
    struct statvfs st {};
    if (statvfs(path, &st) != 0)
        return false;
    sizes.clusterSize = st.f_frsize;
    sizes.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    sizes.freeBytes = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
    return true;
}

bool FileSystemTypeFoldsCase(std::uint32_t type) {
    switch (type) {
    // Only file systems that always fold case: an SMB share may be case-sensitive, and there a
    // name changed by the capitals rule would be another file.
    case 0x4d44:     // msdos, vfat
    case 0x2011BAB0: // exfat
        return true;
    default:
        return false;
    }
}

bool FileSystemFoldsCase(const char* path) {
    struct statfs st {};
    if (statfs(path, &st) != 0)
        return false;
    return FileSystemTypeFoldsCase(static_cast<std::uint32_t>(st.f_type));
}
