#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of New Mexico, Nevada and Texas, and the Washington party (the Salmon Run).

// New Mexico from inside: counties, states (New Mexico's own included), provinces and every DX
// country; 5000 for each county the station sent from in 15 QSOs or more; the log's power
// weighs the score. A rover's repeated pairs of sent and received county count once.
class NewMexicoQsoPartyInNewMexico : public QsoPartyInside {
    QL_RULES_CLASS(NewMexicoQsoPartyInNewMexico)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class NewMexicoQsoPartyOutsideNewMexico : public QsoPartyOutside {
    QL_RULES_CLASS(NewMexicoQsoPartyOutsideNewMexico)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Nevada from inside: ARRL sections and counties; the United States with all its possessions
// and Canada are home, every other country a multiplier. Points by frequency: below 50 MHz
// SSB 2 and other modes 3, from 50 MHz on 1. No catalogue entry names this class.
class NevadaQsoPartyInNevada : public QsoPartyInside {
    QL_RULES_CLASS(NevadaQsoPartyInNevada)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

// Nevada from outside: a county counts once per band.
class NevadaQsoPartyOutsideNevada : public QsoPartyOutside {
    QL_RULES_CLASS(NevadaQsoPartyOutsideNevada)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Texas from inside: counties, other states and provinces; DX stations send their country
// but add no multiplier.
class TexasQsoPartyInTexas : public QsoPartyInside {
    QL_RULES_CLASS(TexasQsoPartyInTexas)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class TexasQsoPartyOutsideTexas : public QsoPartyOutside {
    QL_RULES_CLASS(TexasQsoPartyOutsideTexas)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// The Salmon Run from inside Washington: counties, other states, provinces and at most ten DX
// countries; 500 for the bonus station on CW and 500 on SSB.
class SalmonRunInWashington : public QsoPartyInside {
    QL_RULES_CLASS(SalmonRunInWashington)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class SalmonRunOutsideWashington : public QsoPartyOutside {
    QL_RULES_CLASS(SalmonRunOutsideWashington)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
