/*
 * Points the PulseAudio environment at a temporary folder, starts a daemon there and keeps its pid
 * so that the destructor can stop that one. A failure to start does not throw: it leaves a message
 * behind, and a test has to ask ok() before it relies on the daemon.
 */
#pragma once
// A private PulseAudio daemon for one test: its own runtime folder, a null sink and a 1 kHz
// sine source, reached through PULSE_SERVER. Set up before anything of Qt Multimedia runs in
// the process; stopped (by its pid) when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <csignal>

class PrivatePulse {
public:
    PrivatePulse()
    {
        if (!m_dir.isValid() || QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            m_error = QStringLiteral("pulseaudio is not installed");
            // Leaves before the environment is touched; m_pid is still 0, so the destructor sends
            // no signal.
            return;
        }
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        // Set before the process starts, because the daemon inherits these and puts its pid file
        // in the runtime folder.
        qputenv("PULSE_RUNTIME_PATH", m_dir.path().toUtf8());
        qputenv("PULSE_STATE_PATH", m_dir.filePath(QStringLiteral("state")).toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("PULSE_CLIENTCONFIG", m_dir.filePath(QStringLiteral("client.conf")).toUtf8());
        // Without this a client library that finds no server could start a daemon of its own.
        QFile client(m_dir.filePath(QStringLiteral("client.conf")));
        if (client.open(QIODevice::WriteOnly))
            client.write("autospawn = no\n");
        client.close();
        QProcess p;
        // Merged so that readAll() below also returns what the program wrote to stderr. Of the
        // options, -n skips the default startup script, leaving just the modules named here, and
        // the idle time of -1 keeps the daemon up with no client connected.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // -D returns once the daemon runs and listens.
        p.start(QStringLiteral("pulseaudio"),
                {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                 QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=yes"),
                 QStringLiteral("--log-target=file:") + m_dir.filePath(QStringLiteral("daemon.log")),
                 QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=") + socket,
                 QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=quorvel_null"),
                 QStringLiteral("-L"),
                 QStringLiteral("module-sine-source source_name=quorvel_sine frequency=1000 rate=48000")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            m_error = QStringLiteral("pulseaudio did not start: ") + QString::fromUtf8(p.readAll())
                      + readAll(m_dir.filePath(QStringLiteral("daemon.log")));
            return;
        }
        // The started process has already exited, so the daemon's pid has to come from its file. A
        // missing file reads as an empty string, which converts to 0.
        m_pid = readAll(m_dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
    }
    ~PrivatePulse()
    {
        // A pid of 0 would signal the test's whole process group.
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGTERM);
        qunsetenv("PULSE_SERVER");
    }
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

private:
    static QString readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir m_dir;
    QString m_error;
    qint64 m_pid = 0;
};
