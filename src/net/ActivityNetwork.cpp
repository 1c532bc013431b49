#include "net/ActivityNetwork.h"

ActivityNetwork& ActivityNetwork::shared()
{
    static ActivityNetwork network;
    return network;
}

void ActivityNetwork::p_record(Kind kind, const Activity& a)
{
    QMutexLocker lock(&m_mutex);
    // Bounded: without peers nothing reads the traffic but a look at its latest part.
    if (m_sent.size() >= 10000)
        m_sent.removeFirst();
    m_sent.append({kind, a});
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
