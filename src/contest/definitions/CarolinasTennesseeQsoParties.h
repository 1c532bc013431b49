#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of North Carolina, South Carolina and Tennessee.

// North Carolina from inside: counties, states and DC, fourteen provinces and DX (all
// countries one multiplier); six bonus stations.
class NorthCarolinaQsoPartyInNorthCarolina : public QsoPartyInside {
    QL_RULES_CLASS(NorthCarolinaQsoPartyInNorthCarolina)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 50 for each bonus station worked, 200 more when all six were.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class NorthCarolinaQsoPartyOutsideNorthCarolina : public QsoPartyOutside {
    QL_RULES_CLASS(NorthCarolinaQsoPartyOutsideNorthCarolina)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// South Carolina from outside: a county counts once per mode; 250 for each band and mode on
// which a bonus station was worked.
class SouthCarolinaQsoPartyOutsideSouthCarolina : public QsoPartyOutside {
    QL_RULES_CLASS(SouthCarolinaQsoPartyOutsideSouthCarolina)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Tennessee from inside: multipliers per band; every country but the United States and
// Canada counts (Hawaii and Alaska as countries); the county records of its region table are
// its own copies, titled "TN Counties".
class TennesseeQsoPartyInTennessee : public QsoPartyInside {
    QL_RULES_CLASS(TennesseeQsoPartyInTennessee)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100 for every QSO with the bonus station.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

    // The Tennessee counties as the inside party lists them: copies of the county records
    // titled "TN Counties" (the shared table keeps its own title). Built once.
    static const RegionTable& retitledCounties();

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class TennesseeQsoPartyOutsideTennessee : public QsoPartyOutside {
    QL_RULES_CLASS(TennesseeQsoPartyOutsideTennessee)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
