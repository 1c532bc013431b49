/*
 * Answers the rules' country questions by forwarding each one to a country database, chosen by
 * db(): the one given at construction, or else the shared one.
 */
#include "contest/CountryFileLookup.h"

#include "model/Countries.h"

CountryFileLookup::CountryFileLookup(const Countries* countries) : m_countries(countries) {}

const Countries& CountryFileLookup::db() const
{
    // Decided anew on each call, so the shared database is not touched until a first question
    // needs it.
    return m_countries ? *m_countries : Countries::sharedCountries();
}

MultiplierInfoPtr CountryFileLookup::infoForCall(const QString& call, int listId) const
{
    // The rules pass list kinds as plain integers; the cast does not check them, so listId must be
    // a valid CountryListKind value.
    return db().infoForCall(call, CountryListKind(listId));
}

MultiplierInfoPtr CountryFileLookup::infoForCallOnce(const QString& call, int listId) const
{
    return db().infoForCallOnce(call, CountryListKind(listId));
}

quint64 CountryFileLookup::lookupGeneration() const
{
    return db().lookupGeneration();
}

bool CountryFileLookup::isExactCall(const QString& call) const
{
    return db().isExactCall(call);
}

bool CountryFileLookup::isAliasCall(const QString& call) const
{
    return db().infoForAliasCallDict().contains(call);
}

bool CountryFileLookup::isExactOrAliasCall(const QString& call) const
{
    return db().isExactOrAliasCall(call);
}

bool CountryFileLookup::callCouldBeInState(const QString& call, const QString& state) const
{
    return db().callCouldBeInState(call, state);
}

bool CountryFileLookup::callCouldBeInProvince(const QString& call, const QString& province) const
{
    return db().callCouldBeInProvince(call, province);
}

QList<MultiplierInfoPtr> CountryFileLookup::countries(int listId) const
{
    const auto table = db().countryInfoDict(CountryListKind(listId));
    // A missing table yields an empty list, so callers can loop without a null test.
    return table ? table->values() : QList<MultiplierInfoPtr>();
}

QString CountryFileLookup::continentForItuZone(quint64 zone) const
{
    const auto tables = db().tables();
    // Missing tables and unknown zones both give an empty string.
    return tables ? tables->continentForItuZoneDict.value(zone) : QString();
}
