#pragma once
// The simulator's exchange generator of a contest: the calls it puts on the band (runners and
// callers, inside and outside the contest's home area), the exchange each simulated station
// sends (kept for the station's life in its exchange state), and the judgement of a logged
// exchange against the one that was sent. One per rules object; each contest that can be
// practised has its subclass. The calls and names come from the layers above the rules
// through PracticeSources, which the simulator installs.
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <atomic>
#include <memory>
#include <optional>

#include "model/Exchange.h"
#include "model/MultiplierInfo.h"
#include "model/WeightedObjectGenerator.h"

class ContestRulesBase;
class Countries;

// What a station keeps of its exchange between QSOs (its choices under the generators' keys,
// and "serialLength" and "serialCutLeadingZeros" put in by the station).
using PracticeExchangeState = QVariantHash;
// Role key ("Runners", "SearchAndPouncers", or "InsideRunners" ... "OutsideSearchAndPouncers")
// to the pool the station manager draws new stations' calls from.
using PracticeCallPools = QHash<QString, std::shared_ptr<WeightedObjectGenerator>>;

// The partial-call database, the log's exchange history and the simulator's names, as the
// generators see them. The simulator installs the real one; without it every list is empty.
class PracticeSources {
public:
    enum class Calls { Scp, Dx, Us, Canada, UsAndCanada, Ss, Wae, Af, As, Eu, Na, Oc, Sa, Iaru };
    virtual ~PracticeSources() = default;
    // The calls of a set or list, sorted, so that one seed gives the same pools in every run.
    virtual QStringList calls(Calls which) const;
    // Whether a set or list holds the call, without copying it.
    virtual bool contains(Calls which, const QString& call) const;
    // The log's exchange history: a call's state ("InfoKindState") and province.
    virtual QString historyState(const QString& call) const;
    virtual QString historyProvince(const QString& call) const;
    // Every name of the simulator's exchange history, sorted.
    virtual QStringList names() const;

    static void install(std::shared_ptr<const PracticeSources> sources);
    // The installed sources, or empty ones.
    static std::shared_ptr<const PracticeSources> current();
    static bool isInstalled();
};

namespace PracticeKeys {
inline const QString kSerialNumber = QStringLiteral("kPracticeExchangeSerialNumber");
inline const QString kSerialLength = QStringLiteral("serialLength");
inline const QString kSerialCutLeadingZeros = QStringLiteral("serialCutLeadingZeros");
inline const QString kRunners = QStringLiteral("Runners");
inline const QString kSearchAndPouncers = QStringLiteral("SearchAndPouncers");
inline const QString kInsideRunners = QStringLiteral("InsideRunners");
inline const QString kOutsideRunners = QStringLiteral("OutsideRunners");
inline const QString kInsideSearchAndPouncers = QStringLiteral("InsideSearchAndPouncers");
inline const QString kOutsideSearchAndPouncers = QStringLiteral("OutsideSearchAndPouncers");
} // namespace PracticeKeys

class PracticeExchangeGenerator {
public:
    explicit PracticeExchangeGenerator(const ContestRulesBase* rules);
    virtual ~PracticeExchangeGenerator();
    PracticeExchangeGenerator(const PracticeExchangeGenerator&) = delete;
    PracticeExchangeGenerator& operator=(const PracticeExchangeGenerator&) = delete;

    const ContestRulesBase* contestRules() const { return m_rules; }
    virtual QString generatorName() const = 0;

    virtual bool allowCutifiedExchange() const { return m_allowCutifiedExchange.load(); }
    void setAllowCutifiedExchange(bool on) { m_allowCutifiedExchange.store(on); }
    quint64 maximumSerialNumber() const { return m_maximumSerialNumber.load(); }
    void setMaximumSerialNumber(quint64 v) { m_maximumSerialNumber.store(v); }
    quint64 minimumAge() const { return m_minimumAge.load(); }
    void setMinimumAge(quint64 v) { m_minimumAge.store(v); }
    quint64 maximumAge() const { return m_maximumAge.load(); }
    void setMaximumAge(quint64 v) { m_maximumAge.store(v); }
    virtual QSet<QString> insideCalls() const;
    void setInsideCalls(QSet<QString> calls);
    // Whether the call is one of insideCalls(), looked up in place.
    virtual bool isInsideCall(const QString& call) const;
    virtual QSet<QString> outsideCalls() const;
    void setOutsideCalls(QSet<QString> calls);

    // The rules take a received report (entry field 11).
    bool hasReportField() const;

    // The exchange text the station sends now: tokens joined by single blanks.
    virtual QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state);
    // Whether the logged exchange is the one the station sent (`sent`, possibly cut) or made
    // (`original`).
    virtual bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                           const QString& sent, const QString& original);
    // Pools of calls per role; every call of the partial-call database at weight 100 here.
    virtual PracticeCallPools makeCallsGenerators();

    // Nothing when the rules are neither inside nor outside.
    std::optional<bool> isStationInside(const QString& call) const;
    std::optional<bool> userIsInside() const;

    // Cut digits read as digits ("A" 1, "E" 5, "N" 9, "T" and "O" 0), upper case; with
    // stripLeadingZeros leading zeros go ("0000" gives "0").
    static QString uncutifyNumber(const QString& text, bool stripLeadingZeros = true);
    // The next serial of the state (the first uniform in 1 .. maximum + 1), padded to the
    // width with "T" (cut) or "0".
    static QString getSerialNumberAndIncrement(PracticeExchangeState& state, quint64 maxInitialSerialNumber,
                                               int stringLength, bool cutLeadingZeros);
    // The country file the generators read (the program's shared one unless a test sets one).
    static const Countries& countries();
    static void setCountriesForTesting(const Countries* countries);

    // The serial as this generator sends it for the station.
    QString nextSerial(PracticeExchangeState& state) const;

protected:
    // The inside/outside keys when the rules are inside or outside, else Runners and
    // SearchAndPouncers.
    QStringList p_poolKeys() const;
    static std::shared_ptr<WeightedObjectGenerator> p_pool(
        std::initializer_list<std::pair<QStringList, quint64>> groups);
    static QStringList p_sorted(const QSet<QString>& calls);
    static QStringList p_calls(PracticeSources::Calls which);
    // The alert of a contest without its own exchange code, once per generator.
    void p_alertOnce(const QString& message);

private:
    const ContestRulesBase* m_rules;
    std::atomic<bool> m_allowCutifiedExchange{true};
    std::atomic<quint64> m_maximumSerialNumber{1000};
    std::atomic<quint64> m_minimumAge{8};
    std::atomic<quint64> m_maximumAge{99};
    mutable QMutex m_callsMutex;
    QSet<QString> m_insideCalls;
    QSet<QString> m_outsideCalls;
    std::atomic<bool> m_alerted{false};
};
