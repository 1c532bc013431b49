#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/QsoPartyBases.h"

// A state QSO party that has no class of its own: states and provinces are region
// multipliers, a United States station's county (any longer text) an "other" multiplier
// learnt from the log, and DX countries country multipliers.
class GenericQsoParty : public ContestRulesBase {
    QL_RULES_CLASS(GenericQsoParty)
public:
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The Maine QSO party, one class for every station: Maine counties score 2, and states,
// provinces, Maine counties and every country are multipliers per band and mode.
class MaineQsoParty : public ContestRulesBase {
    QL_RULES_CLASS(MaineQsoParty)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    QString infoKind(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The Hawaii QSO party for stations outside Hawaii: Hawaiian districts per band.
class HawaiiQsoParty : public QsoPartyOutside {
    QL_RULES_CLASS(HawaiiQsoParty)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
