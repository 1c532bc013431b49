#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include "contest/ContestRulesBase.h"

// The URE 80 m CW contest: four hours for stations of Spain, Portugal and Andorra; provinces,
// districts and prefixes as multipliers; bonus stations.
class Concurso80mCWURE : public ContestRulesBase {
    QL_RULES_CLASS(Concurso80mCWURE)
public:
    struct BonusStation {
        QString call;
        qint64 points = 0;
    };
    // The four bonus stations change every year: their calls are read from the bonus-station
    // file when the rules are made and score 10, 5, 5 and 3 points in the file's order. None
    // as shipped.
    static const QList<qint64>& bonusStationPoints();
    QList<BonusStation> bonusStations() const { return m_bonusStations; }

    bool isValidParticipant(const QString& call) const;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBePrefixMultiplier(const TransientQso& qso) const override;
    QString prefixMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();

private:
    QList<BonusStation> m_bonusStations; // fixed at initialisation
};

// The International Naval Contest: members send their club code and member number, others a
// serial; every member worked is one multiplier.
class InternationalNavalContest : public ContestRulesBase {
    QL_RULES_CLASS(InternationalNavalContest)
public:
    static const QHash<QString, QString>& defaultNavalClubs();
    // The text an empty field is written as, so that the columns stay in place.
    static QString emptyFieldPlaceholder() { return QStringLiteral("-"); }

    bool isNavalClubMember() const { return m_isNavalClubMember; }
    void setIsNavalClubMember(bool v) { m_isNavalClubMember = v; }
    QHash<QString, QString> navalClubs() const;
    void setNavalClubs(QHash<QString, QString> clubs);
    // The received info when it begins with a club code; empty otherwise.
    QString memberCode(const TransientQso& qso) const;

    qint64 qsoPoints(const TransientQso& qso) const override;
    void resetOtherMultipliers() override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    bool m_isNavalClubMember = false;
    mutable QMutex m_clubsLock;
    QHash<QString, QString> m_navalClubs;
};
