#pragma once
#include <QVariant>

#include "model/TransientQso.h"

// A QSO as the log stores it: the QSO's values plus its row in the store.
class PersistentQso : public TransientQso {
public:
    PersistentQso() = default;
    explicit PersistentQso(const QDateTime& timeStamp) : TransientQso(timeStamp) {}

    qint64 rowId = 0; // 0 until stored
    // The stored flag word when it could not be read as one (the QSO then counts with the
    // flags the log gives it). The store keeps writing this value back until the user edits
    // the QSO; invalid when the stored word was read.
    QVariant unreadFlags;

    // Fills this record from an in-memory QSO. A new stored QSO gets a new identifier; an
    // identifier the source carries is kept otherwise. Exchange counts are not copied.
    void copyFromQso(const TransientQso& q)
    {
        const QUuid keep = identifier;
        static_cast<TransientQso&>(*this) = q;
        if (identifier.isNull())
            identifier = keep;
    }
    // An independent in-memory copy.
    TransientQso transientCopy() const { return TransientQso(*this); }
};
// As its base: a row id and a variant more.
Q_DECLARE_TYPEINFO(PersistentQso, Q_RELOCATABLE_TYPE);
