#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Ontario and Quebec. Multipliers count once per band; the simulator has
// no exchange generator for them.

// Ontario from inside: Ontario counties, states and DC, provinces and DX countries; 10 for
// every QSO with one of the bonus stations.
class OntarioQsoPartyInOntario : public QsoPartyInside {
    QL_RULES_CLASS(OntarioQsoPartyInOntario)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    PracticeExchangeGenerator* practiceGenerator() const override { return nullptr; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    // The contest keeps the bands and modes every rules object starts with.
    void configureEvents() override {}
};

class OntarioQsoPartyOutsideOntario : public QsoPartyOutside {
    QL_RULES_CLASS(OntarioQsoPartyOutsideOntario)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    PracticeExchangeGenerator* practiceGenerator() const override { return nullptr; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override {}
};

// Quebec from inside: administrative regions, states and DC, provinces (Quebec's own
// included) and DX (all countries one multiplier).
class QuebecQsoPartyInQuebec : public QsoPartyInside {
    QL_RULES_CLASS(QuebecQsoPartyInQuebec)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    PracticeExchangeGenerator* practiceGenerator() const override { return nullptr; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class QuebecQsoPartyOutsideQuebec : public QsoPartyOutside {
    QL_RULES_CLASS(QuebecQsoPartyOutsideQuebec)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    PracticeExchangeGenerator* practiceGenerator() const override { return nullptr; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
