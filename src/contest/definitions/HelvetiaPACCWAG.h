#pragma once
#include "contest/ContestRulesBase.h"

// The Helvetia contest (Swiss cantons), the PACC contest (Dutch provinces) and the Worked All
// Germany contest (DOK districts): national contests in which the home stations give region
// multipliers. The side of the entrant is fixed by the class, never by the contest name.

// What both sides of the Helvetia contest share: every station may be worked, a Swiss one
// scores 10; countries and cantons count once per band, whatever the mode.
class Helvetia : public ContestRulesBase {
    friend class ContestRulesBase;

public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isSwitzerland(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// A Swiss entrant sends its canton.
class HelvetiaInSwitzerland : public Helvetia {
    QL_RULES_CLASS(HelvetiaInSwitzerland)
protected:
    using Helvetia::Helvetia;
    void initialize() override;
};

// Everybody else sends a serial number.
class HelvetiaOutsideSwitzerland : public Helvetia {
    QL_RULES_CLASS(HelvetiaOutsideSwitzerland)
protected:
    using Helvetia::Helvetia;
    void initialize() override;
};

// The PACC contest for entrants outside the Netherlands: only Dutch stations count, one point
// each, their provinces per band and mode.
class PACC : public ContestRulesBase {
    QL_RULES_CLASS(PACC)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isDutch(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The Worked All Germany contest: bands and dupes of both sides.
class WorkedAllGermanyContest : public ContestRulesBase {
    friend class ContestRulesBase;

public:
    bool isGermany(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Entrants outside Germany work German stations for 3 points and their DOK district (the
// first letter of the DOK); "NM" (no member) gives no multiplier.
class WorkedAllGermanyOutsideGermany : public WorkedAllGermanyContest {
    QL_RULES_CLASS(WorkedAllGermanyOutsideGermany)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using WorkedAllGermanyContest::WorkedAllGermanyContest;
    void initialize() override;
};
