#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// CQ WPX contest, CW and phone: serials, and every prefix once for the contest.
class CQWPX : public ContestRulesBase {
    QL_RULES_CLASS(CQWPX)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<CQWPXGenerator> m_generator;
};

// CQ WPX RTTY contest: as WPX, points doubled on 80 and 40 m.
class CQWWRTTYWPX : public ContestRulesBase {
    QL_RULES_CLASS(CQWWRTTYWPX)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
