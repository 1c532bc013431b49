#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "contest/ContestDates.h"
#include "contest/ContestEventTemplate.h"
#include "contest/RulesRegistry.h"

// The catalogue of the contests the program can log, by display name (exact and
// case-sensitive): rules class, Cabrillo names and defaults, chooser group, sponsor pages and
// the outside calendar reference, plus the dates the contest calendar supplies.
//
// The application creates the catalogue once at the end of launch; before that every query
// answers nothing. Queries are class-level and may run on any thread; entries and dates are
// replaced whole (on the main thread) and readers see either the old or the new value.
class ContestInformation {
public:
    using Entry = QHash<QString, QString>;
    using EntryPtr = std::shared_ptr<const Entry>;

    // Creates the catalogue on first call (once, safe against concurrent calls).
    static ContestInformation& sharedContestInformation();
    static bool exists();
    // Tests only: forgets the catalogue, so queries answer nothing until it is created again.
    static void destroyForTesting();

    // Called once when the catalogue is created, to start the calendar download. Until the
    // calendar is built the hook does nothing.
    static void setCalendarHook(std::function<void()> hook);

    static EntryPtr entryForContestName(const QString& name);
    static QStringList allContestNames();
    // Replaces a name's entry (the calendar's refresh of Cabrillo name, mode and addresses).
    static void replaceEntry(const QString& name, const Entry& entry);

    static RulesRegistry::RulesClassPtr rulesClassForContestName(const QString& name);
    static QString cabrilloCategoryBandForContestName(const QString& name);
    static QString cabrilloCategoryModeForContestName(const QString& name);
    static QUrl rulesURLForContestName(const QString& name);
    static QUrl rulesSummaryURLForContestName(const QString& name);
    static QString logSubmissionWebSiteForContestName(const QString& name);
    static QString logSubmissionEmailForContestName(const QString& name);
    static QString cabrilloContestNameForContestName(const QString& name);
    static QString groupNameForContestName(const QString& name);
    static QString calendarIDForContestName(const QString& name);
    static QStringList sortedGroupNames();
    static QStringList sortedContestNamesForGroup(const QString& group);
    static QStringList contestNamesForCabrilloContestName(const QString& cabrilloName);
    static bool contestNamedIsCompatibleWithContestNamed(const QString& a, const QString& b);

    // The dates table, filled from the contest calendar.
    static void setDatesForContestName(const QString& name, ContestDatesPtr dates);
    static void clearDates();
    static ContestDatesPtr datesForContestName(const QString& name);
    static QDateTime logDueDateForContestName(const QString& name);        // null: none
    static QDateTime startDateForContestName(const QString& name);         // now without sessions
    static double durationForContestName(const QString& name);             // 172800 without sessions
    static double maximumOnTimeForContestName(const QString& name);        // 172800 without sessions
    static MandatoryOffPeriods mandatoryOffPeriodsForContestName(const QString& name);

    // Maintenance: write findings to the diagnostic log, or export the table.
    void validateContestInformationForContests() const;
    void contestsWithSameExchangeFields() const;
    QString exportInformationText() const;
    // Asks for a file and writes the export there; false when cancelled or not written.
    bool exportInformation() const;

    static constexpr double kDefaultDuration = 172800.0;

private:
    ContestInformation();
};
