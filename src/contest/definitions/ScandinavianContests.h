#pragma once
#include <QStringList>

#include "contest/ContestRulesBase.h"

// The Scandinavian Activity Contest: stations outside Scandinavia work Scandinavian ones and
// count the Scandinavian call areas; Scandinavian stations work the rest of the world and
// count its countries.
class ScandinavianActivityContest : public ContestRulesBase {
    QL_RULES_CLASS(ScandinavianActivityContest)
public:
    static const QStringList& scandinavianCountryCodes();
    // The country code and, except for OH0 and OJ0, the call area's digit; empty without a country.
    QString callAreaCode(const TransientQso& qso) const;

    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

// The Swedish Monthly Test: serial and six-character locator on 80 and 40 m; squares per band.
class SwedishMonthlyTest : public ContestRulesBase {
    QL_RULES_CLASS(SwedishMonthlyTest)
public:
    bool couldBeLocatorMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
