#include "contest/RulesServices.h"

#include <atomic>
#include <utility>

#include <QMutex>

#include "contest/CountryFileLookup.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/Oblasts.h"
#include "contest/regions/UnitedStatesStates.h"

namespace {

struct Services {
    QMutex mutex;
    // Counts the changes of the pointers below: a reader that saw this number before knows
    // its copy is current.
    std::atomic<quint64> changes{1};
    std::shared_ptr<const CountryLookup> countries;
    std::shared_ptr<const ExchangeHistoryLookup> exchangeHistory;
    std::shared_ptr<const PartialCallSet> partialCalls;
    std::shared_ptr<const OwnLocationSource> ownLocation;
    std::shared_ptr<const SentExchangeTextSource> sentExchangeText;
    std::shared_ptr<const IaruSocietySource> iaruSocieties;
    std::shared_ptr<const RegionLookupSource> regionLookups;
};

// The IARU member societies of the program's multiplier lists (built once, kept for the life
// of the process, so the pointers below never own them).
class MultiplierListSocieties : public IaruSocietySource {
public:
    std::shared_ptr<const RegionTable> iaruSocieties() const override
    {
        return std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::iaruSocieties());
    }
    std::shared_ptr<const AlternateCodeMap> iaruSocietiesAlternateCodes() const override
    {
        return std::shared_ptr<const AlternateCodeMap>(std::shared_ptr<void>(),
                                                       &Multipliers::iaruSocietiesAlternateCodes());
    }
    QString iaruSocietyCodeForDxccCode(const QString& countryCode) const override
    {
        return Multipliers::iaruSocietyCodeForDxccCode(countryCode);
    }
};

// The state tables and the oblast tables the country file fills (kept for the life of the
// process, like the societies above).
class SharedRegionLookups : public RegionLookupSource {
public:
    std::shared_ptr<const RegionTable> fiftyStates() const override
    {
        return std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &UnitedStatesStates::fiftyStates());
    }
    std::shared_ptr<const RegionTable> conusStates() const override
    {
        return std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &UnitedStatesStates::conusStates());
    }
    QString oblastForCall(const QString& call) const override
    {
        return Oblasts::sharedOblasts().oblastForCall(call);
    }
    QString ukrainianOblastForCall(const QString& call) const override
    {
        return UkrainianOblasts::sharedUkrainianOblasts().oblastForCall(call);
    }
};

// The learning held back on this thread (RulesServices::HeldLearning), innermost first.
thread_local RulesServices::HeldLearning* t_heldLearning = nullptr;

Services& services()
{
    static Services s;
    return s;
}

// The rules ask for a service many times per QSO: each thread remembers what it read last (as a
// weak reference, so a replaced service is never kept alive here) and takes the lock only after a
// change.
template <typename T> std::shared_ptr<const T> get(std::shared_ptr<const T> Services::*member)
{
    struct Seen {
        std::shared_ptr<const T> Services::*member = nullptr;
        quint64 changes = 0;
        std::weak_ptr<const T> value;
        bool present = false;
    };
    thread_local Seen seen;
    Services& s = services();
    if (seen.member == member && seen.changes == s.changes.load(std::memory_order_acquire)) {
        if (!seen.present)
            return {};
        if (auto value = seen.value.lock())
            return value;
        // A pointer that owns nothing cannot be held weakly: it is read under the lock.
    }
    QMutexLocker lock(&s.mutex);
    std::shared_ptr<const T> value = s.*member;
    seen.member = member;
    seen.changes = s.changes.load(std::memory_order_relaxed);
    seen.value = value;
    seen.present = value != nullptr;
    return value;
}

template <typename T> void set(std::shared_ptr<const T> Services::*member, std::shared_ptr<const T> value)
{
    Services& s = services();
    std::shared_ptr<const T> previous;
    QMutexLocker lock(&s.mutex);
    previous = std::exchange(s.*member, std::move(value));
    s.changes.fetch_add(1, std::memory_order_release);
    lock.unlock();
}

} // namespace

std::shared_ptr<const CountryLookup> RulesServices::countries()
{
    // Without a lookup of its own the program's country database answers.
    static const auto database = std::make_shared<CountryFileLookup>();
    auto installed = get(&Services::countries);
    return installed ? installed : database;
}
std::shared_ptr<const ExchangeHistoryLookup> RulesServices::exchangeHistory()
{
    if (t_heldLearning)
        t_heldLearning->p_teach();
    return get(&Services::exchangeHistory);
}
std::shared_ptr<const PartialCallSet> RulesServices::partialCalls()
{
    return get(&Services::partialCalls);
}
std::shared_ptr<const OwnLocationSource> RulesServices::ownLocation()
{
    return get(&Services::ownLocation);
}
std::shared_ptr<const IaruSocietySource> RulesServices::iaruSocieties()
{
    static const auto lists = std::make_shared<MultiplierListSocieties>();
    auto installed = get(&Services::iaruSocieties);
    return installed ? installed : lists;
}
std::shared_ptr<const RegionLookupSource> RulesServices::regionLookups()
{
    static const auto shared = std::make_shared<SharedRegionLookups>();
    auto installed = get(&Services::regionLookups);
    return installed ? installed : shared;
}

void RulesServices::setCountries(std::shared_ptr<const CountryLookup> s)
{
    set(&Services::countries, std::move(s));
}
void RulesServices::setExchangeHistory(std::shared_ptr<const ExchangeHistoryLookup> s)
{
    set(&Services::exchangeHistory, std::move(s));
}
void RulesServices::setPartialCalls(std::shared_ptr<const PartialCallSet> s)
{
    set(&Services::partialCalls, std::move(s));
}
std::shared_ptr<const SentExchangeTextSource> RulesServices::sentExchangeText()
{
    return get(&Services::sentExchangeText);
}

void RulesServices::setSentExchangeText(std::shared_ptr<const SentExchangeTextSource> s)
{
    set(&Services::sentExchangeText, std::move(s));
}

void RulesServices::setOwnLocation(std::shared_ptr<const OwnLocationSource> s)
{
    set(&Services::ownLocation, std::move(s));
}
void RulesServices::setIaruSocieties(std::shared_ptr<const IaruSocietySource> s)
{
    set(&Services::iaruSocieties, std::move(s));
}
void RulesServices::setRegionLookups(std::shared_ptr<const RegionLookupSource> s)
{
    set(&Services::regionLookups, std::move(s));
}

RulesServices::HeldLearning::HeldLearning(std::function<void()> teach)
    : m_teach(std::move(teach)), m_outer(t_heldLearning)
{
    t_heldLearning = this;
}

RulesServices::HeldLearning::~HeldLearning()
{
    t_heldLearning = m_outer;
}

void RulesServices::HeldLearning::p_teach()
{
    // Teaching may itself ask for the history (the rules name a QSO's info kind): it asks it
    // as it stands.
    if (m_teaching || !m_teach)
        return;
    m_teaching = true;
    m_teach();
    m_teaching = false;
}
