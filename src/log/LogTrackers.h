#pragma once
// The log's time and rate trackers and what the log asks of its window and panels.
#include <QDateTime>
#include <QList>
#include <QString>

#include "log/LogRecords.h"
#include "log/RateTracker.h"
#include "log/TimeTracker.h"

// What the log asks of its window and panels; no-ops until the window exists.
class LogWindowHooks {
public:
    virtual ~LogWindowHooks() = default;
    virtual void select() {} // back to the entry line
    virtual void makeLogWindowKey() {}
    virtual void resetTableFilterAndSortNewestFirst() {}
    virtual void updatePassInformation(const TransientQso&) {}
    virtual void updateChecksheets(const TransientQso&, bool rebuild) {}
    virtual void resetChecksheets() {}
    virtual void refreshChecksheets() {}
    virtual void beep() {}
    virtual void scorePanelUpdate() {}
};
