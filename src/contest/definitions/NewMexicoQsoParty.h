#pragma once
#include "contest/ContestRulesBase.h"

// The New Mexico QSO party for stations in New Mexico. So far the class holds what the score
// engine asks of it: a rover's repeated pairs of sent and received county count once. The rest
// of its rules and its registration in the catalogue come with the contest itself.
class NewMexicoQsoPartyInNewMexico : public ContestRulesBase {
    // Made with ContestRulesBase::create<NewMexicoQsoPartyInNewMexico>; it takes QL_RULES_CLASS and its registration
    // with the rest of its rules.
    friend class ContestRulesBase;

public:
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using ContestRulesBase::ContestRulesBase;
};
