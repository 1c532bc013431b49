#pragma once
#include <QStringList>

#include "contest/ContestRulesBase.h"

// The European Union DX contest: stations of the Union send their EU region, all others their
// ITU zone, both in the info field. Countries and regions count once per band, whatever the
// mode.
class EuropeanUnionDXContest : public ContestRulesBase {
    friend class ContestRulesBase;

public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // The received info is a region code.
    bool isEURegion(const TransientQso& qso) const;
    const QStringList& europeanUnionCountryCodes() const { return m_europeanUnionCountryCodes; }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    bool isSameCountry(const TransientQso& qso) const;
    bool isSameContinent(const TransientQso& qso) const;

private:
    QStringList m_europeanUnionCountryCodes;
};

// An entrant in the Union sends its region; the own country scores 2 before anything else.
class EuropeanUnionDXContestInEuropeanUnion : public EuropeanUnionDXContest {
    QL_RULES_CLASS(EuropeanUnionDXContestInEuropeanUnion)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using EuropeanUnionDXContest::EuropeanUnionDXContest;
    void initialize() override;
};

// Everybody else sends the ITU zone; any region scores 10.
class EuropeanUnionDXContestOutsideEuropeanUnion : public EuropeanUnionDXContest {
    QL_RULES_CLASS(EuropeanUnionDXContestOutsideEuropeanUnion)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using EuropeanUnionDXContest::EuropeanUnionDXContest;
    void initialize() override;
};
