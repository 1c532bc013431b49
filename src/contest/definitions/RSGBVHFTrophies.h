#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB VHF trophy, affiliated-societies, Marconi and 6 m CW contests (one point per
// kilometre plus one), the 6 m Trophy (the same points times countries and squares) and the
// Christmas Cumulatives (one point a QSO on four bands, countries and squares per band). All
// exchange report, serial and six-character locator.
// One band, one point per kilometre plus one, serials in six columns on the QSO lines.
class RSGBKilometreContest : public ContestRulesBase {
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    // The base's initializer, then the period and modes, the exchange and the band.
    void initializeKilometreContest(quint64 band, double duration, const QStringList& modes,
                                    bool qsosArePerDigitalMode);
};

class RSGB2mTrophyContest : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB2mTrophyContest)
protected:
    using RSGBKilometreContest::RSGBKilometreContest;
    void initialize() override;
};

class RSGB2mMarconiContest : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB2mMarconiContest)
protected:
    using RSGBKilometreContest::RSGBKilometreContest;
    void initialize() override;
};

class RSGB2mAFS : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB2mAFS)
protected:
    using RSGBKilometreContest::RSGBKilometreContest;
    void initialize() override;
};

class RSGB70cmAFS : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB70cmAFS)
protected:
    using RSGBKilometreContest::RSGBKilometreContest;
    void initialize() override;
};

class RSGB70cmTrophyContest : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB70cmTrophyContest)
protected:
    using RSGBKilometreContest::RSGBKilometreContest;
    void initialize() override;
};

class RSGB6mCWContest : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB6mCWContest)
protected:
    using RSGBKilometreContest::RSGBKilometreContest;
    void initialize() override;
};

class RSGB6mTrophyContest : public RSGBKilometreContest {
    QL_RULES_CLASS(RSGB6mTrophyContest)
public:
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using RSGBKilometreContest::RSGBKilometreContest;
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
