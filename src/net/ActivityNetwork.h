#pragma once
#include <QList>
#include <QMutex>
#include <functional>

#include "model/Activity.h"

// The multi-operator network as the band maps use it: the operator's own band-map changes
// go to the sender the program installs (the network controller, which sends them to the
// peers). The latest changes are also kept in order, so the band maps' traffic can be looked at.
class ActivityNetwork {
public:
    enum class Kind { Add, Change, Delete };
    struct Sent {
        Kind kind;
        Activity activity;
    };

    static ActivityNetwork& shared();

    void broadcastAddActivity(const Activity& a) { p_record(Kind::Add, a); }
    void broadcastChangeActivity(const Activity& a) { p_record(Kind::Change, a); }
    void broadcastDeleteActivity(const Activity& a) { p_record(Kind::Delete, a); }

    // Where the changes go (main thread); an empty function stops sending.
    using Sender = std::function<void(Kind kind, const Activity& activity)>;
    void setSender(Sender sender);

    QList<Sent> sent() const;
    int count(Kind kind) const;
    void clear();

private:
    void p_record(Kind kind, const Activity& a);
    mutable QMutex m_mutex;
    QList<Sent> m_sent;
    Sender m_sender;
};
