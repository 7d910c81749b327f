#include "platform/Volume.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

bool GetVolumeSizes(const char* path, VolumeSizes& sizes) {
    sizes = VolumeSizes{};
    struct statvfs st {};
    if (statvfs(path, &st) != 0)
        return false;
    sizes.clusterSize = st.f_frsize;
    sizes.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    sizes.freeBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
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

namespace {
int forcedFoldsCase = -1;
}

void SetFoldsCaseForTesting(int folds) {
    forcedFoldsCase = folds;
}

bool FileSystemFoldsCase(const char* path) {
    if (forcedFoldsCase >= 0)
        return forcedFoldsCase != 0;
    struct statfs st {};
    if (statfs(path, &st) != 0)
        return false;
    return FileSystemTypeFoldsCase(static_cast<std::uint32_t>(st.f_type));
}

bool IsMountPoint(const char* path) {
    struct statx st {};
    if (statx(AT_FDCWD, path, AT_NO_AUTOMOUNT, STATX_INO, &st) != 0)
        return false;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Kernels before 5.8: a root lies on another device than its parent, or is its own parent.
    struct statx up {};
    const std::string parent = std::string(path) + "/..";
    if (statx(AT_FDCWD, parent.c_str(), AT_NO_AUTOMOUNT, STATX_INO, &up) != 0)
        return false;
    return st.stx_dev_major != up.stx_dev_major || st.stx_dev_minor != up.stx_dev_minor ||
           st.stx_ino == up.stx_ino;
}

bool FileSystemTypeCountsBlocks(std::uint32_t type) {
    switch (type) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0xCA451A4E: // bcachefs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0x52654973: // reiserfs
    case 0x3153464A: // jfs
    case 0x01021994: // tmpfs
    case 0x794C7630: // overlay (the layers' own counts)
    case 0x4D44:     // msdos, vfat
    case 0x2011BAB0: // exfat
    case 0x5346544E: // ntfs, ntfs3
    case 0x73717368: // squashfs
    case 0x9660:     // iso9660
    case 0x6969:     // nfs
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
        return true;
    default:
        return false;
    }
}

bool FileSystemCountsBlocks(const char* path) {
    struct statfs st {};
    if (statfs(path, &st) != 0)
        return false;
    return FileSystemTypeCountsBlocks(static_cast<std::uint32_t>(st.f_type));
}
