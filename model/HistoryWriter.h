// CHistoryWriter: keeps each completed scan in the scan history (CScanHistory) on a thread of
// its own, so that the map is shown at once and never waits for the disk. One save runs at a
// time; a new one first waits for the last.
//
// The writer reads the tree it was handed until the save has ended: whoever changes or
// destroys that tree calls Wait first. A save that fails costs the history only; its reason
// is kept for LastError.
#pragma once

#include "model/ScanHistory.h"

#include <string>
#include <thread>

class CFolderTree;

class CHistoryWriter {
public:
    CHistoryWriter() = default;
    CHistoryWriter(const CHistoryWriter&) = delete;
    CHistoryWriter& operator=(const CHistoryWriter&) = delete;
    // Waits for the save under way.
    ~CHistoryWriter();

    // Saves `tree` (scanned at its scanTimeMs, root not null) into the history in `folder`
    // with `limits`, stamped with the program's `version`, and returns at once.
    void Start(const CFolderTree& tree, const std::string& folder, HistoryLimits limits,
               const std::string& version);
    // Returns once no save is under way.
    void Wait();
    // Why the last save failed (after Wait); empty when it succeeded.
    const std::string& LastError() const { return m_error; }
    void ForgetError() { m_error.clear(); }

private:
    std::thread m_thread;
    std::string m_error;
};
