#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <QList>
#include <type_traits>

// A first-in-first-out list that several threads may push to and pop from (the serial devices'
// command queues). Each operation holds the queue's own lock for its whole work, so no element
// is lost or handed out twice. Pushing an absent value (a null pointer) is ignored;
// an empty value of any other kind (an empty command) is kept.
template <typename T> class FifoQueue {
public:
    void queuePush(T value)
    {
        if constexpr (std::is_pointer_v<T>) {
            if (!value)
                return;
        } else if constexpr (requires { value.get() == nullptr; }) { // smart pointers
            if (value.get() == nullptr)
                return;
        }
        std::lock_guard lock(m_mutex);
        m_items.append(std::move(value));
    }

    // The first element, removed from the queue; nothing when the queue is empty.
    std::optional<T> queuePop()
    {
        std::lock_guard lock(m_mutex);
        if (m_items.isEmpty())
            return std::nullopt;
        return m_items.takeFirst();
    }

    qsizetype size() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }
    bool isEmpty() const { return size() == 0; }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }

private:
    // The standard recursive mutex rather than Qt's: Qt's locks it out of line, where the
    // thread checker cannot see it.
    mutable std::recursive_mutex m_mutex;
    QList<T> m_items;
};
