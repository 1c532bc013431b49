/*
 * Declares the rules classes for the Alabama, Florida and Georgia parties, built on separate bases
 * for stations inside and outside the state. The classes override set-up and QSO points, and the
 * inside classes also override exchange validation and region multipliers. Constructors are
 * inherited and protected, so outside code cannot construct these classes directly through them.
 */
#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Alabama, Florida and Georgia.

class AlabamaQsoPartyOutsideAlabama : public QsoPartyOutside {
    QL_RULES_CLASS(AlabamaQsoPartyOutsideAlabama)
public:
    // Gives -1 for a QSO that is not viable, as do the other qsoPoints() overrides here.
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Florida from inside: counties, states, provinces and DX; multipliers per mode; the log's
// power weighs the score.
class FloridaQsoPartyInFlorida : public QsoPartyInside {
    QL_RULES_CLASS(FloridaQsoPartyInFlorida)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    // Overridden together with the two methods below, since an inside station receives county
    // codes as well as states and provinces.
    bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

// Counties are the multipliers, once per mode, and the power table is the same as inside.
class FloridaQsoPartyOutsideFlorida : public QsoPartyOutside {
    QL_RULES_CLASS(FloridaQsoPartyOutsideFlorida)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Works like the inside Florida class but with 4-character county codes, and sets neither country
// nor power multipliers.
class GeorgiaQsoPartyInGeorgia : public QsoPartyInside {
    QL_RULES_CLASS(GeorgiaQsoPartyInGeorgia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

// Counties are the multipliers, once per mode.
class GeorgiaQsoPartyOutsideGeorgia : public QsoPartyOutside {
    QL_RULES_CLASS(GeorgiaQsoPartyOutsideGeorgia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
