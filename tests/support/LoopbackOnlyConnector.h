#pragma once
#include <QMutex>
#include <QString>
#include <QStringList>

// While alive, the program's radio sockets may connect only to 127.0.0.1: any other address
// fails the running test (and is not connected to). Restores the direct connection at the end.
class LoopbackOnlyConnector {
public:
    LoopbackOnlyConnector();
    ~LoopbackOnlyConnector();
    LoopbackOnlyConnector(const LoopbackOnlyConnector&) = delete;
    LoopbackOnlyConnector& operator=(const LoopbackOnlyConnector&) = delete;
    // Every "host:port" asked for, allowed or not. The sockets ask from their own threads.
    QStringList requests() const;
    // Whether an address is let through ("127.0.0.1" only).
    static bool allows(const QString& host);

private:
    mutable QMutex m_lock;
    QStringList m_requests;
};
