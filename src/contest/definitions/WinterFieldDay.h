#pragma once
#include "contest/ContestRulesBase.h"

// Winter Field Day. So far the class holds what the score engine asks of it: its multipliers
// are the mode groups (CW, phone, digital) worked on each band. The rest of its rules and its
// registration in the catalogue come with the contest itself.
class WinterFieldDay : public ContestRulesBase {
    // Made with ContestRulesBase::create<WinterFieldDay>; it takes QL_RULES_CLASS and its registration
    // with the rest of its rules.
    friend class ContestRulesBase;

public:
    bool hasMultipliers() const override { return true; }
    void adjustScoreMultipliers(ScoreCounts& counts) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
};
