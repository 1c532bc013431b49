#pragma once
#include "contest/ContestRulesBase.h"

// The Portugal Day contest. So far the class holds what the score engine asks of it: region
// multipliers weigh 5. The rest of its rules and its registration in the catalogue come with
// the contest itself.
class PortugalDayContest : public ContestRulesBase {
    QL_RULES_CLASS(PortugalDayContest)
public:
    void adjustScoreMultipliers(ScoreCounts& counts) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
};
