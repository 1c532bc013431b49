#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <QMutex>
#include <QString>
#include <QStringList>

#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "contest/practice/QsoPartyPracticeGenerator.h"

// What both sides of a QSO party know of the party: its state (or the states of an area),
// its name in messages, the information kind of its counties, its simulator generator and its
// bonus stations. Every property is read and written under the object's own lock.
class QsoPartyIdentity {
public:
    virtual ~QsoPartyIdentity() = default;

    QString stateCode() const;
    void setStateCode(QString code);
    QString stateName() const;
    void setStateName(QString name);
    QStringList regionCodes() const; // empty for a single-state party
    void setRegionCodes(QStringList codes);
    QString countyInfoKind() const;
    void setCountyInfoKind(QString kind);
    // The codes the party spans: `regionCodes` when set, else the one state code.
    QStringList partyStates() const;

    // The party's bonus calls as read when the rules were made (never changed afterwards).
    std::shared_ptr<const QStringList> bonusCalls() const;
    // The number of QSOs whose received call equals the call exactly (0 for an empty call).
    static qint64 qsosWith(const QString& call, const QList<const TransientQso*>& qsos);

protected:
    // Reads the party's bonus calls for its Cabrillo contest name.
    void loadBonusCalls(const QString& cabrilloContestName);
    // Made once, by whichever thread asks first.
    QsoPartyPracticeGenerator* partyGenerator(ContestRulesBase* rules, unsigned dxExchange) const;

private:
    mutable QMutex m_mutex;
    QString m_stateCode, m_stateName, m_countyInfoKind;
    QStringList m_regionCodes;
    std::shared_ptr<const QStringList> m_bonusCalls = std::make_shared<const QStringList>();
    mutable std::once_flag m_generatorOnce;
    mutable std::unique_ptr<QsoPartyPracticeGenerator> m_generator;
};

// The base of every rules class kept by a station inside a QSO party's state, province or
// area: call, report and county sent; states, provinces, counties and DX received; worked
// once per band, mode class and pair of counties.
class QsoPartyInside : public ContestRulesBase, public QsoPartyIdentity {
    friend class ContestRulesBase;

public:
    unsigned dxExchange() const { return m_dxExchange.load(); }
    void setDxExchange(unsigned v) { m_dxExchange.store(v); }

    PracticeExchangeGenerator* practiceGenerator() const override;
    QsoPartyPracticeGenerator* partyPracticeGenerator() const;

    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool infoFieldIsCounty(const TransientQso& qso) const;
    // A home station (United States, Canada, Hawaii, Alaska) only: a DX QSO counts its country.
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    // The line of the active exchange fields, always on one line.
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

    // The received call's country is one of `excludedCountryCodes` and no key of the party's
    // country multipliers (a call without country record is DX).
    bool isHomeStation(const TransientQso& qso) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    // Sets the contest's bands and modes; every party overrides it.
    virtual void configureEvents();

private:
    std::atomic<unsigned> m_dxExchange{0};
};

// The check of the information received inside a party whose county codes all have one
// length: in-state counties, other states and provinces, and DX. An in-state county counts
// as the party's state for the region multipliers.
class CountyOrStateCheck {
public:
    struct Messages {
        QString ownState; // the own state's code sent
        QString county;   // a text of the county length that is no county
        QString either;   // any other length
    };
    CountyOrStateCheck(int countyLength, Messages messages)
        : m_length(countyLength), m_messages(std::move(messages))
    {
    }
    // The messages of a party written with the usual formats ("Expecting a 4-character Georgia
    // county code, not GA." and so on).
    static Messages formattedMessages(int countyLength, const QString& stateName, const QString& stateCode);

    bool infoIsValid(const QsoPartyInside& rules, const TransientQso& qso, QLError* error) const;
    bool couldBeRegionMultiplier(const QsoPartyInside& rules, const TransientQso& qso) const;
    QString regionMultiplierCode(const QsoPartyInside& rules, const TransientQso& qso) const;

private:
    int m_length;
    Messages m_messages;
};

// The base of every rules class kept by a station outside a QSO party's area: it works only
// stations inside, sends its state, province or "DX" and receives their county.
class QsoPartyOutside : public ContestRulesBase, public QsoPartyIdentity {
    friend class ContestRulesBase;

public:
    PracticeExchangeGenerator* practiceGenerator() const override;
    QsoPartyPracticeGenerator* partyPracticeGenerator() const;

    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    // The line of the active exchange fields, always on one line.
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

    // The other station may be inside the area: a rover, a county of the party, a mobile, or a
    // call the country file places in one of the party's states or provinces.
    bool isInsideStation(const TransientQso& qso) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    // The hf contest bands and "CW", "SSB" unless a party says otherwise.
    virtual void configureEvents();
};

namespace QsoPartySupport {
// The county table of the parties of the New England weekend: the seventh call area, New
// England, Indiana and Delaware, in that order. Built once.
const RegionTable& sameWeekendCounties();
// The state of a state-county code of that table: "DE" for a Delaware county, the first two
// letters of a five-character code; empty with the error filled when there is none.
QString sameWeekendState(const QString& info, QLError* error);
// A QSO's points by mode name; -1 for a mode without points.
qint64 pointsByMode(const QHash<QString, qint64>& points, const QString& mode, qint64 otherwise = -1);
// The error of an information check.
bool refuseInfo(QLError* error, const QString& info, const QString& suggestion);
} // namespace QsoPartySupport
