/*
 * Passes the entry lines' questions to the contest's rules object and converts its answers to the
 * entry code's own types where they differ. The object is held by a bare pointer and not deleted
 * here, so it has to outlive its use or be replaced through setContestRules. Without one, a method
 * gives a fixed neutral answer or falls back to EntryRules. No answer is kept between calls, so
 * new rules count from the next question.
 */
#include "entry/ContestEntryRules.h"

#include <algorithm>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/definitions/ARRLSweepstakes.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"
#include "platform/Error.h"

namespace {
// Multiplier kinds in the entry lines' order: country, locator, other, prefix, region, zone.
enum Kind { Country, Locator, Other, Prefix, Region, Zone };
} // namespace

QList<int> ContestEntryRules::activeQsoEntryFieldTags() const
{
    return m_rules ? m_rules->activeQsoEntryFieldTags() : EntryRules::activeQsoEntryFieldTags();
}

bool ContestEntryRules::hasSentSerial() const { return m_rules && m_rules->hasSentSerial(); }

QHash<int, QString> ContestEntryRules::guessesForQso(const TransientQso& q) const
{
    if (!m_rules)
        return {};
    QHash<int, QString> guesses = m_rules->guessesForQso(q);
    // Empty guesses are removed, so a tag present in the result has a text to offer. The erase
    // call returns the following entry, which is why the loop header does not advance by itself.
    for (auto it = guesses.begin(); it != guesses.end();)
        it = it.value().isEmpty() ? guesses.erase(it) : std::next(it);
    return guesses;
}

bool ContestEntryRules::hasRovers() const { return m_rules && m_rules->hasRovers(); }
bool ContestEntryRules::checkIsNumeric() const { return m_rules && m_rules->checkIsNumeric(); }
bool ContestEntryRules::infoMightBeSerial() const { return m_rules && m_rules->infoMightBeSerial(); }

bool ContestEntryRules::couldBeRegionMultiplier(const TransientQso& q) const
{
    return m_rules && m_rules->couldBeRegionMultiplier(q);
}

std::optional<EntryPlaceInfo> ContestEntryRules::infoForQso(const TransientQso& q) const
{
    if (!m_rules)
        return std::nullopt;
    // The contest may know nothing about the place, which is a null pointer here and becomes an
    // empty optional. The fields are copied out, so the result does not depend on the contest's
    // record staying alive.
    const MultiplierInfoPtr info = m_rules->infoForQso(q);
    if (!info)
        return std::nullopt;
    EntryPlaceInfo place;
    place.code = info->code;
    place.continent = info->continent;
    place.cqZone = int(info->cqZone);
    place.ituZone = int(info->ituZone);
    place.name = info->name;
    return place;
}

std::optional<EntryLocation> ContestEntryRules::guessLocation(const TransientQso& q) const
{
    if (!m_rules)
        return std::nullopt;
    const std::optional<QLLocation> where = m_rules->guessLocation(q);
    if (!where)
        return std::nullopt;
    const QLLocation::Coordinate c = where->coordinate();
    EntryLocation place;
    place.latitude = c.latitude;
    place.longitude = c.longitude;
    place.subSquare = where->subSquare();
    // Whether the place is approximate is a separate question to the rules about the same QSO, not
    // a part of the location they returned.
    place.isApproximate = m_rules->isApproximate(q);
    return place;
}

int ContestEntryRules::qsoPoints(const TransientQso& q) const
{
    return m_rules ? int(m_rules->qsoPoints(q)) : EntryRules::qsoPoints(q);
}

void ContestEntryRules::reformatInfo(TransientQso& q) const
{
    if (!m_rules)
        return;
    // The contest works on a copy, so whatever else it changes there is lost on purpose and only
    // the info reaches the caller's QSO.
    TransientQso t = q;
    m_rules->reformatInfo(t);
    // The hook rewrites the received info; nothing else of the line's QSO is taken back.
    q.receivedExchange.setInfo(t.receivedExchange.info());
}

bool ContestEntryRules::isExchangeComplete(const TransientQso& q, QLError* error) const
{
    // Without rules any exchange counts as complete, and the error is left untouched.
    return !m_rules || m_rules->isExchangeComplete(q, error);
}

QString ContestEntryRules::infoKind(const TransientQso& q) const
{
    return m_rules ? m_rules->infoKind(q) : QString();
}

int ContestEntryRules::zoneKind() const { return m_rules ? m_rules->zoneKind() : EntryRules::zoneKind(); }

bool ContestEntryRules::isFieldDayContest() const
{
    if (!m_rules)
        return false;
    // The two field days whose received check is the operating class, found by the class the
    // catalogue gives the contest.
    const RulesRegistry::RulesClassPtr cls = ContestInformation::rulesClassForContestName(m_rules->contestName());
    // The lookup can come back null, which counts as no field day.
    return cls && (cls->className == QLatin1String("ARRLFieldDay") || cls->className == QLatin1String("WinterFieldDay"));
}

// The cast yields null both for another contest and for missing rules, so no separate test is
// needed; a class derived from ARRLSweepstakes counts as well.
bool ContestEntryRules::isSweepstakes() const { return dynamic_cast<const ARRLSweepstakes*>(m_rules) != nullptr; }

QStringList ContestEntryRules::infoCodes() const { return m_rules ? m_rules->infoCodes() : QStringList(); }

QStringList ContestEntryRules::sentCountyCodes() const
{
    // County codes are offered only if the operator's side is inside and the sent info is made of
    // counties; failing either, or without a table, the list is empty.
    if (!m_rules || !m_rules->isInside() || !m_rules->sentInfoIsCounties())
        return {};
    const std::shared_ptr<const RegionTable> table = m_rules->sentCounties();
    if (!table)
        return {};
    QStringList codes = table->keys();
    // Sorting gives callers a fixed alphabetical order, whatever order the table hands its keys
    // out in.
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool ContestEntryRules::hasMultipliersOfKind(int kind) const
{
    if (!m_rules)
        return false;
    // The numbers follow the Kind enum from 0 to 5, so 4 asks about regions. Reordering the enum
    // would change the meaning of the plain ints callers pass; a number outside it answers false.
    switch (kind) {
    case Country: return m_rules->hasCountryMultipliers();
    case Locator: return m_rules->hasLocatorMultipliers();
    case Other: return m_rules->hasOtherMultipliers();
    case Prefix: return m_rules->hasPrefixMultipliers();
    case Region: return m_rules->hasRegionMultipliers();
    case Zone: return m_rules->hasZoneMultipliers();
    default: return false;
    }
}

// Uses the same numbering as hasMultipliersOfKind but does not ask it first, so a caller who needs
// to know whether the contest counts that kind has to ask separately. An unknown kind, like
// missing rules, gives an empty string.
QString ContestEntryRules::multiplierHash(int kind, const TransientQso& q, uint band, const QString& modeName) const
{
    if (!m_rules)
        return {};
    const TransientQso& t = q;
    switch (kind) {
    case Country: return m_rules->countryMultiplierHash(t, band, modeName);
    case Locator: return m_rules->locatorMultiplierHash(t, band, modeName);
    case Other: return m_rules->otherMultiplierHash(t, band, modeName);
    case Prefix: return m_rules->prefixMultiplierHash(t, band, modeName);
    case Region: return m_rules->regionMultiplierHash(t, band, modeName);
    case Zone: return m_rules->zoneMultiplierHash(t, band, modeName);
    default: return {};
    }
}
