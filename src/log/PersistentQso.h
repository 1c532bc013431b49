#pragma once
#include "log/LogQso.h"

// A QSO as the log stores it: the QSO's values plus its row in the store.
struct PersistentQso : QsoRecord {
    qint64 rowId = 0;  // 0 until stored

    // A new stored QSO gets a new identifier; an identifier the source carries is kept otherwise.
    void copyFromQso(const QsoRecord& q)
    {
        const QUuid keep = identifier;
        static_cast<QsoRecord&>(*this) = q;
        if (identifier.isNull())
            identifier = keep;
        sentExchange.additionalQSOs = sentExchange.totalQSOs = 0;
        receivedExchange.additionalQSOs = receivedExchange.totalQSOs = 0;
        setTransmitFrequency(q.transmitFrequency);
    }
    // An independent in-memory copy.
    QsoRecord transientCopy() const
    {
        QsoRecord q = *this;
        q.sentExchange.additionalQSOs = q.sentExchange.totalQSOs = 0;
        q.receivedExchange.additionalQSOs = q.receivedExchange.totalQSOs = 0;
        return q;
    }
};
