#pragma once
// Stations of the multi-operator network joined in one process: each link of the hub is one
// station's transport. Started links are connected to each other (at most three peers each);
// what one sends is queued and handed to the others' handlers by deliver(), as the real
// session hands packets over on the main thread after the send returned. The hub keeps every
// packet sent, so a test can look at the traffic or feed a station bytes of its own.
#include <QByteArray>
#include <QList>
#include <QUuid>
#include <deque>
#include <functional>
#include <memory>

#include "net/QuorvelNetController.h"

class InProcessNet {
public:
    class Link : public QuorvelNetLink {
    public:
        Link(InProcessNet& net, QString name)
            : m_net(net), m_name(std::move(name))
        {
        }
        ~Link() override
        {
            invalidate(false);
            m_net.forget(this);
        }
        void setHandler(QuorvelNetSessionHandler* handler) override { m_handler = handler; }
        void setContest(const QString& contest, const QDateTime& start) override
        {
            contestName = contest;
            contestStart = start;
        }
        void start(bool) override
        {
            if (m_started)
                return;
            m_started = true;
            m_id = QuorvelPeerID{QUuid::createUuid(), m_name};
            m_net.p_connectAll();
        }
        void invalidate(bool) override
        {
            if (!m_started)
                return;
            m_started = false;
            m_net.p_disconnect(this);
        }
        bool sendDataToAllPeers(const QByteArray& data) override { return sendData(data, connectedPeers()); }
        bool sendData(const QByteArray& data, const QList<QuorvelPeerID>& peers) override
        {
            bool any = false;
            for (Link* other : std::as_const(m_peers))
                if (peers.contains(other->m_id)) {
                    m_net.p_queue(other, [other, data] {
                        if (other->m_handler)
                            other->m_handler->handlePacket(data);
                    });
                    m_net.sent.append({m_name, data});
                    any = true;
                }
            return any;
        }
        QuorvelPeerID myPeerID() const override { return m_id; }
        QList<QuorvelPeerID> connectedPeers() const override
        {
            QList<QuorvelPeerID> ids;
            for (Link* p : m_peers)
                ids.append(p->m_id);
            return ids;
        }
        bool isStarted() const { return m_started; }
        QString name() const { return m_name; }

        QString contestName;
        QDateTime contestStart;

    private:
        friend class InProcessNet;
        InProcessNet& m_net;
        QString m_name;
        QuorvelPeerID m_id;
        QuorvelNetSessionHandler* m_handler = nullptr;
        bool m_started = false;
        QList<Link*> m_peers;
    };

    std::unique_ptr<Link> makeLink(const QString& name)
    {
        auto link = std::make_unique<Link>(*this, name);
        m_links.append(link.get());
        return link;
    }
    void forget(Link* link)
    {
        m_links.removeAll(link);
        dropQueuedFor(link);
    }

    // Hands over the first thing queued; false when nothing is.
    bool deliverOne()
    {
        if (m_queue.empty())
            return false;
        auto [target, fn] = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_links.contains(target))
            fn();
        return true;
    }
    // Hands over everything queued, including what handling it sends. The number handed over.
    int deliver()
    {
        int n = 0;
        while (deliverOne())
            ++n;
        return n;
    }
    bool hasQueued() const { return !m_queue.empty(); }
    // Drops what is queued for a station (it stays silent).
    void dropQueuedFor(Link* link)
    {
        std::erase_if(m_queue, [link](const auto& item) { return item.first == link; });
    }

    struct Sent {
        QString from;
        QByteArray data;
    };
    QList<Sent> sent;

private:
    void p_queue(Link* target, std::function<void()> fn) { m_queue.emplace_back(target, std::move(fn)); }
    void p_connectAll()
    {
        for (Link* a : std::as_const(m_links))
            for (Link* b : std::as_const(m_links)) {
                if (a == b || !a->m_started || !b->m_started || a->m_peers.contains(b))
                    continue;
                if (a->m_peers.size() >= 3 || b->m_peers.size() >= 3)
                    continue;
                a->m_peers.append(b);
                b->m_peers.append(a);
                const QuorvelPeerID ida = a->m_id, idb = b->m_id;
                p_queue(a, [a, idb] {
                    if (a->m_handler)
                        a->m_handler->peerChangedToConnected(idb);
                });
                p_queue(b, [b, ida] {
                    if (b->m_handler)
                        b->m_handler->peerChangedToConnected(ida);
                });
            }
    }
    void p_disconnect(Link* gone)
    {
        const QuorvelPeerID id = gone->m_id;
        for (Link* other : std::as_const(gone->m_peers)) {
            other->m_peers.removeAll(gone);
            p_queue(other, [other, id] {
                if (other->m_handler)
                    other->m_handler->peerChangedToDisconnected(id);
            });
        }
        gone->m_peers.clear();
        dropQueuedFor(gone);
    }

    QList<Link*> m_links;
    std::deque<std::pair<Link*, std::function<void()>>> m_queue;
};
