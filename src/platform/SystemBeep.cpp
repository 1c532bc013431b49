/*
 * Counts each beep request and passes it to the installed sounder, with a mutex guarding the
 * sounder and an atomic holding the count.
 */
#include "platform/SystemBeep.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {
std::mutex& sounderMutex()
{
    static std::mutex m;
    return m;
}
SystemBeep::Sounder& currentSounder()
{
    static SystemBeep::Sounder s;
    return s;
}
std::atomic<int> beeps{0};
} // namespace

namespace SystemBeep {

void beep()
{
    ++beeps;
    // The copy is called outside the lock, so a sounder may itself call setSounder() without
    // deadlocking.
    Sounder s;
    {
        std::lock_guard lock(sounderMutex());
        s = currentSounder();
    }
    if (s)
        s();
}

Sounder setSounder(Sounder sounder)
{
    std::lock_guard lock(sounderMutex());
    return std::exchange(currentSounder(), std::move(sounder));
}

int count()
{
    return beeps.load();
}

} // namespace SystemBeep
