#pragma once
#include "contest/ContestRulesBase.h"

// CQ 160-metre contest: stations in the United States and Canada send their state or
// province, the others their CQ zone; states, provinces and the other entities are
// multipliers.
class CQ160 : public ContestRulesBase {
    QL_RULES_CLASS(CQ160)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureForStation() override;
};

// CQ World Wide VHF contest on 6 m and 2 m: grids are exchanged, grid squares are the
// multipliers per band, and rovers count again from each new grid.
class CQWWVHF : public ContestRulesBase {
    QL_RULES_CLASS(CQWWVHF)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
