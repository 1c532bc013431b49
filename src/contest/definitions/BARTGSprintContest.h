#pragma once
#include "contest/ContestRulesBase.h"

// The BARTG Sprint contest (RTTY). So far the class holds what the score engine asks of it:
// the data-mode multipliers multiply by the number of continents worked. The rest of its rules
// and its registration in the catalogue come with the contest itself; until then the
// catalogue does not make it.
class BARTGSprintContest : public ContestRulesBase {
    // Made with ContestRulesBase::create<BARTGSprintContest>; it takes QL_RULES_CLASS and its registration
    // with the rest of its rules.
    friend class ContestRulesBase;

public:
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using ContestRulesBase::ContestRulesBase;
};
