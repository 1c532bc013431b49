#pragma once
#include <QString>

#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// The World Radiosport Team Championships: the IARU exchange (report and ITU zone, or a
// society abbreviation from headquarters stations) over 24 hours on 80 to 10 m, with the
// countries and the societies as multipliers on each band. Each championship has its own
// points and its own way of telling a society from a zone.
class WRTC : public ContestRulesBase {
public:
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    // The settings every championship shares (bands, exchange, per-band counting, the day).
    void configureChampionship(int countryListId);
    // The zone a QSO scores by (the info's number from 1 to 90, else the station's country's)
    // and that zone's continent (the country's when the zone lies on several).
    void scoringZoneAndContinent(const TransientQso& qso, quint64* zone, QString* continent) const;
    // The exchange history's society for the call, else its zone; null when it has neither.
    static QString historyGuess(const QString& call);

private:
    PracticeGeneratorSlot<WRTCPracticeGenerator> m_generator;
};

class WRTC2014 : public WRTC {
    QL_RULES_CLASS(WRTC2014)
public:
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    // The info is a key of the society table (the call is not read).
    bool isSociety(const QString& call, const QString& info) const;

protected:
    using WRTC::WRTC;
    void initialize() override;
    void configureEvents();
};

class WRTC2018 : public WRTC {
    QL_RULES_CLASS(WRTC2018)
public:
    // What the received info holds.
    enum InfoClass { Society = 0, Zone = 1, HeadquartersCall = 2, Other = 3 };

    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    void makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                           const QString& mode, RulesKey& key) const override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    QHash<int, QString> guessesForQso(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    int isSociety(const QString& call, const QString& info) const;
    // The society an info names from the call's country: a table key, an alternate
    // abbreviation resolved, or the info with the country's code ("CARS" from 5B is
    // "CARS-5B"); null for none. Classification, validity and the multiplier code all ask it.
    QString societyCode(const QString& call, const QString& info) const;

protected:
    using WRTC::WRTC;
    void initialize() override;
    void configureEvents();
};

class WRTC2022 : public WRTC {
    QL_RULES_CLASS(WRTC2022)
public:
    // Any info that is not a number names a society; one the table does not hold is itself.
    QString societyCodeForCall(const QString& call, const QString& info) const;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    void resetOtherMultipliers() override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    bool couldBeCountryMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QHash<int, QString> guessesForQso(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using WRTC::WRTC;
    void initialize() override;
    void configureEvent();
    // Phone QSOs score one more than CW ones.
    virtual bool pointsFollowTheMode() const { return true; }
};

// The 2026 championship: the 2022 rules with the same points on every mode. No catalogue
// entry names it yet.
class WRTC2026 : public WRTC2022 {
    QL_RULES_CLASS(WRTC2026)
protected:
    using WRTC2022::WRTC2022;
    bool pointsFollowTheMode() const override { return false; }
};
