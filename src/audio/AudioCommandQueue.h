#pragma once
// A bounded single-producer, single-consumer queue of plain commands, made once with its
// capacity: the producer (the thread that changes the audio graph) pushes, the render side
// takes them all at the start of a block. Neither side allocates, locks or waits; a full queue
// refuses the push, and the producer decides what to do (the graph's owner flushes by
// rendering, or drops a value that a later one replaces).
#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

template <typename Command, size_t Capacity>
class AudioCommandQueue {
    static_assert(std::is_trivially_copyable_v<Command>, "commands are copied as plain bytes");
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
    bool push(const Command& command)
    {
        const size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == Capacity)
            return false;
        m_slots[head & (Capacity - 1)] = command;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    bool pop(Command& command)
    {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return false;
        command = m_slots[tail & (Capacity - 1)];
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    size_t size() const { return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_acquire); }
    bool empty() const { return size() == 0; }
    static constexpr size_t capacity() { return Capacity; }

private:
    std::array<Command, Capacity> m_slots{};
    alignas(64) std::atomic<size_t> m_head{0};
    alignas(64) std::atomic<size_t> m_tail{0};
};
