// Reading a scan file into the folder tree: the reader's folders and entries go to the tree
// builder, which makes the records under the rules of a scan (the size rule, the counts, each
// folder sorted once its entries are in), apart from the shown tree, which they replace only
// once the whole file has been read without a fault.
#include "model/FolderDialog.h"
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/ScanFileReader.h"
#include "model/TreeBuilder.h"
#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/Wnd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The file carries no cluster size; 4096 bytes is the common one.
constexpr std::uint64_t kImportClusterSize = 4096;
const char kTooLarge[] = "the sizes add up to 2^64 bytes or more";
// How often the window's events run and the dialog is told while a worker reads.
constexpr std::uint32_t kPollMs = 10;
constexpr std::uint32_t kReportMs = 200;
// How long a cancelled read is waited for before its worker is left to end on its own (stuck
// in a call to a hung network file system that nothing can interrupt).
constexpr std::uint32_t kCancelGraceMs = 100;

// Hands the reader's folders and entries to the tree builder; owns the records (and their
// names) until they are taken. Another thread may follow the counts of the builder's lane.
class TreeBuilder : public CScanFileReader::Sink {
public:
    // `dsize` is the allocated space (the writer leaves it out when it is 0, so no entry tells
    // a file system without block counts): no clusters.
    TreeBuilder() : builder(&names, 0, false) {}
    ~TreeBuilder() override { delete root; }

    const char* BeginFolder(const ScanFileEntry& folder) override {
        if (open.empty()) {
            root = builder.NewRecord();
            rootPath = folder.name;
            open.push_back(root);
            devices.push_back(folder.hasDev ? folder.dev : 0);
            return nullptr;
        }
        CTreeBuilder::Entry entry = builder.Folder(builder.LaneAt(0), folder.name.data(),
                                                   static_cast<std::uint32_t>(folder.name.size()));
        CTreeBuilder::Place(open.back(), entry);
        open.push_back(entry.child);
        devices.push_back(folder.hasDev ? folder.dev : devices.back());
        return nullptr;
    }

    const char* AddEntry(const ScanFileEntry& entry) override {
        CTreeBuilder::Lane& lane = builder.LaneAt(0);
        const auto length = static_cast<std::uint32_t>(entry.name.size());
        // An entry that was not scanned is empty.
        CTreeBuilder::Entry file = entry.excluded
                                       ? builder.File(lane, entry.name.data(), length, 0, 0, 1)
                                       : builder.File(lane, entry.name.data(), length, entry.asize,
                                                      entry.dsize, entry.nlink);
        // Every folder's total is part of this sum, so no other sum can pass 2^64 either.
        if (lane.bytes.load(std::memory_order_relaxed) < file.size)
            return kTooLarge;
        CTreeBuilder::Place(open.back(), file);
        builder.NoteLinkedName(open.back(), entry, entry.hasDev ? entry.dev : devices.back());
        return nullptr;
    }

    const char* EndFolder() override {
        CTreeBuilder::Complete(open.back());
        open.pop_back();
        devices.pop_back();
        return nullptr;
    }

    // Where the records say their names are until the tree takes them.
    NameArena names;
    CTreeBuilder builder;
    FolderNode* root = nullptr;
    std::string rootPath;
    // The scan's time the file gives, in milliseconds; 0 for none.
    std::int64_t scanTimeMs = 0;

private:
    // The folders begun and not yet ended, the root first, and the device of each.
    std::vector<FolderNode*> open;
    std::vector<std::uint64_t> devices;
};

std::string ShownFileName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

CScanFileReader::Source SourceOf(CInputFile& input) {
    return [&input](char* buffer, std::uint32_t size, std::string& reason) {
        std::int64_t got = input.Read(buffer, size);
        if (got < 0)
            reason = input.ErrorText();
        return got;
    };
}

// Reads the whole file into `builder`; false with the reason in `error`.
bool ReadInto(TreeBuilder& builder, const std::string& fileName,
              const CScanFileReader::Source& source, std::string& error) {
    CScanFileReader reader(source);
    if (!reader.Read(builder)) {
        error = "quiltmapper: " + fileName + ": line " + std::to_string(reader.ErrorLine()) + ": " +
                reader.ErrorText();
        return false;
    }
    // Names marked as one file's, without a link count, share its size now that all are in.
    builder.builder.ShareLinks(builder.root, reader.ProgramName() == "gdu");
    if (reader.Timestamp() <= static_cast<std::uint64_t>(INT64_MAX / 1000))
        builder.scanTimeMs = static_cast<std::int64_t>(reader.Timestamp() * 1000);
    return true;
}

// Opens and reads one file, on a worker: everything the worker touches is in here, so that a
// worker given up by a cancelled import can end whenever it does.
struct ImportJob {
    std::string path;
    std::string fileName;
    CInputFile input;
    TreeBuilder builder;
    std::string error;
    bool read = false;
    std::mutex lock;
    std::condition_variable finishedSignal;
    bool finished = false;

    void Run() {
        if (!input.Open(path))
            error = "quiltmapper: " + fileName + ": " + input.ErrorText();
        else
            read = ReadInto(builder, fileName, SourceOf(input), error);
        std::lock_guard<std::mutex> hold(lock);
        finished = true;
        finishedSignal.notify_all();
    }
    bool WaitFinished(std::uint32_t ms) {
        std::unique_lock<std::mutex> hold(lock);
        return finishedSignal.wait_for(hold, std::chrono::milliseconds(ms),
                                       [this] { return finished; });
    }
};

// The dialog follows the reading as it follows a scan; its bar shows the share of the file
// read.
void ShowProgress(CFolderDialog* dialog, ImportJob& job, CFolderTree& bar) {
    ScanProgress progress;
    job.builder.builder.Totals(progress.files, progress.folders, progress.bytes);
    bar.scannedBytes = job.input.BytesRead();
    bar.usedBytes = job.input.FileSize();
    dialog->OnScanProgress(&bar, progress);
}

// The tree read replaces the one `tree` holds.
void TakeImported(CFolderTree& tree, TreeBuilder& builder, const std::string& fileName) {
    delete tree.root;
    tree.root = builder.root;
    builder.root = nullptr;
    tree.nameStore.Release();
    builder.builder.AdoptNames(tree.nameStore);
    SetNameArena(tree.root, &tree.nameStore);
    tree.freeSpaceName = nullptr;
    tree.rootPath = builder.rootPath;
    tree.scanFileName = fileName;
    tree.clusterSize = kImportClusterSize;
    tree.totalBytes = tree.usedBytes = tree.root->TotalSize();
    tree.freeBytes = 0;
    builder.builder.Totals(tree.fileCount, tree.folderCount, tree.scannedBytes);
    tree.scanTimeMs = builder.scanTimeMs;
}
} // namespace

bool CFolderTree::Import(const std::string& path, std::string& error) {
    const std::string fileName = ShownFileName(path);
    CInputFile input;
    if (!input.Open(path)) {
        error = "quiltmapper: " + fileName + ": " + input.ErrorText();
        return false;
    }
    return Import(fileName, SourceOf(input), error);
}

bool CFolderTree::Import(const std::string& fileName, const CScanFileReader::Source& source,
                         std::string& error) {
    TreeBuilder builder;
    if (!ReadInto(builder, fileName, source, error))
        return false;
    TakeImported(*this, builder, fileName);
    return true;
}

bool CFolderTree::Import(const std::string& path, std::string& error, CWnd* parent,
                         CFolderDialog* dialog) {
    auto job = std::make_shared<ImportJob>();
    job->path = path;
    job->fileName = ShownFileName(path);
    dialog->CreateModeless(parent);
    dialog->Reset();
    CFolderTree bar;
    ScanProgress named;
    named.path = job->fileName;
    named.pathChanged = true;
    dialog->OnScanProgress(&bar, named);
    std::thread worker;
    try {
        worker = std::thread([job] { job->Run(); });
    } catch (const std::system_error&) {
        job->Run(); // no thread to be had: read here, without progress
    }
    // Events first at each turn, so the window answers within a few milliseconds.
    std::uint32_t lastReport = GetTickCount();
    bool cancelled = false;
    for (;;) {
        PumpMessages();
        if (dialog->cancelled) {
            cancelled = true;
            break;
        }
        if (GetTickCount() - lastReport > kReportMs) {
            lastReport = GetTickCount();
            ShowProgress(dialog, *job, bar);
        }
        if (job->WaitFinished(kPollMs))
            break;
    }
    if (cancelled) {
        job->input.Interrupt();
        if (worker.joinable()) {
            if (job->WaitFinished(kCancelGraceMs))
                worker.join();
            else
                worker.detach();
        }
        dialog->DestroyWindow();
        error.clear();
        return false;
    }
    if (worker.joinable())
        worker.join();
    ShowProgress(dialog, *job, bar);
    dialog->ShowFinal(&bar);
    // Not when the owner's window has gone meanwhile (the user closed the main window).
    if (parent != nullptr && dialog->GetOwner() != nullptr)
        parent->BringWindowToTop();
    dialog->DestroyWindow();
    if (!job->read) {
        error = job->error;
        return false;
    }
    TakeImported(*this, job->builder, job->fileName);
    return true;
}
