#pragma once
#include "contest/ContestRulesBase.h"

// Small CW contests: the Czech memorial sprint, the Tesla HF CW contest, the Croatian CW
// contest, and the two key contests that score the operator's age.

// One hour on 80 and 40 m; the last character of each call worked counts once per band.
class CzechMemorialContest : public ContestRulesBase {
    QL_RULES_CLASS(CzechMemorialContest)
public:
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Serial and grid square; the points grow with the distance.
class TeslaHFCWContest : public ContestRulesBase {
    QL_RULES_CLASS(TeslaHFCWContest)
public:
    // The points of a distance in whole kilometres.
    static qint64 pointsForKilometres(qint64 kilometres);
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

// Serial numbers; countries per band; points by Croatia, continent and band.
class CroatianCwContest : public ContestRulesBase {
    QL_RULES_CLASS(CroatianCwContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

// The two contests whose QSOs score the received age. An age must lie within kMinimumAge to
// kMaximumAge: anything else is a typing slip, refused rather than scored.
class AgeScoredContest : public ContestRulesBase {
public:
    static constexpr int kMinimumAge = 1;
    static constexpr int kMaximumAge = 120;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
};

// One hour on 80 m; age and key type.
class LatvianMechanicalKeyActivity : public AgeScoredContest {
    QL_RULES_CLASS(LatvianMechanicalKeyActivity)
public:
    // The text an empty field is written as, so that the columns stay in place.
    static QString emptyFieldPlaceholder() { return QStringLiteral("-"); }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using AgeScoredContest::AgeScoredContest;
    void initialize() override;
    void configureEvents();
};

// Two hours on 80 m; the age; WPX prefixes once each.
class PolishStraightKeyContest : public AgeScoredContest {
    QL_RULES_CLASS(PolishStraightKeyContest)
public:
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using AgeScoredContest::AgeScoredContest;
    void initialize() override;
    void configureEvents();
};
