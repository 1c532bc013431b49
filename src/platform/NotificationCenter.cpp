/*
 * Delivers named notifications to registered handlers on the posting thread. Each name maps to a
 * shared, read-only list; adding, removing and pruning build a replacement under the mutex, while
 * a post takes the current list and runs its handlers unlocked. Entries whose owner has died are
 * skipped and cleared out along the way, so an owner need not unregister before it is destroyed.
 */
#include "platform/NotificationCenter.h"
#include "platform/Dispatch.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* owner, const QString& name, Handler handler, const QObject* object)
{
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    // Kept only for comparing: it still matches the owner's address after the QPointer beside it
    // has cleared itself.
    entry->ownerId = owner;
    entry->object = object;
    entry->handler = std::move(handler);

    QMutexLocker lock(&m_mutex);
    EntriesHandle& slot = m_byName[name];
    auto next = std::make_shared<Entries>();
    if (slot) {
        next->reserve(slot->size() + 1);
        // Copying is also the moment to leave out dead owners. Live entries are not checked for
        // duplicates, so an owner that registers twice is called twice.
        for (const std::shared_ptr<Entry>& e : *slot)
            if (!e->owner.isNull())
                next->push_back(e);
    }
    next->push_back(std::move(entry));
    slot = std::move(next);
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    auto dropFrom = [owner](EntriesHandle& slot) {
        const bool any = std::any_of(slot->begin(), slot->end(), [owner](const std::shared_ptr<Entry>& e) {
            return e->ownerId == owner || e->owner.isNull();
        });
        // With nothing to drop, the published list stays as it is and no copy is made.
        if (!any)
            return;
        auto next = std::make_shared<Entries>();
        next->reserve(slot->size());
        for (const std::shared_ptr<Entry>& e : *slot) {
            if (e->ownerId == owner)
                e->removed.store(true, std::memory_order_release); // a post under way skips it
            else if (!e->owner.isNull())
                next->push_back(e);
        }
        slot = std::move(next);
    };
    // An empty name removes the owner from every name. Erasing hands back the next iterator, so
    // the loop advances by itself only when the entry stays.
    if (name.isEmpty()) {
        for (auto it = m_byName.begin(); it != m_byName.end();) {
            dropFrom(it.value());
            it = it.value()->empty() ? m_byName.erase(it) : std::next(it);
        }
        return;
    }
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return;
    dropFrom(it.value());
    if (it.value()->empty())
        m_byName.erase(it);
}

void NotificationCenter::dropDeadOwners(const QString& name)
{
    // The list is looked up again instead of reusing the one the post walked, because handlers may
    // have added or removed observers, or emptied the name, in the meantime.
    QMutexLocker lock(&m_mutex);
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return;
    auto next = std::make_shared<Entries>();
    for (const std::shared_ptr<Entry>& e : *it.value())
        if (!e->owner.isNull())
            next->push_back(e);
    if (next->empty())
        m_byName.erase(it);
    else
        it.value() = std::move(next);
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    EntriesHandle entries;
    {
        // The lock covers only the copying of the handle. The mutex is not recursive, so a handler
        // that adds, removes or posts would deadlock if it were still held during the calls.
        QMutexLocker lock(&m_mutex);
        const auto it = m_byName.constFind(name);
        if (it == m_byName.constEnd())
            return;
        entries = it.value();
    }
    const Notification n{name, object, userInfo};
    bool sawDeadOwner = false;
    for (const std::shared_ptr<Entry>& e : *entries) {
        // An entry without a filter accepts every post; one registered for object A is passed over
        // when the post carries B or null.
        if (e->object && e->object != object)
            continue;
        if (e->removed.load(std::memory_order_acquire))
            continue;
        if (e->owner.isNull()) {
            sawDeadOwner = true;
            continue;
        }
        e->handler(n);
    }
    if (sawDeadOwner)
        dropDeadOwners(name);
}

void NotificationCenter::postOnMain(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    QPointer<QObject> guard(object);
    // Tells a post that never had an object, which is delivered, from one whose object was
    // destroyed while the call was queued, which is dropped.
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
    const auto it = m_byName.constFind(name);
    if (it == m_byName.constEnd())
        return 0;
    // Counts live owners whatever their object filter; dead entries may still be in the list until
    // the next pruning.
    return int(std::count_if(it.value()->begin(), it.value()->end(),
                             [](const std::shared_ptr<Entry>& e) { return !e->owner.isNull(); }));
}
