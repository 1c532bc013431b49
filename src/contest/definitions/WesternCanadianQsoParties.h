#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of British Columbia and of the Canadian Prairies (Manitoba, Saskatchewan and
// Alberta). Their counties are districts.

// British Columbia from inside: districts, states and DC and provinces, each once per band
// and mode; 20 for every QSO with the bonus station.
class BritishColumbiaQsoPartyInBC : public QsoPartyInside {
    QL_RULES_CLASS(BritishColumbiaQsoPartyInBC)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class BritishColumbiaQsoPartyOutsideBC : public QsoPartyOutside {
    QL_RULES_CLASS(BritishColumbiaQsoPartyOutsideBC)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// The Canadian Prairies from inside: a district counts as its province, once per band; other
// provinces and states count by their codes. A district must belong to the province of the
// station's call.
class CanadianPrairiesQsoPartyInCP : public QsoPartyInside {
    QL_RULES_CLASS(CanadianPrairiesQsoPartyInCP)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;

    // The Prairies province ("AB", "SK", "MB") of a call: the one the country file places it
    // in; when the file's Canadian record names no province, the one its prefix gives. Empty
    // for a call of no Prairies province.
    static QString prairiesProvinceForCall(const QString& call);

protected:
    using QsoPartyInside::QsoPartyInside;
    void initialize() override;
    void configureEvents() override;
};

class CanadianPrairiesQsoPartyOutsideCP : public QsoPartyOutside {
    QL_RULES_CLASS(CanadianPrairiesQsoPartyOutsideCP)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
