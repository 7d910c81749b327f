#include "platform/FontSetup.h"

#include <atomic>
#include <clocale>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

namespace {
// Plain POSIX objects with static initialisers: StartFontSetup may run before any constructor.
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_readChanged = PTHREAD_COND_INITIALIZER;
pthread_t g_thread;
bool g_running = false; // a thread was started and is not joined yet
// False from the thread's start until the configuration is read: lets WaitForFontSetup pass
// without the lock.
std::atomic<bool> g_read{true};

void* ReadConfiguration(void* init) {
    // The font library's own initialisation: the configuration that every later font query of
    // the toolkit uses.
    reinterpret_cast<int (*)()>(init)();
    // The waiting thread goes on at once, not only when this one has ended.
    pthread_mutex_lock(&g_mutex);
    g_read.store(true, std::memory_order_release);
    pthread_cond_broadcast(&g_readChanged);
    pthread_mutex_unlock(&g_mutex);
    return nullptr;
}

void Start() {
    if (g_running)
        return;
    // The toolkit's font library, where the toolkit was built with it: named, not linked.
    void* init = dlsym(RTLD_DEFAULT, "FcInit");
    if (init == nullptr)
        return;
    // The toolkit sets the desktop's locale as it starts, meanwhile; set now, it does not
    // change under the font library's reading of numbers in the configuration.
    std::setlocale(LC_ALL, "");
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
        g_read = false;
        g_running = pthread_create(&g_thread, &attributes, ReadConfiguration, init) == 0;
        g_read = !g_running;
    }
    pthread_attr_destroy(&attributes);
}
} // namespace

void StartFontSetup() {
    pthread_mutex_lock(&g_mutex);
    Start();
    pthread_mutex_unlock(&g_mutex);
}

void WaitForFontSetup() {
    if (g_read.load(std::memory_order_acquire))
        return;
    pthread_mutex_lock(&g_mutex);
    while (!g_read.load(std::memory_order_acquire))
        pthread_cond_wait(&g_readChanged, &g_mutex);
    pthread_mutex_unlock(&g_mutex);
}

void EndFontSetup() {
    WaitForFontSetup(); // the thread takes the lock once more before it ends
    pthread_mutex_lock(&g_mutex);
    if (g_running) {
        pthread_join(g_thread, nullptr);
        g_running = false;
    }
    pthread_mutex_unlock(&g_mutex);
}
