/*
 * Declares an inside and an outside rules class for each of four state QSO parties. The side is
 * fixed by the base class, QsoPartyInside or QsoPartyOutside, whose constructors are inherited
 * unchanged. Each class overrides the same three methods: initialize for area and multipliers,
 * configureEvents for bands, and qsoPoints for the value of a single QSO.
 */
#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Illinois, Indiana, Iowa and Kansas: the inside classes count the own
// counties as region multipliers of their own.

class IllinoisQsoPartyInIllinois : public QsoPartyInside {
    QL_RULES_CLASS(IllinoisQsoPartyInIllinois)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

// Shares bands and points with the inside class but counts only Illinois counties as region
// multipliers.
class IllinoisQsoPartyOutsideIllinois : public QsoPartyOutside {
    QL_RULES_CLASS(IllinoisQsoPartyOutsideIllinois)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Multipliers count per mode here and in the outside class, so changing that flag on one side
// alone would split the two.
class IndianaQsoPartyInIndiana : public QsoPartyInside {
    QL_RULES_CLASS(IndianaQsoPartyInIndiana)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class IndianaQsoPartyOutsideIndiana : public QsoPartyOutside {
    QL_RULES_CLASS(IndianaQsoPartyOutsideIndiana)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Uses the longest band list of the four states, shared with the outside class.
class IowaQsoPartyInIowa : public QsoPartyInside {
    QL_RULES_CLASS(IowaQsoPartyInIowa)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class IowaQsoPartyOutsideIowa : public QsoPartyOutside {
    QL_RULES_CLASS(IowaQsoPartyOutsideIowa)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Has its own points scale, in which SSB gives 2 and other modes 3.
class KansasQsoPartyInKansas : public QsoPartyInside {
    QL_RULES_CLASS(KansasQsoPartyInKansas)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class KansasQsoPartyOutsideKansas : public QsoPartyOutside {
    QL_RULES_CLASS(KansasQsoPartyOutsideKansas)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
