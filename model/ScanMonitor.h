// CScanMonitor: what the threads of one scan share with the thread that started it: the
// cancel, the end, and the path of a folder being read, which the watching thread asks for and
// the next walking thread to enter a folder gives.
//
// Watch runs on the starting (window) thread while the walk runs on workers: it keeps the
// window system running (every 10 ms with an observer, 200 ms without), tells the observer the
// builder's counts every 200 ms, and passes the observer's cancel on to the walk. It returns
// once a walking thread calls Finish.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CFolderTree;
class CScanObserver;
class CTreeBuilder;

class CScanMonitor {
public:
    // Walking side. Cheap enough to ask at every item.
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    void Cancel() { m_cancelled.store(true); }
    // True when the watcher waits for a path; the first caller of TakeRequest gets to give it.
    bool WantsPath() const { return m_wantPath.load(std::memory_order_relaxed); }
    bool TakeRequest() { return m_wantPath.exchange(false); }
    void GivePath(std::string path);
    // The walk has ended (completed or not).
    void Finish();

    // Watching side, until Finish. The observer (may be null) gets the counts of `builder`
    // with `bytesBefore` added, the tree's scannedBytes are set to them at each report, and
    // `rootPath` stands until a walking thread gives another path. At the end the observer
    // gets OnScanEnd with the final counts. `eachTurn` (may be empty) runs at every turn;
    // without an observer the turns are `idleMs` apart.
    void Watch(CScanObserver* observer, CFolderTree* tree, const CTreeBuilder& builder,
               std::uint64_t bytesBefore, const std::string& rootPath,
               const std::function<void()>& eachTurn = {}, std::uint32_t idleMs = 200);
    // Whether the walk was cancelled (by the observer or a walking thread).
    bool WasCancelled() const { return m_cancelled.load(); }

    // Tests hold a walk at a chosen moment: the function runs on the walking thread before
    // each folder it reads. An empty function removes it.
    static void SetHookForTesting(std::function<void()> hook);
    static void RunHook();

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_wantPath{true};
    std::mutex m_lock;
    std::condition_variable m_finishedSignal;
    bool m_finished = false;
    std::string m_path;
    bool m_pathFresh = false;
};
