/*
 * Reads time, sleeps and runs window events through hooks that can be replaced while the program
 * runs. The tick count and the sleep first look for a stored function and use the standard library
 * when it is empty. Pumping goes through an atomic pointer; with none installed the wait falls
 * back to Sleep, so a replaced sleep covers that wait too.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// A function-local static is built on first use, so other static initialisers may call this.
std::function<std::uint32_t()>& TickSource() {
    static std::function<std::uint32_t()> source;
    return source;
}
std::function<void(std::uint32_t)>& SleepStandIn() {
    static std::function<void(std::uint32_t)> sleep;
    return sleep;
}
std::atomic<const MessagePump*> g_pump{nullptr};
} // namespace

std::uint32_t GetTickCount() {
    if (TickSource())
        return TickSource()();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Keeps the low 32 bits, so the count returns to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) & 0xFFFFFFFFu);
}

std::int64_t CurrentTimeMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Sleep(std::uint32_t milliseconds) {
    if (SleepStandIn()) {
        SleepStandIn()(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetTickSourceForTesting(std::function<std::uint32_t()> source) {
    TickSource() = std::move(source);
}

void SetSleepForTesting(std::function<void(std::uint32_t)> sleep) {
    SleepStandIn() = std::move(sleep);
}

void SetMessagePump(const MessagePump* pump) {
    g_pump.store(pump);
}

void PumpMessages() {
    if (const MessagePump* pump = g_pump.load())
        pump->pump();
}

void WaitAndPumpMessages(std::uint32_t milliseconds) {
    if (const MessagePump* pump = g_pump.load())
        pump->wait(milliseconds);
    else
        Sleep(milliseconds);
}
