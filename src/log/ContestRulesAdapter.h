/*
 * Declares the adapter between the log's LogRules interface and a ContestRulesBase object. The log
 * calls the virtual methods, which the adapter answers from the rules object it shares, while code
 * that needs the rules themselves reaches them through rules().
 */
#pragma once
// A contest's rules object as the log asks it: the log's QSO values are handed
// to the rules as the model's in-memory QSOs.
#include <memory>

#include "log/LogRules.h"

// Forward declarations are enough here because the header holds the rules by shared pointer and
// reference and takes the log by pointer.
class ContestRulesBase;
class RulesLogContext;

// Holds no counts or cached answers of its own, so a change made directly through rules() shows in
// the next call.
class ContestRulesAdapter : public LogRules {
public:
    ContestRulesAdapter(std::shared_ptr<ContestRulesBase> rules, const QString& className);

    // Rules from the contest catalogue for a name; null when the catalogue has no class for it.
    static std::unique_ptr<LogRules> fromCatalogue(RulesLogContext* log, const QString& contestName);

    // Gives a changeable object even from a const adapter, because the adapter's constness does
    // not reach through the shared pointer. The reference is good as long as something still owns
    // the rules.
    ContestRulesBase& rules() const { return *m_rules; }
    QString className() const { return m_className; }

    QString contestName() const override;
    QList<uint> contestBands() const override;
    QStringList contestQsoModeNames() const override;
    QStringList contestMultTypeNames() const override;
    bool hasMultipliers() const override;
    bool multipliersAreOnePerQso() const override;
    bool hasRovers() const override;
    // Unlike the plain forwards around it, this is decided in the adapter from the rules' type and
    // class name.
    bool hasSectionMultipliers() const override;
    bool checkIsAge() const override;
    bool infoMightBeCounties() const override;
    bool infoMightBeSerial() const override;
    QList<int> activeQsoEntryFieldTags() const override;
    QList<int> activeSentExchangeFieldTags() const override;
    QHash<QString, double> powerMultipliers() const override;
    bool scoreIsInsideOut() const override;
    int countryMultiplierLimit() const override;
    int regionMultiplierLimit() const override;
    bool isWAEDC() const override;
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    double pointsFactorWithoutMultipliers() const override;
    bool countsEveryQso() const override;
    // now matters when the rules have no template or their template has no valid start date.
    ContestEvent contestEventTemplate(const QDateTime& now) const override;
    QList<MandatoryOffPeriod> mandatoryOffPeriods() const override;

    bool maybeViable(const TransientQso& q, QLError* error) const override;
    bool isExchangeComplete(const TransientQso& q, QLError* error) const override;
    bool validateMultipliers(const TransientQso& q) const override;
    bool isValidSentCountyCode(const QString& info, QLError* error) const override;
    bool infoIsValid(const TransientQso& q, QLError* error) const override;
    bool loggedZoneMatchesZoneForCall(const TransientQso& q) const override;
    bool isOutsideContestPeriod(const TransientQso& q, const ContestEvent& event, QLError* error) const override;

    int qsoPoints(const TransientQso& q) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& counted) const override;
    bool scoreReadsCountedQsos() const override;

    QString qsoHash(const TransientQso& q) const override;
    bool couldBeMultiplier(int kind, const TransientQso& q) const override;
    // error may be null: multiplierNoteText calls this with nullptr, so the rules' code methods
    // must accept that.
    QString multiplierCode(int kind, const TransientQso& q, QLError* error) const override;
    QString multiplierHash(int kind, const TransientQso& q) const override;
    QString multiplierNoteText(int kind, const TransientQso& q) const override;

    QStringList regionMultiplierCodes() const override;
    bool multipliersArePerMode() const override;
    QString cabrilloQsoLine(const TransientQso& q) const override;

    // These last three are not const, as they let the rules change what they hold.
    void updateOtherMultipliers(const TransientQso& q) override;
    void resetOtherMultipliers() override;
    void reset() override;

private:
    // Shared ownership: the rules object lives on if another holder outlasts the adapter.
    std::shared_ptr<ContestRulesBase> m_rules;
    QString m_className;
};
