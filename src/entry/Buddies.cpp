/*
 * Holds the buddy list in memory, mirrors it to the settings and answers whether a call is on it.
 * An edit changes the list, rebuilds the two upper-cased match lists, which emits buddiesChanged,
 * and then saves. A change made to the setting elsewhere comes back through the observer into
 * reload, which rebuilds but does not save.
 */
#include "entry/Buddies.h"

#include "platform/UserDefaults.h"

#include <QDebug>

namespace {
const QString kKey = QStringLiteral("MyBuddyCalls");
}

Buddies& Buddies::sharedInstance()
{
    static Buddies* shared = new Buddies();
    UserDefaults* store = &UserDefaults::standard();
    if (shared->m_store != store) {
        // First use, or a new settings store: read the list from it and follow its changes.
        shared->m_store = store;
        // Forgetting a destroyed store matters because a new one could get the same address and
        // would then pass for the old one, leaving it unread and unobserved.
        QObject::connect(store, &QObject::destroyed, shared, [] { shared->m_store = nullptr; });
        if (!store->registeredValue(kKey).isValid())
            store->registerDefaults({{kKey, QStringList{QStringLiteral("Yorn")}}});
        // The list changed elsewhere (another window writing the setting): follow it.
        store->observe(kKey, shared, [](const QVariant&) {
            // Our own save must not come back as a reload: the stored list lacks the "New Buddy"
            // rows, so a row just added for editing would vanish.
            if (!shared->m_saving)
                shared->reload();
        });
        shared->reload();
    }
    return *shared;
}

Buddies::Buddies() = default;

void Buddies::reload()
{
    m_buddies.clear();
    for (const QString& call : UserDefaults::standard().stringArray(kKey))
        m_buddies.append(Buddy{call});
    p_rebuildMatchers();
}

void Buddies::p_rebuildMatchers()
{
    m_exact.clear();
    m_prefixes.clear();
    for (const Buddy& b : m_buddies) {
        const QString call = b.call.trimmed().toUpper();
        // "dl1*" becomes the prefix "DL1"; a lone "*" becomes an empty prefix, which isBuddy skips
        // because every call begins with it.
        if (call.endsWith(u'*'))
            m_prefixes.append(call.chopped(1));
        else if (!call.isEmpty())
            m_exact.append(call);
    }
    emit buddiesChanged();
}

void Buddies::setBuddyArray(const QList<Buddy>& buddies)
{
    m_buddies = buddies;
    p_rebuildMatchers();
    save();
}

void Buddies::insertBuddy(int row, const Buddy& buddy)
{
    // A row out of range is moved to the nearer end: -1 inserts first, 99 in a list of 3 appends.
    m_buddies.insert(qBound(0, row, int(m_buddies.size())), buddy);
    p_rebuildMatchers();
    save();
}

void Buddies::removeBuddy(int row)
{
    if (row < 0 || row >= m_buddies.size())
        return;
    qInfo().noquote() << QStringLiteral("Removing buddy with call %1").arg(m_buddies.at(row).call);
    m_buddies.removeAt(row);
    p_rebuildMatchers();
    save();
}

void Buddies::setCall(int row, const QString& call)
{
    if (row < 0 || row >= m_buddies.size())
        return;
    m_buddies[row].call = call;
    p_rebuildMatchers();
    save();
}

QStringList Buddies::buddyCallArray() const
{
    QStringList out;
    for (const Buddy& b : m_buddies)
        out.append(b.call);
    return out;
}

bool Buddies::isBuddy(const QString& call) const
{
    if (call.isEmpty())
        return false;
    const QString upper = call.toUpper();
    if (m_exact.contains(upper))
        return true;
    for (const QString& prefix : m_prefixes)
        if (!prefix.isEmpty() && upper.startsWith(prefix))
            return true;
    return false;
}

void Buddies::save()
{
    QStringList calls;
    // The skipped rows stay in m_buddies and are left out of the stored copy only.
    for (const Buddy& b : m_buddies) {
        if (b.call.compare(QStringLiteral("New Buddy"), Qt::CaseInsensitive) == 0) {
            qInfo().noquote() << QStringLiteral("Discarding 'New Buddy'");
            continue;
        }
        calls.append(b.call);
    }
    m_saving = true;
    UserDefaults::standard().setValue(kKey, calls);
    m_saving = false;
}
