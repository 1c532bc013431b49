#pragma once
#include "contest/ContestRulesBase.h"

// Everyday logging outside contests: every band and mode, a station once per band and mode,
// every country a multiplier per band and mode; received info, name and precedence may be
// empty and QSOs are never outside a contest period.
class GeneralLogging : public ContestRulesBase {
    QL_RULES_CLASS(GeneralLogging)
public:
    bool isGeneralLogging() const override { return true; }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
