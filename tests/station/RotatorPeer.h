#pragma once
// A rotator controller on the far side of a pseudo-terminal, answering as the rotator
// protocols have it:
//   Green Heron: "AI1;" asks for the bearing, answered "123;"; "AP1123;" sets the target and
//     "AM1;" turns to it; a lone ";" stops.
//   EA4TX and Easy Rotator Control: "C\r" asks for the bearing, answered "+0123" (EA4TX) or
//     "AZ=123" (Easy Rotator Control); "M123\r" turns; "A\r" stops.
//   Sartek: the two bytes 0x50 0x00 stop; nothing is answered.
// The peer turns at once. It reads only when pumped.
#include <QByteArray>
#include <QList>

#include "support/PtyPeer.h"

class RotatorPeer {
public:
    enum class Protocol { GreenHeron, EA4TX, EasyRotator, Sartek };

    Protocol protocol = Protocol::GreenHeron;
    int bearing = 0;
    bool answers = true; // false: polls go unanswered
    QList<QByteArray> commands; // every command received, without its end
    PtyPeer pty;

    bool ok() const { return pty.ok(); }
    QString path() const { return pty.path(); }

    void pump()
    {
        m_pending += pty.readAvailable();
        if (protocol == Protocol::Sartek) {
            while (m_pending.size() >= 2) {
                commands.append(m_pending.left(2));
                m_pending.remove(0, 2);
            }
            return;
        }
        const char end = protocol == Protocol::GreenHeron ? ';' : '\r';
        for (qsizetype at = m_pending.indexOf(end); at >= 0; at = m_pending.indexOf(end)) {
            const QByteArray command = m_pending.left(at);
            m_pending.remove(0, at + 1);
            commands.append(command);
            p_obey(command);
        }
    }
    int count(const QByteArray& command) const { return int(commands.count(command)); }
    void forget() { commands.clear(); }

private:
    void p_obey(const QByteArray& command)
    {
        if (protocol == Protocol::GreenHeron) {
            if (command == "AI1" && answers)
                pty.send(QByteArray::number(bearing).rightJustified(3, '0') + ';');
            else if (command.startsWith("AP1"))
                m_target = command.mid(3).toInt();
            else if (command == "AM1")
                bearing = m_target;
            return;
        }
        if (command == "C" && answers) {
            const QByteArray digits = QByteArray::number(bearing).rightJustified(3, '0');
            pty.send(protocol == Protocol::EA4TX ? "+0" + digits : "AZ=" + digits);
        } else if (command.startsWith('M')) {
            bearing = command.mid(1).toInt();
        }
    }

    QByteArray m_pending;
    int m_target = 0;
};
