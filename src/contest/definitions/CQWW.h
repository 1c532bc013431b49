#pragma once
#include "contest/ContestRulesBase.h"

// CQ World Wide DX contest, CW and phone: every entity of the full list and every CQ zone a
// multiplier on each band.
class CQWW : public ContestRulesBase {
    QL_RULES_CLASS(CQWW)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// CQ World Wide DX contest, RTTY: zones and entities as above, and the US states (without
// Alaska and Hawaii) with DC and the Canadian provinces from the stations there.
class CQWWRTTY : public ContestRulesBase {
    QL_RULES_CLASS(CQWWRTTY)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The points of a CQ contest QSO by the two stations' countries and continents; -1 when the
// QSO is not viable or a call maps to no entity.
namespace CQPoints {
enum class Table { WorldWide, Wpx, Rtty, RttyWpx };
qint64 points(const ContestRulesBase& rules, const TransientQso& qso, Table table);
} // namespace CQPoints
