#pragma once
#include <QDate>
#include <QDateTime>
#include <QMap>

#include "contest/ContestEventTemplate.h"

// Makes contest-event templates from date rules and turns them into start dates. All date
// arithmetic is Gregorian in UTC, whatever the process's time zone or locale.
class ContestEventFactory {
public:
    static ContestEventTemplatePtr createEvent(int hour, int minute, int weekday, int ordinal, int month,
                                               double duration, const QString& mode, const QString& band);
    static ContestEventTemplatePtr createEvent(int hour, int weekday, int ordinal, int month, double duration,
                                               const QString& mode, const QString& band);
    static ContestEventTemplatePtr createEventOnDayNumber(int hour, int day, int month, double duration,
                                                          const QString& mode, const QString& band);
    static ContestEventTemplatePtr createEventWithNowStartDate(int hour, int minute, double duration,
                                                               const QString& mode, const QString& band);
    static ContestEventTemplatePtr createEventWithBogusStartDate(double duration, const QString& mode,
                                                                 const QString& band);
    static ContestEventTemplatePtr createEventTemplateWithStartDate(const QDateTime& date);
    static ContestEventTemplatePtr createEventTemplateFromTemplate(const ContestEventTemplate& t,
                                                                   const QDateTime& afterDate, double offset);
    static ContestEventTemplatePtr createEventRelativeTo(const ContestEventTemplate& t, double offset,
                                                         const QString& mode, const QString& band);

    static QDateTime dateForTemplate(const ContestEventTemplate& t, int year);
    static QDateTime dateForTemplate(const ContestEventTemplate& t, const QDateTime& afterDate);
    static void fillEvent(ContestEventValues& event, const ContestEventTemplate& t);

    // The n-th such weekday (1 Sunday ... 7 Saturday) of the month at 00:00 UTC.
    static QDateTime getTheNth(int n, int weekday, int month, int year);
    // Keys 0 to 10: the US federal holidays of the present year, at 00:00 UTC.
    static QMap<int, QDateTime> unitedStatesHolidays();

    // 2001-01-01 00:00:00 UTC.
    static QDateTime referenceDate();
    // The date made from components in Gregorian UTC (year required; unset parts 0 or 1).
    static QDateTime dateFromComponents(const DateComponents& c);
    static int presentYear();
};
