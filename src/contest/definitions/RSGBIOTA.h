#pragma once
#include "contest/ContestRulesBase.h"

class Exchange;

// The RSGB Islands On The Air contest: island stations send their IOTA reference, others "-";
// every reference counts once per band and mode.
class IOTA : public ContestRulesBase {
    QL_RULES_CLASS(IOTA)
public:
    // A reference as written with its hyphen ("EU-5", "EU-005") made the table's form (EU005);
    // any other text unchanged.
    static QString tidiedReference(const QString& text);
    // The group number of a reference, -1 when the text is none.
    static qint64 iotaNumber(const QString& reference);
    // Serial and reference as the Cabrillo line writes them: "0012 EU-005", "0003 ------".
    static QString formattedExchange(const Exchange& exchange);

    QString infoKind(const TransientQso& qso) const override;
    void reformatInfo(TransientQso& qso) override;
    // Only a claimed reference is looked up: a mainland station's "-" is no candidate.
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
