#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "support/EventWait.h"

// A pseudo-terminal pair: the slave path is the "serial port" the device under test opens,
// the test is the peer on the master side.
class PtyPeer {
public:
    PtyPeer()
    {
        int slave = -1;
        char name[256] = {0};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            ::close(slave); // the device under test opens the path itself
            fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPeer() { closeMaster(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return m_master >= 0; }
    const QString& path() const { return m_path; }

    void send(const QByteArray& bytes) { (void)::write(m_master, bytes.constData(), size_t(bytes.size())); }
    // Everything that arrived since the last read.
    QByteArray readAvailable()
    {
        QByteArray out;
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, qsizetype(n));
        }
        m_received += out;
        return out;
    }
    // Waits until at least n bytes have arrived in total; returns them all.
    QByteArray waitForBytes(int n, int limitMs = 3000)
    {
        testsupport::waitUntil(
            [&] {
                readAvailable();
                return m_received.size() >= n;
            },
            limitMs);
        return m_received;
    }
    QByteArray received()
    {
        readAvailable();
        return m_received;
    }
    void clearReceived()
    {
        readAvailable();
        m_received.clear();
    }
    // No one holds the slave side open: the device under test closed the port (or never
    // opened it).
    bool hungUp() const
    {
        if (m_master < 0)
            return true;
        pollfd p{m_master, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_path;
    QByteArray m_received;
};
