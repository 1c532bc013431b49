#pragma once
#include "contest/ContestRulesBase.h"

// The OK-OM DX contest: Czech and Slovak stations score 10 and give their district; countries
// and districts count once per band. The two entries differ in the country list their calls
// are looked up in, in their info handling and in a missing own country.

// The SSB contest: calls are looked up in the list with the WAE-only entities.
class OK_OMDXContestSSB : public ContestRulesBase {
    QL_RULES_CLASS(OK_OMDXContestSSB)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void p_configureEvents();
};

// The CW contest (and logs of the old name "OK-OM DX Contest"): calls are looked up in the
// DXCC list; the info may be a serial number.
class OK_OMDXContestCW : public ContestRulesBase {
    QL_RULES_CLASS(OK_OMDXContestCW)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isOKorOM(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
