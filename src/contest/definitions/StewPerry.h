#pragma once
#include "contest/ContestRulesBase.h"

// The Stew Perry 160-metre distance contest: CW, four-character grids, one QSO per station,
// one point plus one for every further 500 km, the total weighed by the entry's power.
class StewPerry : public ContestRulesBase {
    QL_RULES_CLASS(StewPerry)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    double pointsFactorWithoutMultipliers() const override;

    // Points over a distance in metres.
    static qint64 pointsForDistance(double metres);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEventTemplates();
};
