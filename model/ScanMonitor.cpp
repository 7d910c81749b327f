/*
 * Carries cancel, end and current path between the walking threads and the thread that watches
 * them. Watch loops until Finish is called: it pumps window messages, asks the observer about a
 * cancel, reports when due and then sleeps on the condition variable. The lock guards the path and
 * the end flag, while cancel and path request are atomics that the walk can poll cheaply.
 */
#include "model/ScanMonitor.h"

#include "model/FolderTree.h"
#include "model/ScanObserver.h"
#include "model/TreeBuilder.h"
#include "platform/Clock.h"
#include "platform/Wnd.h"

#include <chrono>
#include <utility>

namespace {
constexpr std::uint32_t kReportMs = 200;
// How long the window thread waits between turns of running the queued events.
constexpr std::uint32_t kPollMs = 10;

std::function<void()>& Hook() {
    // Made on first use and shared by all monitors. Calls and changes take no lock, so the hook
    // must be set while no walk runs.
    static std::function<void()> hook;
    return hook;
}
} // namespace

void CScanMonitor::SetHookForTesting(std::function<void()> hook) {
    Hook() = std::move(hook);
}

void CScanMonitor::RunHook() {
    if (Hook())
        Hook()();
}

void CScanMonitor::GivePath(std::string path) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_path = std::move(path);
    m_pathFresh = true;
}

void CScanMonitor::Finish() {
    {
        // Set under the lock, so that the end cannot slip in between Watch's test of the flag and
        // its sleep. Watch may return before the notify below, so the monitor must live until this
        // call is over; CSerialScan::Run joins its worker first.
        std::lock_guard<std::mutex> hold(m_lock);
        m_finished = true;
    }
    m_finishedSignal.notify_all();
}

void CScanMonitor::Watch(CScanObserver* observer, CFolderTree* tree, const CTreeBuilder& builder,
                         std::uint64_t bytesBefore, const std::string& rootPath,
                         const std::function<void()>& eachTurn, std::uint32_t idleMs) {
    ScanProgress progress;
    progress.path = rootPath;
    progress.pathChanged = true;
    auto take = [&] {
        builder.Totals(progress.files, progress.folders, progress.bytes);
        // Totals sets the counts anew each time, so the earlier bytes are added once per report
        // and do not pile up.
        progress.bytes += bytesBefore;
        if (tree != nullptr)
            tree->scannedBytes = progress.bytes;
    };
    if (observer != nullptr) {
        take();
        observer->OnScanProgress(tree, progress);
        progress.pathChanged = false;
    }
    // Events first at each turn: even the shortest walk lets the queued ones run once. With an
    // observer the window answers within a few milliseconds.
    const std::uint32_t pollMs = observer != nullptr ? kPollMs : idleMs;
    std::uint32_t lastReport = GetTickCount();
    for (;;) {
        PumpMessages();
        if (observer != nullptr && observer->IsScanCancelled())
            Cancel();
        if (eachTurn)
            eachTurn();
        std::uint32_t now = GetTickCount();
        // As elapsed time, so that the count's wrap-around after 49.7 days stops no report.
        if (observer != nullptr && now - lastReport > kReportMs) {
            lastReport = now;
            {
                // Held only to take the path: the observer is called without it, so a slow report
                // does not block GivePath.
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_pathFresh) {
                    progress.path = std::move(m_path);
                    progress.pathChanged = true;
                    m_pathFresh = false;
                }
            }
            // Asks for the path of the next report; this one shows the path given since the last,
            // or the old one again.
            m_wantPath.store(true);
            take();
            observer->OnScanProgress(tree, progress);
            progress.pathChanged = false;
        }
        // The flag is tested before sleeping, so a walk that finished before Watch began ends
        // after one turn.
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_finishedSignal.wait_for(hold, std::chrono::milliseconds(pollMs),
                                      [this] { return m_finished; }))
            break;
    }
    // Asked once more, as a cancel may have come during the last wait; the end is then reported as
    // not completed.
    if (observer != nullptr && observer->IsScanCancelled())
        Cancel();
    // Without an observer this is the only time the tree's scannedBytes are set here.
    take();
    if (observer != nullptr) {
        // The walk ends where it began.
        progress.pathChanged = progress.path != rootPath;
        progress.path = rootPath;
        observer->OnScanEnd(tree, progress, !WasCancelled());
    }
}
