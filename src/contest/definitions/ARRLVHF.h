#pragma once
#include "contest/ContestRulesBase.h"

// The ARRL VHF contests (January, June, September): grids are exchanged, points go by band,
// grid squares are the multipliers per band and rovers count again from each new grid.
class ARRLVHF : public ContestRulesBase {
    QL_RULES_CLASS(ARRLVHF)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The ARRL 222 MHz and Up Distance Contest: six-character grids, points are the distance in
// kilometres times a band factor, no multipliers.
class ARRL125cmAndUp : public ContestRulesBase {
    QL_RULES_CLASS(ARRL125cmAndUp)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

    // Points of a QSO on the band over the distance (metres; negative when unknown), -1 on a
    // band that scores nothing.
    static qint64 pointsForDistance(quint64 band, double metres);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
