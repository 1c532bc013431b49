#pragma once
// What the log asks of a contest's rules. The contest rules framework implements
// it; the defaults describe plain general logging (any band and mode, one point
// a QSO, dupes per band and mode, no multipliers).
#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "contest/ContestScoreCounts.h"
#include "model/TransientQso.h"
#include "log/LogRecords.h"

struct CabrilloCategory;

struct QLError;

class LogRules {
public:
    virtual ~LogRules() = default;

    virtual QString contestName() const = 0;
    virtual QList<uint> contestBands() const;
    virtual QStringList contestQsoModeNames() const;
    // Of "Country", "Grid", "Other", "Prefix", "Region", "Zone", in that order, those the rules have.
    virtual QStringList contestMultTypeNames() const { return {}; }
    virtual bool hasMultipliers() const { return !contestMultTypeNames().isEmpty(); }
    virtual bool multipliersAreOnePerQso() const { return false; }
    virtual bool hasRovers() const { return false; }
    // Whether the region multipliers are the ARRL/RAC sections (the section check-off follows them).
    virtual bool hasSectionMultipliers() const { return false; }
    virtual bool checkIsAge() const { return false; }
    virtual bool infoMightBeCounties() const { return false; }
    virtual bool infoMightBeSerial() const { return false; }
    virtual QList<int> activeQsoEntryFieldTags() const { return {0}; }
    virtual QList<int> activeSentExchangeFieldTags() const { return {}; }
    virtual QHash<QString, double> powerMultipliers() const { return {}; }
    virtual bool scoreIsInsideOut() const { return false; }
    virtual int countryMultiplierLimit() const { return 0; }
    virtual int regionMultiplierLimit() const { return 0; }
    // The WAE contest: QTCs add to the QSO points and its multipliers are read over every mode.
    virtual bool isWAEDC() const { return false; }
    // The contest's own score rules: changes the score engine's counts once they are made.
    virtual void adjustScoreMultipliers(ScoreCounts& counts) const { (void)counts; }
    // A contest without multipliers whose points are still weighed (by the entry's power).
    virtual double pointsFactorWithoutMultipliers() const { return 1.0; }
    // A log whose QSOs are never outside its period (general logging, special-event stations).
    virtual bool countsEveryQso() const { return false; }
    // The contest period of a new log; the default starts today (UTC) with no end (duration 0).
    virtual ContestEvent contestEventTemplate(const QDateTime& now) const;
    virtual QList<MandatoryOffPeriod> mandatoryOffPeriods() const { return {}; }

    // Validation; a "no" may fill the error.
    virtual bool maybeViable(const TransientQso& q, QLError* error) const;
    virtual bool isExchangeComplete(const TransientQso& q, QLError* error) const { return true; }
    virtual bool validateMultipliers(const TransientQso& q) const { return true; }
    virtual bool isValidSentCountyCode(const QString& info, QLError* error) const { return true; }
    virtual bool infoIsValid(const TransientQso& q, QLError* error) const { return true; }
    virtual bool loggedZoneMatchesZoneForCall(const TransientQso& q) const { return true; }
    virtual bool isOutsideContestPeriod(const TransientQso& q, const ContestEvent& event, QLError* error) const;

    // Points: -1 counts nothing, 0 a valid QSO without points. Must be safe to call from any thread.
    virtual int qsoPoints(const TransientQso& q) const { return 1; }
    virtual qint64 bonusPoints(const QList<const TransientQso*>& counted) const { return 0; }
    // Whether bonusPoints or adjustScoreMultipliers read the counted QSOs themselves: the score
    // keeps copies of them only then.
    virtual bool scoreReadsCountedQsos() const { return false; }

    // Keys. An empty key means none.
    virtual QString qsoHash(const TransientQso& q) const; // dupe key "CALL#band#mode..."
    virtual bool couldBeMultiplier(int kind, const TransientQso& q) const { return false; }
    virtual QString multiplierCode(int kind, const TransientQso& q, QLError* error) const { return {}; }
    virtual QString multiplierHash(int kind, const TransientQso& q) const { return {}; }
    // The words of a QSO's generated note for a multiplier kind ("K United States").
    virtual QString multiplierNoteText(int kind, const TransientQso& q) const
    {
        return multiplierCode(kind, q, nullptr);
    }

    // The region list the region check sheet holds (every code a region multiplier may take)
    // and whether multipliers count per mode: together they tell when every region has been
    // worked on a band.
    virtual QStringList regionMultiplierCodes() const { return {}; }
    virtual bool multipliersArePerMode() const { return false; }

    // Cabrillo: one QSO's "QSO:" line (with its line feed; "X-QSO:" for a suspect QSO when the
    // operator asks for it), and the CALLSIGN and CATEGORY lines of a category record.
    virtual QString cabrilloQsoLine(const TransientQso& q) const;
    virtual QString cabrilloCategoryLines(const ContestCategory& category) const;
    // The category record as the Cabrillo CALLSIGN and CATEGORY lines take it.
    static CabrilloCategory cabrilloCategoryOf(const ContestCategory& category);

    virtual void updateOtherMultipliers(const TransientQso& q) {}
    virtual void resetOtherMultipliers() {}
    virtual void reset() {}

    static const QStringList& multiplierKindNames(); // "Country", "Grid", ...
};

class RulesLogContext;
// Makes rules by contest name for a log; null for a name it does not know.
using LogRulesFactory =
    std::function<std::unique_ptr<LogRules>(RulesLogContext* log, const QString& contestName)>;

// Plain general logging: what a log falls back to.
class GeneralLoggingLogRules : public LogRules {
public:
    QString contestName() const override { return QStringLiteral("General Logging"); }
};
