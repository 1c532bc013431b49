#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Missouri, Nebraska, North Dakota, South Dakota and Oklahoma.

// Missouri from inside: DX countries count together as one multiplier.
class MissouriQsoPartyInMissouri : public QsoPartyInside {
    QL_RULES_CLASS(MissouriQsoPartyInMissouri)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100, and 100 more for each of the two bonus stations worked.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class MissouriQsoPartyOutsideMissouri : public QsoPartyOutside {
    QL_RULES_CLASS(MissouriQsoPartyOutsideMissouri)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100, and 100 more for each of the two bonus stations worked.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Nebraska (outside only): the log's power weighs the score.
class NebraskaQsoPartyOutsideNebraska : public QsoPartyOutside {
    QL_RULES_CLASS(NebraskaQsoPartyOutsideNebraska)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 100 for the first bonus station worked, 50 for each of the other six.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

class NorthDakotaQsoPartyOutsideNorthDakota : public QsoPartyOutside {
    QL_RULES_CLASS(NorthDakotaQsoPartyOutsideNorthDakota)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

class SouthDakotaQsoPartyOutsideSouthDakota : public QsoPartyOutside {
    QL_RULES_CLASS(SouthDakotaQsoPartyOutsideSouthDakota)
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

// Oklahoma from inside: every DX country counts; county activation bonus.
class OklahomaQsoPartyInOklahoma : public QsoPartyInside {
    QL_RULES_CLASS(OklahomaQsoPartyInOklahoma)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 500 for every Oklahoma county the station sent from in 10 or more QSOs.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class OklahomaQsoPartyOutsideOklahoma : public QsoPartyOutside {
    QL_RULES_CLASS(OklahomaQsoPartyOutsideOklahoma)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
