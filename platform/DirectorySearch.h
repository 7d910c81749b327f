// CDirectorySearch: the listing of one folder of a scanned file system, item by item, with each
// item's name, whether it is a folder and, for anything else, its size.
//
// A subfolder is opened relative to its open parent, never by a full path, and never through a
// symbolic link; a link is reported as a file item with the link's own size. A folder on another
// file system than the scan's root is not opened, nor (where the kernel can refuse the crossing)
// one where the same file system is mounted once more: the scan stays on the file system it
// began on and counts nothing twice through a mount. Where the kernel refuses the crossing, the
// open is the only look at a subfolder (an automount point met there may get mounted by it, and
// is still not entered); elsewhere each one is looked at before it is opened.
// A listing can give back its descriptor in the middle (Suspend) and go on later from the same
// folder, reopened below its parent and checked to be the same folder (Resume), so a deep walk
// needs only a few descriptors. Nothing here changes the process's open-file limit: programs
// started from the map inherit the limit the program itself was started with.
// Every failure shows as a search that did not start (no items) or as a skipped item; nothing
// here throws.
//
// Threads: an open search may be shared for reading: OpenChild on it as the parent, and
// SizeListed, may run on several threads at once; Next, ReadBatch, Suspend, Resume and Close
// belong to one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// One item of a listing. `name` is NUL-terminated and stays valid until the next call of Next.
struct DirectoryItem {
    const char* name = nullptr;
    std::uint32_t length = 0;
    bool isFolder = false;
    // The item's size in bytes, the space allocated to it (units of 512 bytes) and its number
    // of names (hard links); all 0 for a folder (a folder's size is what lies beneath it) and
    // for an item that cannot be sized, and for a file mounted in from another file system.
    std::uint64_t size = 0;
    std::uint64_t blocks = 0;
    std::uint64_t links = 0;
};

class CDirectorySearch {
public:
    // One item of a listing not sized yet: its name (NUL-terminated) and the kind the listing
    // gave for it, to be passed back to SizeListed.
    struct ListedItem {
        const char* name = nullptr;
        std::uint32_t length = 0;
        std::uint8_t kind = 0;
    };
    // A piece of a listing taken out of the search (ReadBatch), so that its items can be sized
    // later and on another thread while the search reads on. Names live as long as the batch.
    class Batch {
    public:
        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();
        // The next item, "." and ".." included, in listing order; false at the batch's end.
        bool Next(ListedItem& item);
        // The number of items Next has still to give.
        std::uint32_t Left() const;
        // The same, and in `folders` how many of them the listing gives as folders ("." and
        // ".." among them).
        std::uint32_t Left(std::uint32_t& folders) const;
        // Whether the read that filled the batch may have stopped for want of room: the listing
        // then most likely goes on. A batch with room left is most likely the listing's end,
        // which only the next read tells for sure.
        bool Full() const;
        // Exchanges the contents (buffer, items and place) of two batches.
        void Swap(Batch& other) noexcept {
            std::swap(m_buffer, other.m_buffer);
            std::swap(m_filled, other.m_filled);
            std::swap(m_offset, other.m_offset);
            std::swap(m_touched, other.m_touched);
        }

    private:
        friend class CDirectorySearch;
        char* m_buffer = nullptr;
        std::uint32_t m_filled = 0;
        std::uint32_t m_offset = 0;
        // The most bytes a listing wrote into the buffer.
        std::uint32_t m_touched = 0;
    };

    // Longest path the file system's path calls accept, its terminating NUL included, and
    // longest name. The walk itself has no such limit; only actions on an entry by its path
    // (open, trash) can fail at it.
    static const std::uint32_t kMaxPath;
    static const std::uint32_t kMaxName;

    CDirectorySearch() = default;
    CDirectorySearch(const CDirectorySearch&) = delete;
    CDirectorySearch& operator=(const CDirectorySearch&) = delete;
    ~CDirectorySearch();

    // Opens the folder at `path` as the root of a scan; the folders opened below it must lie on
    // its file system. Links on the way to the root are followed: the user named that path.
    bool OpenRoot(const char* path);
    // Opens the subfolder `name` of the open folder `parent`; `name` is one entry's name as Next
    // gave it. False when the parent is not open, the name is not one entry below the parent
    // (empty, ".", "..", or holding a "/"), the item is no longer a folder (or is a link),
    // cannot be read, or lies on another file system than the root.
    bool OpenChild(const CDirectorySearch& parent, const char* name);
    bool IsOpen() const { return m_fd >= 0; }
    // True when the last OpenRoot, OpenChild or Resume failed for want of a descriptor (the
    // process's or the system's limit), so it may succeed once another search gives one back.
    bool RanOutOfDescriptors() const { return m_outOfDescriptors; }

    // Closes the descriptor of an open listing but keeps its place and the items it has read and
    // not yet given out. False (and the listing stays open) when its place cannot be kept.
    bool Suspend();
    bool IsSuspended() const { return m_suspended; }
    // True when the listing may still give items: it has not seen its end or has read items
    // it has not given out yet.
    bool HasMore() const { return !m_ended || m_offset < m_filled; }
    // Goes on with a suspended listing: reopens it as the folder `path` below the open `parent`
    // (one name, or several separated by "/", each opened as OpenChild opens one) or, with a
    // null parent, as the root at `path` (as OpenRoot), and checks that it is the same folder
    // as before. False when it cannot be reopened, is another folder now or its place is lost;
    // the listing then stays suspended (RanOutOfDescriptors tells whether to try again) until
    // Close. A listing read through ReadBatch is not suspended.
    bool Resume(const CDirectorySearch* parent, const char* path);

    // The next item, "." and ".." included, in the order the file system lists them. Items that
    // vanish between listing and sizing are skipped; an item that exists but cannot be sized
    // is a file of size 0. False at the end of the listing, on a read error and while the
    // listing is suspended.
    bool Next(DirectoryItem& item);
    // The listing's next piece into `batch` (replacing what it held); false at the end of the
    // listing or on a read error. Items taken this way are not given by Next.
    bool ReadBatch(Batch& batch);
    // Sizes a listed item of this open folder the way Next does: false when it vanished since
    // it was listed (skip it), otherwise `item` is filled.
    bool SizeListed(const ListedItem& listed, DirectoryItem& item) const;
    void Close();

    // The absolute form of `path`, of any length: relative paths are taken from the working
    // folder, "." and ".." and repeated "/" are resolved in the text, not through links. False
    // when the working folder is unknown.
    static bool FullPath(const char* path, std::string& full);
    // The same into `buffer` (`size` bytes, NUL included): the length, or -1 when it does not
    // fit or the working folder is unknown.
    static int FullPath(const char* path, char* buffer, std::uint32_t size);

    // Tests: with `refuse` the kernel is taken to lack openat2, so folders are opened the old
    // way, each looked at before it is opened; and `hook` (empty: none) runs in that way
    // between the look at the folder `name` and its open.
    static void RefuseOpenat2ForTesting(bool refuse);
    static void SetLookHookForTesting(std::function<void(const char* name)> hook);

private:
    bool Fill();
    bool Adopt(int fd, std::uint64_t rootDevice, bool checkDevice);
    void KeepUnreadItems();

    int m_fd = -1;
    std::uint64_t m_rootDevice = 0;
    // Set where folders of other devices lie within the root's mount (subvolumes): each folder
    // opened is then checked to be on the root's device.
    bool m_checkDevice = false;
    // The folder's identity, taken when it is suspended and checked when it is resumed.
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    // Where the listing goes on in the folder once the buffered items are out.
    std::int64_t m_resumeAt = 0;
    bool m_suspended = false;
    bool m_ended = false;
    bool m_outOfDescriptors = false;
    char* m_buffer = nullptr;
    std::uint32_t m_bufferSize = 0;
    std::uint32_t m_filled = 0;
    std::uint32_t m_offset = 0;
    std::uint32_t m_touched = 0;
};
