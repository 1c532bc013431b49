#pragma once
#include "contest/ContestRulesBase.h"

// The Worked All Europe DX contest. So far the class holds what the score engine asks of it:
// QTCs add to the QSO points and the country multipliers weigh by band. The rest of its rules
// and its registration in the catalogue come with the contest itself; until then the
// catalogue does not make it.
class WAEDC : public ContestRulesBase {
    // Made with ContestRulesBase::create<WAEDC>; it takes QL_RULES_CLASS and its registration
    // with the rest of its rules.
    friend class ContestRulesBase;

public:
    bool isWAEDC() const override { return true; }
    // Country multipliers count 4 on 80 m, 3 on 40 m and 2 on 20, 15 and 10 m.
    void adjustScoreMultipliers(ScoreCounts& counts) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
};
