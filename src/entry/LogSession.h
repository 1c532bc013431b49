#pragma once
// One open log with its operating position: the pair the program works with. The session owns
// both; the position is made over the log when the session takes it and goes before it. It
// reads like the log it holds (->, *, get), and position() gives the entry lines, focus and
// message sequencing. Main thread only.
#include <memory>

#include "entry/OperatingPosition.h"
#include "log/Log.h"

class LogSession {
public:
    LogSession() = default;
    LogSession(std::nullptr_t) {} // NOLINT: as a null log pointer
    LogSession(std::unique_ptr<Log> log) { reset(std::move(log)); } // NOLINT: takes a log as it comes
    LogSession(LogSession&&) noexcept = default;
    LogSession& operator=(LogSession&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_log = std::move(other.m_log);
            m_position = std::move(other.m_position);
        }
        return *this;
    }
    ~LogSession() { reset(); }

    // Closes the held pair (the position first) and takes log, with a new position over it.
    void reset(std::unique_ptr<Log> log = nullptr)
    {
        m_position.reset();
        m_log = std::move(log);
        if (m_log)
            m_position = std::make_unique<OperatingPosition>(*m_log);
    }

    Log* get() const { return m_log.get(); }
    Log* log() const { return m_log.get(); }
    OperatingPosition* position() const { return m_position.get(); }
    Log* operator->() const { return m_log.get(); }
    Log& operator*() const { return *m_log; }
    explicit operator bool() const { return bool(m_log); }

private:
    std::unique_ptr<Log> m_log;
    std::unique_ptr<OperatingPosition> m_position; // over m_log
};
