#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QString>

#include "contest/regions/RegionTable.h"
#include "model/MultiplierInfo.h"

class QLLocation;

// Services the contest rules read from other parts of the program, each behind a small
// interface so that tests install their own. Every lookup may run on any thread.

// The country file.
class CountryLookup {
public:
    virtual ~CountryLookup() = default;
    // listId 0 the DXCC list, 1 the CQ list.
    virtual MultiplierInfoPtr infoForCall(const QString& call, int listId) const = 0;
    // The same answer for a caller that keeps it itself (a lookup that remembers its last
    // answer need not).
    virtual MultiplierInfoPtr infoForCallOnce(const QString& call, int listId) const
    {
        return infoForCall(call, listId);
    }
    virtual bool isExactCall(const QString& call) const = 0;
    virtual bool isAliasCall(const QString& call) const = 0;
    // isExactCall or isAliasCall in one question (a lookup may answer it faster).
    virtual bool isExactOrAliasCall(const QString& call) const { return isExactCall(call) || isAliasCall(call); }
    virtual bool callCouldBeInState(const QString& call, const QString& state) const = 0;
    virtual bool callCouldBeInProvince(const QString& call, const QString& province) const = 0;
    virtual QList<MultiplierInfoPtr> countries(int listId) const = 0;
    // The continent of an ITU zone as the country file places it ("IndefiniteContinent" for a
    // zone on several continents); null when the file has no entity in the zone.
    virtual QString continentForItuZone(quint64 zone) const { (void)zone; return {}; }
    // A number that changes whenever an answer of infoForCall may change, so that rules may keep
    // answers derived from it; 0 when the lookup cannot tell (nothing is then kept).
    virtual quint64 lookupGeneration() const { return 0; }
};

// The exchange history: the texts last received from each call.
class ExchangeHistoryLookup {
public:
    virtual ~ExchangeHistoryLookup() = default;
    // "Check", "ClubCode", "ClubStatus", "FieldDayClass", "Grid", "Name", "Power",
    // "Precedence", "CQZone", "ITUZone"; a null text when nothing is stored.
    virtual QString storedText(const QString& call, const QString& key) const = 0;
    // The "Info" text of an info kind; empty optional when the call has no entry of that kind
    // (an entry may hold the empty text).
    virtual std::optional<QString> storedInfo(const QString& call, const QString& infoKind) const = 0;
};

// The partial-call database's set of all calls.
class PartialCallSet {
public:
    virtual ~PartialCallSet() = default;
    virtual bool containsCall(const QString& call) const = 0;
};

// The station's own location.
class OwnLocationSource {
public:
    virtual ~OwnLocationSource() = default;
    virtual std::optional<QLLocation> myLocation() const = 0;
};

// The IARU member-society table.
class IaruSocietySource {
public:
    virtual ~IaruSocietySource() = default;
    virtual std::shared_ptr<const RegionTable> iaruSocieties() const = 0;
    virtual std::shared_ptr<const AlternateCodeMap> iaruSocietiesAlternateCodes() const = 0;
    virtual QString iaruSocietyCodeForDxccCode(const QString& countryCode) const = 0; // null: none
};

// The state and oblast tables the guesses read.
class RegionLookupSource {
public:
    virtual ~RegionLookupSource() = default;
    virtual std::shared_ptr<const RegionTable> fiftyStates() const = 0;
    virtual std::shared_ptr<const RegionTable> conusStates() const = 0;
    virtual QString oblastForCall(const QString& call) const = 0;          // null: none
    virtual QString ukrainianOblastForCall(const QString& call) const = 0; // null: none
};

// The messages' sent-exchange text: "&" as the sent exchange of the current log's messages.
class SentExchangeTextSource {
public:
    virtual ~SentExchangeTextSource() = default;
    virtual QString expandSentExchangeToken(const QString& text) const = 0;
};

// Where the rules find those services. Tests install theirs and restore with nullptr. The
// country lookup, the IARU societies and the region lookups fall back to the program's country
// database, multiplier lists, state tables and oblast tables; the other services answer nothing
// until the parts of the program that own them install theirs.
class RulesServices {
public:
    static std::shared_ptr<const CountryLookup> countries();
    static std::shared_ptr<const ExchangeHistoryLookup> exchangeHistory();
    static std::shared_ptr<const PartialCallSet> partialCalls();
    static std::shared_ptr<const OwnLocationSource> ownLocation();
    static std::shared_ptr<const IaruSocietySource> iaruSocieties();
    static std::shared_ptr<const RegionLookupSource> regionLookups();
    static std::shared_ptr<const SentExchangeTextSource> sentExchangeText();

    static void setCountries(std::shared_ptr<const CountryLookup> s);
    static void setExchangeHistory(std::shared_ptr<const ExchangeHistoryLookup> s);
    static void setPartialCalls(std::shared_ptr<const PartialCallSet> s);
    static void setOwnLocation(std::shared_ptr<const OwnLocationSource> s);
    static void setIaruSocieties(std::shared_ptr<const IaruSocietySource> s);
    static void setRegionLookups(std::shared_ptr<const RegionLookupSource> s);
    static void setSentExchangeText(std::shared_ptr<const SentExchangeTextSource> s);

    // While a log judges its QSOs it may hold back what the exchange history is to learn of
    // those judged, and hand it all on at the end. Whoever asks for the history on this thread
    // meanwhile has it taught first (teach), so every rule reads the history as if each QSO had
    // been taught as it was judged. Held until destroyed; one held inside another teaches
    // nothing of the outer one's.
    class HeldLearning {
    public:
        explicit HeldLearning(std::function<void()> teach);
        ~HeldLearning();
        HeldLearning(const HeldLearning&) = delete;
        HeldLearning& operator=(const HeldLearning&) = delete;

    private:
        friend class RulesServices;
        void p_teach();
        std::function<void()> m_teach;
        HeldLearning* m_outer = nullptr;
        bool m_teaching = false;
    };
};
