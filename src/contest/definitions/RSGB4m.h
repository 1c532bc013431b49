#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB 4 m contests: report, serial and six-character locator on 4 m, one point per
// kilometre plus one. April's period is fixed by the class; September's length only.
class RSGB4mContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB4mContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class RSGB4mContestApril : public RSGB4mContest {
    QL_RULES_CLASS(RSGB4mContestApril)
protected:
    using RSGB4mContest::RSGB4mContest;
    void initialize() override;
    void configureEvents();
};

class RSGB4mContestSeptember : public RSGB4mContest {
    QL_RULES_CLASS(RSGB4mContestSeptember)
protected:
    using RSGB4mContest::RSGB4mContest;
    void initialize() override;
    void configureEvents();
};
