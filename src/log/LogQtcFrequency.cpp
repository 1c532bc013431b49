#include "log/Log.h"

// A QTC series recorded without a frequency is written on the frequency of the log's last QSO
// with its other station. Read on the main thread, where the Cabrillo file is made.
quint64 Log::lastQsoFrequencyWith(const QString& call, const QDateTime& atOrBefore) const
{
    quint64 frequency = 0;
    QDateTime latest;
    for (const PersistentQso& q : m_qsos) {
        if (q.receivedExchange.call().compare(call, Qt::CaseInsensitive) != 0)
            continue;
        if (atOrBefore.isValid() && q.timeStamp > atOrBefore)
            continue;
        if (!latest.isValid() || q.timeStamp >= latest) {
            latest = q.timeStamp;
            frequency = q.transmitFrequency();
        }
    }
    return frequency;
}
