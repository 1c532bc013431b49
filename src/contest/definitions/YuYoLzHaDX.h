#pragma once
#include "contest/ContestRulesBase.h"

// The DX contests of the Serbian, Romanian, Bulgarian and Hungarian societies: home stations
// send their county or district, everybody else a serial number (a zone in the LZ contest).
// The same rules serve every entrant; multipliers count once per band, whatever the mode.

class YUDXContest : public ContestRulesBase {
    QL_RULES_CLASS(YUDXContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class YODX : public ContestRulesBase {
    QL_RULES_CLASS(YODX)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isRomania(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Bulgarian districts are other multipliers; every QSO gives the zone of its info, or of the
// station's country when the info is no zone.
class LZDXContest : public ContestRulesBase {
    QL_RULES_CLASS(LZDXContest)
public:
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QString zoneMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isBulgarian(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class HungarianDXContest : public ContestRulesBase {
    QL_RULES_CLASS(HungarianDXContest)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isHungarian(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
