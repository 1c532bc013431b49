#pragma once
// Watches one thread (the render thread of a test) for memory allocations and releases and for
// the locks it takes. Allocations are seen through AddressSanitizer's allocator hooks (every
// malloc, free, new and delete of the process); elsewhere (ThreadSanitizer, whose allocator
// does not call the hooks, or no sanitizer), through a replaced global operator new and delete.
// Locks are the audio chain's own, which report their names.
#include "audio/ObservedLock.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QL_RENDER_GUARD_HOOKS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace renderguard {

inline thread_local bool t_guarded = false;
inline std::atomic<long> g_allocations{0};
inline std::atomic<long> g_releases{0};
inline std::atomic<long> g_locks{0};
// Names of the locks taken while guarded; written only by the guarded thread, read after it ends.
inline const char* g_lockNames[64];
inline std::atomic<int> g_lockNameCount{0};

inline void onMalloc(const volatile void*, size_t)
{
    if (t_guarded)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void onFree(const volatile void* p)
{
    if (t_guarded && p)
        g_releases.fetch_add(1, std::memory_order_relaxed);
}
inline void onLock(const char* name)
{
    if (!t_guarded)
        return;
    g_locks.fetch_add(1, std::memory_order_relaxed);
    const int n = g_lockNameCount.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        if (g_lockNames[i] == name)
            return;
    if (n < 64) {
        g_lockNames[n] = name;
        g_lockNameCount.store(n + 1, std::memory_order_relaxed);
    }
}

inline void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef QL_RENDER_GUARD_HOOKS
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
#endif
    });
    ObservedLocks::setObserver(&onLock);
}

inline void reset()
{
    g_allocations = 0;
    g_releases = 0;
    g_locks = 0;
    g_lockNameCount = 0;
}

inline std::set<std::string> lockNames()
{
    std::set<std::string> names;
    for (int i = 0; i < g_lockNameCount.load(); ++i)
        names.insert(g_lockNames[i]);
    return names;
}

// Marks the current thread as guarded for its lifetime.
struct Scope {
    Scope() { t_guarded = true; }
    ~Scope() { t_guarded = false; }
};

} // namespace renderguard
