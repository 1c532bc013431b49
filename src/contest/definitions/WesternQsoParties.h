#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Arizona, California, Colorado and Idaho.

// Arizona from inside: counties, states, provinces and DX countries, each once per band and
// mode; a QSO whose information fails the check is not viable.
class ArizonaQsoPartyInArizona : public QsoPartyInside {
    QL_RULES_CLASS(ArizonaQsoPartyInArizona)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class ArizonaQsoPartyOutsideArizona : public QsoPartyOutside {
    QL_RULES_CLASS(ArizonaQsoPartyOutsideArizona)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// California from inside: serials; the own counties count as "CA", at most 58 regions.
class CaliforniaQsoPartyInCalifornia : public QsoPartyInside {
    QL_RULES_CLASS(CaliforniaQsoPartyInCalifornia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class CaliforniaQsoPartyOutsideCalifornia : public QsoPartyOutside {
    QL_RULES_CLASS(CaliforniaQsoPartyOutsideCalifornia)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// Colorado from inside: names; scored mode by mode (the sum over bands of points times that
// band's multipliers); DX QSOs score double; two bonus stations.
class ColoradoQsoPartyInColorado : public QsoPartyInside {
    QL_RULES_CLASS(ColoradoQsoPartyInColorado)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    // 500 for every QSO with either bonus station.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // 1 for SSB, 2 for another mode; doubled for a station outside the home countries.
    qint64 pointsHelper(const TransientQso& qso) const;

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class ColoradoQsoPartyOutsideColorado : public QsoPartyOutside {
    QL_RULES_CLASS(ColoradoQsoPartyOutsideColorado)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

class IdahoQsoPartyInIdaho : public QsoPartyInside {
    QL_RULES_CLASS(IdahoQsoPartyInIdaho)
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

class IdahoQsoPartyOutsideIdaho : public QsoPartyOutside {
    QL_RULES_CLASS(IdahoQsoPartyOutsideIdaho)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
