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
    case 0x4d44:     // msdos, vfat
    case 0x2011BAB0: // exfat
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb3
    case 0x517B:     // smb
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
