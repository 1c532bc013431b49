#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// The European HF Championship: European stations work European stations; the exchange is a
// report and the two-digit year of first licence; each year counts once per band.
class EuropeanHFChampionship : public ContestRulesBase {
    QL_RULES_CLASS(EuropeanHFChampionship)
public:
    PracticeExchangeGenerator* practiceGenerator() const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<EuropeanHFChampionshipPracticeGenerator> m_generator;
};

// The ES Open HF Championship: only Estonian stations count, once per band, mode and clock
// hour; Estonian prefixes per band and mode.
class ESOpenHFChampionship : public ContestRulesBase {
    QL_RULES_CLASS(ESOpenHFChampionship)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    using ContestRulesBase::qsoHash;
    QString qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const override;
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
