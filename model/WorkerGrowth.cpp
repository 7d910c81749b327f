/*
 * Asks for more workers only after two waiting looks in a row, then starts counting afresh.
 */
#include "model/WorkerGrowth.h"

namespace {
constexpr std::uint32_t kBlockedShare = 8;
constexpr std::uint32_t kWaitingLooks = 2;
} // namespace

std::uint32_t CWorkerGrowth::Look(std::uint32_t running, std::uint32_t blocked,
                                  std::uint64_t bytesRead) {
    bool reading = true;
    if (m_readKnown) {
        reading = bytesRead != m_bytesRead;
        m_bytesRead = bytesRead;
    }
    // With 16 running, 2 blocked are enough (2 * 8 >= 16), 1 is not (8 < 16).
    const bool waiting = reading && blocked > 0 && blocked * kBlockedShare >= running;
    m_waitingLooks = waiting ? m_waitingLooks + 1 : 0;
    if (m_waitingLooks < kWaitingLooks)
        return 0;
    m_waitingLooks = 0;
    return blocked;
}
