#pragma once
#include <QString>

#include "contest/ContestRulesBase.h"

// The Yuri Gagarin DX contest: ITU zones per band, and the anniversary stations (calls ending
// in the year's "..GC" suffix) as other multipliers.
class GCDX : public ContestRulesBase {
    QL_RULES_CLASS(GCDX)
public:
    // The suffix of the year the rules were made in ("63GC" in 2024).
    QString specialCallSuffix() const { return m_specialCallSuffix; }
    // The suffix of the QSO's own year (the clock's year for a QSO without a time), so that a
    // log rescored in a later year keeps its multipliers.
    QString specialCallSuffixForQso(const TransientQso& qso) const;
    static QString specialCallSuffixForYear(int year);

    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    void resetOtherMultipliers() override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
    void defineSpecialCallSuffix();

private:
    QString m_specialCallSuffix;
};

// The Black Sea Cup: one info field holding an ITU zone, an IARU society (HQ station) or a club
// member number "BS..."; zones, societies, club members and the cup's countries count.
class BlackSeaCup : public ContestRulesBase {
    QL_RULES_CLASS(BlackSeaCup)
public:
    // What the info holds.
    enum InfoClass { Society = 0, Zone = 1, HeadquartersCall = 2, Other = 3 };

    static bool infoIsBSMember(const QString& info);
    bool callIsBlackSeaCupCountry(const QString& call) const;
    int isHQ(const QString& call, const QString& info) const;

    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                           const QString& mode, RulesKey& key) const override;
    bool couldBeZoneMultiplier(const TransientQso& qso) const override;
    QString zoneMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    QString infoKind(const TransientQso& qso) const override;
    QHash<int, QString> guessesForQso(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureForStation() override;
    void configureEvents();

private:
    QString p_countryCode(const QString& call) const;
};
