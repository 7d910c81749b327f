// CFolderTree: the program's one document, the in-memory model of one scanned drive: its root
// path, the volume's sizes, the counters of the last scan and the root folder record.
//
// Empty (root null, rootPath empty, sizes 0) after construction and after a scan that failed
// or was cancelled; loaded after a completed scan.
#pragma once

#include "framework/FreeDoc.h"
#include "model/FolderNode.h"
#include "model/NameArena.h"
#include "model/ScanFileReader.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CFolderDialog;
class CScanObserver;
class CWnd;

class CFolderTree : public CFreeDoc {
    QM_DECLARE_DYNAMIC(CFolderTree)
public:
    CFolderTree();
    ~CFolderTree() override;

    FolderNode* GetRoot() const { return root; }
    // Destroys the tree and clears every size and counter.
    void Clear();
    // True for the one entry the scan made up for the free space (never a real entry, whatever
    // its name).
    bool IsFreeSpaceEntry(const FolderNode* folder, std::uint32_t index) const;
    // True when the root has the free-space entry (a drive scanned here).
    bool HasFreeSpaceEntry() const { return freeSpaceName != nullptr; }
    // Corrects the tree after entry `index` of `folder` has gone from the disk: a subfolder's
    // record (its whole subtree) is destroyed and its child pointer cleared; the entry's size
    // is taken off its folder's sum of files or of folders, off the entry size and the
    // folders' sum of every folder above, and the entry stays in its place with size 0. The
    // counts and the volume's sizes stay; a tree without the free-space entry (a folder's)
    // has its total, `totalBytes`, follow. False (nothing changed) for no such entry and for
    // the free-space entry.
    bool RemoveDeletedEntry(FolderNode* folder, std::uint32_t index);
    // How many entries of `folder` are deleted ones that RemoveDeletedEntry left in place at
    // size 0: they are neither a file nor a folder any more, for whoever counts them.
    std::uint32_t GoneEntries(const FolderNode* folder) const;
    bool HasGoneEntries() const { return !goneEntries.empty(); }

    // Scans the drive at `path` into a new tree under the progress dialog, owned by `parent`
    // (may be null). With `addFreeSpace` (a drive's root) the root gets the free-space entry and
    // `totalBytes` is the drive's capacity; without it (a folder) there is no such entry and
    // `totalBytes` is the tree's total, while `freeBytes` still tells the drive's free space.
    // True when the scan completed or the path was empty (then nothing changes but the views
    // show the tree from its root again); false when it
    // was cancelled, which leaves the tree empty, or when it failed: a folder could not be
    // opened for want of descriptors, so the new tree would lack its items; then the tree is as
    // it was before and `scanError` says why.
    bool Open(const std::string& path, bool addFreeSpace, CWnd* parent);
    // The same scan with a dialog of the caller's (null: no progress, no cancel and no hold
    // at the end). The dialog's window is destroyed when the scan ends.
    bool Open(const std::string& path, bool addFreeSpace, CWnd* parent, CFolderDialog* dialog);
    // The scan alone, told to `observer` (may be null), without a window of its own: the
    // same result as Open.
    bool Scan(const std::string& path, bool addFreeSpace, CScanObserver* observer);
    // Scans `folder` (a record of this tree scanned here) again with the walk, rules and thread
    // count of a scan of the tree's root, under the progress dialog `dialog` (null: none),
    // owned by `parent`, and puts the new entries into the same record: every folder above it
    // gets its sizes corrected and is sorted again (stably: equal sizes keep their order), the
    // counts, the free space and the totals follow, and the rest of the tree stays as it is.
    // A folder that cannot be entered any more as a scan enters it (gone, unreadable, now a
    // link or a mount) is read through its nearest parent that can. The views are told before and
    // after. False with the tree unchanged when the scan was cancelled, when it failed (then
    // `scanError` says why) and for an imported tree.
    bool RescanFolder(FolderNode* folder, CWnd* parent, CFolderDialog* dialog);
    // The same rescan told to `observer` (may be null), without a window of its own.
    bool Rescan(FolderNode* folder, CScanObserver* observer);
    // The path of `folder` on the disk: rootPath and the names below the root, ending in "/".
    std::string PathOf(const FolderNode* folder) const;
    // Puts the tree of `other` in this one's place (SwapTree), telling the views before and
    // after.
    void ReplaceTree(CFolderTree& other);
    // Tells the views that implement CTreeListener that `folder` (null: the whole tree) is
    // about to change, or has changed.
    void NotifyChanging(FolderNode* folder);
    void NotifyChanged(FolderNode* folder);
    // Sets `clusterSize`, `totalBytes`, `freeBytes` and `usedBytes` from the volume of `path`;
    // all 0 when the volume cannot be queried.
    void ReadVolumeSizes(const std::string& path);

    // Replaces the tree by the scan file at `path` ("-": standard input), compressed with gzip
    // or not: `rootPath` is the file's root, each file's size is its `dsize` under the
    // scan's rule, there is no free-space entry and `totalBytes` is the tree's total (the file
    // has no volume figures). False when the file cannot be read or is not a sound scan file:
    // then the tree is as it was and `error` reads "quiltmapper: FILE: line L: reason".
    bool Import(const std::string& path, std::string& error);
    // The same under the progress dialog `dialog` (its path line names the file, its counts
    // are the entries read so far, its bar the share of the file read), owned by `parent`
    // (may be null): the file is opened and read on a worker thread while this one keeps the
    // window system running, so a FIFO without a writer, a slow pipe or a hung network file
    // waits there. Cancel, or the owner's window going, ends the wait at once: false with
    // `error` empty and the tree as it was. The dialog's window is destroyed at the end.
    bool Import(const std::string& path, std::string& error, CWnd* parent, CFolderDialog* dialog);
    // The same from `source`; `fileName` names it in the error and in `scanFileName`.
    bool Import(const std::string& fileName, const CScanFileReader::Source& source,
                std::string& error);
    // True for a tree read from a scan file: it was made elsewhere, so nothing may act on its
    // paths here.
    bool IsImported() const { return !scanFileName.empty(); }
    // Exchanges the trees of two documents with everything that describes them (root, names,
    // paths, sizes and counters); the views stay where they are.
    void SwapTree(CFolderTree& other);

    FolderNode* root = nullptr;
    std::string rootPath;
    std::uint64_t freeBytes = 0;
    std::uint64_t usedBytes = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t clusterSize = 0;
    std::uint64_t fileCount = 0;
    std::uint64_t folderCount = 0;
    std::uint64_t scannedBytes = 0;
    // Grows with every change of the records (a scan, an import, a swap, a deletion, Clear, and
    // each notice of a changing subtree), so that a view can tell that what it keeps about
    // them is stale.
    std::uint64_t revision = 0;
    // The names were scanned on a file system that folds case: they are shown after the
    // capitals rule (ShownName), while the tree keeps them as the disk has them, for every
    // path built for the file system and for the scan file.
    bool nameRule = false;
    // When the tree was scanned (its scan ended), in milliseconds since 1970; 0 when unknown.
    // Whoever completes a tree sets it.
    std::int64_t scanTimeMs = 0;
    // Why the last scan failed; empty after one that completed or was cancelled.
    std::string scanError;
    // The most threads the last scan walked with at once (1: the one-thread walk).
    std::uint32_t scanThreads = 0;
    // The name pointer of the free-space entry in the root, or null; identifies it without
    // looking at any name's characters.
    const char* freeSpaceName = nullptr;
    // Holds the names of the scanned tree.
    NameArena nameStore;
    // The scan file the tree was read from ("standard input" for "-"); empty for a tree
    // scanned here.
    std::string scanFileName;

private:
    // Whether `folder` is a record of this tree, scanned here (not imported).
    bool ScannedHere(const FolderNode* folder) const;
    // Forgets the deleted entries of `folder` and of every folder below it (null: all), whose
    // records are about to be replaced or destroyed.
    void ForgetGoneEntries(const FolderNode* folder);
    // GoneEntries per folder record; empty until a delete.
    std::unordered_map<const FolderNode*, std::uint32_t> goneEntries;
    // Walks the folder at `path` (on one thread or several, as its disk is best read) into a
    // new record whose names are in this tree's arena, counting into `state` and adding to
    // scannedBytes; null (scannedBytes as before) when cancelled.
    FolderNode* WalkInto(const std::string& path, CScanObserver* observer, WalkState& state);
    // Puts the entries of `fresh` (then destroyed, with the old entries) into `folder` and
    // corrects everything above it.
    void Graft(FolderNode* folder, FolderNode* fresh, const WalkState& state);
    // The free-space entry's name and size from the volume's figures read anew.
    void RefreshFreeSpace();
};

// Marks every record of the tree below `root` (may be null) as keeping its names in `arena`.
void SetNameArena(FolderNode* root, NameArena* arena);

// The name of the free-space entry: the free share in tenths of a percent, truncated, as in
// "<Free Space: 25.3%>"; a total of 0 gives 0.0 %.
std::string FreeSpaceName(std::uint64_t freeBytes, std::uint64_t totalBytes);
