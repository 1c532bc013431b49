#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Michigan, Minnesota, Ohio and Wisconsin.

class MichiganQsoPartyInMichigan : public QsoPartyInside {
    QL_RULES_CLASS(MichiganQsoPartyInMichigan)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class MichiganQsoPartyOutsideMichigan : public QsoPartyOutside {
    QL_RULES_CLASS(MichiganQsoPartyOutsideMichigan)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Names in the exchange; every phone and every digital mode is a mode of its own for dupes.
class MinnesotaQsoPartyInMinnesota : public QsoPartyInside {
    QL_RULES_CLASS(MinnesotaQsoPartyInMinnesota)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class MinnesotaQsoPartyOutsideMinnesota : public QsoPartyOutside {
    QL_RULES_CLASS(MinnesotaQsoPartyOutsideMinnesota)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Multipliers once per mode.
class OhioQsoPartyInOhio : public QsoPartyInside {
    QL_RULES_CLASS(OhioQsoPartyInOhio)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class OhioQsoPartyOutsideOhio : public QsoPartyOutside {
    QL_RULES_CLASS(OhioQsoPartyOutsideOhio)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Call and county only; the log's power weighs the score.
class WisconsinQsoPartyInWisconsin : public QsoPartyInside {
    QL_RULES_CLASS(WisconsinQsoPartyInWisconsin)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // CW and digital QSOs share a dupe key; phone has its own.
    using ContestRulesBase::qsoHash;
    QString qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class WisconsinQsoPartyOutsideWisconsin : public QsoPartyOutside {
    QL_RULES_CLASS(WisconsinQsoPartyOutsideWisconsin)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // CW and digital QSOs share a dupe key; phone has its own.
    using ContestRulesBase::qsoHash;
    QString qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
