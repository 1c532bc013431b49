#include "contest/RulesServices.h"

#include <QMutex>

#include "contest/CountryFileLookup.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/Oblasts.h"
#include "contest/regions/UnitedStatesStates.h"

namespace {

struct Services {
    QMutex mutex;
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

Services& services()
{
    static Services s;
    return s;
}

template <typename T> std::shared_ptr<const T> get(std::shared_ptr<const T> Services::*member)
{
    Services& s = services();
    QMutexLocker lock(&s.mutex);
    return s.*member;
}

template <typename T> void set(std::shared_ptr<const T> Services::*member, std::shared_ptr<const T> value)
{
    Services& s = services();
    QMutexLocker lock(&s.mutex);
    s.*member = std::move(value);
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
