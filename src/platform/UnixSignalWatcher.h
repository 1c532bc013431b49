#pragma once
#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns Unix signals (SIGTERM, SIGINT, ...) into a Qt signal on the main thread. The signal
// handler only writes the signal number into a socket pair; the main loop reads it, so no
// program code runs inside the handler. One watcher per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(const QList<int>& signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override; // restores the previous handlers

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void signalReceived(int signalNumber);

private:
    void readPending();
    QList<int> m_signals;
    QSocketNotifier* m_notifier = nullptr;
};
