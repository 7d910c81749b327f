// CScanHistory: the scans kept of each scanned root, as gzip-compressed scan files in one cache
// folder ($XDG_CACHE_HOME/quiltmapper by default), so that a later scan can be compared with an
// earlier one.
//
// A file is named by its root and its time, "ROOT@KEY@YYYYMMDD-HHMMSS.mmm.json.gz": ROOT is the
// root's path made safe for a name ("home_u" for /home/u/), KEY a hash of the exact path (so
// roots whose safe names agree stay apart), the time the scan's end in UTC. Per root the
// newest `scans` are kept, and in all no more than `bytes`; the oldest go first, and the file
// just written always stays. Files of other names in the folder are left alone.
//
// A save takes the folder's lock, writes the file whole or not at all (CGzipFile) and then trims
// the history; a save that fails (a full disk, a read-only folder, no cache folder at all) leaves
// the history as it was and costs nothing else. Saves of several threads or processes wait for
// each other; reading needs no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFolderTree;

// One kept scan.
struct HistoryScan {
    std::string fileName;
    // The root's key (see above) and the scan's time in milliseconds since 1970 (UTC).
    std::string key;
    std::int64_t timeMs = 0;
    std::uint64_t bytes = 0;
};

// How much the history keeps.
struct HistoryLimits {
    // Scans kept per root; 0 keeps none (nothing is written).
    std::uint32_t scans = 10;
    // Bytes of all kept scans together.
    std::uint64_t bytes = std::uint64_t{1} << 30;
};

class CScanHistory {
public:
    using Limits = HistoryLimits;

    // The history in `folder` (created on the first save).
    explicit CScanHistory(std::string folder, Limits limits = {});

    // The user's history folder: $XDG_CACHE_HOME/quiltmapper or ~/.cache/quiltmapper (empty
    // when neither can be told).
    static std::string DefaultFolder();
    // The default limits, changed by QM_HISTORY_SCANS (scans per root, 0: no history) and
    // QM_HISTORY_MIB (MiB in all) where those hold whole numbers.
    static Limits DefaultLimits();

    // The file name of a scan of `rootPath` ended at `timeMs`.
    static std::string FileName(const std::string& rootPath, std::int64_t timeMs);
    // The key of a root: "/home/u/" and "/home/u" are the same root.
    static std::string RootKey(const std::string& rootPath);
    // Reads a file name made by FileName; false for any other name.
    static bool ParseFileName(const std::string& name, HistoryScan& scan);
    // The kept scans to remove, given every kept scan (the one just written, `keep`, among
    // them), so that each root keeps its newest `limits.scans` and all together stay within
    // `limits.bytes`, the oldest going first. `keep` never is among them.
    static std::vector<std::string> Expired(std::vector<HistoryScan> scans, const std::string& keep,
                                            const Limits& limits);

    const std::string& Folder() const { return m_folder; }
    std::string PathOf(const HistoryScan& scan) const { return m_folder + "/" + scan.fileName; }

    // Writes the tree (root not null) as the scan of its rootPath ended at `timeMs`, stamped
    // with the program's `version`, and trims the history. False with `error` when nothing was
    // written (then the history is as it was).
    bool Save(const CFolderTree& tree, std::int64_t timeMs, const std::string& version,
              std::string& error) const;
    // The kept scans of `rootPath`, oldest first.
    std::vector<HistoryScan> ScansOf(const std::string& rootPath) const;
    // The newest kept scan of `rootPath` from before `timeMs`; false when there is none.
    bool NewestBefore(const std::string& rootPath, std::int64_t timeMs, HistoryScan& scan) const;

private:
    std::string m_folder;
    Limits m_limits;
};
