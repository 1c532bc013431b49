#pragma once
#include "contest/ContestRulesBase.h"

// South America 10 m contest: CQ zones, and prefixes of QSOs across the South American
// boundary; one band, so one QSO per station.
class SouthAmerica10mContest : public ContestRulesBase {
    QL_RULES_CLASS(SouthAmerica10mContest)
public:
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// World Wide South America CW contest: zones and countries per band, South America scores more.
class WorldWideSouthAmericaCWContest : public ContestRulesBase {
    QL_RULES_CLASS(WorldWideSouthAmericaCWContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// World Wide Sideband Activity contest: points by the operator category sent, prefixes once.
class WorldWideSidebandActivityContest : public ContestRulesBase {
    QL_RULES_CLASS(WorldWideSidebandActivityContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// CQMM DX contest: continent and category letter; countries once, South American prefixes once
// per band.
class CQMMDXContest : public ContestRulesBase {
    QL_RULES_CLASS(CQMMDXContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    void makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                           const QString& mode, RulesKey& key) const override;
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    QString prefixMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // An info of a category that scores the most: it ends in M, Q or Y. One pattern for the
    // process, compiled on first use.
    static bool isSpecialCategory(const QString& info);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
