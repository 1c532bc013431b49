#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB 160 m contest: 2 points a QSO and, in place of multipliers, a bonus of 5 for each
// UK district and each non-UK entity worked.
class RSGB160mContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB160mContest)
public:
    std::shared_ptr<const RegionTable> infoForDistrictCode() const;
    std::shared_ptr<const AlternateCodeMap> districtCodeForAlternateDistrictCode() const;
    std::shared_ptr<const CountryTable> infoForCountryCode() const;

    bool hasMultipliers() const override { return false; }
    QString infoKind(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    std::shared_ptr<const CountryTable> m_countries;
};

// The RSGB 160 m Club Calls contest: points by the worked station's club status.
class RSGBClubCalls : public ContestRulesBase {
    QL_RULES_CLASS(RSGBClubCalls)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
