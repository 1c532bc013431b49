/*
 * Rules for the Serbian, Romanian, Bulgarian and Hungarian DX contests. Each initialize runs the
 * base, applies the shared settings and then adds its own multipliers: home counties or districts
 * beside countries, or beside ITU zones for the Bulgarian one. Whether a QSO can count for a home
 * county or district depends on the country of the worked station, not on what it sent. Points
 * come from two shared helpers that compare the country records of both stations, and qsoPoints
 * returns -1 before reaching them when a QSO is not viable.
 */
#include "contest/definitions/YuYoLzHaDX.h"

#include "contest/RulesRegistry.h"
#include "contest/RulesText.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/BulgarianDistricts.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/SerbianCounties.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(YUDXContest);
QL_REGISTER_CONTEST_RULES(YODX);
QL_REGISTER_CONTEST_RULES(LZDXContest);
QL_REGISTER_CONTEST_RULES(HungarianDXContest);

using namespace DefinitionSupport;

namespace {

// Wraps a table in a shared pointer that owns nothing: the empty owner means no reference count
// and no deletion. The table must therefore live as long as the process; passing a temporary would
// leave the pointer dangling.
template <typename T>
std::shared_ptr<const T> processWide(const T& table)
{
    return std::shared_ptr<const T>(std::shared_ptr<void>(), &table);
}

// The settings of the four contests but their exchange and multipliers.
void configureShared(ContestRulesBase& rules, const QString& sentDescription, int sentField, const QString& tip)
{
    rules.setSentExchangeDescription(sentDescription);
    // Derived from the sent field, so the two cannot disagree: true for the three serial contests,
    // false for LZ, which sends a zone.
    rules.setHasSentSerial(sentField == EntryField::Serial);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, sentField});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    rules.setReceivedInfoTip(tip);
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(true);
    // A multiplier counts again on another band but not in another mode: the same county on 20 m
    // in CW and in SSB counts once.
    rules.setMultipliersArePerBand(true);
    rules.setMultipliersArePerMode(false);
}

// Used by YU, YO and LZ; the Hungarian initialize sets no bands of its own.
const QList<quint64> kWithout160{80, 40, 20, 15, 10};
const QString kSerial = QStringLiteral("Call   Report   Serial");

// YU and YO: home value, then 1 for the own country, 2 for the own continent, 4 otherwise; a
// missing record on either side compares as different.
qint64 homeCountryContinentPoints(const MultiplierInfoPtr& mine, const MultiplierInfoPtr& theirs, qint64 home,
                                  const QString& homeCode)
{
    // Asked before the own country, so a home station that works another home station gets the
    // home value, not 1. It needs only the worked station's record.
    if (theirs && theirs->code == homeCode)
        return home;
    if (mine && theirs && mine->code == theirs->code)
        return 1;
    if (mine && theirs && mine->continent == theirs->continent)
        return 2;
    return 4;
}

// LZ and HA: home value, -1 without both records, then by continent only.
qint64 homeContinentPoints(const MultiplierInfoPtr& mine, const MultiplierInfoPtr& theirs, qint64 home,
                           const QString& homeCode, qint64 sameContinent, qint64 otherContinent)
{
    // The home value is given even when the own record is missing; only after this are both
    // records required.
    if (theirs && theirs->code == homeCode)
        return home;
    if (!mine || !theirs)
        return -1;
    // There is no separate value for the own country: it scores as the same continent.
    return mine->continent == theirs->continent ? sameContinent : otherContinent;
}

// The final left holds the text to the width, so a long one cannot push the columns after it out
// of place.
QString cut(const QString& text, qsizetype width)
{
    return field(text, width).left(width);
}

// Report, the sent text as stored, call, report, info: text columns cut to their widths.
void appendOwnLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso, const QString& sent)
{
    rules.appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The columns are 3, 6, 13, 3 and 6 wide with a blank between them, so this part takes at most
    // 35 characters before the line break. The sent text is passed in because the contests differ
    // in it: LZ gives the zone, the Hungarian contest the serial.
    text += cut(s.report(), 3) + QLatin1Char(' ') + cut(sent, 6) + QLatin1Char(' ') + cut(r.call(), 13) +
            QLatin1Char(' ') + cut(r.report(), 3) + QLatin1Char(' ') + cut(r.info(), 6) + QLatin1Char('\n');
}

} // namespace

// ---- YU DX -----------------------------------------------------------------------------------

void YUDXContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setContestBands(kWithout160);
    configureShared(*this, kSerial, EntryField::Serial, QStringLiteral("Serial/YU County"));
    // The same field holds a county from a Serbian station and a serial from the others, so a
    // number in it has to be accepted.
    setInfoMightBeSerial(true);
    setCountryMultipliers(countryTable(0));
    setRegionMultipliers(processWide(SerbianCounties::counties()));
}

void YUDXContest::configureEvents()
{
    setEventLimits(*this, 57600, -1);
}

QString YUDXContest::infoKind(const TransientQso& qso) const
{
    return couldBeRegionMultiplier(qso) ? QStringLiteral("InfoKindSerbianCounty") : QString();
}

QStringList YUDXContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindSerbianCounty")};
}

// Needs the county table and a country record with the code YU; a call without a record cannot
// give a county. infoKind relies on this answer too.
bool YUDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const MultiplierInfoPtr info = infoForQso(qso);
    return hasRegionMultipliers() && info && info->code == QLatin1String("YU");
}

// With the home value of 10, a German station gets 10 for Serbia, 1 for Germany, 2 for France and
// 4 for the United States.
qint64 YUDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return homeCountryContinentPoints(myInfo(), infoForQso(qso), 10, QStringLiteral("YU"));
}

void YUDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- YO DX -----------------------------------------------------------------------------------

void YODX::initialize()
{
    ContestRulesBase::initialize();
    setContestBands(kWithout160);
    configureShared(*this, kSerial, EntryField::Serial, QStringLiteral("YO District or Serial"));
    setInfoMightBeSerial(true);
    setCountryMultipliers(countryTable(0, {QStringLiteral("YO")}));
    setRegionMultipliers(processWide(Multipliers::romanianDistricts()));
    // Lets a district sent in another form be led back to its code in the table set above; the two
    // tables belong together.
    setRegionMultiplierCodeForAlternateCode(processWide(Multipliers::romanianDistrictsAlternateCodes()));
}

// Takes the country from the call itself, while qsoPoints uses the country record of the QSO.
bool YODX::isRomania(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("YO");
}

bool YODX::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isRomania(qso.receivedExchange.call());
}

// Does not ask whether the district table is set, unlike couldBeRegionMultiplier.
QString YODX::infoKind(const TransientQso& qso) const
{
    return isRomania(qso.receivedExchange.call()) ? QStringLiteral("InfoKindYO") : QString();
}

QStringList YODX::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindYO")};
}

// A Romanian contact is worth 8, also to a Romanian station, because the helper tests for YO
// before it compares countries.
qint64 YODX::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return homeCountryContinentPoints(myInfo(), infoForQso(qso), 8, QStringLiteral("YO"));
}

void YODX::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- LZ DX -----------------------------------------------------------------------------------

void LZDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestBands(kWithout160);
    configureShared(*this, QStringLiteral("Call   Report   ITU zone"), EntryField::Zone,
                    QStringLiteral("ITU Zone or LZ district"));
    // The districts go in as "other" multipliers, since the zones are this contest's main kind. A
    // table is built here and owned by the pointer, so processWide and its lifetime rule do not
    // apply.
    setOtherMultipliers(std::make_shared<const RegionTable>(BulgarianDistricts::multiplierInfoDict()));
    setHasZoneMultipliers(true);
}

bool LZDXContest::isBulgarian(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("LZ");
}

bool LZDXContest::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return hasOtherMultipliers() && isBulgarian(qso.receivedExchange.call());
}

// Never empty: a station that is not Bulgarian is expected to send its ITU zone.
QString LZDXContest::infoKind(const TransientQso& qso) const
{
    return isBulgarian(qso.receivedExchange.call()) ? QStringLiteral("InfoKindLZ") : QStringLiteral("InfoKindITUZone");
}

// The zone is read from the info. A Bulgarian station sends its district and counts the zone
// of its country, and so does a station that sends no zone ("" or "0"); any other info is
// read whole, so one that names no ITU zone ("95", "14X") has no zone at all.
QString LZDXContest::zoneMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString& info = qso.receivedExchange.info();
    if (!isBulgarian(qso.receivedExchange.call())) {
        // A valid zone is returned as a plain number, so "28" gives "28", even when the country of
        // the call lies in another zone.
        if (const qint64 zone = zoneNumber(info); zone > 0)
            return QString::number(zone);
        const QString given = info.trimmed();
        // The digit test guards the conversion: "14X" is refused without being read as a number.
        // "0" passes on to the country's zone, and "95" is refused because it is neither a zone
        // nor zero.
        if (!given.isEmpty() && !(isAllDigits(given) && RulesText::intValue(given) == 0)) {
            refuse(error, QStringLiteral("Invalid Zone multiplier:"),
                   QStringLiteral("The QSO info field %1 is not %2.").arg(info, zoneRangeText()), 1);
            return {};
        }
    }
    // Reached by Bulgarian stations and by those that sent no zone. Without a country record the
    // code is "0", not an empty string.
    const MultiplierInfoPtr country = infoForQso(qso);
    return QString::number(country ? qint64(country->ituZone) : 0);
}

qint64 LZDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // 10 for Bulgaria, 1 for the own continent, 3 for another; a QSO with neither a Bulgarian
    // station nor both records gives -1.
    return homeContinentPoints(myInfo(), infoForQso(qso), 10, QStringLiteral("LZ"), 1, 3);
}

void LZDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOwnLine(*this, text, qso, qso.sentExchange.zone());
}

// ---- Hungarian DX ----------------------------------------------------------------------------

void HungarianDXContest::initialize()
{
    ContestRulesBase::initialize();
    configureShared(*this, kSerial, EntryField::Serial, QStringLiteral("HA County or Serial"));
    setInfoMightBeSerial(true);
    // HA is handed over as the home code; Hungarian stations are meant to count by county, through
    // the region table below.
    setCountryMultipliers(countryTable(1, {QStringLiteral("HA")}));
    setRegionMultipliers(processWide(Multipliers::hungarianCounties()));
    setRegionMultiplierCodeForAlternateCode(processWide(Multipliers::hungarianCountiesAlternateCodes()));
    setMultipliersAreOnePerQso(true);
}

bool HungarianDXContest::isHungarian(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("HA");
}

bool HungarianDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isHungarian(qso.receivedExchange.call());
}

QString HungarianDXContest::infoKind(const TransientQso& qso) const
{
    return isHungarian(qso.receivedExchange.call()) ? QStringLiteral("InfoKindHungarianCounty") : QString();
}

QStringList HungarianDXContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindHungarianCounty")};
}

// Looks the text up as a county code first, then as an alternate form, and returns the code of the
// record found, not the text received. Different forms of one county thus count as the same
// multiplier.
QString HungarianDXContest::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString& info = qso.receivedExchange.info();
    const auto table = regionMultipliers();
    const auto alternates = regionMultiplierCodeForAlternateCode();
    if (table) {
        if (const MultiplierInfoPtr record = table->value(info))
            return record->code;
        if (alternates && alternates->contains(info)) {
            // The alternate must lead to a code that is in the county table; if it does not, the
            // text is refused like an unknown one.
            if (const MultiplierInfoPtr record = table->value(alternates->value(info)))
                return record->code;
        }
    }
    // Also reached when no county table is set. The caller gets an empty code, and error holds the
    // reason.
    refuse(error, QStringLiteral("Unknown Region multiplier code %1:").arg(info),
           QStringLiteral("The QSO info field is not a valid code in the list of Hungarian counties. Use option-esc "
                          "in the Info field to see the valid codes."),
           1);
    return {};
}

qint64 HungarianDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // 10 for Hungary, 2 for the own continent, 5 for another. A station working its own country
    // outside Hungary gets 2.
    return homeContinentPoints(myInfo(), infoForQso(qso), 10, QStringLiteral("HA"), 2, 5);
}

void HungarianDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOwnLine(*this, text, qso, qso.sentExchange.serial());
}
