/*
 * Installs a process-wide Qt message handler for the object's lifetime, which appends messages to
 * one static list behind one static mutex. The handler is a plain function without an instance,
 * hence the statics. Constructing another capture therefore empties the list for both.
 */
#pragma once
#include <mutex>
#include <QStringList>
#include <QtGlobal>

// Captures diagnostics written through Qt logging while alive.
class DiagnosticCapture {
public:
    DiagnosticCapture()
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&DiagnosticCapture::handler);
    }
    ~DiagnosticCapture() { qInstallMessageHandler(m_previous); }
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;
    QStringList captured() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    bool contains(const QString& text) const { return count(text) > 0; }
    int count(const QString& text) const
    {
        int n = 0;
        // Loops over a copy taken under the lock, so other threads may keep logging meanwhile.
        for (const QString& l : captured())
            if (l.contains(text))
                ++n;
        return n;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    // Does not call the previous handler, so captured messages stop here.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().append(msg);
    }
    QtMessageHandler m_previous = nullptr;
};
