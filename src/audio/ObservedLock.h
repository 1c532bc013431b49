#pragma once
// The locks of the audio chain. Each reports its name to an observer before it is taken, so a
// test can see which locks the render thread takes (the render thread may only take the Morse
// source's bus monitor and the ring buffers' locks). Without an observer the report is one
// relaxed atomic load.
#include <atomic>
#include <mutex>

namespace ObservedLocks {
using Observer = void (*)(const char* name);
inline std::atomic<Observer>& observerSlot()
{
    static std::atomic<Observer> slot{nullptr};
    return slot;
}
inline void setObserver(Observer observer) { observerSlot().store(observer, std::memory_order_release); }
inline void willLock(const char* name)
{
    if (Observer o = observerSlot().load(std::memory_order_acquire))
        o(name);
}
} // namespace ObservedLocks

template <typename Mutex> class BasicObservedMutex {
public:
    explicit BasicObservedMutex(const char* name) : m_name(name) {}
    void lock()
    {
        ObservedLocks::willLock(m_name);
        m_mutex.lock();
    }
    bool try_lock()
    {
        ObservedLocks::willLock(m_name);
        return m_mutex.try_lock();
    }
    void unlock() { m_mutex.unlock(); }
    const char* name() const { return m_name; }

private:
    const char* m_name;
    Mutex m_mutex;
};

using ObservedMutex = BasicObservedMutex<std::mutex>;
using ObservedRecursiveMutex = BasicObservedMutex<std::recursive_mutex>;
