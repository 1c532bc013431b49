#pragma once
// Everything a log holds that a whole-log replacement (an import) writes in one change.
#include <QList>

#include "log/LogRecords.h"
#include "log/PersistentQso.h"

struct LogContents {
    ContestCategory category;
    ContestEvent event;
    Me me;
    Summary summary;
    QList<Operator> operators; // in their stored order
    QList<PersistentQso> qsos; // any order; stored in time order
    // The QTC series of a log with QTC traffic; a sent QTC names its QSO by the QSO's identifier.
    QList<QtcSeriesRecord> qtcSeries;
};
