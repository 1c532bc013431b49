#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of New Jersey, New York, Pennsylvania and Vermont.

// New Jersey from inside: counties, other states, provinces and DX (all countries one
// multiplier); the log's power weighs the score.
class NewJerseyQsoPartyInNewJersey : public QsoPartyInside {
    QL_RULES_CLASS(NewJerseyQsoPartyInNewJersey)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class NewJerseyQsoPartyOutsideNewJersey : public QsoPartyOutside {
    QL_RULES_CLASS(NewJerseyQsoPartyOutsideNewJersey)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// New York from inside: counties, states (New York's own included) and provinces; no DX
// multipliers. Digital QSOs logged as "Data" score 3.
class NewYorkQsoPartyInNewYork : public QsoPartyInside {
    QL_RULES_CLASS(NewYorkQsoPartyInNewYork)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class NewYorkQsoPartyOutsideNewYork : public QsoPartyOutside {
    QL_RULES_CLASS(NewYorkQsoPartyOutsideNewYork)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Pennsylvania from outside: serial numbers, points doubled at QRP power, 200 for every QSO
// with a bonus station.
class PennsylvaniaQsoPartyOutsidePennsylvania : public QsoPartyOutside {
    QL_RULES_CLASS(PennsylvaniaQsoPartyOutsidePennsylvania)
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

class VermontQsoPartyOutsideVermont : public QsoPartyOutside {
    QL_RULES_CLASS(VermontQsoPartyOutsideVermont)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
