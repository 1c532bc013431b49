#pragma once
#include "contest/ContestRulesBase.h"

class Exchange;

// The contests of the Belgian society.

// The UBA DX contest: Belgian stations give their section and prefix, the other European
// Union countries their country, once per band; the entry's mode comes from its name.
class UBADXContest : public ContestRulesBase {
    QL_RULES_CLASS(UBADXContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    QString countryMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    QString prefixMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isBelgian(const QString& call) const;
    bool isEuropeanUnion(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The UBA spring contests on 80 m, 6 m and 2 m: everybody works Belgian stations for 3 points
// and their section, once per mode; the entry's band and modes come from its name.
class UBASpring : public ContestRulesBase {
    QL_RULES_CLASS(UBASpring)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // One side of a line: the serial of at least four digits and the section ("---" when the
    // info is no three-letter code).
    static QString formattedExchange(const Exchange& exchange);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
