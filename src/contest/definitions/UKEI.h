#pragma once
#include <memory>
#include <QStringList>

#include "contest/ContestRulesBase.h"

// The UKEI DX contest: UK and Irish stations send their district, others serials only;
// districts and entities are the multipliers.
class UKEIDXContest : public ContestRulesBase {
    QL_RULES_CLASS(UKEIDXContest)
public:
    static const QStringList& ukeiEntityCodes();
    static const QStringList& ukEntityCodes();
    bool isUnitedKingdomOrIreland(const QString& call) const;
    bool isUnitedKingdom(const QString& call) const;
    // 01:00 to 04:59 UTC.
    static bool timePeriodBonus(const TransientQso& qso);

    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

// The UKEICC 80 m contests: locators, points by distance, 15 for the club's own stations.
class UKEICC80m : public ContestRulesBase {
    QL_RULES_CLASS(UKEICC80m)
public:
    // The club's own calls, each worth 15 points: read from the bonus-station file when the
    // rules are made (none as shipped).
    QStringList bonusStations() const { return *m_bonusStations; }
    static qint64 pointsForDistance(double metres);

    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    // Fixed at initialisation.
    std::shared_ptr<const QStringList> m_bonusStations = std::make_shared<const QStringList>();
};
