#pragma once
#include "contest/ContestRulesBase.h"

// RTTY and digital contests: SARTG, World Wide Digi, YB DX RTTY and the Mexico RTTY contest
// (the BARTG Sprint has a file of its own).

// Serial numbers; countries and the call areas of K, JA, VE and VK per band; two mandatory off
// periods.
class SARTGWWRTTY : public ContestRulesBase {
    QL_RULES_CLASS(SARTGWWRTTY)
public:
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

// The four-character grid; points by distance in steps of 3000 km; locator fields per band.
class WorldWideDigiDXContest : public ContestRulesBase {
    QL_RULES_CLASS(WorldWideDigiDXContest)
public:
    // The points of a distance in metres; -1 for a negative (unknown) one.
    static qint64 pointsForMetres(double metres);
    QString locatorMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Serial numbers; Indonesian prefixes and the other countries per band.
class YBDXRTTYContest : public ContestRulesBase {
    QL_RULES_CLASS(YBDXRTTYContest)
public:
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Mexican stations send their state, all others a serial; the states and the other countries
// per band.
class MexicoInternationalRTTYContest : public ContestRulesBase {
    QL_RULES_CLASS(MexicoInternationalRTTYContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
