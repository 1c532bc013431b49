#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// Contests tied to no sponsor: a grid-square contest on every contest band, a serial-number
// contest on the HF contest bands, and the log of a special-event station (report exchange,
// every band, no contest period for its QSOs).
class GenericGridContest : public ContestRulesBase {
    QL_RULES_CLASS(GenericGridContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class GenericSerialNumberContest : public ContestRulesBase {
    QL_RULES_CLASS(GenericSerialNumberContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<GenericSerialNumberPracticeGenerator> m_generator;
};

class SpecialEventStation : public ContestRulesBase {
    QL_RULES_CLASS(SpecialEventStation)
public:
    bool isSpecialEventStation() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
