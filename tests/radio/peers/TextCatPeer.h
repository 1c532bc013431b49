#pragma once
// A scripted radio for text CAT protocols (ASCII commands ended by ";" or another byte), on the
// master side of a pty pair. It cuts what the driver writes into commands, answers each query
// from a state model and lets each set command change that model. The protocol is the test's:
// it names the commands (longest name wins, so "MD$" and "#FXT" stand beside "MD"), says how a
// query is answered and how a set command changes the state. The peer itself knows no radio.
//
// Pumped, not threaded: pump() reads what arrived and answers it; serveUntil() pumps while the
// event loop runs. It can stay silent, answer with garbage, or send each reply in two reads.
#include <functional>
#include <utility>
#include <QByteArray>
#include <QHash>
#include <QList>

#include "support/EventWait.h"
#include "support/PtyPeer.h"

namespace radiopeers {

class TextCatPeer {
public:
    struct Command {
        // The reply to a query (the name alone). Empty: name + the state value + terminator.
        std::function<QByteArray(TextCatPeer&)> answer;
        // What a set command (the name with arguments) does. Empty: the arguments become the
        // state value of the name.
        std::function<void(TextCatPeer&, const QByteArray& arguments)> set;
        // The radio answers a set command as it answers the query (echo after the change).
        bool echoSet = false;
    };
    enum class Behaviour { Answer, Silent, Garbage };
    static Command answering(std::function<QByteArray(TextCatPeer&)> fn)
    {
        Command c;
        c.answer = std::move(fn);
        return c;
    }
    static Command setting(std::function<void(TextCatPeer&, const QByteArray&)> fn)
    {
        Command c;
        c.set = std::move(fn);
        return c;
    }
    // Heard and never answered.
    static Command silent()
    {
        Command c;
        c.answer = [](TextCatPeer&) { return QByteArray(); };
        c.set = [](TextCatPeer&, const QByteArray&) {};
        return c;
    }

    explicit TextCatPeer(char terminator = ';') : m_terminator(terminator) {}
    TextCatPeer(const TextCatPeer&) = delete;
    TextCatPeer& operator=(const TextCatPeer&) = delete;

    PtyPeer& pty() { return m_pty; }
    const QString& path() const { return m_pty.path(); }

    // The protocol.
    void define(const QByteArray& name, Command command) { m_commands.insert(name, std::move(command)); }
    // A name answered from the state and set into it.
    void define(const QByteArray& name) { m_commands.insert(name, Command()); }
    // A name whose query is answered from the state and whose set stores it.
    void defineValue(const QByteArray& name, const QByteArray& initial)
    {
        define(name);
        state.insert(name, initial);
    }
    // What a command nobody defined gets (nothing by default).
    QByteArray unknownReply;

    // The radio's state model: values by name, free for answers and setters to use.
    QHash<QByteArray, QByteArray> state;
    QByteArray value(const QByteArray& name) const { return state.value(name); }

    // Misbehaviour.
    void setBehaviour(Behaviour b) { m_behaviour = b; }
    void setGarbage(const QByteArray& bytes) { m_garbage = bytes; }
    // Each reply leaves in two writes: its first half at once, the rest just before the next
    // reply (or at flushHeld()), so the driver reads them apart.
    void setSplitReplies(bool on) { m_split = on; }
    void flushHeld()
    {
        if (!m_held.isEmpty())
            m_pty.send(std::exchange(m_held, {}));
    }

    // Every command heard, in order, without its terminator.
    QList<QByteArray> heard;
    QByteArray received() { return m_pty.received(); }
    void send(const QByteArray& bytes) { m_pty.send(bytes); }

    // Reads what the driver wrote and answers each whole command. True when something came.
    bool pump()
    {
        const QByteArray fresh = m_pty.readAvailable();
        if (fresh.isEmpty())
            return false;
        m_pending += fresh;
        qsizetype end;
        while ((end = m_pending.indexOf(m_terminator)) >= 0) {
            const QByteArray command = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (!command.isEmpty())
                p_handle(command);
        }
        return true;
    }
    // Serves the driver while the event loop runs, until the condition holds.
    bool serveUntil(const std::function<bool()>& condition, int limitMs = 3000)
    {
        return testsupport::waitUntil(
            [&] {
                pump();
                return condition();
            },
            limitMs);
    }
    // Serves until both sides are quiet: what the driver wrote is answered and the answers
    // have been read.
    void settle()
    {
        for (int quiet = 0; quiet < 3;) {
            testsupport::drainEvents();
            quiet = pump() ? 0 : quiet + 1;
        }
    }

private:
    void p_handle(const QByteArray& command)
    {
        heard.append(command);
        QByteArray name;
        for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it)
            if (command.startsWith(it.key()) && it.key().size() > name.size())
                name = it.key();
        QByteArray reply;
        if (name.isEmpty()) {
            reply = unknownReply;
        } else {
            const Command& c = m_commands[name];
            const QByteArray arguments = command.mid(name.size());
            if (arguments.isEmpty()) {
                reply = p_answer(name, c);
            } else {
                if (c.set)
                    c.set(*this, arguments);
                else
                    state.insert(name, arguments);
                if (c.echoSet)
                    reply = p_answer(name, c);
            }
        }
        if (reply.isEmpty() || m_behaviour == Behaviour::Silent)
            return;
        if (m_behaviour == Behaviour::Garbage)
            reply = m_garbage;
        flushHeld();
        if (m_split && reply.size() > 1) {
            m_pty.send(reply.left(reply.size() / 2));
            m_held = reply.mid(reply.size() / 2);
        } else {
            m_pty.send(reply);
        }
    }
    QByteArray p_answer(const QByteArray& name, const Command& c)
    {
        if (c.answer)
            return c.answer(*this);
        return name + state.value(name) + m_terminator;
    }

    PtyPeer m_pty;
    char m_terminator;
    QHash<QByteArray, Command> m_commands;
    QByteArray m_pending;
    Behaviour m_behaviour = Behaviour::Answer;
    QByteArray m_garbage = QByteArrayLiteral("\xff\x00garbled");
    bool m_split = false;
    QByteArray m_held;
};

} // namespace radiopeers
