#pragma once
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// Named notifications with a user-info map. Observers are called synchronously on the
// posting thread (postOnMain queues the post onto the main thread). An observer is dropped
// when its owner is destroyed or removed with removeObserver.
//
// A post calls the observers that were there when it began, in the order they were added; one
// removed by an earlier handler of the same post is not called, one added during it waits for
// the next post.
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
        const QObject* object;
        Handler handler;
        std::atomic<bool> removed{false};
    };
    // One name's observers. A list is never changed once published: adding or removing makes a
    // new one, so a post holds the list it started with while handlers change the centre.
    using Entries = std::vector<std::shared_ptr<Entry>>;
    using EntriesHandle = std::shared_ptr<const Entries>;

    void dropDeadOwners(const QString& name);

    mutable QMutex m_mutex;
    QHash<QString, EntriesHandle> m_byName;
};
