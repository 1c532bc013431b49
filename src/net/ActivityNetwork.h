#pragma once
#include <QList>
#include <QMutex>

#include "model/Activity.h"

// The multi-operator network as the band maps use it: the operator's own band-map changes
// are sent to the peers. Until the peers are connected, the changes are kept in order, so
// the band maps' traffic can be looked at.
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

    QList<Sent> sent() const;
    int count(Kind kind) const;
    void clear();

private:
    void p_record(Kind kind, const Activity& a);
    mutable QMutex m_mutex;
    QList<Sent> m_sent;
};
