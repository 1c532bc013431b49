/*
 * Declares four rule sets, an inside and an outside one for each of two areas. The inside classes
 * override the kind and multiplier lookups because a received county code may belong to another
 * party and must be reduced to its state. The outside classes leave those lookups to their base
 * and supply points, setup and bands.
 */
#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The New England and Seventh Call Area QSO parties, held on one weekend with the Indiana and
// Delaware parties: inside stations log the state-county codes of all four.

class NewEnglandQsoPartyInNewEngland : public QsoPartyInside {
    QL_RULES_CLASS(NewEnglandQsoPartyInNewEngland)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString appendLocationHashToHash(const QString& key, const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

// Needs no code lookup of its own, since its multipliers are the New England counties as received.
class NewEnglandQsoPartyOutsideNewEngland : public QsoPartyOutside {
    QL_RULES_CLASS(NewEnglandQsoPartyOutsideNewEngland)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Leaves the location key and the region multiplier test to its base, unlike the New England
// inside class.
class SeventhCallAreaQsoPartyInW7 : public QsoPartyInside {
    QL_RULES_CLASS(SeventhCallAreaQsoPartyInW7)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class SeventhCallAreaQsoPartyOutsideW7 : public QsoPartyOutside {
    QL_RULES_CLASS(SeventhCallAreaQsoPartyOutsideW7)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
