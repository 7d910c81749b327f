/* Builds the benchmark tree: about 1,000,000 files in about 60,000 folders, among them one
 * folder of 200,000 files and a chain of folders 500 deep. The same seed gives the same tree.
 * Each file holds real data for its first 64 KiB (so it takes space on the disk, as files do),
 * and a larger one is sparse beyond that: the tree takes about 5 GiB of a disk with 4 KiB blocks
 * (most files are small and take one block) while its files claim some 400 GiB in all.
 *
 *   gentree DIR [SEED]
 *
 * DIR must not exist. On success DIR/.qm-bench-complete holds the generator seed and the counts. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    kFolders = 60000,
    kFiles = 1000000,
    kBigFolderFiles = 200000,
    kChainDepth = 500,
    kDataBytes = 64 * 1024,
};

static uint64_t state;

static uint64_t Next(void) {
    /* xorshift64* */
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
}

static double Uniform(void) {
    return (double)(Next() >> 11) / 9007199254740992.0;
}

static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-. ";
static const char* const kExtensions[] = {"", ".txt", ".so", ".h", ".c", ".png", ".json", ".py",
                                          ".gz", ".html", ".mo", ".svg", ".cpp", ".1"};

/* A name of 3 to 28 characters, unique in its folder through the trailing number. */
static void MakeName(char* out, unsigned index) {
    int stem = 2 + (int)(Uniform() * Uniform() * 20);
    int n = 0;
    for (int i = 0; i < stem; ++i)
        out[n++] = kLetters[Next() % (sizeof kLetters - 1)];
    if (out[0] == '.' || out[0] == ' ' || out[0] == '-')
        out[0] = 'x';
    n += sprintf(out + n, "%x", index);
    const char* ext = kExtensions[Next() % (sizeof kExtensions / sizeof kExtensions[0])];
    strcpy(out + n, ext);
}

/* Mostly small files, as on a system disk: 12 % empty, 78 % up to 4 KiB, 9.5 % from 4 to
 * 64 KiB (most near the low end) and one in 200 from 64 KiB to 1 GiB, all log-uniform. */
static uint64_t MakeSize(void) {
    double u = Uniform();
    if (u < 0.12)
        return 0;
    if (u < 0.90)
        return (uint64_t)exp(Uniform() * log(4096.0));
    if (u < 0.995) {
        double v = Uniform();
        return (uint64_t)(4096.0 * exp(v * v * log(16.0)));
    }
    return (uint64_t)(65536.0 * exp(Uniform() * log(16384.0)));
}

/* The bytes written at the start of every file (not zeros, so nothing can leave them out). */
static char data[kDataBytes];

/* Writes the file's first bytes, up to kDataBytes, and makes the rest a hole. */
static int FillFile(int fd, uint64_t size) {
    uint64_t real = size < kDataBytes ? size : kDataBytes;
    for (uint64_t done = 0; done < real;) {
        ssize_t n = write(fd, data + done, (size_t)(real - done));
        if (n <= 0)
            return -1;
        done += (uint64_t)n;
    }
    return size > real ? ftruncate(fd, (off_t)size) : 0;
}

static void Fail(const char* what, const char* path) {
    fprintf(stderr, "gentree: %s %s: %s\n", what, path, strerror(errno));
    exit(1);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: gentree DIR [SEED]\n");
        return 2;
    }
    const char* root = argv[1];
    uint64_t seed = argc > 2 ? strtoull(argv[2], NULL, 10) : 20261218u;
    state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = (char)(Next() >> 56);

    /* Folder 0 is the root, 1 the big folder, 2.. the chain, the rest a random tree. */
    static int parent[kFolders];
    static unsigned files[kFolders];
    static unsigned children[kFolders];
    static char* paths[kFolders];
    parent[0] = -1;
    parent[1] = 0;
    files[1] = kBigFolderFiles;
    for (int i = 2; i < 2 + kChainDepth; ++i) {
        parent[i] = i == 2 ? 0 : i - 1;
        files[i] = 1;
    }
    int first = 2 + kChainDepth;
    for (int i = first; i < kFolders; ++i) {
        /* Prefer recent folders a little, so the tree gets some depth. */
        double u = sqrt(Uniform());
        int p = (int)(u * (i - first));
        parent[i] = p == 0 ? 0 : first + p - 1;
    }
    long rest = kFiles - kBigFolderFiles - kChainDepth;
    for (long k = 0; k < rest; ++k) {
        double u = Uniform();
        int f = first + (int)(u * u * (kFolders - first));
        if (Uniform() < 0.02)
            f = 0;
        files[f]++;
    }

    if (mkdir(root, 0755) != 0)
        Fail("cannot make", root);
    paths[0] = strdup(root);
    char name[64];
    char path[8192];
    long made = 0;
    for (int i = 0; i < kFolders; ++i) {
        if (i > 0) {
            if (i == 1)
                strcpy(name, "big");
            else if (i < first)
                sprintf(name, "c%d", i - 2);
            else
                MakeName(name, children[parent[i]]);
            children[parent[i]]++;
            snprintf(path, sizeof path, "%s/%s", paths[parent[i]], name);
            if (mkdir(path, 0755) != 0)
                Fail("cannot make", path);
            paths[i] = strdup(path);
        }
        int dfd = open(paths[i], O_RDONLY | O_DIRECTORY);
        if (dfd < 0)
            Fail("cannot open", paths[i]);
        for (unsigned k = 0; k < files[i]; ++k) {
            MakeName(name, children[i] + k);
            int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                Fail("cannot make", name);
            uint64_t size = MakeSize();
            if (FillFile(fd, size) != 0)
                Fail("cannot fill", name);
            close(fd);
            ++made;
        }
        children[i] += files[i];
        close(dfd);
    }

    snprintf(path, sizeof path, "%s/.qm-bench-complete", root);
    FILE* done = fopen(path, "w");
    if (done == NULL)
        Fail("cannot write", path);
    fprintf(done, "seed %llu files %ld folders %d data %d\n", (unsigned long long)seed, made,
            kFolders - 1, (int)kDataBytes);
    fclose(done);
    printf("made %ld files in %d folders under %s\n", made, kFolders - 1, root);
    return 0;
}
