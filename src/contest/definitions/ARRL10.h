#pragma once
#include "contest/ContestRulesBase.h"

// ARRL 10-metre contest, CW and phone on 10 m: entrants in the United States or Canada, in
// Mexico, and elsewhere. States, provinces and Mexican states, and the other DXCC entities,
// are multipliers on each mode.
class ARRL10 : public ContestRulesBase {
    QL_RULES_CLASS(ARRL10)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool entrantIsUSOrCanada() const;
    bool entrantIsMexico() const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();

private:
    std::shared_ptr<const RegionTable> m_northRegions;  // states, DC and provinces
};
