#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB VHF contests with UK district multipliers: report, serial, six-character locator
// and, from UK stations, a district code ("--" from the others); one point per kilometre plus
// one, times the countries and districts worked (M1, once in the contest) or the countries,
// districts and locator squares worked on each band (M3).
class RSGBM1ContestBase : public ContestRulesBase {
    QL_RULES_CLASS(RSGBM1ContestBase)
public:
    // The call's entity is one of the UK's; a call without one is not.
    bool isUnitedKingdom(const QString& call) const;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

    // What the M1 and M3 contests share.
    static void configureDistrictExchange(ContestRulesBase& rules);
    static bool isUnitedKingdom(const ContestRulesBase& rules, const QString& call);
    static QString districtInfoKind(const ContestRulesBase& rules, const TransientQso& qso);
    static bool couldBeDistrict(const ContestRulesBase& rules, const TransientQso& qso);
    static void appendDistrictLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    // The catalogue's period with the class's duration, and the contest's band and modes.
    void configureContest(quint64 band, double duration, const QStringList& modes);
};

class RSGBM3ContestBase : public ContestRulesBase {
    QL_RULES_CLASS(RSGBM3ContestBase)
public:
    bool isUnitedKingdom(const QString& call) const;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureContest(quint64 band, double duration, const QStringList& modes);
};

class RSGB4mCWContest : public RSGBM1ContestBase {
    QL_RULES_CLASS(RSGB4mCWContest)
protected:
    using RSGBM1ContestBase::RSGBM1ContestBase;
    void initialize() override;
};

class RSGB2mMayContest : public RSGBM1ContestBase {
    QL_RULES_CLASS(RSGB2mMayContest)
protected:
    using RSGBM1ContestBase::RSGBM1ContestBase;
    void initialize() override;
};

class RSGB4mTrophyContest : public RSGBM1ContestBase {
    QL_RULES_CLASS(RSGB4mTrophyContest)
protected:
    using RSGBM1ContestBase::RSGBM1ContestBase;
    void initialize() override;
};

class RSGBVHFLP2m : public RSGBM3ContestBase {
    QL_RULES_CLASS(RSGBVHFLP2m)
protected:
    using RSGBM3ContestBase::RSGBM3ContestBase;
    void initialize() override;
    void configureEvents();
};

class RSGBVHFLP70cm : public RSGBM3ContestBase {
    QL_RULES_CLASS(RSGBVHFLP70cm)
protected:
    using RSGBM3ContestBase::RSGBM3ContestBase;
    void initialize() override;
    void configureEvents();
};

class RSGB6mAprilContest : public RSGBM3ContestBase {
    QL_RULES_CLASS(RSGB6mAprilContest)
protected:
    using RSGBM3ContestBase::RSGBM3ContestBase;
    void initialize() override;
};

class RSGB6mAFSContest : public RSGBM3ContestBase {
    QL_RULES_CLASS(RSGB6mAFSContest)
protected:
    using RSGBM3ContestBase::RSGBM3ContestBase;
    void initialize() override;
};
