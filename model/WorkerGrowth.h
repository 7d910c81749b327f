// CWorkerGrowth: when a parallel walk takes more workers. A walk that waits on the disk (a cold
// cache) gains from more workers than cores, since a blocked worker leaves its core idle; a warm
// walk does not, and each worker costs memory. At each look the walk tells how many workers run,
// how many of them are blocked in the kernel (uninterruptible sleep) and how many bytes the
// process has had read from storage so far. When at least one worker in eight is blocked at two
// looks in a row while the walk reads from storage, as many more start as were blocked at the
// last look. Blocked workers alone do not tell a disk: those of a warm walk also block, briefly,
// on the kernel's own locks, and then nothing is read from storage.
#pragma once

#include <cstdint>

class CWorkerGrowth {
public:
    // `readKnown` false: the kernel does not count the process's reads (then every look counts
    // as reading); `bytesRead` the count at the walk's start.
    CWorkerGrowth(bool readKnown, std::uint64_t bytesRead)
        : m_readKnown(readKnown), m_bytesRead(bytesRead) {}

    // One look: `running` workers, `blocked` of them blocked in the kernel, `bytesRead` read
    // from storage so far (ignored when the count is not known). Returns how many workers to
    // start now (0: none).
    std::uint32_t Look(std::uint32_t running, std::uint32_t blocked, std::uint64_t bytesRead);

private:
    bool m_readKnown;
    std::uint64_t m_bytesRead;
    // Looks in a row at which the walk waited on the disk.
    std::uint32_t m_waitingLooks = 0;
};
