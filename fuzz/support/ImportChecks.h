#pragma once
// What every importer's result must hold, whatever bytes it read: no more QSOs than the text
// has lines (or ADIF records), and a valid UTC time on each.
#include <QString>

#include "log/LogImporters.h"
#include "support/FuzzEnvironment.h"

inline void checkImportResult(const LogImporters::Result& r, const QString& text)
{
    FUZZ_CHECK(r.qsos.size() <= text.count(u'\n') + text.count(u'\r') + 1 || text.count(u'<') >= r.qsos.size(),
               QStringLiteral("more QSOs than records"));
    for (const TransientQso& q : r.qsos)
        FUZZ_CHECK(q.timeStamp.isValid() && q.timeStamp.offsetFromUtc() == 0, QStringLiteral("a QSO without a UTC time"));
}
