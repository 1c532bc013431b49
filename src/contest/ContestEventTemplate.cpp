/*
 * Keeps a contest's start rule, times and categories behind one mutex per object, so that threads
 * can share a template. Accessors generated by two macros lock for a single field, while copying
 * takes all fields under one lock. Comparing and describing first turn the rule into a date
 * through ContestEventFactory, which reads it back through the locked getters; m_mutex is not
 * recursive and must not be held during those calls.
 */
#include "contest/ContestEventTemplate.h"

#include "contest/ContestEventFactory.h"

ContestEventTemplate::ContestEventTemplate(const ContestEventTemplate& other)
{
    // One lock over all six reads makes the copy a consistent snapshot. The new object has its own
    // mutex, which needs no locking as no other thread can see the object yet.
    QMutexLocker lock(&other.m_mutex);
    m_start = other.m_start;
    m_duration = other.m_duration;
    m_minimumOffTime = other.m_minimumOffTime;
    m_maximumOnTime = other.m_maximumOnTime;
    m_categoryMode = other.m_categoryMode;
    m_categoryBand = other.m_categoryBand;
}

ContestEventTemplate& ContestEventTemplate::operator=(const ContestEventTemplate& other)
{
    if (this == &other)
        return *this;
    // Going through a local copy means the two mutexes are never held together, so a = b and b = a
    // on two threads cannot deadlock.
    ContestEventTemplate copy(other);
    QMutexLocker lock(&m_mutex);
    m_start = copy.m_start;
    m_duration = copy.m_duration;
    m_minimumOffTime = copy.m_minimumOffTime;
    m_maximumOnTime = copy.m_maximumOnTime;
    m_categoryMode = copy.m_categoryMode;
    m_categoryBand = copy.m_categoryBand;
    return *this;
}

// The return value is copied before the locker is destroyed, so the caller gets a value of its
// own.
#define QL_LOCKED_GET(type, name, member)                                                                   \
    type ContestEventTemplate::name() const                                                                \
    {                                                                                                      \
        QMutexLocker lock(&m_mutex);                                                                       \
        return member;                                                                                     \
    }
// type is the parameter type as written, so strings and components are passed by const reference
// and copied under the lock.
#define QL_LOCKED_SET(type, name, member)                                                                   \
    void ContestEventTemplate::name(type value)                                                            \
    {                                                                                                      \
        QMutexLocker lock(&m_mutex);                                                                       \
        member = value;                                                                                    \
    }

// A caller that needs several fields from the same moment should copy the template, since separate
// getters can see writes made between them.
QL_LOCKED_GET(DateComponents, startComponents, m_start)
QL_LOCKED_SET(const DateComponents&, setStartComponents, m_start)
QL_LOCKED_GET(double, duration, m_duration)
QL_LOCKED_SET(double, setDuration, m_duration)
QL_LOCKED_GET(double, minimumOffTime, m_minimumOffTime)
QL_LOCKED_SET(double, setMinimumOffTime, m_minimumOffTime)
QL_LOCKED_GET(double, maximumOnTime, m_maximumOnTime)
QL_LOCKED_SET(double, setMaximumOnTime, m_maximumOnTime)
QL_LOCKED_GET(QString, categoryMode, m_categoryMode)
QL_LOCKED_SET(const QString&, setCategoryMode, m_categoryMode)
QL_LOCKED_GET(QString, categoryBand, m_categoryBand)
QL_LOCKED_SET(const QString&, setCategoryBand, m_categoryBand)

int ContestEventTemplate::compare(const ContestEventTemplate& other) const
{
    // Read once, so both rules are resolved in the same year even at the turn of the year. A
    // result of 0 means equal starts only; duration and categories may differ.
    const int year = ContestEventFactory::presentYear();
    const QDateTime a = ContestEventFactory::dateForTemplate(*this, year);
    const QDateTime b = ContestEventFactory::dateForTemplate(other, year);
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

QString ContestEventTemplate::description() const
{
    const QDateTime start = ContestEventFactory::dateForTemplate(*this, ContestEventFactory::presentYear());
    // The three-argument arg() fills all places in one pass, so a "%1" inside the mode or band
    // stays as it is. With mode CW and band ALL the text looks like "2024-05-27 1200Z CW ALL".
    return QStringLiteral("%1 %2 %3")
        .arg(start.toUTC().toString(QStringLiteral("yyyy-MM-dd HHmm'Z'")), categoryMode(), categoryBand());
}
