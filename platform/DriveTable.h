// The table of drives: the mounted file systems a user can scan, in the order of the mount
// table. A drive's number is its index in the table. Kernel and system file systems (proc,
// sysfs, cgroup, devpts, tmpfs, ...) and the read-only images of packaged apps (squashfs) are
// left out; "/" is always in it, first when the mount table lacks it.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class DriveKind { Fixed, Removable, Remote, Optical, Ram };

struct DriveInfo {
    std::string mountPoint; // as mounted: "/", "/home", "/media/usb"
    std::string device;     // "/dev/sda1", "server:/export", "tmpfs"
    std::string fsType;     // "ext4", "nfs4", "vfat"
    // The name users know the drive by, with its mount point: "Filesystem root (/)".
    std::string displayName;
    // Names of icons in the desktop's icon theme, best first; may be empty.
    std::vector<std::string> iconNames;
    DriveKind kind = DriveKind::Fixed;
};

// The drives as mounted now (or as the test's replacement gives them).
std::vector<DriveInfo> GetDriveTable();
// Tests replace the table; an empty function restores the mounted one.
void SetDriveTableForTesting(std::function<std::vector<DriveInfo>()> table);

// The user's home folder as one more entry for the drive picker, "Home folder (~)", its mount
// point the real path of $HOME (of the user's account when HOME is unset). False when there is
// no such folder or when it is the mount point of one of `drives`, which lists it already.
bool GetHomeFolderEntry(const std::vector<DriveInfo>& drives, DriveInfo& home);

// The root path a scan starts from: the mount point ending in one "/" ("/", "/home/").
std::string DriveRootPath(const std::string& mountPoint);

// True when `path` is a drive's root: a mount point of the table (as the tests' replacement
// gives them) or any other folder a file system is mounted on. A folder that is neither opens
// as a folder, without the drive's free space.
bool IsDriveRoot(const std::string& path);

// Whether a file system of that type at that mount point belongs in the table.
bool IsListedDrive(const std::string& fsType, const std::string& mountPoint);
// False for a mount point that is not a folder: a single file bound over another, as
// containers do with /etc/hosts. Remote drives are not asked, and local ones only for what the
// kernel knows already, so a server or a FUSE daemon that does not answer cannot hold the
// caller up.
bool MountPointIsFolder(const std::string& mountPoint, DriveKind kind);
// The kind of a drive from its device and file-system type (and, for devices that the kernel
// marks as removable or that are mounted below the desktop's media folders, its mount point).
DriveKind DriveKindOf(const std::string& device, const std::string& fsType,
                      const std::string& mountPoint);
