/*
 * Answers settings from memory and writes changes through to an ini file. The constructor copies
 * the file into m_cache; value() looks there first, then in m_registered, and the typed getters
 * convert what it returns. setValue() and removeValue() update cache and QSettings together under
 * m_mutex, and call notify() after releasing it, only when the value seen by readers changed. The
 * mutex is not recursive, so code holding it must not call value() or another locking method.
 */
#include "platform/UserDefaults.h"
#include "platform/AppInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
std::unique_ptr<UserDefaults>& sharedStore()
{
    static std::unique_ptr<UserDefaults> store;
    return store;
}

QString defaultSettingsPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // arg() fills both %1 marks with the application name and works on the literal alone, so a
    // percent sign in dir stays as it is.
    return dir + QStringLiteral("/%1/%1.conf").arg(QLatin1String(AppInfo::applicationName));
}
} // namespace

UserDefaults& UserDefaults::standard()
{
    auto& store = sharedStore();
    if (!store)
        store = std::make_unique<UserDefaults>(defaultSettingsPath());
    return *store;
}

void UserDefaults::useSettingsFile(const QString& path, bool clearRegistered)
{
    // The new store starts without observers, and replacing the old one destroys it, so a
    // reference taken earlier from standard() must not be used afterwards.
    auto& store = sharedStore();
    QHash<QString, QVariant> registered;
    if (store && !clearRegistered)
        registered = store->m_registered;
    store = std::make_unique<UserDefaults>(path);
    store->m_registered = registered;
}

UserDefaults::UserDefaults(const QString& settingsPath, QObject* parent) : QObject(parent)
{
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    m_settings = std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    // After this the file is not read for values again, so an outside edit made while the program
    // runs does not show in value().
    for (const QString& key : m_settings->allKeys())
        m_cache.insert(key, m_settings->value(key));
}

UserDefaults::~UserDefaults()
{
    if (m_settings)
        m_settings->sync();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::registeredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_registered.value(key);
}

QStringList UserDefaults::registeredKeys() const
{
    QMutexLocker lock(&m_mutex);
    return m_registered.keys();
}

// The ini format gives back text for numbers and booleans; answer with the registered
// default's type so callers see what they stored.
QVariant UserDefaults::coerce(const QString& key, const QVariant& stored) const
{
    // The caller holds m_mutex. With a registered int 20, the stored text "35" comes back as int
    // 35.
    const QVariant reg = m_registered.value(key);
    if (!reg.isValid() || stored.metaType() == reg.metaType() || stored.typeId() != QMetaType::QString)
        return stored;
    // convert() alters the variant even when it fails, so a copy is tried and text such as "abc"
    // for a number comes back untouched.
    QVariant converted = stored;
    if (reg.typeId() == QMetaType::Bool) {
        const QString s = stored.toString().toLower();
        return QVariant(s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"));
    }
    if (converted.convert(reg.metaType()))
        return converted;
    return stored;
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_cache.constFind(key);
    if (it != m_cache.cend())
        return coerce(key, it.value());
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.contains(key);
}

QString UserDefaults::string(const QString& key) const { return value(key).toString(); }

bool UserDefaults::boolean(const QString& key) const
{
    const QVariant v = value(key);
    // Text gets this far when, for instance, no default is registered; "0" and "no" give false,
    // "2" gives true.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().toLower();
        return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
    }
    return v.toBool();
}

qint64 UserDefaults::integer(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    qint64 i = v.toLongLong(&ok);
    // Text such as "3.7" fails as an integer, so it goes through double and is cut to 3; an unset
    // key gives 0.
    if (!ok)
        i = static_cast<qint64>(v.toDouble());
    return i;
}

double UserDefaults::doubleValue(const QString& key) const { return value(key).toDouble(); }
QByteArray UserDefaults::data(const QString& key) const { return value(key).toByteArray(); }
QVariantList UserDefaults::array(const QString& key) const { return value(key).toList(); }
QVariantMap UserDefaults::dictionary(const QString& key) const { return value(key).toMap(); }
QStringList UserDefaults::stringArray(const QString& key) const { return value(key).toStringList(); }

void UserDefaults::setValue(const QString& key, const QVariant& newValue)
{
    // Handled before locking, because removeValue() takes the mutex itself.
    if (!newValue.isValid()) {
        removeValue(key);
        return;
    }
    QVariant effective;
    {
        QMutexLocker lock(&m_mutex);
        const auto stored = m_cache.constFind(key);
        const bool had = stored != m_cache.cend();
        // The file holds this very value already (a window frame saved again unchanged, a
        // choice made twice): nothing to write, so the settings file is not rewritten.
        if (had && stored->metaType() == newValue.metaType() && *stored == newValue)
            return;
        // Suppose the file held the text "5" under a registered int and int 5 is set: the types
        // differ, so the check above lets it through and the typed value is stored. Yet before is
        // already int 5, so nobody is notified.
        const QVariant before = had ? coerce(key, *stored) : m_registered.value(key);
        m_cache.insert(key, newValue);
        m_settings->setValue(key, newValue);
        effective = newValue;
        if (had && before == newValue && before.metaType() == newValue.metaType())
            return;
        // Choosing the default explicitly is stored, so it outlasts a later change of the default,
        // but readers see no difference now.
        if (!had && before == newValue && before.metaType() == newValue.metaType())
            return;
    }
    notify(key, effective);
}

void UserDefaults::removeValue(const QString& key)
{
    QVariant effective;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_cache.contains(key))
            return;
        const QVariant before = coerce(key, m_cache.value(key));
        m_cache.remove(key);
        m_settings->remove(key);
        effective = m_registered.value(key);
        if (before == effective)
            return;
    }
    notify(key, effective);
}

void UserDefaults::sync()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

void UserDefaults::observe(const QString& key, QObject* owner, std::function<void(const QVariant&)> fn)
{
    QMutexLocker lock(&m_mutex);
    m_observers[key].append(Observer{QPointer<QObject>(owner), owner, std::move(fn)});
}

void UserDefaults::removeObserver(QObject* owner, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    auto drop = [owner](QList<Observer>& list) {
        // Compared by address, since the QPointer is already null once the owner's QObject part is
        // being destroyed.
        list.removeIf([owner](const Observer& o) { return o.ownerId == owner; });
    };
    if (!key.isEmpty()) {
        auto it = m_observers.find(key);
        if (it != m_observers.end())
            drop(it.value());
        return;
    }
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it)
        drop(it.value());
}

void UserDefaults::notify(const QString& key, const QVariant& value)
{
    QList<Observer> observers;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_observers.find(key);
        if (it != m_observers.end()) {
            it.value().removeIf([](const Observer& o) { return o.owner.isNull(); });
            observers = it.value();
        }
    }
    // Runs on a copy without the lock, so an observer may call back into the store. The owner is
    // tested again because an earlier observer may have deleted it.
    for (const Observer& o : observers)
        if (!o.owner.isNull())
            o.fn(value);
    emit valueChanged(key, value);
}
