// The tree's scan, rescan and import under the progress dialog: the dialog opens before the
// work, follows it and closes after it. The work itself (FolderTreeScan.cpp,
// FolderTreeImport.cpp) needs no window, so a program without one links none of this.
#include "model/FolderDialog.h"
#include "model/FolderTree.h"
#include "model/ScanFileImport.h"
#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/Wnd.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
constexpr std::uint32_t kHoldMs = 1000;
// How often the window's events run and the dialog is told while a worker reads.
constexpr std::uint32_t kPollMs = 10;
constexpr std::uint32_t kReportMs = 200;
// How long a cancelled read is waited for before its worker is left to end on its own (stuck
// in a call to a hung network file system that nothing can interrupt).
constexpr std::uint32_t kCancelGraceMs = 100;

// Keeps the dialog on screen with the final numbers for a second, however short the scan was,
// waiting for events in between.
void HoldFinalState() {
    std::uint32_t start = GetTickCount();
    for (;;) {
        std::uint32_t elapsed = GetTickCount() - start;
        if (elapsed >= kHoldMs)
            break;
        WaitAndPumpMessages(kHoldMs - elapsed);
    }
}

// The end of a scan that went through: the final numbers stay on the dialog for a second, the
// owner comes back to the top (not when its window has gone meanwhile: the user closed the main
// window) and the dialog closes.
void CloseAfterScan(CFolderTree* tree, CFolderDialog* dialog, CWnd* parent) {
    if (dialog != nullptr && dialog->IsWindow())
        dialog->ShowFinal(tree);
    if (dialog != nullptr)
        HoldFinalState();
    if (parent != nullptr && (dialog == nullptr || dialog->GetOwner() != nullptr))
        parent->BringWindowToTop();
    if (dialog != nullptr)
        dialog->DestroyWindow();
}

// A scan or a rescan (`walk`, which tells the dialog, where there is one, how it goes) with the
// dialog open from before it until after it: closed at once when the walk fails, after its
// final numbers when it went through.
template <class Walk>
bool UnderDialog(CFolderTree* tree, CFolderDialog* dialog, CWnd* parent, const Walk& walk) {
    if (dialog != nullptr) {
        dialog->CreateModeless(parent);
        dialog->Reset();
    }
    if (!walk()) {
        if (dialog != nullptr)
            dialog->DestroyWindow();
        return false;
    }
    CloseAfterScan(tree, dialog, parent);
    return true;
}

// Opens and reads one file, on a worker: everything the worker touches is in here, so that a
// worker given up by a cancelled import can end whenever it does.
struct ImportJob {
    std::string path;
    std::string fileName;
    CInputFile input;
    CScanFileImport import;
    std::string error;
    bool read = false;
    std::mutex lock;
    std::condition_variable finishedSignal;
    bool finished = false;

    void Run() {
        if (!input.Open(path))
            error = "quiltmapper: " + fileName + ": " + input.ErrorText();
        else
            read = import.Read(fileName, CScanFileImport::SourceOf(input), error);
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
    job.import.Totals(progress.files, progress.folders, progress.bytes);
    bar.scannedBytes = job.input.BytesRead();
    bar.usedBytes = job.input.FileSize();
    dialog->OnScanProgress(&bar, progress);
}
} // namespace

bool CFolderTree::Open(const std::string& path, bool addFreeSpace, CWnd* parent) {
    CFolderDialog dialog;
    return Open(path, addFreeSpace, parent, &dialog);
}

bool CFolderTree::Open(const std::string& path, bool addFreeSpace, CWnd* parent,
                       CFolderDialog* dialog) {
    if (path.empty())
        return Scan(path, addFreeSpace, nullptr);
    return UnderDialog(this, dialog, parent, [&] { return Scan(path, addFreeSpace, dialog); });
}

bool CFolderTree::RescanFolder(FolderNode* folder, CWnd* parent, CFolderDialog* dialog) {
    if (!ScannedHere(folder))
        return false;
    return UnderDialog(this, dialog, parent, [&] { return Rescan(folder, dialog); });
}

bool CFolderTree::Import(const std::string& path, std::string& error, CWnd* parent,
                         CFolderDialog* dialog) {
    auto job = std::make_shared<ImportJob>();
    job->path = path;
    job->fileName = CScanFileImport::ShownFileName(path);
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
    job->import.MoveInto(*this, job->fileName);
    return true;
}
