#pragma once
#include <QDBusUnixFileDescriptor>
#include <QObject>

// Tells the program when the computer is about to sleep and when it has woken, from logind's
// PrepareForSleep signal on the system bus. While it watches it holds a "delay" inhibitor so
// that the devices can be closed before the machine goes down; the lock is released once the
// sleep handlers have run and taken again on wake. Without a system bus or logind it does
// nothing.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr);
    ~SleepWatcher() override;

    // Connects to logind; false when there is none (then no signal ever comes).
    bool start();
    bool isWatching() const { return m_watching; }

signals:
    void willSleep();
    void didWake();

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    void takeDelayLock();
    bool m_watching = false;
    QDBusUnixFileDescriptor m_delayLock;
};
