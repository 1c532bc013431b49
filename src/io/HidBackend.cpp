/*
 * Keeps the process-wide backend behind one mutex, so it can be built on first use and swapped
 * from any thread.
 */
#include "io/HidBackend.h"

#include <mutex>

namespace {
std::mutex& slotMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<HidBackend>& slot()
{
    static std::shared_ptr<HidBackend> backend;
    return backend;
}
} // namespace

std::shared_ptr<HidBackend> HidBackend::current()
{
    std::lock_guard lock(slotMutex());
    // An emptied slot is refilled here too, under the lock, so racing callers share one.
    if (!slot())
        slot() = makeSystemBackend();
    return slot();
}

std::shared_ptr<HidBackend> HidBackend::setCurrent(std::shared_ptr<HidBackend> backend)
{
    std::lock_guard lock(slotMutex());
    std::shared_ptr<HidBackend> old = std::move(slot());
    slot() = std::move(backend);
    return old;
}
