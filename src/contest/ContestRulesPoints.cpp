/*
 * Gives ContestRulesBase its default points, station locations, membership tests and guesses for
 * exchange fields. Outside data comes from RulesServices, whose lookups are fetched at each use
 * and tested for null, so a missing service leads to a fallback or an empty answer. Distance
 * scoring runs from scoringDistance through scoringLocation and ownScoringLocation, trusting a
 * valid grid in the QSO before stored or country data. Guessing runs from guessesForQso, which
 * fills the active entry fields, to infoFieldGuessForQso and the society helpers. A result of -1
 * from the points and distance methods means that no value could be worked out, so callers must
 * test for it before adding results up.
 */
#include <cmath>

#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesServices.h"
#include "contest/RulesText.h"
#include "model/Callsigns.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

namespace {

const QString kInfoKindState = QStringLiteral("InfoKindState");
const QString kInfoKindIARUSociety = QStringLiteral("InfoKindIARUSociety");

// Returns an empty string when there is no history service, so callers need only one emptiness or
// validity test to move on to their fallback.
QString stored(const QString& call, const QString& key)
{
    const auto history = RulesServices::exchangeHistory();
    return history ? history->storedText(call, key) : QString();
}

// Unlike stored(), this keeps "no entry" apart from an entry that holds an empty text.
// isInCounties and inLocationOf act on the mere presence of a value, while the guessing code folds
// both cases into an empty string.
std::optional<QString> storedInfo(const QString& call, const QString& kind)
{
    const auto history = RulesServices::exchangeHistory();
    return history ? history->storedInfo(call, kind) : std::nullopt;
}

std::shared_ptr<const RegionTable> fiftyStates()
{
    const auto regions = RulesServices::regionLookups();
    return regions ? regions->fiftyStates() : nullptr;
}

} // namespace

// ---- Points ------------------------------------------------------------------------------

qint64 ContestRulesBase::qsoPoints(const TransientQso& qso) const
{
    // A QSO that fails maybeViable gets -1 rather than 0, which keeps "not scorable" distinct from
    // a valid QSO worth nothing.
    return maybeViable(qso) ? 1 : -1;
}

qint64 ContestRulesBase::bonusPoints(const QList<const TransientQso*>&) const
{
    return 0;
}

// Uses only the grids exchanged in the QSO, with no fallback to stored or country positions;
// scoringDistance is the method that accepts those. Returns -1.0 unless both grids are valid, and
// since a real distance can be 0 for equal grids, callers must test for a negative value and not
// for zero.
double ContestRulesBase::distanceBetweenQsoLocators(const TransientQso& qso) const
{
    // Only two real locators have a distance: a malformed grid is no place at all.
    const QString& sent = qso.sentExchange.grid();
    const QString& received = qso.receivedExchange.grid();
    if (!QLLocation::isValidLocator(sent) || !QLLocation::isValidLocator(received))
        return -1.0;
    return QLLocation(received).arcLengthFromLocation(QLLocation(sent));
}

qint64 ContestRulesBase::oneQsoPointPerKilometer(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const double distance = distanceBetweenQsoLocators(qso);
    // This test has to come before the arithmetic: -1.0 / 1000 truncates to 0, and adding 1 would
    // turn an unknown distance into one point.
    if (distance < 0)
        return -1;
    // Each started kilometre counts. A distance of 12400 gives 12.4, truncated to 12, plus 1 makes
    // 13 points; a distance of 0 still earns 1 point.
    return qint64(std::trunc(distance / 1000.0)) + 1;
}

// ---- Locations ---------------------------------------------------------------------------

std::optional<QLLocation> ContestRulesBase::guessLocation(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    // The sent call is matched before the wiped test below, so the operator's own call still gets
    // a position from an otherwise wiped exchange. If no own location is known, the search goes on
    // as for any other station.
    if (m_log && !call.isEmpty() && call == m_log->categorySentCall()) {
        if (const auto own = RulesServices::ownLocation()) {
            if (auto location = own->myLocation())
                return location;
        }
    }
    if (qso.receivedExchange.isWiped())
        return std::nullopt;
    const QString storedGrid = stored(call, QStringLiteral("Grid"));
    if (QLLocation::isValidLocator(storedGrid))
        return QLLocation(storedGrid);
    if (const MultiplierInfoPtr region = regionInfoForQso(qso)) {
        // A zero in either coordinate is taken as a position that was not filled in, and the
        // search moves on to the stored state.
        if (region->latitude != 0 && region->longitude != 0)
            return QLLocation(region->latitude, region->longitude);
    }
    // A stored state that is empty or not found in the table does not end the search; the received
    // grid and the country are still tried.
    if (const auto state = storedInfo(call, kInfoKindState); state && !state->isEmpty()) {
        if (const auto states = fiftyStates()) {
            if (const MultiplierInfoPtr record = states->value(*state))
                return QLLocation(record->latitude, record->longitude);
        }
    }
    if (QLLocation::isValidLocator(qso.receivedExchange.grid()))
        return QLLocation(qso.receivedExchange.grid());
    if (const auto countries = RulesServices::countries()) {
        if (const MultiplierInfoPtr country = countries->infoForCall(call, 1))
            return QLLocation(country->latitude, country->longitude);
    }
    return std::nullopt;
}

// The grid received in this QSO wins over everything guessLocation knows, so a station that moved
// is placed where it says it is and not at its stored grid.
std::optional<QLLocation> ContestRulesBase::scoringLocation(const TransientQso& qso) const
{
    const QString& grid = qso.receivedExchange.grid();
    if (QLLocation::isValidLocator(grid))
        return QLLocation(grid);
    return guessLocation(qso);
}

// The sent grid comes first, so a QSO logged from another place is measured from there; the
// configured own location only fills in when that grid is not valid.
std::optional<QLLocation> ContestRulesBase::ownScoringLocation(const TransientQso& qso) const
{
    const QString& grid = qso.sentExchange.grid();
    if (QLLocation::isValidLocator(grid))
        return QLLocation(grid);
    if (const auto own = RulesServices::ownLocation())
        return own->myLocation();
    return std::nullopt;
}

// Works with guessed positions too, so it can return a distance where distanceBetweenQsoLocators
// returns -1.0. Use isApproximate to learn whether the other station's position rests on a grid.
double ContestRulesBase::scoringDistance(const TransientQso& qso) const
{
    const std::optional<QLLocation> other = scoringLocation(qso);
    if (!other)
        return -1.0;
    const std::optional<QLLocation> own = ownScoringLocation(qso);
    if (!own)
        return -1.0;
    return other->arcLengthFromLocation(*own);
}

// True when neither the received nor the stored grid is valid, which leaves guessLocation with
// only region, state or country positions, or the own location. The sent grid plays no part in the
// answer.
bool ContestRulesBase::isApproximate(const TransientQso& qso) const
{
    if (QLLocation::isValidLocator(qso.receivedExchange.grid()))
        return false;
    return !QLLocation::isValidLocator(stored(qso.receivedExchange.call(), QStringLiteral("Grid")));
}

// ---- Small tests -------------------------------------------------------------------------

QString ContestRulesBase::codeForCanadianCall(const QString& call)
{
    const QString prefix = Callsigns::prefixForCall(call);
    if (prefix.isEmpty())
        return {};
    switch (prefix.back().unicode()) {
    case '0':
        return QStringLiteral("NU");
    case '1':
        if (prefix == QLatin1String("VO1"))
            return QStringLiteral("NF");
        return prefix == QLatin1String("VY1") ? QStringLiteral("YT") : QStringLiteral("NS");
    case '2':
        if (prefix == QLatin1String("VO2"))
            return QStringLiteral("LB");
        return prefix == QLatin1String("VY2") ? QStringLiteral("PE") : QStringLiteral("QC");
    case '3':
        return QStringLiteral("ON");
    case '4':
        return QStringLiteral("MB");
    case '5':
        return QStringLiteral("SK");
    case '6':
        return QStringLiteral("AB");
    case '7':
        return QStringLiteral("BC");
    case '8':
        return QStringLiteral("NT");
    case '9':
        return QStringLiteral("NB");
    default:
        return {};
    }
}

bool ContestRulesBase::isDomestic(const QString& call) const
{
    const MultiplierInfoPtr info = infoForCall(call);
    if (!info)
        return false;
    const QString& c = info->code;
    // The two startsWith tests take in whole families of codes, such as KH6, while K, VE and KL
    // must match exactly.
    return c == QLatin1String("K") || c == QLatin1String("VE") || c.startsWith(QLatin1String("KP")) ||
           c.startsWith(QLatin1String("KH")) || c == QLatin1String("KL");
}

// Stations whose country code is KH6 or KL count whatever they sent, because those two states have
// country codes of their own. Others must have sent text found in the table of states; a K station
// without it is not counted.
bool ContestRulesBase::isInFiftyStates(const TransientQso& qso) const
{
    const MultiplierInfoPtr info = infoForQso(qso);
    if (info && (info->code == QLatin1String("KH6") || info->code == QLatin1String("KL")))
        return true;
    const auto states = fiftyStates();
    return states && states->contains(qso.receivedExchange.info());
}

bool ContestRulesBase::isInCanada(const TransientQso& qso) const
{
    const MultiplierInfoPtr info = infoForQso(qso);
    return info && info->code == QLatin1String("VE");
}

bool ContestRulesBase::isInKorVE(const TransientQso& qso) const
{
    const MultiplierInfoPtr info = infoForQso(qso);
    return info && (info->code == QLatin1String("K") || info->code == QLatin1String("VE"));
}

bool ContestRulesBase::isInCounties(const TransientQso& qso, const RegionTable& counties,
                                    const QString& infoKind) const
{
    // A stored entry of this kind settles the matter by its presence alone; its text is not
    // compared with the table. Only without one is the received text looked up.
    if (storedInfo(qso.receivedExchange.call(), infoKind))
        return true;
    return counties.contains(qso.receivedExchange.info());
}

bool ContestRulesBase::isRSGBHQ(const TransientQso& qso)
{
    const QString& call = qso.receivedExchange.call();
    return call.startsWith(QLatin1String("GB")) && call.endsWith(QLatin1String("HQ"));
}

// Accepts ASCII 0 to 9 only, where QChar::isDigit would also accept digits of other scripts. Empty
// text gives false, so a true result means there is at least one digit.
bool ContestRulesBase::isAllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Runs from the most certain evidence to the loosest: a known rover, a received multiplier, a
// mobile station, then the call's possible states and provinces. Rovers and mobiles pass whatever
// the states list holds, since their call does not tie them to a place. The multipliers table may
// be null and is then skipped.
bool ContestRulesBase::callCouldBeInStates(const QString& call, const QString& info,
                                           const QStringList& states, const RegionTable* multipliers,
                                           const QString&) const
{
    if (m_log && m_log->isRoverCall(call))
        return true;
    if (multipliers && multipliers->contains(info))
        return true;
    if (Callsigns::isMobileStation(call))
        return true;
    const auto countries = RulesServices::countries();
    if (!countries)
        return false;
    for (const QString& state : states) {
        if (countries->callCouldBeInState(call, state))
            return true;
    }
    // The same list is tried again as provinces, so one list may mix state and province codes.
    for (const QString& state : states) {
        if (countries->callCouldBeInProvince(call, state))
            return true;
    }
    return false;
}

// Returns 1 when the log, the received text or a stored state places the station there, 2 when
// only the country record's name suggests it, and 0 otherwise. Callers that treat the result as a
// bool lose the difference between 1 and 2.
int ContestRulesBase::inLocationOf(const QString& call, const QString& info, const QString& stateCode) const
{
    if (m_log && m_log->isWorkedCall(call))
        return 1;
    if (!info.isEmpty()) {
        const auto regions = regionMultipliers();
        if (regions && regions->contains(info))
            return 1;
    }
    // A stored state is final either way: if it differs from stateCode the answer is 0, and the
    // weaker test on the country name is not tried.
    if (const auto state = storedInfo(call, kInfoKindState))
        return *state == stateCode ? 1 : 0;
    const MultiplierInfoPtr country = infoForCall(call);
    if (country && country->code == QLatin1String("K")) {
        // The record's name is searched for a full state name, so CA and WV are spelled out first.
        // Other codes are searched for as they stand.
        QString stateName = stateCode;
        if (stateCode == QLatin1String("CA"))
            stateName = QStringLiteral("California");
        else if (stateCode == QLatin1String("WV"))
            stateName = QStringLiteral("West Virginia");
        return country->name.contains(stateName) ? 2 : 0;
    }
    return 0;
}

// ---- Guesses -----------------------------------------------------------------------------

QString ContestRulesBase::infoKind(const TransientQso&) const
{
    return {};
}

QStringList ContestRulesBase::possibleInfoKinds(const TransientQso&) const
{
    return {};
}

// Maps entry field tags to suggested texts, for active fields only. A tag missing from the result
// means there is no guess, because put drops empty texts; callers never find an empty value in the
// hash.
QHash<int, QString> ContestRulesBase::guessesForQso(const TransientQso& qso) const
{
    QHash<int, QString> guesses;
    const QString& call = qso.receivedExchange.call();
    auto put = [&guesses](int tag, const QString& text) {
        if (!text.isEmpty())
            guesses.insert(tag, text);
    };
    const QList<int> tags = activeQsoEntryFieldTags();
    for (int tag : tags) {
        switch (tag) {
        case EntryField::Zone: {
            QString zone;
            if (m_zoneKind == 0 || m_zoneKind == 1) {
                const QString text =
                    stored(call, m_zoneKind == 1 ? QStringLiteral("ITUZone") : QStringLiteral("CQZone"));
                // A zone the history holds is guessed only when it is a zone: a stored "1414"
                // (or "55" for a CQ zone) is no guess, the country's zone is.
                if (const qint64 number = zoneNumber(text); number > 0)
                    zone = QString::number(number);
            }
            if (zone.isEmpty()) {
                if (const MultiplierInfoPtr info = infoForQso(qso))
                    zone = QString::number(m_zoneKind == 0 ? info->cqZone : info->ituZone);
            }
            put(tag, zone);
            break;
        }
        case EntryField::Check:
            put(tag,
                stored(call, m_checkIsNumeric ? QStringLiteral("Check") : QStringLiteral("FieldDayClass")));
            break;
        case EntryField::ClubName: {
            QString club = stored(call, QStringLiteral("ClubCode"));
            if (club.isEmpty())
                club = isRSGBHQ(qso) ? QStringLiteral("RSGB") : QStringLiteral("----");
            put(tag, club);
            break;
        }
        case EntryField::ClubStatus: {
            QString status = stored(call, QStringLiteral("ClubStatus"));
            if (status.isEmpty() && isRSGBHQ(qso))
                status = QStringLiteral("HQ");
            put(tag, status);
            break;
        }
        case EntryField::Grid: {
            const QString grid = stored(call, QStringLiteral("Grid"));
            const int lengths[] = {4, 6, 8};
            // The range test must stay ahead of the array access, as m_gridLocatorType is the
            // index. A stored grid longer than needed is cut, one that is too short gives no
            // guess: with type 1, an 8-character grid is trimmed to 6 and a 4-character grid is
            // ignored.
            if (m_gridLocatorType >= 0 && m_gridLocatorType <= 2 && grid.size() >= lengths[m_gridLocatorType])
                put(tag, grid.left(lengths[m_gridLocatorType]));
            break;
        }
        case EntryField::Info:
            put(tag, infoFieldGuessForQso(qso));
            break;
        case EntryField::Name:
            put(tag, stored(call, QStringLiteral("Name")));
            break;
        case EntryField::Power:
            put(tag, stored(call, QStringLiteral("Power")));
            break;
        case EntryField::Precedence:
            put(tag, stored(call, QStringLiteral("Precedence")));
            break;
        default:
            break;
        }
    }
    return guesses;
}

// Works in three steps: the stored value of the QSO's own kind, then each possible kind in list
// order, then a default derived from the call or its country. The first non-empty text wins, and
// the country's region code is the last resort.
QString ContestRulesBase::infoFieldGuessForQso(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    const QString kind = infoKind(qso);
    if (!kind.isEmpty()) {
        const QString text = storedInfo(call, kind).value_or(QString());
        if (!text.isEmpty()) {
            if (kind == QLatin1String("InfoKindAABirthyear"))
                return overideAABirthYear(text);
            if (kind == QLatin1String("InfoKindSection"))
                return overrideARRLSectionValue(text, call);
            return text;
        }
    }

    // Order in the list matters. InfoKindDX and InfoKindDashDash always yield a text, so kinds
    // placed after either of them are never reached.
    for (const QString& possible : possibleInfoKinds(qso)) {
        QString value = storedInfo(call, possible).value_or(QString());
        if (value.isEmpty()) {
            if (possible == QLatin1String("InfoKindCountryCode")) {
                if (const MultiplierInfoPtr info = infoForQso(qso))
                    value = info->code;
            } else if (possible == QLatin1String("InfoKindDX")) {
                value = QStringLiteral("DX");
            } else if (possible == QLatin1String("InfoKindDashDash")) {
                value = QStringLiteral("--");
            }
        }
        if (value.isEmpty() && possible == kInfoKindIARUSociety)
            value = societyCodeGuessForQso(qso);
        if (value.isEmpty() && possible == QLatin1String("InfoKindITUZone")) {
            if (const MultiplierInfoPtr info = infoForQso(qso))
                value = QString::number(info->ituZone);
        }
        if (!value.isEmpty())
            return value;
    }

    const MultiplierInfoPtr info = infoForQso(qso);
    QString guess;
    if (!kind.isEmpty()) {
        if (kind == QLatin1String("InfoKindProvince")) {
            guess = codeForCanadianCall(call);
        } else if (kind == QLatin1String("InfoKindContinent") ||
                   kind == QLatin1String("InfoKindManchesterMineira")) {
            guess = info ? info->continent : QString();
        } else if (kind == QLatin1String("InfoKindCountryCode")) {
            guess = info ? info->code : QString();
        } else if (kind == QLatin1String("InfoKindCQZone")) {
            guess = info ? QString::number(info->cqZone) : QString();
        } else if (kind == kInfoKindIARUSociety) {
            guess = ambiguousSocietyCode(societyCodeGuessForQso(qso));
        } else if (kind == QLatin1String("InfoKindPrefix")) {
            guess = Callsigns::prefixForCall(call);
        } else if (kind == QLatin1String("InfoKindUA") || kind == QLatin1String("InfoKindUR")) {
            if (const auto regions = RulesServices::regionLookups())
                guess = kind == QLatin1String("InfoKindUA") ? regions->oblastForCall(call)
                                                            : regions->ukrainianOblastForCall(call);
        } else if (kind == kInfoKindState) {
            // KH6 and KL are turned into HI and AK from the country code alone. Other stations
            // need received text that matches a record in the conus table.
            if (info && info->code == QLatin1String("KH6")) {
                guess = QStringLiteral("HI");
            } else if (info && info->code == QLatin1String("KL")) {
                guess = QStringLiteral("AK");
            } else if (const auto regions = RulesServices::regionLookups()) {
                if (const auto conus = regions->conusStates()) {
                    if (const MultiplierInfoPtr state = conus->value(qso.receivedExchange.info()))
                        guess = state->code;
                }
            }
        } else if (kind == QLatin1String("InfoKindIOTA")) {
            if (info)
                guess = info->iota.isEmpty() ? QStringLiteral("-") : info->iota;
        } else if (kind == QLatin1String("InfoKindITUZone")) {
            guess = info ? QString::number(info->ituZone) : QString();
        } else if (kind == QLatin1String("InfoKindDX")) {
            guess = QStringLiteral("DX");
        } else if (kind == QLatin1String("InfoKindDashDash")) {
            guess = QStringLiteral("--");
        }
    }
    if (guess.isEmpty() && info)
        guess = info->regionCode();
    return guess;
}

// Looks up the received text in three ways: as a code in the table, as an alternate code, then
// joined with the country code. If "ABC" is unknown by itself and the country is K, the key tried
// is "ABC-K", and that longer form is what is returned. Empty or all-digit text is never taken as
// a society.
QString ContestRulesBase::societyCodeForQso(const TransientQso& qso) const
{
    const QString& info = qso.receivedExchange.info();
    if (info.isEmpty() || isAllDigits(info))
        return {};
    const auto source = RulesServices::iaruSocieties();
    if (!source)
        return {};
    const auto table = source->iaruSocieties();
    if (table && table->contains(info))
        return info;
    if (const auto alternates = source->iaruSocietiesAlternateCodes()) {
        auto it = alternates->constFind(info);
        if (it != alternates->cend())
            return *it;
    }
    if (table) {
        const MultiplierInfoPtr country = infoForQso(qso);
        const QString key = info + QLatin1Char('-') + (country ? country->code : QString());
        if (country && table->contains(key))
            return key;
    }
    return {};
}

// Prefers the stored society, then the one received, and only then judges by the call. The two
// fixed calls are tested before Callsigns::isIARU so that the country lookup cannot give them
// another society.
QString ContestRulesBase::societyCodeGuessForQso(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    QString society = storedInfo(call, kInfoKindIARUSociety).value_or(QString());
    if (society.isEmpty())
        society = societyCodeForQso(qso);
    if (society.isEmpty()) {
        if (call == QLatin1String("NU1AW")) {
            society = QStringLiteral("IARU");
        } else if (call == QLatin1String("W1AW")) {
            society = QStringLiteral("ARRL");
        } else if (Callsigns::isIARU(call)) {
            const MultiplierInfoPtr country = infoForQso(qso);
            const auto source = RulesServices::iaruSocieties();
            if (country && source)
                society = source->iaruSocietyCodeForDxccCode(country->code);
        }
    }
    // Removes the country suffix that societyCodeForQso may add to tell equal codes apart, so the
    // guess has the form a station would send.
    return ambiguousSocietyCode(society);
}

// Keeps what stands before the first dash: "ABC-K" becomes "ABC". A code without a dash comes back
// unchanged, so applying this twice does no harm.
QString ContestRulesBase::ambiguousSocietyCode(const QString& code)
{
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    return dash < 0 ? code : code.left(dash);
}
