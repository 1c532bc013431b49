#pragma once
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

// A date rule: any of year, month, day of month, hour, minute, weekday (1 Sunday to 7
// Saturday) and weekday ordinal. Unset parts are empty.
struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> weekday;
    std::optional<int> weekdayOrdinal;

    bool operator==(const DateComponents&) const = default;
};

// When a contest happens and how long it lasts: its start rule, duration, minimum off time,
// maximum on time and Cabrillo category mode and band. Times are seconds. Fields may be read
// and written from any thread.
class ContestEventTemplate {
public:
    ContestEventTemplate() = default;
    ContestEventTemplate(const ContestEventTemplate& other);
    ContestEventTemplate& operator=(const ContestEventTemplate& other);

    DateComponents startComponents() const;
    void setStartComponents(const DateComponents& c);
    double duration() const;
    void setDuration(double seconds);
    double minimumOffTime() const;
    void setMinimumOffTime(double seconds);
    double maximumOnTime() const;
    void setMaximumOnTime(double seconds);
    QString categoryMode() const;
    void setCategoryMode(const QString& mode);
    QString categoryBand() const;
    void setCategoryBand(const QString& band);

    // Orders by the start dates in the present year (earlier first): <0, 0, >0.
    int compare(const ContestEventTemplate& other) const;
    // "yyyy-MM-dd HHmmZ mode band" of the start in the present year.
    QString description() const;

private:
    mutable QMutex m_mutex;
    DateComponents m_start;
    double m_duration = 0;
    double m_minimumOffTime = 0;
    double m_maximumOnTime = 0;
    QString m_categoryMode;
    QString m_categoryBand;
};

using ContestEventTemplatePtr = std::shared_ptr<ContestEventTemplate>;

// A break inside the contest that every entrant must take: start as an offset in seconds
// from the contest event's start date, and a duration in seconds.
struct MandatoryOffPeriod {
    double start = 0;
    double duration = 0;
    bool operator==(const MandatoryOffPeriod&) const = default;
};
using MandatoryOffPeriods = QList<MandatoryOffPeriod>;

// The values of a log's contest event that a template fills.
struct ContestEventValues {
    QDateTime startDate;
    double duration = 0;
    double minimumOffTime = 0;
    double maximumOnTime = 0;
    QString categoryBand;
    QString categoryMode;
};
