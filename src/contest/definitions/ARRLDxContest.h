#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// ARRL International DX contest: stations in the United States and Canada work the rest of
// the world and each side works only the other. Three points a QSO on both sides.
class ARRLDxContest : public ContestRulesBase {
    QL_RULES_CLASS(ARRLDxContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<ARRLDxPracticeGenerator> m_generator;
};

// The side in the United States and Canada: every other DXCC entity a multiplier per band.
class ARRLDxContestInside : public ARRLDxContest {
    QL_RULES_CLASS(ARRLDxContestInside)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // A received power in its Cabrillo form: "KW" and its kin become "1000", letters O
    // digits, watts dropped; padded or cut to 6.
    static QString sanitizePower(const QString& power);

protected:
    using ARRLDxContest::ARRLDxContest;
    void initialize() override;
};

// The side outside: the states (contiguous and DC) and provinces worked are the multipliers.
class ARRLDxContestOutside : public ARRLDxContest {
    QL_RULES_CLASS(ARRLDxContestOutside)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ARRLDxContest::ARRLDxContest;
    void initialize() override;
};
