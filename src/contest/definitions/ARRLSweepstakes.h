#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// ARRL Sweepstakes, CW or phone: serial, precedence, call, check and section; two points a
// QSO, each station once and each section once for the contest.
class ARRLSweepstakes : public ContestRulesBase {
    QL_RULES_CLASS(ARRLSweepstakes)
public:
    bool hasSectionMultipliers() const override { return true; }
    // Other parts of the program adapt to this contest (section check-off list, the entry
    // line's jump from the call to the serial at a space); subclasses keep the identity.
    bool isARRLSweepstakes() const override { return true; }

    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<ARRLSweepstakesPracticeGenerator> m_generator;
};

// The entry line's traits of a rules object: whether a space typed in the call field moves to
// the serial field, and whether cut digits typed in the info field may be a serial.
namespace EntryTraits {
bool spaceInCallMovesToSerial(const ContestRulesBase& rules);
bool infoMightBeSerial(const ContestRulesBase& rules);
} // namespace EntryTraits
