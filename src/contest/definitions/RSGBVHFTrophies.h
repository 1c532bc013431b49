#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB VHF trophy, affiliated-societies, Marconi and 6 m CW contests (one point per
// kilometre plus one), the 6 m Trophy (the same points times countries and squares) and the
// Christmas Cumulatives (one point a QSO on four bands, countries and squares per band). All
// exchange report, serial and six-character locator.
class RSGB2mTrophyContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB2mTrophyContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGB2mMarconiContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB2mMarconiContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGB2mAFS : public ContestRulesBase {
    QL_RULES_CLASS(RSGB2mAFS)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGB70cmAFS : public ContestRulesBase {
    QL_RULES_CLASS(RSGB70cmAFS)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGB70cmTrophyContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB70cmTrophyContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGB6mCWContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB6mCWContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class RSGB6mTrophyContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGB6mTrophyContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class RSGBChristmasCumulatives : public ContestRulesBase {
    QL_RULES_CLASS(RSGBChristmasCumulatives)
public:
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
