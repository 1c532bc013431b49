#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "contest/ContestEventTemplate.h"
#include "contest/ContestScoreCounts.h"
#include "contest/regions/RegionTable.h"
#include "contest/RulesKey.h"
#include "model/EntryFieldTags.h"
#include "model/MultiplierInfo.h"
#include "platform/Error.h"

class TransientQso;
class QLLocation;
class RulesLogContext;
class PracticeExchangeGenerator;


// A period a QSO time is checked against (the log's contest event).
struct ContestPeriod {
    QDateTime startDate;
    QDateTime endDate;
};

using CountryTable = QHash<QString, MultiplierInfoPtr>;
using PowerMultiplierTable = QHash<QString, double>;

// Declares what a contest class needs to be made by create() and by the registry.
#define QL_RULES_CLASS(Class)                                                                                \
    friend class ContestRulesBase;                                                                           \
                                                                                                             \
public:                                                                                                      \
    static std::shared_ptr<Class> create(RulesLogContext* log, const QString& contestName)                   \
    {                                                                                                        \
        return ContestRulesBase::create<Class>(log, contestName);                                            \
    }                                                                                                        \
                                                                                                             \
private:

// The base of every contest definition: exchange layout, validation, dupe and multiplier
// keys and codes, points, guesses and Cabrillo QSO lines of a plain contest. Contest classes
// derive from it, set their configuration in initialize() after calling the base, and
// override the hooks that differ.
//
// Threads: the log configures the object before any other thread sees it. Keys, codes,
// points and validation then run on the main thread and on worker threads; object-valued
// properties are read and written atomically, and the other-multiplier table is published
// as immutable snapshots, so readers never see a half-made change.
class ContestRulesBase {
public:
    // Creates a configured rules object of class T for the log (which may be null).
    template <typename T = ContestRulesBase>
    static std::shared_ptr<T> create(RulesLogContext* log, const QString& contestName)
    {
        std::shared_ptr<T> rules(new T(log, contestName));
        static_cast<ContestRulesBase*>(rules.get())->initialize();
        static_cast<ContestRulesBase*>(rules.get())->p_configureForStation();
        return rules;
    }
    // A rules object cannot exist without a log and a contest name: logs and gives none.
    static std::shared_ptr<ContestRulesBase> createWithoutArguments();

    virtual ~ContestRulesBase();
    ContestRulesBase(const ContestRulesBase&) = delete;
    ContestRulesBase& operator=(const ContestRulesBase&) = delete;

    // Identity tests other parts of the rules rely on.
    virtual bool isGeneralLogging() const { return false; }
    virtual bool isSpecialEventStation() const { return false; }
    // The WAE contest (and its variants): QTCs count as points and its multipliers are read
    // over every mode.
    virtual bool isWAEDC() const { return false; }
    // The ARRL Sweepstakes: the sender's call is part of the sent exchange, in the
    // Sweepstakes order.
    virtual bool isARRLSweepstakes() const { return false; }
    // Whether the region multipliers are the ARRL/RAC sections: the section check-off
    // follows them (the section contests and their subclasses say yes).
    virtual bool hasSectionMultipliers() const { return false; }
    // A log whose QSOs are never outside its period (general logging, special-event stations).
    bool countsEveryQso() const { return isGeneralLogging() || isSpecialEventStation(); }

    RulesLogContext* log() const { return m_log; }

    // ---- Configuration -------------------------------------------------------------------
    QString contestName() const;
    void setContestName(QString name);
    QString sentExchangeDescription() const;
    void setSentExchangeDescription(QString text);
    ContestEventTemplatePtr contestEventTemplate() const;
    void setContestEventTemplate(ContestEventTemplatePtr t);
    MandatoryOffPeriods mandatoryOffPeriods() const;
    void setMandatoryOffPeriods(MandatoryOffPeriods periods);
    QList<quint64> contestBands() const;
    void setContestBands(QList<quint64> bands);
    QStringList contestQsoModeNames() const;
    void setContestQsoModeNames(QStringList names);
    QStringList excludedCountryCodes() const;
    void setExcludedCountryCodes(QStringList codes);
    QList<int> activeSentExchangeFieldTags() const;
    void setActiveSentExchangeFieldTags(QList<int> tags);
    QList<int> activeQsoEntryFieldTags() const;
    void setActiveQsoEntryFieldTags(QList<int> tags);
    QString sentInfoTip() const;
    void setSentInfoTip(QString tip);
    QString sentInfoKind() const;
    void setSentInfoKind(QString kind);
    QString sentInfoString() const;
    void setSentInfoString(QString text);
    QString receivedInfoTip() const;
    void setReceivedInfoTip(QString tip);
    QString receivedCheckTip() const;
    void setReceivedCheckTip(QString tip);
    PowerMultiplierTable powerMultipliers() const;
    void setPowerMultipliers(PowerMultiplierTable m);

    // Tables; a null table is absent. Installing a table (even an empty one) makes its kind
    // of multiplier exist.
    std::shared_ptr<const CountryTable> countryMultipliers() const;
    void setCountryMultipliers(std::shared_ptr<const CountryTable> table);
    std::shared_ptr<const RegionTable> regionMultipliers() const;
    void setRegionMultipliers(std::shared_ptr<const RegionTable> table);
    std::shared_ptr<const RegionTable> counties() const;
    void setCounties(std::shared_ptr<const RegionTable> table);
    std::shared_ptr<const RegionTable> sentCounties() const;
    void setSentCounties(std::shared_ptr<const RegionTable> table);
    std::shared_ptr<const AlternateCodeMap> regionMultiplierCodeForAlternateCode() const;
    void setRegionMultiplierCodeForAlternateCode(std::shared_ptr<const AlternateCodeMap> map);
    std::shared_ptr<const AlternateCodeMap> otherMultiplierCodeForAlternateCode() const;
    void setOtherMultiplierCodeForAlternateCode(std::shared_ptr<const AlternateCodeMap> map);
    std::shared_ptr<const QSet<QString>> excludedQsoCountryCodes() const;
    void setExcludedQsoCountryCodes(std::shared_ptr<const QSet<QString>> codes);

    // The other-multiplier table: readers get an immutable snapshot; writers (the main thread)
    // publish a whole new table.
    std::shared_ptr<const RegionTable> otherMultipliers() const;
    void setOtherMultipliers(std::shared_ptr<const RegionTable> table);
    // Publishes a copy of the current table with the record added or replaced.
    void insertOtherMultiplier(MultiplierInfoPtr record);
    void removeOtherMultiplier(const QString& code);

    PracticeExchangeGenerator* practiceGeneratorField() const { return m_practiceGenerator; }
    void setPracticeGenerator(PracticeExchangeGenerator* g) { m_practiceGenerator = g; }

    int countryListId() const { return m_countryListId; }
    void setCountryListId(int id) { m_countryListId = id; }
    bool useRandomSerialNumbers() const { return m_useRandomSerialNumbers; }
    void setUseRandomSerialNumbers(bool v) { m_useRandomSerialNumbers = v; }
    bool checkIsNumeric() const { return m_checkIsNumeric; }
    virtual void setCheckIsNumeric(bool v) { m_checkIsNumeric = v; }
    bool checkIsAge() const { return m_checkIsAge; }
    void setCheckIsAge(bool v) { m_checkIsAge = v; }
    bool hasRovers() const { return m_hasRovers; }
    void setHasRovers(bool v) { m_hasRovers = v; }
    int roverLocationEntryField() const { return m_roverLocationEntryField; }
    void setRoverLocationEntryField(int tag) { m_roverLocationEntryField = tag; }
    bool hasLocatorMultipliers() const { return m_hasLocatorMultipliers; }
    void setHasLocatorMultipliers(bool v) { m_hasLocatorMultipliers = v; }
    bool hasPrefixMultipliers() const { return m_hasPrefixMultipliers; }
    void setHasPrefixMultipliers(bool v) { m_hasPrefixMultipliers = v; }
    bool hasZoneMultipliers() const { return m_hasZoneMultipliers; }
    void setHasZoneMultipliers(bool v) { m_hasZoneMultipliers = v; }
    bool qsosArePerBand() const { return m_qsosArePerBand; }
    void setQsosArePerBand(bool v) { m_qsosArePerBand = v; }
    bool qsosArePerMode() const { return m_qsosArePerMode; }
    void setQsosArePerMode(bool v) { m_qsosArePerMode = v; }
    bool qsosArePerCounty() const { return m_qsosArePerCounty; }
    void setQsosArePerCounty(bool v) { m_qsosArePerCounty = v; }
    bool qsosArePerPhoneMode() const { return m_qsosArePerPhoneMode; }
    void setQsosArePerPhoneMode(bool v) { m_qsosArePerPhoneMode = v; }
    bool qsosArePerDigitalMode() const { return m_qsosArePerDigitalMode; }
    void setQsosArePerDigitalMode(bool v) { m_qsosArePerDigitalMode = v; }
    bool multipliersArePerBand() const { return m_multipliersArePerBand; }
    void setMultipliersArePerBand(bool v) { m_multipliersArePerBand = v; }
    bool multipliersArePerMode() const { return m_multipliersArePerMode; }
    void setMultipliersArePerMode(bool v) { m_multipliersArePerMode = v; }
    bool scoreIsInsideOut() const { return m_scoreIsInsideOut; }
    void setScoreIsInsideOut(bool v) { m_scoreIsInsideOut = v; }
    bool multipliersAreOnePerQso() const { return m_multipliersAreOnePerQso; }
    void setMultipliersAreOnePerQso(bool v) { m_multipliersAreOnePerQso = v; }
    bool infoMightBeSerial() const { return m_infoMightBeSerial; }
    void setInfoMightBeSerial(bool v) { m_infoMightBeSerial = v; }
    bool infoMightBeCounties() const { return m_infoMightBeCounties; }
    void setInfoMightBeCounties(bool v) { m_infoMightBeCounties = v; }
    bool sentInfoIsCounties() const { return m_sentInfoIsCounties; }
    void setSentInfoIsCounties(bool v) { m_sentInfoIsCounties = v; }
    int regionMultiplierLimit() const { return m_regionMultiplierLimit; }
    void setRegionMultiplierLimit(int v) { m_regionMultiplierLimit = v; }
    int countryMultiplierLimit() const { return m_countryMultiplierLimit; }
    void setCountryMultiplierLimit(int v) { m_countryMultiplierLimit = v; }
    int zoneKind() const { return m_zoneKind; }
    void setZoneKind(int v) { m_zoneKind = v; }
    int gridLocatorType() const { return m_gridLocatorType; }
    void setGridLocatorType(int v) { m_gridLocatorType = v; }
    bool hasSentSerial() const { return m_hasSentSerial.load(std::memory_order_relaxed); }
    void setHasSentSerial(bool v) { m_hasSentSerial.store(v, std::memory_order_relaxed); }

    // Flag-only setters: accepted and ignored, the queries below are derived from the tables.
    void setHasCountryMultipliersFlag(bool v) { m_flagHasCountry = v; }
    void setHasOtherMultipliersFlag(bool v) { m_flagHasOther = v; }
    void setHasRegionMultipliersFlag(bool v) { m_flagHasRegion = v; }
    void setHasMultipliersFlag(bool v) { m_flagHasMultipliers = v; }

    // Name flags.
    bool isInside() const { return m_isInside; }
    bool isOutside() const { return m_isOutside; }
    bool isCW() const { return m_isCW; }
    bool isSSB() const { return m_isSSB; }
    bool isFSK() const { return m_isFSK; }

    // ---- Derived queries -----------------------------------------------------------------
    bool hasCountryMultipliers() const;
    bool hasOtherMultipliers() const;
    bool hasRegionMultipliers() const;
    virtual bool hasMultipliers() const;
    quint64 maxZones() const;
    // The zone a text names when it is a whole zone number from 1 to maxZones() (blanks around
    // it allowed); -1 for any other text ("", "0", "55" in CQ zones, "5A").
    qint64 zoneNumber(const QString& text) const;
    // What a zone of the contest is, for messages: "a CQ zone (1 to 40)".
    QString zoneRangeText() const;
    QStringList contestMultTypeNames() const;
    // The own call: the category's sent call, else the "SentExchangeCall" setting, else
    // "MyCall" (an empty text counts as absent); empty when none is set.
    QString ownCall() const;
    // The country record of the own call as it is now, the placeholder "B0GUS" standing for a
    // station without a call (no record: logged, none).
    MultiplierInfoPtr myInfo() const;
    // myInfo's record with no new owner of it where none is needed: within a judging pass the
    // pass owns it; otherwise *keep does.
    const MultiplierInfo* myCountry(MultiplierInfoPtr* keep) const;
    QString cabrilloContestName() const;
    QUrl contestRulesWebSite() const;
    QUrl contestRulesSummary() const;
    QUrl logSubmissionWebSite() const;
    QString logSubmissionEmailAddress() const;

    void configureTemplateForContestName(const QString& name);
    void configureMandatoryOffPeriodsForContestName(const QString& name);

    // The log calls this after every change of its records (main thread). When the own call
    // (or the country file) differs from what the rules were configured for, the rules
    // configure themselves for the station again (configureForStation()), so that nothing
    // they derived from the old call outlives it.
    void followLogStation();

    // ---- Hooks ---------------------------------------------------------------------------
    virtual void reset() {}
    virtual void reformatInfo(TransientQso& qso) { (void)qso; }
    virtual PracticeExchangeGenerator* practiceGenerator() const { return m_practiceGenerator; }

    // Validation.
    virtual bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const;
    virtual bool infoIsValid(const TransientQso& qso, QLError* error = nullptr) const;
    virtual bool isExchangeComplete(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidCall(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidCheck(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidClubName(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidClubStatus(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidGrid(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidInfo(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidName(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidPrecedence(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidPower(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidReceivedReport(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidSentReport(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidZone(const TransientQso& qso, QLError* error = nullptr) const;
    bool isValidSerial(const TransientQso& qso, QLError* error = nullptr) const;
    static bool populateError(QLError* error, const QString& description, const QString& detail);
    virtual bool validateMultipliers(const TransientQso& qso) const;
    virtual bool isValidSentCountyCode(const QString& code, QLError* error = nullptr) const;
    bool isValidCountyCode(const QString& code, QLError* error = nullptr) const;
    virtual bool loggedZoneMatchesZoneForCall(const TransientQso& qso) const;
    bool isOutsideContestPeriod(const QDateTime& time, const ContestPeriod& period,
                                QLError* error = nullptr) const;
    static QString overrideARRLSectionValue(const QString& section, const QString& call);
    static QString overideAABirthYear(const QString& year);

    // Dupe and multiplier keys (null text: no key).
    QString qsoHash(const TransientQso& qso) const;
    virtual QString qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    virtual QString appendLocationHashToHash(const QString& key, const TransientQso& qso) const;
    QString countryMultiplierHash(const TransientQso& qso) const;
    QString locatorMultiplierHash(const TransientQso& qso) const;
    QString otherMultiplierHash(const TransientQso& qso) const;
    QString prefixMultiplierHash(const TransientQso& qso) const;
    QString regionMultiplierHash(const TransientQso& qso) const;
    QString zoneMultiplierHash(const TransientQso& qso) const;
    QString countryMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    QString locatorMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    QString otherMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    QString prefixMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    QString regionMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    QString zoneMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const;
    // Every multiplier key is made here, from the code the rules give the QSO for the kind: a
    // caller that holds the code already (the judging of a QSO) gets the same key without the
    // code worked out again. The key is built in place, so that a look-up of it allocates
    // nothing. Rules whose keys hold more than the code override it.
    virtual void makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                                   const QString& mode, RulesKey& key) const;
    // The key makeMultiplierKey makes, as a text of its own.
    QString multiplierKeyForCode(int kind, const TransientQso& qso, const QString& code, quint64 band,
                                 const QString& mode) const;
    QString appendToHash(const QString& code, quint64 band, const QString& mode) const;

    // The multiplier questions by kind number, in the order of multiplierKindNames():
    // 0 "Country", 1 "Grid", 2 "Other", 3 "Prefix", 4 "Region", 5 "Zone". Any other
    // number has no multiplier.
    static const QStringList& multiplierKindNames();
    bool couldBeMultiplier(int kind, const TransientQso& qso) const;
    QString multiplierCode(int kind, const TransientQso& qso, QLError* error = nullptr) const;
    QString multiplierHash(int kind, const TransientQso& qso) const;
    QString multiplierHash(int kind, const TransientQso& qso, quint64 band, const QString& mode) const;
    // The words of a QSO's generated note for a multiplier kind ("K United States").
    QString multiplierNoteText(int kind, const TransientQso& qso) const;
    // Every code a region multiplier may take (the region check sheet's list).
    QStringList regionMultiplierCodes() const;

    virtual bool couldBeCountryMultiplier(const TransientQso& qso) const;
    virtual bool couldBeLocatorMultiplier(const TransientQso& qso) const;
    virtual bool couldBeOtherMultiplier(const TransientQso& qso) const;
    virtual bool couldBePrefixMultiplier(const TransientQso& qso) const;
    virtual bool couldBeRegionMultiplier(const TransientQso& qso) const;
    virtual bool couldBeZoneMultiplier(const TransientQso& qso) const;

    virtual QString countryMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const;
    virtual QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const;
    virtual QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const;
    virtual QString prefixMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const;
    virtual QString locatorMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const;
    virtual QString zoneMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const;

    MultiplierInfoPtr infoForCall(const QString& call) const;
    MultiplierInfoPtr infoForQso(const TransientQso& qso) const;
    // infoForQso's record with no new owner of it where none is needed: within a judging pass
    // the pass owns it until it is asked about another call; otherwise *keep does.
    const MultiplierInfo* countryForQso(const TransientQso& qso, MultiplierInfoPtr* keep) const;
    MultiplierInfoPtr regionInfoForQso(const TransientQso& qso) const;
    MultiplierInfoPtr otherInfoForQso(const TransientQso& qso) const;
    QList<MultiplierInfoPtr> regionMultiplierInfos() const;
    QStringList infoCodes() const;
    QString regionEntityNameAndCode(const TransientQso& qso) const;
    QString otherEntityNameAndCode(const TransientQso& qso) const;
    virtual QString entityNameAndCode(const TransientQso& qso) const;
    virtual void updateOtherMultipliers(const TransientQso& qso) { (void)qso; }
    virtual void resetOtherMultipliers() {}

    // Points, locations and guesses.
    virtual qint64 qsoPoints(const TransientQso& qso) const;
    virtual qint64 bonusPoints(const QList<const TransientQso*>& qsos) const;
    // A contest whose multipliers follow rules of their own changes the score engine's counts
    // here, once they are made and before the limits apply (any thread).
    virtual void adjustScoreMultipliers(ScoreCounts& counts) const { (void)counts; }
    // True for rules whose bonusPoints or adjustScoreMultipliers read the counted QSOs
    // (ScoreCounts::forEachCounted): the score engine keeps the QSOs for them only then.
    virtual bool scoreReadsCountedQsos() const { return false; }
    double distanceBetweenQsoLocators(const TransientQso& qso) const;
    qint64 oneQsoPointPerKilometer(const TransientQso& qso) const;
    std::optional<QLLocation> guessLocation(const TransientQso& qso) const;
    // The places a score is measured between. The other station: its received grid when that
    // is a locator (a rover's grid of this QSO, whatever the history holds), else
    // guessLocation(). The own station: the QSO's sent grid when a locator (so an old QSO
    // keeps its place after a move), else the station's location.
    std::optional<QLLocation> scoringLocation(const TransientQso& qso) const;
    std::optional<QLLocation> ownScoringLocation(const TransientQso& qso) const;
    // Metres between those two places; -1 when either is unknown.
    double scoringDistance(const TransientQso& qso) const;
    // A contest without multipliers whose total is still weighed by the entry's power: the
    // factor the score engine multiplies its points by (1 for every other contest).
    virtual double pointsFactorWithoutMultipliers() const { return 1.0; }
    bool isApproximate(const TransientQso& qso) const;
    virtual QString infoKind(const TransientQso& qso) const; // null: none
    virtual QStringList possibleInfoKinds(const TransientQso& qso) const;
    virtual QHash<int, QString> guessesForQso(const TransientQso& qso) const;
    QString infoFieldGuessForQso(const TransientQso& qso) const;
    QString societyCodeGuessForQso(const TransientQso& qso) const;
    QString societyCodeForQso(const TransientQso& qso) const;
    static QString ambiguousSocietyCode(const QString& code);
    static QString codeForCanadianCall(const QString& call);
    bool isInCounties(const TransientQso& qso, const RegionTable& counties, const QString& infoKind) const;
    bool isDomestic(const QString& call) const;
    bool isInFiftyStates(const TransientQso& qso) const;
    bool isInCanada(const TransientQso& qso) const;
    bool isInKorVE(const TransientQso& qso) const;
    static bool isRSGBHQ(const TransientQso& qso);
    static bool isAllDigits(QStringView text);
    static bool isAllDigits(const QString& text) { return isAllDigits(QStringView(text)); }
    bool callCouldBeInStates(const QString& call, const QString& info, const QStringList& states,
                             const RegionTable* multipliers, const QString& infoKind) const;
    int inLocationOf(const QString& call, const QString& info, const QString& stateCode) const;

    // Cabrillo QSO lines.
    virtual void appendCabrillo(QString& text, const TransientQso& qso) const;
    // One QSO's "QSO:" line with its line feed.
    QString cabrilloQsoLine(const TransientQso& qso) const;
    void appendCabrilloQsoPreamble(QString& text, const TransientQso& qso, int callFieldWidth = 13) const;
    void appendCabrilloQsoSerial(QString& text, const TransientQso& qso) const;
    void appendCabrilloQsoZone(QString& text, const TransientQso& qso) const;
    void appendRecordWithSerialToCabrillo(QString& text, const TransientQso& qso) const;
    void appendRecordWithNameToCabrillo(QString& text, const TransientQso& qso) const;
    void appendRecordToCabrillo(QString& text, const TransientQso& qso) const;
    static QString paddedReport(const QString& report);

protected:
    ContestRulesBase(RulesLogContext* log, const QString& contestName);
    // The designated initializer's configuration; subclasses call the base first.
    virtual void initialize();
    // The part of a contest's configuration that depends on the own station (the sent exchange
    // of a station inside or outside, the own country left out of the multipliers ...). Called
    // once the rules are made and again after every change of the own call. Other threads may
    // read the rules meanwhile: it sets only the object-valued properties and hasSentSerial.
    virtual void configureForStation() {}

private:
    // The station the rules were configured for: its call and the country file's generation.
    QString p_stationKey() const;
    bool p_isValidGridLength(const TransientQso& qso, QLError* error) const;
    void p_configureForStation();
    QString p_tableCode(const TransientQso& qso, const std::shared_ptr<const RegionTable>& table,
                        const std::shared_ptr<const AlternateCodeMap>& alternates, bool other,
                        QLError* error) const;
    QString p_entityText(const TransientQso& qso, const std::shared_ptr<const RegionTable>& table,
                         bool other) const;

    RulesLogContext* m_log = nullptr;
    PracticeExchangeGenerator* m_practiceGenerator = nullptr;

    mutable QMutex m_mutex; // guards the object-valued properties below
    QString m_contestName;
    QString m_sentExchangeDescription;
    ContestEventTemplatePtr m_template;
    MandatoryOffPeriods m_mandatoryOffPeriods;
    QList<quint64> m_contestBands;
    QStringList m_contestQsoModeNames;
    QStringList m_excludedCountryCodes;
    QList<int> m_activeSentExchangeFieldTags;
    QList<int> m_activeQsoEntryFieldTags;
    QString m_sentInfoTip;
    QString m_sentInfoKind;
    QString m_sentInfoString;
    QString m_receivedInfoTip;
    QString m_receivedCheckTip;
    PowerMultiplierTable m_powerMultipliers;
    std::shared_ptr<const CountryTable> m_countryMultipliers;
    std::shared_ptr<const RegionTable> m_regionMultipliers;
    std::shared_ptr<const RegionTable> m_otherMultipliers;
    std::shared_ptr<const RegionTable> m_counties;
    std::shared_ptr<const RegionTable> m_sentCounties;
    std::shared_ptr<const AlternateCodeMap> m_regionAlternates;
    std::shared_ptr<const AlternateCodeMap> m_otherAlternates;
    std::shared_ptr<const QSet<QString>> m_excludedQsoCountryCodes;
    QString m_stationKey; // what configureForStation() last saw

    // The own country record and the call and country file it was looked up in.
    mutable QMutex m_myInfoMutex;
    mutable QString m_myInfoCall;
    mutable quint64 m_myInfoGeneration = 0;
    mutable int m_myInfoList = -1;
    mutable MultiplierInfoPtr m_myInfo;

    int m_countryListId = 0;
    bool m_useRandomSerialNumbers = false;
    bool m_checkIsNumeric = false;
    bool m_checkIsAge = false;
    bool m_hasRovers = false;
    int m_roverLocationEntryField = 0;
    bool m_hasLocatorMultipliers = false;
    bool m_hasPrefixMultipliers = false;
    bool m_hasZoneMultipliers = false;
    bool m_qsosArePerBand = false;
    bool m_qsosArePerMode = false;
    bool m_qsosArePerCounty = false;
    bool m_qsosArePerPhoneMode = false;
    bool m_qsosArePerDigitalMode = false;
    bool m_multipliersArePerBand = false;
    bool m_multipliersArePerMode = false;
    bool m_scoreIsInsideOut = false;
    bool m_multipliersAreOnePerQso = false;
    bool m_infoMightBeSerial = false;
    bool m_infoMightBeCounties = false;
    bool m_sentInfoIsCounties = false;
    int m_regionMultiplierLimit = 0;
    int m_countryMultiplierLimit = 0;
    int m_zoneKind = 0;
    int m_gridLocatorType = 0;
    std::atomic<bool> m_hasSentSerial{false};
    bool m_flagHasCountry = false;
    bool m_flagHasOther = false;
    bool m_flagHasRegion = false;
    bool m_flagHasMultipliers = false;
    bool m_isInside = false;
    bool m_isOutside = false;
    bool m_isCW = false;
    bool m_isSSB = false;
    bool m_isFSK = false;
};
