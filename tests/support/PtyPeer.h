#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "support/EventWait.h"

// A pseudo-terminal pair: the slave is the "serial port" the device under test opens, the
// test is the peer on the master side.
//
// The device is given a link of this process's own to the slave, as a /dev/serial/by-id link
// would be, not the slave's /dev/pts path: the system hands a closed pair's number to the next
// pair any process opens, and a port is locked by the name it is opened under. A test elsewhere
// whose device still holds a port it opened by that path would make this one's open fail.
class PtyPeer {
public:
    PtyPeer()
    {
        int slave = -1;
        char name[256] = {0};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            ::close(slave); // the device under test opens the path itself
            fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
            const QString slavePath = QString::fromLocal8Bit(name);
            static QTemporaryDir links(QDir::tempPath() + QStringLiteral("/quorvel-ptys-XXXXXX"));
            static std::atomic<int> made{0};
            const QString link = links.filePath(
                QStringLiteral("ttyQL%1-%2").arg(QCoreApplication::applicationPid()).arg(++made));
            m_path = links.isValid() && QFile::link(slavePath, link) ? link : slavePath;
        }
    }
    ~PtyPeer() { closeMaster(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return m_master >= 0; }
    // The path the device under test opens: a link to the slave.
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
