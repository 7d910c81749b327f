/* The floor of a parallel scan: the fastest walk of a tree that still sizes every entry, to
 * measure our scan against. The task stack of our scan over N threads (a task lists one folder
 * with getdents64, or sizes one piece of a large folder's listing), one fstatat per entry that
 * is not a folder, folders known from the listing's type and opened below their parent, the
 * walk kept on the root's mount; no names kept, no tree, no sorting.
 *
 *   floorwalk DIR [THREADS]   prints the entries found and the total of the allocated bytes
 *                             (THREADS defaults to the processors available) */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kBytes = 32 * 1024, kPiecesPerThread = 2 };

/* A folder while anything still reads through its descriptor: its listing, its pieces and its
 * subfolders not opened yet. */
struct Folder {
    struct Folder* parent;
    int fd;
    atomic_uint users;
    atomic_uint unsized;
    char name[];
};

struct Task {
    struct Folder* folder;
    char* piece; /* null: open and list the folder */
    long length;
};

static int threadCount;
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queueWake = PTHREAD_COND_INITIALIZER;
static struct Task* tasks;
static size_t taskCount, taskCapacity;
static long running = 1; /* tasks queued or being done; under queueLock */
static atomic_ullong entryCount, byteCount;

static void Push(struct Task task) {
    pthread_mutex_lock(&queueLock);
    if (taskCount == taskCapacity) {
        taskCapacity = taskCapacity ? taskCapacity * 2 : 1024;
        tasks = realloc(tasks, taskCapacity * sizeof *tasks);
    }
    tasks[taskCount++] = task;
    ++running;
    pthread_mutex_unlock(&queueLock);
    pthread_cond_signal(&queueWake);
}

/* Listing buffers are kept per thread, a few at a time, as a scan keeps them. */
static _Thread_local char* spare[4];
static _Thread_local int spares;

static char* TakeBuffer(void) {
    return spares > 0 ? spare[--spares] : malloc(kBytes);
}

static void GiveBuffer(char* buffer) {
    if (buffer == NULL)
        return;
    if (spares < 4)
        spare[spares++] = buffer;
    else
        free(buffer);
}

static void Release(struct Folder* folder) {
    while (folder != NULL && atomic_fetch_sub(&folder->users, 1) == 1) {
        struct Folder* parent = folder->parent;
        if (folder->fd >= 0)
            close(folder->fd);
        free(folder);
        folder = parent;
    }
}

static int OpenBelow(int parentFd, const char* name) {
    struct open_how how = {0};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return (int)syscall(SYS_openat2, parentFd, name, &how, sizeof how);
}

static void SizePiece(struct Folder* folder, const char* buffer, long length) {
    unsigned long long entries = 0, bytes = 0;
    for (long at = 0; at < length;) {
        const struct dirent64* d = (const struct dirent64*)(buffer + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        int isFolder = d->d_type == DT_DIR;
        if (!isFolder) {
            if (fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            size_t n = strlen(name) + 1;
            struct Folder* child = malloc(sizeof *child + n);
            child->parent = folder;
            child->fd = -1;
            atomic_init(&child->users, 1);
            atomic_init(&child->unsized, 0);
            memcpy(child->name, name, n);
            atomic_fetch_add(&folder->users, 1);
            ++entries;
            Push((struct Task){child, NULL, 0});
            continue;
        }
        ++entries;
        bytes += (unsigned long long)st.st_blocks * 512;
    }
    atomic_fetch_add(&entryCount, entries);
    atomic_fetch_add(&byteCount, bytes);
}

static void List(struct Folder* folder) {
    if (folder->fd < 0)
        folder->fd = OpenBelow(folder->parent->fd, folder->name);
    if (folder->parent != NULL) {
        Release(folder->parent);
        folder->parent = NULL;
    }
    if (folder->fd < 0) {
        Release(folder);
        return;
    }
    char* buffer = TakeBuffer();
    long got = getdents64(folder->fd, buffer, kBytes);
    char* next = got > 0 ? TakeBuffer() : NULL;
    long more = got > 0 ? getdents64(folder->fd, next, kBytes) : 0;
    if (more <= 0) {
        if (got > 0)
            SizePiece(folder, buffer, got);
        GiveBuffer(buffer);
        GiveBuffer(next);
    } else {
        /* A large folder: its pieces are sized by whoever is free, or here when too many wait. */
        for (;;) {
            if (atomic_fetch_add(&folder->unsized, 1) > (unsigned)(threadCount * kPiecesPerThread)) {
                SizePiece(folder, buffer, got);
                GiveBuffer(buffer);
                atomic_fetch_sub(&folder->unsized, 1);
            } else {
                atomic_fetch_add(&folder->users, 1);
                Push((struct Task){folder, buffer, got});
            }
            buffer = next;
            got = more;
            if (got <= 0)
                break;
            next = TakeBuffer();
            more = getdents64(folder->fd, next, kBytes);
            if (more <= 0) {
                GiveBuffer(next);
                next = NULL;
                more = 0;
            }
        }
        GiveBuffer(buffer);
    }
    Release(folder);
}

static void* Worker(void* unused) {
    (void)unused;
    for (;;) {
        pthread_mutex_lock(&queueLock);
        while (taskCount == 0 && running > 0)
            pthread_cond_wait(&queueWake, &queueLock);
        if (taskCount == 0) {
            pthread_mutex_unlock(&queueLock);
            return NULL;
        }
        struct Task task = tasks[--taskCount];
        pthread_mutex_unlock(&queueLock);
        if (task.piece == NULL) {
            List(task.folder);
        } else {
            SizePiece(task.folder, task.piece, task.length);
            GiveBuffer(task.piece);
            atomic_fetch_sub(&task.folder->unsized, 1);
            Release(task.folder);
        }
        pthread_mutex_lock(&queueLock);
        if (--running == 0)
            pthread_cond_broadcast(&queueWake);
        pthread_mutex_unlock(&queueLock);
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: floorwalk DIR [THREADS]\n");
        return 2;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    threadCount = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    if (argc > 2)
        threadCount = atoi(argv[2]);
    if (threadCount < 1)
        threadCount = 1;
    struct Folder* root = calloc(1, sizeof *root + 1);
    root->fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root->fd < 0) {
        perror(argv[1]);
        return 1;
    }
    atomic_init(&root->users, 1);
    tasks = malloc(1024 * sizeof *tasks);
    taskCapacity = 1024;
    tasks[taskCount++] = (struct Task){root, NULL, 0};
    pthread_t* threads = calloc((size_t)threadCount, sizeof *threads);
    for (int i = 0; i < threadCount; ++i)
        pthread_create(&threads[i], NULL, Worker, NULL);
    for (int i = 0; i < threadCount; ++i)
        pthread_join(threads[i], NULL);
    printf("entries %llu bytes %llu threads %d\n", (unsigned long long)atomic_load(&entryCount),
           (unsigned long long)atomic_load(&byteCount), threadCount);
    return 0;
}
