#pragma once
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// The status-message log: time-stamped lines telling the operator what happened. Any layer
// may write to it from any thread; lines reach the log on the main thread in call order.
// The application's status-message window shows it.
class StatusLog : public QObject {
    Q_OBJECT
public:
    static StatusLog& shared();

    // Queues the line onto the main thread; show asks the window to come forward.
    void informUser(const QString& text, bool show = false);

    // Main thread only.
    QStringList lines() const;
    QString text() const;  // every line, each "yyyy-MM-dd HH:mm:ss'Z text\n"
    void clear();
    void setMaximumLines(int n);
    int maximumLines() const { return m_maxLines; }
    static QString timestamp();  // now on the shared clock, "yyyy-MM-dd HH:mm:ss'Z"

signals:
    void lineAppended(const QString& line);
    void showRequested();
    void trimmed(int removedLines);

private:
    void append(const QString& text, bool show);
    QStringList m_lines;
    int m_maxLines = 20000;
};
