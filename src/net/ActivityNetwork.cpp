/*
 * Hands each recorded activity change to the installed sender and keeps the newest 10000 in order.
 * One mutex guards both the list and the sender.
 */
#include "net/ActivityNetwork.h"

ActivityNetwork& ActivityNetwork::shared()
{
    static ActivityNetwork network;
    return network;
}

void ActivityNetwork::setSender(Sender sender)
{
    QMutexLocker lock(&m_mutex);
    m_sender = std::move(sender);
}

void ActivityNetwork::p_record(Kind kind, const Activity& a)
{
    // Copied under the lock and called after it is released, so a sender may itself call sent() or
    // count() without deadlocking.
    Sender sender;
    {
        QMutexLocker lock(&m_mutex);
        // Bounded: a look at the latest part of the traffic.
        if (m_sent.size() >= 10000)
            m_sent.removeFirst();
        m_sent.append({kind, a});
        sender = m_sender;
    }
    if (sender)
        sender(kind, a);
}

QList<ActivityNetwork::Sent> ActivityNetwork::sent() const
{
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

int ActivityNetwork::count(Kind kind) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Sent& s : m_sent)
        n += s.kind == kind;
    return n;
}

void ActivityNetwork::clear()
{
    QMutexLocker lock(&m_mutex);
    m_sent.clear();
}
