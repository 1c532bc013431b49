#pragma once
// The log's time and rate trackers and what the log asks of its window and panels.
#include <QDateTime>
#include <QList>
#include <QString>

#include "log/LogRecords.h"
#include "log/RateTracker.h"
#include "log/TimeTracker.h"

class TransientQso;

// The log's audio recorder as the log tells it of its QSOs; a log has one only while the
// microphone may be used.
class LogRecorder {
public:
    virtual ~LogRecorder() = default;
    virtual void recordQSO(const TransientQso& stored) = 0;
    virtual void correctQSO(const TransientQso& before, const TransientQso& after) = 0;
    virtual void close() = 0;
};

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
    virtual void resetSectionHighlighting() {} // the section check-off shows every section as needed
    virtual void refreshChecksheets() {}
    virtual void beep() {}
    virtual void scorePanelUpdate() {}
};
