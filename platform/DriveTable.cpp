/*
 * Lists the mounted file systems that can be offered as drives, plus the home folder as an extra
 * entry. GetDriveTable reads the mount table through GLib on each call and keeps no copy. An entry
 * is first filtered by type and mount point, then given its name, icons and kind, and last checked
 * to be a folder; that check needs the kind, because remote mounts are not touched. The only state
 * held between calls is the replacement table for tests, which takes the place of the real one
 * while it is set.
 */
#include "platform/DriveTable.h"

#include "platform/Volume.h"

#include <gio/gunixmounts.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string_view>

namespace {
std::function<std::vector<DriveInfo>()>& TestTable() {
    static std::function<std::vector<DriveInfo>()> table;
    return table;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    for (std::string_view item : list)
        if (value == item)
            return true;
    return false;
}

// Pseudo file systems that GLib's list of system types does not name (yet), and the images of
// packaged apps, which nobody fills.
bool IsAlsoLeftOut(std::string_view fsType) {
    return IsOneOf(fsType,
                   {"cgroup2", "tracefs", "nsfs", "fuse.gvfsd-fuse", "fuse.portal", "squashfs"});
}

// Resolves links and ".." through the file system; an empty result means failure, for instance
// when a part of the path does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The kernel's removable flag of a block device, of the disk itself for a partition.
bool KernelSaysRemovable(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0)
        return false;
    std::string real = RealPath(device); // /dev/disk/by-label/x, /dev/mapper/x -> /dev/...
    if (real.rfind("/dev/", 0) != 0)
        return false;
    // The entry for a partition is a link: sdb1 resolves to a folder ending in "sdb/sdb1", so
    // "/../removable" below is the flag of the disk sdb. A partition has no such file of its own,
    // so its first open fails and the second one answers.
    std::string sys = RealPath("/sys/class/block/" + real.substr(real.rfind('/') + 1));
    if (sys.empty())
        return false;
    for (const char* file : {"/removable", "/../removable"}) {
        std::ifstream in(sys + file);
        int flag = 0;
        if (in >> flag)
            return flag == 1;
    }
    return false;
}

// Takes ownership of a GLib string and frees it; null becomes an empty string.
std::string Take(char* text) {
    std::string s = text != nullptr ? text : "";
    g_free(text);
    return s;
}

// Uses up the caller's reference to `icon`. An icon that is null or not a themed one yields no
// names.
std::vector<std::string> IconNames(GIcon* icon) {
    std::vector<std::string> names;
    if (icon != nullptr && G_IS_THEMED_ICON(icon))
        for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); *n; ++n)
            names.emplace_back(*n);
    if (icon != nullptr)
        g_object_unref(icon);
    return names;
}

// The path, device and type stay the entry's property, while the guessed name and icon are handed
// to the caller, so only those two go through helpers that release them.
DriveInfo FromMountEntry(GUnixMountEntry* entry) {
    DriveInfo d;
    d.mountPoint = g_unix_mount_get_mount_path(entry);
    d.device = g_unix_mount_get_device_path(entry);
    d.fsType = g_unix_mount_get_fs_type(entry);
    d.displayName = Take(g_unix_mount_guess_name(entry)) + " (" + d.mountPoint + ")";
    d.iconNames = IconNames(g_unix_mount_guess_icon(entry));
    d.kind = DriveKindOf(d.device, d.fsType, d.mountPoint);
    return d;
}

std::vector<DriveInfo> ReadMountTable() {
    std::vector<DriveInfo> drives;
    GList* mounts = g_unix_mounts_get(nullptr);
    for (GList* i = mounts; i != nullptr; i = i->next) {
        auto* entry = static_cast<GUnixMountEntry*>(i->data);
        if (!IsListedDrive(g_unix_mount_get_fs_type(entry), g_unix_mount_get_mount_path(entry)))
            continue;
        DriveInfo d = FromMountEntry(entry);
        if (!MountPointIsFolder(d.mountPoint, d.kind))
            continue;
        // A later mount on the same point covers the earlier one: it is what a scan sees.
        bool replaced = false;
        for (DriveInfo& seen : drives)
            if (seen.mountPoint == d.mountPoint) {
                // The covering mount takes over the slot of the earlier one, so a mount point
                // appears once and the order stays.
                seen = d;
                replaced = true;
            }
        if (!replaced)
            drives.push_back(std::move(d));
    }
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));

    for (const DriveInfo& d : drives)
        if (d.mountPoint == "/")
            return drives;
    DriveInfo root;
    root.mountPoint = "/";
    root.displayName = "Filesystem root (/)";
    root.iconNames = {"drive-harddisk", "drive"};
    drives.insert(drives.begin(), root);
    return drives;
}
} // namespace

std::vector<DriveInfo> GetDriveTable() {
    if (TestTable())
        return TestTable()();
    return ReadMountTable();
}

void SetDriveTableForTesting(std::function<std::vector<DriveInfo>()> table) {
    TestTable() = std::move(table);
}

// `home` is written only on success. HOME wins over the account database even when it is set but
// empty, which ends in false. A home folder that is itself a listed mount point is refused, as it
// would appear twice.
bool GetHomeFolderEntry(const std::vector<DriveInfo>& drives, DriveInfo& home) {
    const char* env = std::getenv("HOME");
    const passwd* account = env == nullptr ? getpwuid(getuid()) : nullptr;
    const std::string path = env != nullptr ? env : account != nullptr ? account->pw_dir : "";
    const std::string real = path.empty() ? std::string() : RealPath(path);
    // Fixed is passed so that the folder is really looked at; Remote would be accepted unseen.
    if (real.empty() || !MountPointIsFolder(real, DriveKind::Fixed))
        return false;
    for (const DriveInfo& d : drives)
        if (DriveRootPath(d.mountPoint) == DriveRootPath(real))
            return false;
    home = DriveInfo();
    home.mountPoint = real;
    home.displayName = "Home folder (~)";
    home.iconNames = {"user-home", "folder-home", "folder"};
    return true;
}

// Gives a path exactly one closing slash, so that spellings compare equal: "/media/x//" becomes
// "/media/x/" and "/" stays "/". An empty path also becomes "/", which is why IsDriveRoot turns it
// away first.
std::string DriveRootPath(const std::string& mountPoint) {
    std::string path = mountPoint;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + "/";
}

bool IsDriveRoot(const std::string& path) {
    if (path.empty())
        return false;
    const std::string root = DriveRootPath(path);
    for (const DriveInfo& d : GetDriveTable())
        if (DriveRootPath(d.mountPoint) == root)
            return true;
    return IsMountPoint(path.c_str());
}

bool IsListedDrive(const std::string& fsType, const std::string& mountPoint) {
    // Tested before the type, so a root on a type left out elsewhere, such as squashfs, is still
    // listed.
    if (mountPoint == "/")
        return true;
    if (mountPoint.empty() || mountPoint.front() != '/')
        return false;
    return !g_unix_is_system_fs_type(fsType.c_str()) && !IsAlsoLeftOut(fsType);
}

bool MountPointIsFolder(const std::string& mountPoint, DriveKind kind) {
    if (kind == DriveKind::Remote)
        return true;
    // The kind of file never changes, so the attributes the kernel holds already are enough: a
    // FUSE daemon or a disk that does not answer is not asked.
    struct statx st {};
    return statx(AT_FDCWD, mountPoint.c_str(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE,
                 &st) == 0 &&
           (st.stx_mask & STATX_TYPE) != 0 && S_ISDIR(st.stx_mode);
}

// The first match decides, so the order matters: an sshfs mount below /media is Remote, and a disc
// there is Optical, not Removable. Sources such as "host:/export" and "//server/share" count as
// remote whatever their type. The kernel's flag is read last, only when nothing else has settled
// the kind.
DriveKind DriveKindOf(const std::string& device, const std::string& fsType,
                      const std::string& mountPoint) {
    if (IsOneOf(fsType,
                {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                 "davfs", "sshfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs"}) ||
        device.find(":/") != std::string::npos || device.rfind("//", 0) == 0)
        return DriveKind::Remote;
    if (IsOneOf(fsType, {"iso9660", "udf"}) || device.rfind("/dev/sr", 0) == 0 ||
        device.rfind("/dev/cdrom", 0) == 0)
        return DriveKind::Optical;
    if (IsOneOf(fsType, {"tmpfs", "ramfs"}))
        return DriveKind::Ram;
    if (mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/run/media/", 0) == 0 ||
        KernelSaysRemovable(device))
        return DriveKind::Removable;
    return DriveKind::Fixed;
}
