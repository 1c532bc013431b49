#pragma once
#include "contest/ContestRulesBase.h"

// RAC contests: Canadian stations send their province or territory, all others a serial;
// provinces and territories once per band and mode.
class RAC : public ContestRulesBase {
    QL_RULES_CLASS(RAC)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    // A Canadian call that is not of the VE0 (maritime) prefix.
    bool isCanadian(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureForStation() override;
};

class RACWinter : public RAC {
    QL_RULES_CLASS(RACWinter)
protected:
    using RAC::RAC;
};
class RACCanadaDay : public RAC {
    QL_RULES_CLASS(RACCanadaDay)
protected:
    using RAC::RAC;
};

// QRP-ARCI QSO party: CW, state, province or country and a member number or the power;
// members score more; states, provinces and countries once per band.
class QrpArciQsoParty : public ContestRulesBase {
    QL_RULES_CLASS(QrpArciQsoParty)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // The received power holds a member number: not empty and no "W" in it.
    static bool isMember(const TransientQso& qso);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
