/* The parallel reference walker of the scan benchmark: the least a scan on several threads must
 * do. A shared stack of tasks over N threads: a task lists one folder (opened relative to its
 * parent) with getdents64, or sizes one piece of a large folder's listing with fstatat; every
 * name and size is kept in memory, each folder is sorted by size once its subfolders are done,
 * and the walk stays on the root's file system without following links.
 *
 *   prefwalk DIR [THREADS]   prints the entries found and the total of the file sizes
 *                            (THREADS defaults to the processors available) */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBytes = 32 * 1024 };

struct Folder;

struct Entry {
    char* name;
    uint64_t size;
    struct Folder* child;
};

struct Folder {
    struct Folder* parent;
    int fd;
    pthread_mutex_t lock; /* guards the entries while pieces are sized */
    struct Entry* entries;
    size_t count, capacity;
    atomic_uint pending; /* the listing, pieces and subfolders not finished */
    atomic_uint fdUsers; /* the listing and pieces still reading through fd */
    uint64_t total;
};

struct Task {
    struct Folder* folder;
    char* piece; /* null: list the folder */
    long length;
};

static dev_t device;
static int threadCount;
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queueWake = PTHREAD_COND_INITIALIZER;
static struct Task* tasks;
static size_t taskCount, taskCapacity;
static int finished;
static atomic_ullong entryCount;
static struct Folder root;

static void Push(struct Task task) {
    pthread_mutex_lock(&queueLock);
    if (taskCount == taskCapacity) {
        taskCapacity = taskCapacity ? taskCapacity * 2 : 1024;
        tasks = realloc(tasks, taskCapacity * sizeof *tasks);
    }
    tasks[taskCount++] = task;
    pthread_mutex_unlock(&queueLock);
    pthread_cond_signal(&queueWake);
}

static int BySizeDescending(const void* a, const void* b) {
    uint64_t x = ((const struct Entry*)a)->size;
    uint64_t y = ((const struct Entry*)b)->size;
    return x < y ? 1 : x > y ? -1 : 0;
}

static void Add(struct Folder* folder, const char* name, uint64_t size, struct Folder* child) {
    if (folder->count == folder->capacity) {
        folder->capacity = folder->capacity ? folder->capacity * 2 : 4;
        folder->entries = realloc(folder->entries, folder->capacity * sizeof *folder->entries);
    }
    struct Entry* e = &folder->entries[folder->count++];
    e->name = strdup(name);
    e->size = size;
    e->child = child;
}

/* The last finished part of a folder sums and sorts it and passes on to its parent. */
static void Finish(struct Folder* folder) {
    while (folder != NULL && atomic_fetch_sub(&folder->pending, 1) == 1) {
        uint64_t total = 0;
        for (size_t i = 0; i < folder->count; ++i) {
            if (folder->entries[i].child != NULL)
                folder->entries[i].size = folder->entries[i].child->total;
            total += folder->entries[i].size;
        }
        folder->total = total;
        qsort(folder->entries, folder->count, sizeof *folder->entries, BySizeDescending);
        if (folder == &root) {
            pthread_mutex_lock(&queueLock);
            finished = 1;
            pthread_mutex_unlock(&queueLock);
            pthread_cond_broadcast(&queueWake);
        }
        folder = folder->parent;
    }
}

static void DoneReading(struct Folder* folder) {
    if (atomic_fetch_sub(&folder->fdUsers, 1) == 1)
        close(folder->fd);
}

/* Sizes the items of one listing buffer into the folder (a piece of a large folder first into
 * an array of its own, joined to the folder's under its lock); subfolders become tasks. */
static void SizePiece(struct Folder* folder, const char* buffer, long length, int locked) {
    struct Folder local = {0};
    struct Folder* into = locked ? &local : folder;
    for (long at = 0; at < length;) {
        const struct dirent64* d = (const struct dirent64*)(buffer + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        if (fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        struct Folder* child = NULL;
        uint64_t size = 0;
        if (S_ISDIR(st.st_mode)) {
            child = calloc(1, sizeof *child);
            child->parent = folder;
            child->fd = -1;
            pthread_mutex_init(&child->lock, NULL);
            atomic_init(&child->pending, 1);
            atomic_init(&child->fdUsers, 1);
            if (st.st_dev == device)
                child->fd = openat(folder->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            atomic_fetch_add(&folder->pending, 1);
        } else {
            size = (uint64_t)st.st_size;
        }
        Add(into, name, size, child);
        if (child != NULL)
            Push((struct Task){child, NULL, 0});
    }
    atomic_fetch_add(&entryCount, into->count);
    if (locked) {
        pthread_mutex_lock(&folder->lock);
        if (folder->count + local.count > folder->capacity) {
            folder->capacity = (folder->count + local.count) * 2;
            folder->entries = realloc(folder->entries, folder->capacity * sizeof *folder->entries);
        }
        memcpy(folder->entries + folder->count, local.entries, local.count * sizeof *local.entries);
        folder->count += local.count;
        pthread_mutex_unlock(&folder->lock);
        free(local.entries);
    }
}

static void List(struct Folder* folder) {
    if (folder->fd < 0) {
        Finish(folder);
        return;
    }
    char* buffer = malloc(kBytes);
    long got = getdents64(folder->fd, buffer, kBytes);
    char* next = got > 0 ? malloc(kBytes) : NULL;
    long more = got > 0 ? getdents64(folder->fd, next, kBytes) : 0;
    if (more <= 0) {
        /* The common case: one buffer, sized here. */
        if (got > 0)
            SizePiece(folder, buffer, got, 0);
        free(buffer);
        free(next);
    } else {
        /* A large folder: its pieces are sized by whoever is free. */
        for (;;) {
            atomic_fetch_add(&folder->pending, 1);
            atomic_fetch_add(&folder->fdUsers, 1);
            Push((struct Task){folder, buffer, got});
            buffer = next;
            got = more;
            if (got <= 0)
                break;
            next = malloc(kBytes);
            more = getdents64(folder->fd, next, kBytes);
            if (more <= 0) {
                free(next);
                next = NULL;
                more = 0;
            }
        }
        free(buffer);
    }
    DoneReading(folder);
    Finish(folder);
}

static void* Worker(void* unused) {
    (void)unused;
    for (;;) {
        pthread_mutex_lock(&queueLock);
        while (taskCount == 0 && !finished)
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
            SizePiece(task.folder, task.piece, task.length, 1);
            free(task.piece);
            DoneReading(task.folder);
            Finish(task.folder);
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: prefwalk DIR [THREADS]\n");
        return 2;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    threadCount = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    if (argc > 2)
        threadCount = atoi(argv[2]);
    if (threadCount < 1)
        threadCount = 1;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    root.fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (root.fd < 0 || fstat(root.fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    device = st.st_dev;
    pthread_mutex_init(&root.lock, NULL);
    atomic_init(&root.pending, 1);
    atomic_init(&root.fdUsers, 1);
    Push((struct Task){&root, NULL, 0});
    pthread_t* threads = calloc((size_t)threadCount, sizeof *threads);
    for (int i = 0; i < threadCount; ++i)
        pthread_create(&threads[i], NULL, Worker, NULL);
    for (int i = 0; i < threadCount; ++i)
        pthread_join(threads[i], NULL);
    printf("entries %llu bytes %llu threads %d\n", (unsigned long long)atomic_load(&entryCount),
           (unsigned long long)root.total, threadCount);
    return 0;
}
