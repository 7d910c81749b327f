#include "model/ParallelScan.h"

#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/NameArena.h"
#include "model/ScanMonitor.h"
#include "model/TreeBuilder.h"
#include "model/WorkerGrowth.h"
#include "platform/Clock.h"
#include "platform/DirectorySearch.h"
#include "platform/ScanThreads.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr std::uint32_t kReportMs = 200;
constexpr const char* kWorkerName = "qm-scan";
// How often the user-interface thread looks whether the workers wait on the disk (at most: it
// looks at each turn of its watch, every few milliseconds with a progress dialog).
constexpr std::uint32_t kSampleMs = 5;
// Pieces of one folder waiting to be sized, per worker, before its reader sizes the next
// piece itself: keeps the listing buffers of a huge folder from piling up.
constexpr std::uint32_t kPiecesPerWorker = 2;

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A piece of a large folder's listing and, once sized, its entries in listing order until they
// join the record.
struct Piece {
    std::unique_ptr<CDirectorySearch::Batch> batch{new CDirectorySearch::Batch};
    std::vector<CTreeBuilder::Entry> entries;
    bool sized = false;
};

// A folder of the walk from the moment its parent lists it until its record is complete.
struct Job {
    FolderNode* node = nullptr;
    Job* parent = nullptr;
    // The name as listed (the exact bytes, for opening it and for the dialog); null for the root.
    const char* name = nullptr;
    // Set when `name` is a copy of the job's own (the stored name had the capitals rule).
    std::unique_ptr<char[]> ownName;
    CDirectorySearch search;
    // Pieces in listing order, added by the folder's reader; each sized one joins the record as
    // soon as all before it have, so that the entries of a huge folder do not wait in pieces
    // until its end. Under `merging`, with the record while pieces join it.
    std::mutex merging;
    std::vector<Piece*> pieces;
    std::size_t merged = 0;
    // The listing still running plus the pieces not sized yet.
    std::atomic<std::uint32_t> unsized{1};
    // Putting the record together plus the subfolders not complete yet.
    std::atomic<std::uint32_t> pending{1};
    // Users of the open folder: the listing, unsized pieces and subfolders not opened yet.
    std::atomic<std::uint32_t> searchUsers{1};
};

// A task: open and list a folder (`piece` null), or size one piece of its listing.
struct Task {
    Job* job;
    Piece* piece;
};

// What one worker owns: its lane of the builder (its names and counts), its thread and the
// subfolder it keeps to open next itself.
struct alignas(64) Worker {
    CTreeBuilder::Lane* lane = nullptr;
    Job* kept = nullptr;
    // The worker's thread in the kernel (0 until it runs).
    std::atomic<std::uint32_t> threadId{0};
};
} // namespace

struct CParallelScan::Shared {
    CFolderTree* tree;
    // Workers started so far (they run until the walk ends) and the most that may start.
    std::atomic<std::uint32_t> threads{1};
    std::uint32_t mostThreads = 1;
    // The workers the walk began with; more start only while workers wait on the disk.
    std::uint32_t firstThreads = 1;
    std::uint64_t clusterSize;
    bool nameRule;
    std::unique_ptr<CTreeBuilder> builder;
    CScanMonitor monitor;
    // Set with the monitor's cancel when a folder could not be opened for want of a descriptor.
    std::atomic<bool> outOfDescriptors{false};

    std::mutex lock;
    std::condition_variable wake;
    std::vector<Task> tasks;
    bool finished = false;
    std::string rootPath;

    std::unique_ptr<Worker[]> workers;

    void Push(Task task) {
        {
            std::lock_guard<std::mutex> hold(lock);
            tasks.push_back(task);
        }
        wake.notify_one();
    }
    // Hands a subfolder found by `worker` on: the first one the worker finds while it keeps
    // none it keeps to open next itself, so that a walk down a deep chain of folders goes on at
    // once instead of under the tasks pushed after it, and most folders pass without the
    // stack's lock; the others go onto the stack, for any worker free. Not once the walk has
    // grown for waits on the disk: there the next worker free opens it sooner than this one,
    // which may wait on the disk for the rest of its folder.
    void Found(Worker& worker, Job* found) {
        if (worker.kept == nullptr && threads.load(std::memory_order_relaxed) <= firstThreads) {
            worker.kept = found;
            return;
        }
        Push(Task{found, nullptr});
    }
    void WorkerLoop(Worker& worker);
    void OpenAndList(Worker& worker, Job& job);
    void SizeBatch(Worker& worker, Job& job, CDirectorySearch::Batch& batch, Piece* piece);
    void SizePiece(Worker& worker, Job& job, Piece* piece);
    void AddPiece(Worker& worker, Job& job, Piece* piece);
    void ReleaseSearch(Job& job);
    // Stops the walk for want of descriptors (a folder left unread would make the tree wrong).
    void GiveUp() {
        outOfDescriptors.store(true);
        monitor.Cancel();
    }
    void PieceDone(Job& job);
    void Complete(Job* job);
    void PublishPath(const Job& job);
};

CParallelScan::CParallelScan(CFolderTree* tree, std::uint32_t threads, std::uint64_t clusterSize,
                             bool nameRule)
    : m_shared(new Shared) {
    m_shared->tree = tree;
    m_shared->threads = threads == 0 ? 1 : threads;
    m_shared->mostThreads = m_shared->threads;
    m_shared->clusterSize = clusterSize;
    m_shared->nameRule = nameRule;
}

CParallelScan::~CParallelScan() {
    delete m_shared;
}

bool CParallelScan::RanOutOfDescriptors() const {
    return m_shared->outOfDescriptors.load();
}

void CParallelScan::AllowWorkers(std::uint32_t most) {
    std::uint32_t first = m_shared->threads.load();
    m_shared->mostThreads = most > first ? most : first;
}

std::uint32_t CParallelScan::WorkersUsed() const {
    return m_shared->threads.load();
}

void CParallelScan::Shared::WorkerLoop(Worker& worker) {
    for (;;) {
        Task task{worker.kept, nullptr};
        worker.kept = nullptr;
        if (task.job == nullptr) {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [this] { return !tasks.empty() || finished; });
            if (tasks.empty())
                return;
            task = tasks.back();
            tasks.pop_back();
        }
        CScanMonitor::RunHook();
        if (task.piece == nullptr)
            OpenAndList(worker, *task.job);
        else
            SizePiece(worker, *task.job, task.piece);
    }
}

void CParallelScan::Shared::ReleaseSearch(Job& job) {
    if (job.searchUsers.fetch_sub(1, std::memory_order_acq_rel) == 1)
        job.search.Close();
}

void CParallelScan::Shared::PublishPath(const Job& job) {
    if (!monitor.WantsPath() || !monitor.TakeRequest())
        return;
    // The folders above a folder being read stay until it is complete.
    std::vector<const Job*> chain;
    for (const Job* j = &job; j->parent != nullptr; j = j->parent)
        chain.push_back(j);
    std::string text = rootPath;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        text += (*it)->name;
        text += '/';
    }
    monitor.GivePath(std::move(text));
}

void CParallelScan::Shared::OpenAndList(Worker& worker, Job& job) {
    if (job.parent != nullptr) {
        // Opened below its parent however long its path, as the one-thread walk does.
        if (!monitor.Cancelled() && !job.search.OpenChild(job.parent->search, job.name) &&
            job.search.RanOutOfDescriptors())
            GiveUp();
        ReleaseSearch(*job.parent);
    }
    PublishPath(job);

    // Most folders are read in one piece: sized straight into the record from the buffer of the
    // first read, which the next read (most often finding the end) reuses. A read that filled
    // its buffer, and any after it, go into pieces that other workers size while the listing
    // reads on.
    CDirectorySearch::Batch batch;
    bool more = !monitor.Cancelled() && job.search.ReadBatch(batch);
    if (more && !batch.Full()) {
        // Its record gets room for exactly what was listed ("." and ".." aside) at once, and for
        // the subfolders the listing tells.
        std::uint32_t folders = 0;
        const std::uint32_t listed = batch.Left(folders);
        if (listed > 2)
            job.node->Reserve(listed - 2, folders > 2 ? folders - 2 : 0);
        SizeBatch(worker, job, batch, nullptr);
        more = !monitor.Cancelled() && job.search.ReadBatch(batch);
    }
    while (more) {
        auto* piece = new Piece;
        piece->batch->Swap(batch);
        AddPiece(worker, job, piece);
        more = !monitor.Cancelled() && job.search.ReadBatch(batch);
    }
    ReleaseSearch(job);
    PieceDone(job);
}

void CParallelScan::Shared::AddPiece(Worker& worker, Job& job, Piece* piece) {
    {
        std::lock_guard<std::mutex> hold(job.merging);
        job.pieces.push_back(piece);
    }
    job.searchUsers.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t waiting = job.unsized.fetch_add(1, std::memory_order_relaxed);
    if (waiting > threads.load(std::memory_order_relaxed) * kPiecesPerWorker)
        SizePiece(worker, job, piece);
    else
        Push(Task{&job, piece});
}

void CParallelScan::Shared::SizePiece(Worker& worker, Job& job, Piece* piece) {
    SizeBatch(worker, job, *piece->batch, piece);
    piece->batch.reset();
    {
        // This piece and the sized ones after it join the record, in listing order, once every
        // piece before them has.
        std::lock_guard<std::mutex> hold(job.merging);
        piece->sized = true;
        while (job.merged < job.pieces.size() && job.pieces[job.merged]->sized) {
            Piece*& next = job.pieces[job.merged++];
            for (const CTreeBuilder::Entry& e : next->entries)
                CTreeBuilder::Place(job.node, e);
            delete next;
            next = nullptr;
        }
    }
    ReleaseSearch(job);
    PieceDone(job);
}

void CParallelScan::Shared::SizeBatch(Worker& worker, Job& job, CDirectorySearch::Batch& batch,
                                      Piece* piece) {
    CDirectorySearch::ListedItem listed;
    DirectoryItem item;
    CTreeBuilder::Lane& lane = *worker.lane;
    // A piece's entries wait in an array of the piece's size, not one grown by doubling.
    if (piece != nullptr)
        piece->entries.reserve(batch.Left());
    while (batch.Next(listed)) {
        if (monitor.Cancelled())
            break;
        if (!job.search.SizeListed(listed, item))
            continue;
        CTreeBuilder::Entry entry;
        if (!item.isFolder) {
            entry = builder->File(lane, item.name, item.length, item.size,
                                  CTreeBuilder::BlocksInBytes(item.blocks), item.links);
        } else if (!IsDotOrDotDot(item.name)) {
            entry = builder->Folder(lane, item.name, item.length);
            auto* found = new Job;
            found->node = entry.child;
            found->parent = &job;
            found->name = entry.name;
            if (nameRule) {
                found->ownName.reset(new char[item.length + 1]);
                std::memcpy(found->ownName.get(), item.name, item.length + 1);
                found->name = found->ownName.get();
            }
            job.pending.fetch_add(1, std::memory_order_relaxed);
            job.searchUsers.fetch_add(1, std::memory_order_relaxed);
            // Handed on at once, not after the piece: with a cold cache every idle worker helps.
            Found(worker, found);
        } else {
            continue;
        }
        if (piece != nullptr)
            piece->entries.push_back(entry);
        else
            CTreeBuilder::Place(job.node, entry);
    }
}

void CParallelScan::Shared::PieceDone(Job& job) {
    if (job.unsized.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Every piece is sized, and so has joined the record.
    job.pieces.clear();
    Complete(&job);
}

// Drops one of the job's pending marks; the last one completes the record (its subfolders
// are complete: it can be summed and sorted) and passes on to its parent.
void CParallelScan::Shared::Complete(Job* job) {
    while (job != nullptr) {
        if (job->pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        CTreeBuilder::Complete(job->node, !monitor.Cancelled());
        Job* parent = job->parent;
        if (parent == nullptr) {
            {
                std::lock_guard<std::mutex> hold(lock);
                finished = true;
            }
            wake.notify_all();
            monitor.Finish();
            return; // the root job belongs to Run
        }
        delete job;
        job = parent;
    }
}

bool CParallelScan::Run(FolderNode* root, const char* path, CScanObserver* observer,
                        WalkState& state) {
    Shared& s = *m_shared;
    if (root->nameArena == nullptr)
        root->nameArena = &s.tree->nameStore;
    const std::uint64_t bytesBefore = s.tree->scannedBytes;
    std::string full;
    const bool known = CDirectorySearch::FullPath(path, full);
    s.rootPath = full;
    if (s.rootPath.empty() || s.rootPath.back() != '/')
        s.rootPath += '/';

    auto* rootJob = new Job;
    rootJob->node = root;
    // A path that has no full form is a root that cannot be read: no entries.
    if (known && !rootJob->search.OpenRoot(s.rootPath.c_str()) &&
        rootJob->search.RanOutOfDescriptors())
        s.GiveUp();
    s.builder.reset(new CTreeBuilder(root->nameArena, s.clusterSize, s.nameRule, s.mostThreads));
    s.workers.reset(new Worker[s.mostThreads]);
    for (std::uint32_t i = 0; i < s.mostThreads; ++i)
        s.workers[i].lane = &s.builder->LaneAt(i);
    s.tasks.push_back(Task{rootJob, nullptr});

    LimitWorkerMemory();
    std::vector<std::thread> threads;
    auto start = [&s, &threads](std::uint32_t count) {
        while (count-- > 0 && threads.size() < s.mostThreads) {
            Worker* worker = &s.workers[threads.size()];
            try {
                threads.emplace_back([&s, worker] {
                    worker->threadId.store(CurrentThreadId());
                    NameCurrentThread(kWorkerName);
                    s.WorkerLoop(*worker);
                });
            } catch (const std::system_error&) {
                s.mostThreads = static_cast<std::uint32_t>(threads.size());
                break; // no more threads to be had: the ones there do the work
            }
        }
        if (!threads.empty())
            s.threads.store(static_cast<std::uint32_t>(threads.size()));
    };
    s.firstThreads = s.threads.load();
    start(s.firstThreads);
    // Not one: the walk runs here, without progress.
    if (threads.empty()) {
        s.threads.store(1);
        s.WorkerLoop(s.workers[0]);
    }
    // Starts more workers while they wait on the disk (see CWorkerGrowth).
    std::uint64_t bytesRead = 0;
    CWorkerGrowth growth(BytesReadFromStorage(bytesRead), bytesRead);
    auto lookAtWorkers = [&] {
        std::uint32_t running = static_cast<std::uint32_t>(threads.size());
        if (running == 0 || running >= s.mostThreads)
            return;
        std::uint32_t blocked = 0;
        for (std::uint32_t i = 0; i < running; ++i) {
            std::uint32_t id = s.workers[i].threadId.load();
            if (id != 0 && ThreadWaitsOnDisk(id))
                ++blocked;
        }
        std::uint64_t read = 0;
        BytesReadFromStorage(read);
        if (std::uint32_t more = growth.Look(running, blocked, read))
            start(more);
    };

    // The window's thread samples the workers at each turn of its watch while they may grow.
    const bool mayGrow = s.mostThreads > s.threads.load();
    std::uint32_t lastSample = GetTickCount();
    auto eachTurn = [&] {
        std::uint32_t now = GetTickCount();
        if (mayGrow && now - lastSample >= kSampleMs) {
            lastSample = now;
            lookAtWorkers();
        }
    };
    s.monitor.Watch(observer, s.tree, *s.builder, bytesBefore, s.rootPath, eachTurn,
                    mayGrow ? kSampleMs : kReportMs);
    for (std::thread& t : threads)
        t.join();
    delete rootJob;

    std::uint64_t files, folders, bytes;
    s.builder->Totals(files, folders, bytes);
    state.filesFound += files;
    state.foldersFound += folders;
    s.tree->scannedBytes = bytesBefore + bytes;
    s.workers.reset();
    // A cancelled walk's names go with its builder.
    if (s.monitor.WasCancelled())
        return false;
    s.builder->AdoptNames(s.tree->nameStore);
    return true;
}
