#pragma once
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// Named notifications with a user-info map. Observers are called synchronously on the
// posting thread (postOnMain queues the post onto the main thread). An observer is dropped
// when its owner is destroyed or removed with removeObserver.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // object, when given, filters on the poster's object.
    void addObserver(QObject* owner, const QString& name, Handler handler, const QObject* object = nullptr);
    void removeObserver(QObject* owner, const QString& name = {});

    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});
    void postOnMain(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    int observerCount(const QString& name) const;

private:
    struct Entry {
        QPointer<QObject> owner;
        const QObject* ownerId;
        QString name;
        const QObject* object;
        Handler handler;
        quint64 serial;
    };
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    quint64 m_serial = 0;
};
