#pragma once
#include "contest/ContestRulesBase.h"

// The BARTG Sprint contest (RTTY): serial numbers; countries and the call areas of K, JA, VE
// and VK once each for the whole contest; the data-mode multipliers multiply by the number of
// continents worked.
class BARTGSprintContest : public ContestRulesBase {
    QL_RULES_CLASS(BARTGSprintContest)
public:
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
