#pragma once
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class QSettings;

// The user-defaults store: values the user changed live in a QSettings file; every key
// also has a registered default (registerDefaults) that answers while nothing is stored.
// Reads are thread-safe; observers of a key are called on the thread that changed it,
// once per actual change.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process-wide store. Tests swap it with useSettingsFile().
    static UserDefaults& standard();
    // Points the shared store at a settings file (tests: a temporary one). Registered
    // defaults are kept unless clearRegistered is true.
    static void useSettingsFile(const QString& path, bool clearRegistered = true);

    explicit UserDefaults(const QString& settingsPath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // Registered defaults: merged, later registrations win.
    void registerDefaults(const QVariantMap& defaults);
    QVariant registeredValue(const QString& key) const;
    QStringList registeredKeys() const;

    QVariant value(const QString& key) const;  // stored, else registered, else invalid
    bool hasStoredValue(const QString& key) const;
    QString string(const QString& key) const;
    bool boolean(const QString& key) const;
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    QByteArray data(const QString& key) const;
    QVariantList array(const QString& key) const;
    QVariantMap dictionary(const QString& key) const;
    QStringList stringArray(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& v) { setValue(key, v); }
    void setBool(const QString& key, bool v) { setValue(key, v); }
    void setInteger(const QString& key, qint64 v) { setValue(key, v); }
    void setDouble(const QString& key, double v) { setValue(key, v); }
    void removeValue(const QString& key);
    void sync();

    // Calls fn(newValue) after each change of key until owner is destroyed or removeObserver.
    void observe(const QString& key, QObject* owner, std::function<void(const QVariant&)> fn);
    void removeObserver(QObject* owner, const QString& key = {});

signals:
    void valueChanged(const QString& key, const QVariant& value);

private:
    QVariant coerce(const QString& key, const QVariant& stored) const;
    void notify(const QString& key, const QVariant& value);

    struct Observer {
        QPointer<QObject> owner;
        const QObject* ownerId;
        std::function<void(const QVariant&)> fn;
    };
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QHash<QString, QVariant> m_registered;
    QHash<QString, QVariant> m_cache;  // stored values
    QHash<QString, QList<Observer>> m_observers;
};
