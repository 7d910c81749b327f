// How many threads a scan uses: it starts with the machine's cores up to a cap, and may take
// more while its workers wait on the disk (a cold cache), up to four times the cores and a cap of
// its own; one thread on a spinning disk, where reads from several threads at once make the head
// seek back and forth. The variable QM_SCAN_THREADS overrides the choice (1 is the one-thread
// walk), and then the count stays as set.
//
// A file system's disk is found through its block device: a partition through its disk,
// device-mapper and software-RAID devices through the devices beneath them, a loop device
// through the file system of its backing file, and the disk's queue/rotational flag read at the
// end. Virtual disks of virtual machines (virtio vd*, Xen xvd*) often claim to rotate whatever
// lies beneath; they count as not rotational. A file system without a block device of its own
// (device major 0) is looked up in the mount table: btrfs and bcachefs are on the devices the
// mount's source names, an overlay on the file system of its upper (or first lower) folder.
// Network and memory file systems, FUSE, ZFS (whose pool's devices the table does not name)
// and devices that cannot be followed count as not rotational.
#pragma once

#include <cstdint>
#include <string>

// The number of threads a scan of the folder at `path` starts with (at least 1), and the most it
// may grow to while its workers wait on the disk (at least the first).
std::uint32_t ScanThreadCount(const char* path);
std::uint32_t MostScanThreads(const char* path);

// The choice itself: `setting` is QM_SCAN_THREADS (null or empty when unset; a setting that is
// not a whole number from 1 up is ignored), `cores` the processors this process may run on.
std::uint32_t ChooseScanThreads(std::uint32_t cores, bool rotational, const char* setting);
// The most threads for the same choice.
std::uint32_t ChooseMostScanThreads(std::uint32_t cores, bool rotational, const char* setting);

// The calling thread's id in the kernel, for ThreadWaitsOnDisk.
std::uint32_t CurrentThreadId();
// True when the thread `id` of this process is blocked in the kernel (uninterruptible sleep:
// waiting for the disk, or for one of the kernel's locks) at this moment.
bool ThreadWaitsOnDisk(std::uint32_t id);
// The bytes this process has had read from storage so far (reads that reached a device, not
// those the page cache answered); false where the kernel does not count them.
bool BytesReadFromStorage(std::uint64_t& bytes);

// Keeps the memory of a walk's workers low, for the rest of the process:
// - large blocks (a huge folder's record while it grows) always get pages of their own, given
//   back to the system when they are freed. By default the allocator, once such a block is
//   freed, serves blocks up to that size from its heaps and leaves that much freed memory in
//   each heap before giving any back: a walk's workers, each with a heap of its own, would keep
//   it many times over at the walk's peak;
// - the allocator keeps at most as many heaps as a walk starts with workers at most. The workers
//   a cold walk adds while it waits on the disk share them: each heap of its own would keep its
//   own free room, and their lock waits cost nothing while the workers wait on the disk anyway.
// Call before the workers start.
void LimitWorkerMemory();

// Names the calling thread (at most 15 characters show), so the scan's workers can be told
// apart from the window system's in a debugger, in `top -H` and in tests.
void NameCurrentThread(const char* name);

// True when the file system holding `path` lies on a rotating disk.
bool IsOnRotationalDisk(const char* path);
// The same for the block device major:minor, with the kernel's device tree mounted at
// `sysRoot` ("/sys"; tests pass a tree of their own).
bool IsRotationalDevice(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor);
// The same for the file system of the device major:minor (major 0) that holds `path` (its real
// path), by the mount table `mountInfo` (the text of /proc/self/mountinfo): its mount is the
// one of that device, or where none names it (a btrfs subvolume), the one with the longest
// mount point above `path`.
bool IsRotationalMount(const std::string& sysRoot, const std::string& mountInfo,
                       const std::string& path, std::uint32_t major, std::uint32_t minor);
