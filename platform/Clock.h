// Time and the message pump: the millisecond tick count, sleeping, and letting the window
// system's pending events run during long work on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

// Milliseconds of a monotonic clock, modulo 2^32.
std::uint32_t GetTickCount();
// Milliseconds since 1970 by the system's clock: the time a scan is stamped with.
std::int64_t CurrentTimeMs();
void Sleep(std::uint32_t milliseconds);

// Tests replace the clock, and the sleep (to pass its time on their own clock); an empty
// function restores the real one.
void SetTickSourceForTesting(std::function<std::uint32_t()> source);
void SetSleepForTesting(std::function<void(std::uint32_t)> sleep);

// Runs every pending window-system event and returns.
void PumpMessages();
// Waits up to `milliseconds` for events (without spinning the processor) and runs them.
void WaitAndPumpMessages(std::uint32_t milliseconds);

// The window system's side of the two calls above, which the code that starts the window
// system installs (platform/EventPump.h). Until then, and in a program without windows, the
// pump does nothing and the wait only sleeps, so that the scan links no window system.
struct MessagePump {
    void (*pump)();
    void (*wait)(std::uint32_t milliseconds);
};
// `pump` must outlive its use; null removes it.
void SetMessagePump(const MessagePump* pump);
