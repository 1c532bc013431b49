#pragma once
#include <QDateTime>
#include <QList>
#include <memory>

// One operating period of a contest.
struct ContestSession {
    QDateTime startDate;
    QDateTime endDate;
};

// The calendar dates of one contest. Records are complete before they are handed to the
// catalogue's dates table and are never changed afterwards (shared as const).
struct ContestDates {
    QDateTime logDueDate;  // null: none
    QList<ContestSession> sessions;
};
using ContestDatesPtr = std::shared_ptr<const ContestDates>;
