/*
 * Text is parsed once into a list of steps, which the runner walks in order: the radio's bytes go
 * out through a peer, and the driver's come back as one growing buffer. Each check on the driver
 * compares that buffer from its very start, so a step matches only if everything before it did. A
 * transcript that cannot be read carries its error along, and the run returns it as its only
 * fault. The runner does not call the peer's ready(); that is left to the caller.
 */
#pragma once
// The family kit: transcripts, the peers that play them over a pty pair or loopback TCP, and the
// runner that replays one against a radio enabled through the hub.
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include "../RadioHubFixture.h"
#include "io/ByteTransport.h"
#include "radio/ModelRadio.h"
#include "support/LoopbackOnlyConnector.h"

namespace radiokit {

struct Step {
    // Write is what the driver must write and Send what the radio says. Write and Send use bytes,
    // Tick uses seconds, Hear and Do use text.
    enum class Kind { Write, Send, Tick, Hear, Do };
    Kind kind;
    QByteArray bytes;
    double seconds = 0;
    QString text;
    int line = 0;
};

struct Transcript {
    QString name;
    QList<Step> steps;
    QString error; // empty when it parsed
    bool whole = false; // the radio's bytes are played only as written, never split

    static QByteArray unescape(const QString& text, bool* ok)
    {
        QByteArray out;
        *ok = true;
        const QByteArray in = text.toLatin1();
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (in[i] != '\\') {
                out.append(in[i]);
                continue;
            }
            if (++i >= in.size()) {
                *ok = false;
                return out;
            }
            switch (in[i]) {
            case 'r': out.append('\r'); break;
            case 'n': out.append('\n'); break;
            case '\\': out.append('\\'); break;
            case 'x': {
                bool hex = false;
                // Near the end of the text mid() returns fewer than two characters. "\x4" would
                // still convert to 4, so the size is checked as well.
                const QByteArray digits = in.mid(i + 1, 2);
                const int v = digits.toInt(&hex, 16);
                if (!hex || digits.size() != 2) {
                    *ok = false;
                    return out;
                }
                out.append(char(v));
                // Leaves i on the second digit; the loop's own increment then steps past it.
                i += 2;
                break;
            }
            default: *ok = false; return out;
            }
        }
        return out;
    }

    static Transcript parse(const QString& name, const QString& text)
    {
        Transcript t;
        t.name = name;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Trimming drops a carriage return at the line's end, but also trailing spaces: a
            // payload that ends in a space has to spell it \x20.
            const QString line = lines[i].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // Holds for the entire transcript, wherever the line stands.
            if (line == QLatin1String("whole")) {
                t.whole = true;
                continue;
            }
            Step s;
            // Blank and comment lines count too, so the number is the one an editor shows.
            s.line = i + 1;
            bool ok = true;
            if (line.startsWith(QLatin1String("> ")) || line.startsWith(QLatin1String("< "))) {
                s.kind = line[0] == QLatin1Char('>') ? Step::Kind::Write : Step::Kind::Send;
                s.bytes = unescape(line.mid(2), &ok);
            } else if (line.startsWith(QLatin1String("tick "))) {
                s.kind = Step::Kind::Tick;
                s.seconds = line.mid(5).toDouble(&ok);
            } else if (line.startsWith(QLatin1String("hear "))) {
                s.kind = Step::Kind::Hear;
                s.text = line.mid(5);
            } else if (line.startsWith(QLatin1String("do "))) {
                s.kind = Step::Kind::Do;
                s.text = line.mid(3);
            } else {
                ok = false;
            }
            // The first unreadable line ends the parse. The steps before it stay in the list, but
            // run() looks at error before it plays any.
            if (!ok) {
                t.error = QStringLiteral("%1:%2: cannot read \"%3\"").arg(name).arg(i + 1).arg(line);
                return t;
            }
            t.steps.append(s);
        }
        return t;
    }

    static Transcript load(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {path, {}, QStringLiteral("%1: cannot be read").arg(path), false};
        // Latin-1 maps each byte to one character and unescape() maps it back, so raw bytes above
        // 0x7f survive.
        return parse(path, QString::fromLatin1(f.readAll()));
    }
};

// The radio's side of a transport.
class Peer {
public:
    virtual ~Peer() = default;
    virtual bool ready() = 0;              // the driver is connected
    virtual void send(const QByteArray&) = 0;
    virtual QByteArray received() = 0;     // everything the driver wrote so far
};

class PtyTranscriptPeer : public Peer {
public:
    PtyPeer pty;
    bool ready() override { return pty.ok(); }
    void send(const QByteArray& b) override { pty.send(b); }
    QByteArray received() override { return pty.received(); }
};

class TcpTranscriptPeer : public Peer {
public:
    QTcpServer server;
    // Becomes null by itself when the socket is deleted, hence the checks before each use.
    QPointer<QTcpSocket> client;
    // Collects over all connections and is never cleared, so a reconnecting driver's bytes follow
    // the earlier ones.
    QByteArray got;
    int connections = 0;
    TcpTranscriptPeer()
    {
        // Port 0 lets the system pick a free port; port() tells which.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                // The newest connection is the one that send() writes to.
                client = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { got += s->readAll(); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    bool ready() override
    {
        return testsupport::waitUntil([this] { return client && client->state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray& b) override
    {
        if (client) {
            client->write(b);
            // Pushes the bytes out now instead of at the next turn of the event loop.
            client->flush();
        }
    }
    QByteArray received() override
    {
        // Sockets are read from the event loop, so a caller polling this must let it run or got
        // would not grow.
        QCoreApplication::processEvents();
        return got;
    }
};

inline QString printable(const QByteArray& bytes)
{
    QString out;
    for (char c : bytes) {
        // Where char is signed, 0x94 would be negative and pass for a control character with a
        // wrong number; as uchar it prints as \x94.
        const uchar u = uchar(c);
        if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u < 0x20 || u > 0x7e)
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(char(u));
    }
    return out;
}

// Replays a transcript against the radio in slot 0 of the hub, already enabled. Returns the
// faults, each naming the transcript line; empty when the exchange matched.
struct Runner {
    radiotest::HubFixture& hub;
    Peer& peer;
    FakeClock& clock;
    bool splitEveryByte = false;
    std::function<void(const QString&)> perform; // the "do" lines

    QStringList run(const Transcript& t)
    {
        QStringList faults;
        if (!t.error.isEmpty())
            return {t.error};
        // Time moves on only once the driver has heard everything the radio said (a network
        // driver hears it some time after the peer wrote it).
        qsizetype said = 0, heard = 0;
        QMetaObject::Connection hearing;
        // With no ModelRadio in the slot nothing is counted, and settle() runs to its 2 second
        // limit once the radio has said something.
        if (auto* m = qobject_cast<ModelRadio*>(hub.hub->radio(0)))
            hearing = QObject::connect(m->transport(), &ByteTransport::bytesReceived,
                                       [&heard](const QByteArray& b) { heard += b.size(); });
        const auto settle = [&] { testsupport::waitUntil([&] { return heard >= said; }, 2000); };
        // Ends the connection on every way out of run(), since its lambda refers to the local
        // heard.
        const struct Disconnect {
            QMetaObject::Connection& c;
            ~Disconnect() { QObject::disconnect(c); }
        } disconnect{hearing};
        // All the driver should have written so far, not just the current step: after "AI0;" and
        // "IF;" it holds 7 bytes.
        QByteArray expected;
        for (const Step& s : t.steps) {
            const QString where = QStringLiteral("%1:%2").arg(t.name).arg(s.line);
            switch (s.kind) {
            case Step::Kind::Write: {
                expected += s.bytes;
                testsupport::waitUntil([&] { return peer.received().size() >= expected.size(); }, 2000);
                const QByteArray got = peer.received();
                // A prefix is enough, because the driver may already have written bytes that
                // belong to a later step.
                if (!got.startsWith(expected)) {
                    // Shows what came in place of this step: with 7 bytes expected and 3 of them
                    // from this step, the text starts at offset 4.
                    faults << QStringLiteral("%1: the driver was to write \"%2\"; it wrote \"%3\"")
                                  .arg(where, printable(s.bytes), printable(got.mid(expected.size() - s.bytes.size())));
                    return faults;
                }
                break;
            }
            case Step::Kind::Send:
                said += s.bytes.size();
                if (splitEveryByte) {
                    for (char c : s.bytes) {
                        // Draining after each byte gives the driver a chance to read it alone,
                        // which tests how it joins partial replies.
                        peer.send(QByteArray(1, c));
                        testsupport::drainEvents();
                    }
                } else {
                    peer.send(s.bytes);
                }
                break;
            case Step::Kind::Tick:
                // Replies must reach the driver before the clock moves, or it could act on elapsed
                // time as if they had not come.
                settle();
                testsupport::drainEvents();
                clock.advance(s.seconds);
                break;
            case Step::Kind::Hear: {
                // This heard is the result of the wait and hides the byte counter of the same
                // name. The text must equal a recorded call in full.
                const bool heard = testsupport::waitUntil([&] { return hub.links.calls.contains(s.text); }, 2000);
                if (!heard) {
                    faults << QStringLiteral("%1: the hub did not hear \"%2\" (it heard: %3)")
                                  .arg(where, s.text, hub.links.calls.join(QStringLiteral(" | ")));
                    return faults;
                }
                // Takes out one match only, so a call expected twice must have been made twice.
                // The order of calls is not checked, and those left over are no fault.
                hub.links.calls.removeOne(s.text);
                break;
            }
            case Step::Kind::Do:
                settle();
                // Calling an empty std::function would throw, so without a handler the line only
                // settles.
                if (perform)
                    perform(s.text);
                break;
            }
        }
        testsupport::drainEvents();
        const QByteArray got = peer.received();
        // The Write steps have already matched the prefix, so only a surplus is left to find.
        // Without such steps expected is empty and any byte counts as surplus.
        if (got.size() > expected.size())
            faults << QStringLiteral("%1: the driver wrote more than the transcript: \"%2\"")
                          .arg(t.name, printable(got.mid(expected.size())));
        return faults;
    }
};

} // namespace radiokit
