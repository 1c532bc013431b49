#include "platform/NotificationCenter.h"
#include "platform/Dispatch.h"

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* owner, const QString& name, Handler handler, const QObject* object)
{
    QMutexLocker lock(&m_mutex);
    m_entries.append(Entry{QPointer<QObject>(owner), owner, name, object, std::move(handler), ++m_serial});
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_entries.removeIf([&](const Entry& e) { return e.ownerId == owner && (name.isEmpty() || e.name == name); });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    QList<Entry> targets;
    {
        QMutexLocker lock(&m_mutex);
        m_entries.removeIf([](const Entry& e) { return e.owner.isNull(); });
        for (const Entry& e : m_entries)
            if (e.name == name && (!e.object || e.object == object))
                targets.append(e);
    }
    const Notification n{name, object, userInfo};
    for (const Entry& e : targets) {
        // An observer removed by an earlier handler of this post is not called.
        bool stillThere = false;
        {
            QMutexLocker lock(&m_mutex);
            for (const Entry& cur : m_entries)
                if (cur.serial == e.serial) {
                    stillThere = true;
                    break;
                }
        }
        if (stillThere && !e.owner.isNull())
            e.handler(n);
    }
}

void NotificationCenter::postOnMain(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    QPointer<QObject> guard(object);
    const bool hadObject = object != nullptr;
    Dispatch::onMain([this, name, guard, hadObject, userInfo] {
        if (hadObject && guard.isNull())
            return;
        post(name, guard.data(), userInfo);
    });
}

int NotificationCenter::observerCount(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Entry& e : m_entries)
        if (e.name == name && !e.owner.isNull())
            ++n;
    return n;
}
