#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Arkansas, Kentucky and Louisiana.

// Arkansas (outside only).
class ArkansasQsoPartyOutsideArkansas : public QsoPartyOutside {
    QL_RULES_CLASS(ArkansasQsoPartyOutsideArkansas)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 200 for every QSO with the bonus station.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Kentucky from inside: the log's power weighs the score.
class KentuckyQsoPartyInKentucky : public QsoPartyInside {
    QL_RULES_CLASS(KentuckyQsoPartyInKentucky)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100, plus 100 for every QSO with the bonus station.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    // Every distinct QSO with a Kentucky county is an other multiplier of its own, keyed by its
    // dupe key.
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class KentuckyQsoPartyOutsideKentucky : public QsoPartyOutside {
    QL_RULES_CLASS(KentuckyQsoPartyOutsideKentucky)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100, plus 100 for every QSO with the bonus station.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Louisiana: parishes; multipliers once per band and mode.
class LouisianaQsoPartyInLouisiana : public QsoPartyInside {
    QL_RULES_CLASS(LouisianaQsoPartyInLouisiana)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100 once the bonus station is worked.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class LouisianaQsoPartyOutsideLouisiana : public QsoPartyOutside {
    QL_RULES_CLASS(LouisianaQsoPartyOutsideLouisiana)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100 once the bonus station is worked.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
