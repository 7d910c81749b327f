/*
 * Moves one entry to the trash either directly on the calling thread or on a worker thread while a
 * local event loop keeps the interface responding. Both routes end in the same helper, which
 * rejects paths that are not absolute before it calls GIO or the replacement set for tests. The
 * replacement is shared between threads and so is read and written under a mutex. In the threaded
 * route the result is read only after the worker has been joined.
 */
#include "platform/Trash.h"

// Before Qt, whose "signals" keyword would break GIO's header.
#include <gio/gio.h>

#include "platform/WndImpl.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {
using TrashFunction = std::function<bool(const std::string&, std::string*)>;

std::mutex g_trashMutex;
TrashFunction g_trashForTesting;

// Returns a copy, so the lock is released before the replacement runs and a long move never blocks
// SetTrashForTesting.
TrashFunction TestTrash() {
    std::lock_guard<std::mutex> lock(g_trashMutex);
    return g_trashForTesting;
}

bool GioTrash(const std::string& path, std::string* reason) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error) != FALSE;
    if (!moved && reason != nullptr)
        *reason = error != nullptr && error->message != nullptr ? error->message : "";
    g_clear_error(&error);
    g_object_unref(file);
    return moved;
}

bool Trash(const TrashFunction& replacement, const std::string& path, std::string* reason) {
    if (path.empty() || path[0] != '/') {
        if (reason != nullptr)
            *reason = "not an absolute path";
        return false;
    }
    return replacement ? replacement(path, reason) : GioTrash(path, reason);
}

// The window of a slow move: its title, the entry's name and a busy bar; no close box.
std::unique_ptr<QWidget> ProgressWindow(const std::string& path, const char* title, CWnd* owner) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint |
                                                         Qt::WindowTitleHint);
    window->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
    auto* layout = new QVBoxLayout(window.get());
    // "/home/a/b.txt" shows "b.txt"; without a slash, npos + 1 wraps to 0 and the whole path is
    // shown.
    auto* name = new QLabel(FromLocal8(path.substr(path.find_last_of('/') + 1)));
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    auto* bar = new QProgressBar;
    // Equal minimum and maximum make Qt draw a busy bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    window->setMinimumWidth(320);
    if (owner != nullptr && owner->IsWindow())
        KeepOver(window.get(), owner);
    return window;
}
} // namespace

bool MoveToTrash(const std::string& path, std::string* reason) {
    return Trash(TestTrash(), path, reason);
}

bool MoveToTrashWithProgress(const std::string& path, CWnd* owner, const char* progressTitle,
                             std::string* reason) {
    const bool disable = owner != nullptr && owner->IsWindowEnabled();
    // Events handled during the loop may destroy the owner, so this shared flag is kept and
    // checked before each later use of the pointer.
    std::shared_ptr<bool> ownerAlive = owner != nullptr && owner->Impl() != nullptr
                                           ? owner->Impl()->alive
                                           : std::make_shared<bool>(false);
    if (disable)
        owner->EnableWindow(false);

    QEventLoop loop;
    std::unique_ptr<QWidget> progress;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, [&] {
        progress = ProgressWindow(path, progressTitle, *ownerAlive ? owner : nullptr);
        progress->show();
    });
    delay.start(kTrashProgressDelayMs);

    // The move runs on its own thread so that the window system stays alive meanwhile; its
    // end quits the loop through the loop's own thread.
    std::atomic<bool> done{false};
    bool moved = false;
    std::string why;
    // The replacement is copied here on the calling thread, so changing it later does not affect
    // this move.
    std::thread worker([&, trash = TestTrash()] {
        moved = Trash(trash, path, &why);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // If the worker finishes between this test and exec, its queued quit waits for the loop and
    // still ends it.
    if (!done)
        loop.exec();
    // A loop ended early (the application is quitting) still waits for the move.
    worker.join();
    delay.stop();
    progress.reset();

    if (disable && *ownerAlive)
        owner->EnableWindow(true);
    if (!moved && reason != nullptr)
        *reason = why;
    return moved;
}

void SetTrashForTesting(TrashFunction trash) {
    std::lock_guard<std::mutex> lock(g_trashMutex);
    g_trashForTesting = std::move(trash);
}
