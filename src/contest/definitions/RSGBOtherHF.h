#pragma once
#include "contest/ContestRulesBase.h"

// Further RSGB HF contests: RoLo (locators on 80 m), the International Low Power contest, the
// CW and SSB field days (points by fixed and portable stations) and the Hope QSO party.
class RSGBRoLo : public ContestRulesBase {
    QL_RULES_CLASS(RSGBRoLo)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class RSGBHFLowPowerContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGBHFLowPowerContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class RSGBNFD : public ContestRulesBase {
    QL_RULES_CLASS(RSGBNFD)
public:
    // The field days' points for an own and a worked call (continent of the worked one).
    static qint64 fieldDayPoints(const QString& ownCall, const QString& theirCall, bool theyAreInEurope);
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGBSSBFieldDay : public RSGBNFD {
    QL_RULES_CLASS(RSGBSSBFieldDay)
protected:
    using RSGBNFD::RSGBNFD;
    void initialize() override;
    void configureEvents();
};

class RSGBHopeQsoParty : public ContestRulesBase {
    QL_RULES_CLASS(RSGBHopeQsoParty)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
