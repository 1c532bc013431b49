#pragma once
#include "contest/ContestRulesBase.h"

// North American Sprint: serial, name and location on 80, 40 and 20 m; each multiplier once
// for the contest.
class NorthAmericanSprint : public ContestRulesBase {
    QL_RULES_CLASS(NorthAmericanSprint)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isInConusStates(const TransientQso& qso) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
