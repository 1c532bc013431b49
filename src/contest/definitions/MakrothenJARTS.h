#pragma once
#include "contest/ContestRulesBase.h"

// The Makrothen RTTY contest: the grid square; each QSO scores its distance in kilometres,
// raised on 40 and 80 m; no multipliers.
class MakrothenRTTYContest : public ContestRulesBase {
    QL_RULES_CLASS(MakrothenRTTYContest)
public:
    // The points of a distance in whole kilometres on a band.
    static qint64 pointsForDistance(qint64 kilometres, quint64 band);
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEventTemplates();
};

// The JARTS WW RTTY contest: the operator's age; countries per band, except Japan, the United
// States, Canada and Australia, which count by call area.
class JARTSWWRTTYContest : public ContestRulesBase {
    QL_RULES_CLASS(JARTSWWRTTYContest)
public:
    // The sent age from the birth date setting on the program's clock; empty without a date.
    void reset() override;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents() {}
};

// The call-area multipliers of the RTTY contests: K, JA, VE and VK stations count by the
// country code and the call area's digit (K1, JA7, VE3, VK0).
namespace CallAreaMultipliers {
bool isCallAreaCountry(const ContestRulesBase& rules, const TransientQso& qso);
// The code, or none (and the error when asked) for a call of another country.
QString code(const ContestRulesBase& rules, const TransientQso& qso, QLError* error);
// Adds the code's record (a copy of the call's country record) to the rules' other table.
void update(ContestRulesBase& rules, const TransientQso& qso);
} // namespace CallAreaMultipliers
