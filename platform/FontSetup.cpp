#include "platform/FontSetup.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>

namespace {
std::mutex g_mutex;
pthread_t g_thread;
bool g_running = false; // a thread was started and is not joined yet
// False from the thread's start until it is joined: lets WaitForFontSetup pass without the lock.
std::atomic<bool> g_joined{true};

void* ReadConfiguration(void* init) {
    // The font library's own initialisation: the configuration that every later font query of
    // the toolkit uses.
    reinterpret_cast<int (*)()>(init)();
    return nullptr;
}
} // namespace

void StartFontSetup() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_running)
        return;
    // The toolkit's font library, where the toolkit was built with it: named, not linked.
    void* init = dlsym(RTLD_DEFAULT, "FcInit");
    if (init == nullptr)
        return;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return;
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE)
        CPU_CLR(here, &cores);
    if (CPU_COUNT(&cores) == 0)
        return;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores) == 0) {
        g_joined = false;
        g_running = pthread_create(&g_thread, &attributes, ReadConfiguration, init) == 0;
        g_joined = !g_running;
    }
    pthread_attr_destroy(&attributes);
}

void WaitForFontSetup() {
    if (g_joined.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_running)
        return;
    pthread_join(g_thread, nullptr);
    g_running = false;
    g_joined.store(true, std::memory_order_release);
}
