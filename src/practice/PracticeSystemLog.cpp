/*
 * Writes each line to a Qt logging category and then hands it to one process-wide observer kept
 * behind a mutex.
 */
#include "practice/PracticeSystemLog.h"

#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcPractice, "quorvel.practice")

namespace {
QMutex& observerMutex()
{
    static QMutex mutex;
    return mutex;
}
std::function<void(const QString&)>& observerSlot()
{
    static std::function<void(const QString&)> observer;
    return observer;
}
} // namespace

void PracticeSystemLog::write(const QString& line)
{
    qCInfo(lcPractice).noquote() << line;
    // The observer is copied under the lock and called after its release, so it may itself call
    // write or setObserver without deadlocking.
    std::function<void(const QString&)> observer;
    {
        QMutexLocker lock(&observerMutex());
        observer = observerSlot();
    }
    if (observer)
        observer(line);
}

std::function<void(const QString&)> PracticeSystemLog::setObserver(std::function<void(const QString&)> observer)
{
    QMutexLocker lock(&observerMutex());
    // After the swap the parameter holds the previous observer.
    std::swap(observer, observerSlot());
    return observer;
}
