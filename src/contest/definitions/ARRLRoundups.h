#pragma once
#include <QDate>

#include "contest/ContestRulesBase.h"

// ARRL RTTY Roundup: one point a QSO; states, provinces and DXCC entities once each.
class ARRLRTTYRoundup : public ContestRulesBase {
    QL_RULES_CLASS(ARRLRTTYRoundup)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureContestTemplates();
};

// ARRL Rookie Roundup: a QSO counts when at least one of the two stations is a rookie
// (licensed in the QSO's year or the three years before).
class ARRLRookieRoundup : public ContestRulesBase {
    QL_RULES_CLASS(ARRLRookieRoundup)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // The check (last two digits of the year first licensed) of a rookie in the given year.
    static bool isRookie(const QString& check, int year);
    // The same in the QSO's year (the present year for a QSO without a time).
    bool isRookie(const QString& check, const TransientQso& qso) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureMultipliers();
};
