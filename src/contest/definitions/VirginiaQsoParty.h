#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The Virginia QSO party (serial numbers; mobiles and rovers score more) and the West Virginia
// QSO party.

class VirginiaQsoPartyInVirginia : public QsoPartyInside {
    QL_RULES_CLASS(VirginiaQsoPartyInVirginia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    // County activation: 100 per county sent from, when the station sent from two or more.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // A station operating from two or more counties earns a multiplier for each county it sent
    // from at least 10 times and no QSO received.
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class VirginiaQsoPartyOutsideVirginia : public QsoPartyOutside {
    QL_RULES_CLASS(VirginiaQsoPartyOutsideVirginia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

class WestVirginiaQsoPartyOutsideWestVirginia : public QsoPartyOutside {
    QL_RULES_CLASS(WestVirginiaQsoPartyOutsideWestVirginia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100 for every QSO with the bonus station of the bonus-station file.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
