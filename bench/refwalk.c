/* The reference walker of the scan benchmark: the least a single-threaded scan must do. It
 * opens each folder relative to its parent, lists it with getdents64, sizes every item with
 * fstatat relative to the folder, keeps each name and size in memory, sorts each folder by
 * size and stays on the root's file system without following links.
 *
 *   refwalk DIR      prints the entries found and the total of the file sizes */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

struct Folder;

struct Entry {
    char* name;
    uint64_t size;
    struct Folder* child;
};

struct Folder {
    struct Entry* entries;
    size_t count;
    size_t capacity;
};

static uint64_t entryCount;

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
    ++entryCount;
}

static uint64_t Walk(int dfd, struct Folder* folder, dev_t device) {
    enum { kBytes = 32 * 1024 };
    char* buffer = malloc(kBytes);
    uint64_t total = 0;
    long got;
    while ((got = getdents64(dfd, buffer, kBytes)) > 0) {
        for (long at = 0; at < got;) {
            struct dirent64* d = (struct dirent64*)(buffer + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct stat st;
            if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                struct Folder* child = calloc(1, sizeof *child);
                uint64_t size = 0;
                if (st.st_dev == device) {
                    int fd = openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (fd >= 0) {
                        size = Walk(fd, child, device);
                        close(fd);
                    }
                }
                Add(folder, name, size, child);
                total += size;
            } else {
                Add(folder, name, (uint64_t)st.st_size, NULL);
                total += (uint64_t)st.st_size;
            }
        }
    }
    free(buffer);
    qsort(folder->entries, folder->count, sizeof *folder->entries, BySizeDescending);
    return total;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: refwalk DIR\n");
        return 2;
    }
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    struct Folder root = {0};
    uint64_t total = Walk(fd, &root, st.st_dev);
    close(fd);
    printf("entries %llu bytes %llu\n", (unsigned long long)entryCount,
           (unsigned long long)total);
    return 0;
}
