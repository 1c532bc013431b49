/*
 * Registers one callback per given name with the default notification centre and appends what
 * arrives to one list, which tests read whole or filtered by name.
 */
#pragma once
#include <QList>
#include <QObject>
#include <QStringList>

#include "platform/NotificationCenter.h"

// Collects notifications by name while alive.
class NotificationLog : public QObject {
public:
    explicit NotificationLog(const QStringList& names)
    {
        for (const QString& n : names)
            NotificationCenter::defaultCenter().addObserver(
                this, n, [this](const Notification& note) { seen.append(note); });
    }
    // The callbacks write to seen through this object, so they are removed before the list is
    // destroyed.
    ~NotificationLog() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QList<Notification> seen;
    QList<Notification> named(const QString& name) const
    {
        // Copies in order of arrival; empty when nothing matched.
        QList<Notification> out;
        for (const Notification& n : seen)
            if (n.name == name)
                out.append(n);
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Notification& n : seen)
            out.append(n.name);
        return out;
    }
};
