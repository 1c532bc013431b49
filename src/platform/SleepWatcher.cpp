/*
 * Turns logind's PrepareForSleep signal into willSleep and didWake. A successful start()
 * subscribes and asks for a delay lock; each sleep gives the lock up after willSleep has been
 * emitted, and each wake asks for a new one.
 */
#include "platform/SleepWatcher.h"
#include "platform/AppInfo.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSleep, "quorvel.sleep")

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SleepWatcher::SleepWatcher(QObject* parent) : QObject(parent) {}

SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::start()
{
    // A repeated start must not connect the slot again, or each sleep would be announced twice.
    if (m_watching)
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asked first, because subscribing to a signal does not by itself show that anyone is there to
    // send it.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    if (!registered.isValid() || !registered.value())
        return false;
    m_watching = bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
    if (m_watching)
        takeDelayLock();
    return m_watching;
}

void SleepWatcher::takeDelayLock()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QString::fromLatin1(AppInfo::applicationName)
         << QStringLiteral("Closing the station devices") << QStringLiteral("delay");
    // Waits for the answer, for 2000 ms at most. The lock lasts as long as the returned descriptor
    // stays open, hence the member that holds it.
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, 2000);
    if (reply.isValid())
        m_delayLock = reply.value();
    else
        qCInfo(lcSleep, "Info: no sleep delay lock: %s", qUtf8Printable(reply.error().message()));
}

void SleepWatcher::prepareForSleep(bool goingToSleep)
{
    if (goingToSleep) {
        // Must come before the release: directly connected slots finish inside this emit, while
        // queued ones would run after the lock has gone.
        emit willSleep();
        m_delayLock = QDBusUnixFileDescriptor(); // lets the machine sleep
    } else {
        emit didWake();
        // The old lock ended when its descriptor was closed, so the next sleep needs a new one.
        takeDelayLock();
    }
}
