#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB International DX contest, worked from both sides. Stations in the UK and the
// Crown Dependencies count countries, and the call areas of six large entities in their
// place; stations elsewhere count the prefixes of the UK stations they work.
class RSGBInternationalDXContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGBInternationalDXContest)
public:
    // The seven entities of the United Kingdom and the Crown Dependencies.
    static const QStringList& ukCDEntityCodes();
    // The six entities that count by call area instead of as countries.
    static const QStringList& specialEntityCodes();

    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    QString entityOf(const QString& call) const;
};

class RSGBDXContestInUnitedKingdom : public RSGBInternationalDXContest {
    QL_RULES_CLASS(RSGBDXContestInUnitedKingdom)
public:
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using RSGBInternationalDXContest::RSGBInternationalDXContest;
    void initialize() override;
};

class RSGBDXContestOutsideUnitedKingdom : public RSGBInternationalDXContest {
    QL_RULES_CLASS(RSGBDXContestOutsideUnitedKingdom)
public:
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    QString prefixMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using RSGBInternationalDXContest::RSGBInternationalDXContest;
    void initialize() override;
};
