#pragma once
#include "contest/ContestRulesBase.h"

// ARRL 160-metre contest: stations in ARRL and RAC sections work everyone, the others work
// only them. Sections, and for domestic entrants the other DXCC entities, are multipliers.
class ARRL160 : public ContestRulesBase {
    QL_RULES_CLASS(ARRL160)
public:
    bool hasSectionMultipliers() const override { return true; }
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureForStation() override;

private:
    // The own call is in the states, their territories or Canada (asked afresh each time).
    bool ownCallIsDomestic() const;
};
