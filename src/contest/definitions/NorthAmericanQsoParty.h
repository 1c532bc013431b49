#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// North American QSO Party: name and location; US states, DC and Canadian provinces are
// region multipliers and the other North American countries country multipliers, per band.
class NorthAmericanQsoParty : public ContestRulesBase {
    QL_RULES_CLASS(NorthAmericanQsoParty)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class NorthAmericanQsoPartyCW : public NorthAmericanQsoParty {
    QL_RULES_CLASS(NorthAmericanQsoPartyCW)
public:
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using NorthAmericanQsoParty::NorthAmericanQsoParty;
    void initialize() override;
    void configureEvents();

private:
    PracticeGeneratorSlot<NorthAmericaQsoPartyCwPracticeDelegate> m_generator;
};

class NorthAmericanQsoPartySSB : public NorthAmericanQsoParty {
    QL_RULES_CLASS(NorthAmericanQsoPartySSB)
protected:
    using NorthAmericanQsoParty::NorthAmericanQsoParty;
};

// The shared region table of both North American contests: states with DC, then provinces.
std::shared_ptr<RegionTable> northAmericanRegionTable();
