#pragma once
#include "contest/ContestRulesBase.h"

// The Virginia QSO party for stations in Virginia. So far the class holds what the score
// engine asks of it: a station operating from two or more counties earns a multiplier for each
// county it sent from at least 10 times and no QSO received. The rest of its rules and its
// registration in the catalogue come with the contest itself.
class VirginiaQsoPartyInVirginia : public ContestRulesBase {
    // Made with ContestRulesBase::create<VirginiaQsoPartyInVirginia>; it takes QL_RULES_CLASS and its registration
    // with the rest of its rules.
    friend class ContestRulesBase;

public:
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using ContestRulesBase::ContestRulesBase;
};
