#pragma once
#include "contest/ContestRulesBase.h"

// The Portugal Day contest. So far the class holds what the score engine asks of it: region
// multipliers weigh 5. The rest of its rules and its registration in the catalogue come with
// the contest itself.
class PortugalDayContest : public ContestRulesBase {
    // Made with ContestRulesBase::create<PortugalDayContest>; it takes QL_RULES_CLASS and its registration
    // with the rest of its rules.
    friend class ContestRulesBase;

public:
    void adjustScoreMultipliers(ScoreCounts& counts) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
};
