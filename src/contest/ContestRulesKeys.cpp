/*
 * Makes the text keys by which QSOs are compared: a dupe key from call, band, mode and rover
 * location, and multiplier keys for six kinds numbered 0 to 5. A multiplier key takes two steps: a
 * code method finds the country, grid, prefix, region, zone or other code of the QSO, then the key
 * writer adds band and mode as the rules count them. A null code means no multiplier and passes
 * through as a null key, so null and empty strings must be kept apart. The lookups and display
 * texts further down are built on the same code methods.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <QtDebug>

#include "contest/ContestRulesBase.h"
#include "contest/RulesJudgingPass.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesText.h"
#include "model/Callsigns.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

namespace {
// Returns the null string that stands for "no code", so a caller can report and give up in one
// return statement. The error is filled in just when the caller passed a place for it.
QString codeError(QLError* error, const QString& title, const QString& detail)
{
    if (error)
        *error = QLError::make(title, detail, 1);
    return {};
}

// A zone's number as its code: the numbers of every zone (CQ 1-40, ITU 1-90) are made once and
// shared, as a rescore asks for one on every QSO.
QString zoneText(qint64 zone)
{
    // Built on first use, which C++ makes safe between threads; later calls hand out copies that
    // share the text.
    static const std::array<QString, 100> texts = [] {
        std::array<QString, 100> t;
        for (int i = 0; i < int(t.size()); ++i)
            t[size_t(i)] = QString::number(i);
        return t;
    }();
    // Numbers 0 to 99 come from the table; anything else, such as 120, gets a string of its own.
    return zone >= 0 && zone < qint64(texts.size()) ? texts[size_t(zone)] : QString::number(zone);
}

// Keys are made for every QSO of a log on each rescore: each is built in one allocation of its
// size, the band's digits written in place.
struct BandDigits {
    // The largest 64-bit number has 20 digits, so the conversion cannot run out of room. No
    // terminating zero is written: the text is valid for size characters.
    char text[24];
    qsizetype size = 0;
    explicit BandDigits(quint64 band) { size = std::to_chars(text, text + sizeof text, band).ptr - text; }
};

// A multiplier key: the code, then `separator` when it is not null, then the band's digits and the
// mode text as the rules count multipliers apart, built in place. Null for a null code; the code
// itself when multipliers are counted over every band and mode.
void writeMultiplierKey(RulesKey& key, const QString& code, QChar separator, bool perBand, bool perMode,
                        quint64 band, const QString& mode)
{
    // Tested for null, not for empty: an empty code still gets a key with its band and mode.
    if (code.isNull()) {
        key.setNull();
        return;
    }
    const bool withSeparator = !separator.isNull();
    if (!perBand && !perMode && !withSeparator) {
        key.share(code);
        return;
    }
    const BandDigits digits(band);
    // A QSO without a mode counts as CW. The mode is used as it stands, without the grouping into
    // Phone and Digital that the dupe key applies.
    const QStringView modeText = !perMode ? QStringView() : mode.isNull() ? QStringView(u"CW") : QStringView(mode);
    const qsizetype bandSize = perBand ? digits.size : 0;
    // The length must be the exact sum of the parts copied below, as the writes are not checked
    // against it. Code "DL" with "_", band 20 and mode "CW", both counted apart, needs 2 + 1 + 2 +
    // 2 = 7 characters and gives "DL_20CW".
    char16_t* out = key.build(code.size() + (withSeparator ? 1 : 0) + bandSize + modeText.size());
    out = std::copy(code.utf16(), code.utf16() + code.size(), out);
    if (withSeparator)
        *out++ = separator.unicode();
    // When bands are not counted apart bandSize is 0, and this copies nothing.
    out = std::copy(digits.text, digits.text + bandSize, out);
    std::copy(modeText.utf16(), modeText.utf16() + modeText.size(), out);
}

// Tells whether the dupe key may use the call as it is. It errs on the careful side: a character
// outside ASCII, a stroke or a small letter sends the call through Callsigns::baseCall. An empty
// call passes and gives an empty base.
bool isOwnBaseCall(const QString& call)
{
    for (QChar c : call) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == u'/' || (u >= u'a' && u <= u'z'))
            return false;
    }
    return true;
}
} // namespace

// ---- Dupe keys ---------------------------------------------------------------------------

QString ContestRulesBase::qsoHash(const TransientQso& qso) const
{
    // Uses the band and mode of the QSO itself; the other overload can ask the same question for a
    // different band or mode.
    return qsoHash(qso, qso.band(), qso.mode());
}

// Builds the key as base call, "#", band digits and mode group, followed by the locations in a
// contest with rovers. Two QSOs with the same key are the same contact under the rules, so each
// part left out makes the rules stricter about repeats.
QString ContestRulesBase::qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const
{
    // An ASCII call without a stroke or a small letter is its own base call (Callsigns::baseCall
    // gives it back as it is): it is read in place.
    const QString& call = qso.receivedExchange.call();
    // Must outlive base, which is a view into it when the base call had to be made.
    QString made;
    QStringView base(call);
    if (!isOwnBaseCall(call)) {
        made = Callsigns::baseCall(call);
        base = made;
    }
    const BandDigits digits(m_qsosArePerBand ? band : 0);
    QStringView modeText;
    // Modes fall into groups: NS counts as CW, SSB and FM as Phone, and FSK, PSK and Data as
    // Digital. The phone and digital groups are split into their single modes when the rules count
    // those apart. A mode outside the groups stands for itself.
    if (m_qsosArePerMode) {
        if (mode == QLatin1String("CW") || mode == QLatin1String("NS"))
            modeText = u"CW";
        else if (mode == QLatin1String("SSB") || mode == QLatin1String("FM"))
            modeText = m_qsosArePerPhoneMode ? QStringView(mode) : QStringView(u"Phone");
        else if (mode == QLatin1String("FSK") || mode == QLatin1String("PSK") ||
                 mode == QLatin1String("Data"))
            modeText = m_qsosArePerDigitalMode ? QStringView(mode) : QStringView(u"Digital");
        else
            modeText = mode;
    }
    const qsizetype bandSize = m_qsosArePerBand ? digits.size : 0;
    // The string starts uninitialized, so the copies below must fill it exactly. A base call of 5
    // characters on band 20 in SSB, counted as Phone, takes 5 + 1 + 2 + 5 = 13. The "#" is there
    // even when neither band nor mode counts.
    QString key(base.size() + 1 + bandSize + modeText.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    out = std::copy(base.utf16(), base.utf16() + base.size(), out);
    *out++ = u'#';
    out = std::copy(digits.text, digits.text + bandSize, out);
    std::copy(modeText.utf16(), modeText.utf16() + modeText.size(), out);
    return appendLocationHashToHash(key, qso);
}

// Adds both locations to a dupe key, so that a station worked again after either side has moved
// gets a new key. Sent "MA" and received "NH" add "MA_NH". In a contest without rovers the key
// comes back unchanged.
QString ContestRulesBase::appendLocationHashToHash(const QString& key, const TransientQso& qso) const
{
    if (!m_hasRovers)
        return key;
    // Both stay empty when the location field is neither Info nor Grid; the key then gains just
    // "_".
    QString sent;
    QString received;
    if (m_roverLocationEntryField == EntryField::Info) {
        sent = qso.sentExchange.info();
        // A QSO without a sent info of its own falls back to the one set for the log. The received
        // side has no such fallback.
        if (sent.isEmpty() && m_log)
            sent = m_log->categorySentInfo();
        received = qso.receivedExchange.info();
    } else if (m_roverLocationEntryField == EntryField::Grid) {
        sent = qso.sentExchange.grid();
        if (sent.isEmpty() && m_log)
            sent = m_log->categorySentGrid();
        received = qso.receivedExchange.grid();
    }
    return key + sent + QLatin1Char('_') + received;
}

// ---- Multiplier keys ---------------------------------------------------------------------

QString ContestRulesBase::appendToHash(const QString& code, quint64 band, const QString& mode) const
{
    // Passes no separator, so the band digits follow the code directly; a country key made by
    // makeMultiplierKey has "_" between them.
    RulesKey key(RulesKey::For::keeping);
    writeMultiplierKey(key, code, QChar(), m_multipliersArePerBand, m_multipliersArePerMode, band, mode);
    return key.take();
}

// This overload and its five siblings below take band and mode from the QSO and hand over to the
// versions with explicit ones.
QString ContestRulesBase::countryMultiplierHash(const TransientQso& qso) const
{
    return countryMultiplierHash(qso, qso.band(), qso.mode());
}
QString ContestRulesBase::locatorMultiplierHash(const TransientQso& qso) const
{
    return locatorMultiplierHash(qso, qso.band(), qso.mode());
}
QString ContestRulesBase::otherMultiplierHash(const TransientQso& qso) const
{
    return otherMultiplierHash(qso, qso.band(), qso.mode());
}
QString ContestRulesBase::prefixMultiplierHash(const TransientQso& qso) const
{
    return prefixMultiplierHash(qso, qso.band(), qso.mode());
}
QString ContestRulesBase::regionMultiplierHash(const TransientQso& qso) const
{
    return regionMultiplierHash(qso, qso.band(), qso.mode());
}
QString ContestRulesBase::zoneMultiplierHash(const TransientQso& qso) const
{
    return zoneMultiplierHash(qso, qso.band(), qso.mode());
}

// Here and in the five methods below, the code is looked up without an error to fill, so a failed
// lookup shows just as a null key. The number passed is the kind, in the order of
// multiplierKindNames().
QString ContestRulesBase::countryMultiplierHash(const TransientQso& qso, quint64 band,
                                                const QString& mode) const
{
    return multiplierKeyForCode(0, qso, countryMultiplierCode(qso), band, mode);
}
QString ContestRulesBase::locatorMultiplierHash(const TransientQso& qso, quint64 band,
                                                const QString& mode) const
{
    return multiplierKeyForCode(1, qso, locatorMultiplierCode(qso), band, mode);
}
QString ContestRulesBase::otherMultiplierHash(const TransientQso& qso, quint64 band,
                                              const QString& mode) const
{
    return multiplierKeyForCode(2, qso, otherMultiplierCode(qso), band, mode);
}
QString ContestRulesBase::prefixMultiplierHash(const TransientQso& qso, quint64 band,
                                               const QString& mode) const
{
    return multiplierKeyForCode(3, qso, prefixMultiplierCode(qso), band, mode);
}
QString ContestRulesBase::regionMultiplierHash(const TransientQso& qso, quint64 band,
                                               const QString& mode) const
{
    return multiplierKeyForCode(4, qso, regionMultiplierCode(qso), band, mode);
}
QString ContestRulesBase::zoneMultiplierHash(const TransientQso& qso, quint64 band, const QString& mode) const
{
    return multiplierKeyForCode(5, qso, zoneMultiplierCode(qso), band, mode);
}

// The QSO is not used here: the key depends on kind, code, band, mode and the two counting flags.
void ContestRulesBase::makeMultiplierKey(int kind, const TransientQso&, const QString& code, quint64 band,
                                         const QString& mode, RulesKey& key) const
{
    // A country's code is followed by "_".
    writeMultiplierKey(key, code, kind == 0 ? QLatin1Char('_') : QChar(), m_multipliersArePerBand,
                       m_multipliersArePerMode, band, mode);
}

QString ContestRulesBase::multiplierKeyForCode(int kind, const TransientQso& qso, const QString& code,
                                               quint64 band, const QString& mode) const
{
    // The key is written into a local RulesKey and then taken out as a string, so
    // makeMultiplierKey is the one place that decides the form of these keys.
    RulesKey key(RulesKey::For::keeping);
    makeMultiplierKey(kind, qso, code, band, mode, key);
    return key.take();
}

// ---- Could-be tests ----------------------------------------------------------------------

bool ContestRulesBase::couldBeCountryMultiplier(const TransientQso& qso) const
{
    // While a judging pass is open for these rules, its country table is used in place of a fresh
    // lookup.
    const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this);
    const auto table = pass ? pass->countryTable : countryMultipliers();
    // A maritime mobile station counts for no country, so it is ruled out before the country
    // lookup.
    if (!table || Callsigns::isMaritimeMobile(qso.receivedExchange.call()))
        return false;
    // Declared outside the call so that whatever countryForQso stores in it lives as long as info
    // is used.
    MultiplierInfoPtr keep;
    const MultiplierInfo* info = countryForQso(qso, &keep);
    // An unknown country answers true: the call may still turn out to be a multiplier. A known one
    // must be in the contest's table.
    return !info || table->contains(info->code);
}
// For this and the kinds below the answer depends on the contest alone; the QSO is not looked at.
bool ContestRulesBase::couldBeLocatorMultiplier(const TransientQso&) const
{
    return hasLocatorMultipliers();
}
bool ContestRulesBase::couldBeOtherMultiplier(const TransientQso&) const
{
    return hasOtherMultipliers();
}
bool ContestRulesBase::couldBePrefixMultiplier(const TransientQso&) const
{
    return hasPrefixMultipliers();
}
bool ContestRulesBase::couldBeRegionMultiplier(const TransientQso&) const
{
    return hasRegionMultipliers();
}
bool ContestRulesBase::couldBeZoneMultiplier(const TransientQso&) const
{
    return hasZoneMultipliers();
}

// ---- Codes -------------------------------------------------------------------------------

QString ContestRulesBase::countryMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this);
    // A contest without country multipliers gives a warning in the log and a null code, but leaves
    // the error untouched: the call is at fault here, not the QSO.
    if (pass ? !pass->countryTable : !countryMultipliers()) {
        qWarning().noquote() << QStringLiteral("%1 called with no country multipliers dictionary")
                                    .arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    // A suspect QSO earns no country, and no error is reported for it. The other code methods do
    // not test this flag.
    if (qso.testFlag(QsoFlag::Suspect))
        return {};
    MultiplierInfoPtr keep;
    const MultiplierInfo* info = countryForQso(qso, &keep);
    // A record with a null code is treated like a missing one, since null would read as "no
    // multiplier" further on.
    if (info && !info->code.isNull())
        return info->code;
    return codeError(
        error, QStringLiteral("Unknown Country multiplier:"),
        QStringLiteral("The call %1 does not parse into a recognized country in Countries database. "
                       "Use Windows \u25BA Define Country to define a country code for the call.")
            .arg(qso.receivedExchange.call()));
}

// Common part of the region and other codes. The flag chooses the wording of the messages; the
// lookup is the same for both.
QString ContestRulesBase::p_tableCode(const TransientQso& qso,
                                      const std::shared_ptr<const RegionTable>& table,
                                      const std::shared_ptr<const AlternateCodeMap>& alternates, bool other,
                                      QLError* error) const
{
    if (!table) {
        qWarning().noquote() << (other ? QStringLiteral("%1 called with no other multipliers dictionary")
                                       : QStringLiteral("%1 called with no region multipliers dictionary"))
                                    .arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    const QString& info = qso.receivedExchange.info();
    // The received info is resolved through the table and the alternate codes. A record found with
    // a null code gives an empty string instead, so that callers testing for null still see a
    // match.
    if (const MultiplierInfo* record = RegionTables::resolve(*table, alternates.get(), info))
        return record->code.isNull() ? QString(QLatin1String("")) : record->code;
    if (other)
        return codeError(error, QStringLiteral("Unknown Other multiplier code %1:").arg(info),
                         QStringLiteral("The code is not a valid code in the list of Other multipliers. Use "
                                        "option-esc in the Info field to see the valid codes."));
    return codeError(
        error, QStringLiteral("Unknown Region multiplier code %1:").arg(info),
        QStringLiteral("The QSO info field is not a valid code in the list of Region multipliers. "
                       "Use option-esc in the Info field to see the valid codes."));
}

QString ContestRulesBase::otherMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return p_tableCode(qso, otherMultipliers(), otherMultiplierCodeForAlternateCode(), true, error);
}

QString ContestRulesBase::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return p_tableCode(qso, regionMultipliers(), regionMultiplierCodeForAlternateCode(), false, error);
}

QString ContestRulesBase::prefixMultiplierCode(const TransientQso& qso, QLError* error) const
{
    if (!m_hasPrefixMultipliers) {
        qWarning().noquote() << QStringLiteral("%1 called with no prefix multipliers dictionary")
                                    .arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    const QString prefix = Callsigns::prefixForCall(qso.receivedExchange.call());
    // An empty prefix counts as a failure too, not just a null one.
    if (!prefix.isEmpty())
        return prefix;
    return codeError(error, QStringLiteral("Unknown Prefix multiplier:"),
                     QStringLiteral("The QSO call field does not parse into a valid prefix."));
}

QString ContestRulesBase::locatorMultiplierCode(const TransientQso& qso, QLError* error) const
{
    if (!m_hasLocatorMultipliers) {
        qWarning().noquote() << QStringLiteral("%1 called with no locator multipliers dictionary")
                                    .arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    // The grid this QSO was made with counts, even when the history holds another for the call
    // (a rover that has moved on).
    const QString& grid = qso.receivedExchange.grid();
    // The multiplier is the four-character square in capitals: an accepted "fn42ab" gives "FN42".
    if (QLLocation::isValidLocator(grid))
        return grid.left(4).toUpper();
    // Without a valid grid in the exchange, the guessed location supplies the square; the error is
    // left for when that fails as well.
    const std::optional<QLLocation> location = guessLocation(qso);
    if (location)
        return location->square();
    return codeError(error, QStringLiteral("Unknown Grid multiplier:"),
                     QStringLiteral("Unable to determine a Maidenhead locator for the QSO."));
}

QString ContestRulesBase::zoneMultiplierCode(const TransientQso& qso, QLError* error) const
{
    // A zone given is taken whole or not at all: "55" names no CQ zone (it is never read as 5,
    // nor replaced by another zone). Only a QSO without a zone ("", "0", "00") counts the zone
    // of the call's country.
    const QString& text = qso.receivedExchange.zone();
    qint64 zone = zoneNumber(text);
    // Negative means the text names no valid zone. What was typed then decides: "55" is all digits
    // and not zero, so it is an error, and so is "A5". An empty text or "00" goes on to the
    // country's zone.
    if (zone < 0) {
        const QString given = text.trimmed();
        if (!isAllDigits(given) ? !given.isEmpty() : RulesText::intValue(given) != 0)
            return codeError(error, QStringLiteral("Invalid Zone multiplier:"),
                             QStringLiteral("The QSO zone field %1 is not %2.").arg(text, zoneRangeText()));
        zone = 0;
        // Kind 1 takes the ITU zone of the country and kind 0 the CQ zone. With another kind, or
        // no country found, the zone stays 0 and the code is "0", so a null result means that an
        // invalid zone was given.
        if (m_zoneKind == 0 || m_zoneKind == 1) {
            MultiplierInfoPtr keep;
            const MultiplierInfo* info = countryForQso(qso, &keep);
            zone = !info ? 0 : qint64(m_zoneKind == 1 ? info->ituZone : info->cqZone);
        }
    }
    return zoneText(zone);
}

// ---- Lookups -----------------------------------------------------------------------------

MultiplierInfoPtr ContestRulesBase::infoForQso(const TransientQso& qso) const
{
    return infoForCall(qso.receivedExchange.call());
}

MultiplierInfoPtr ContestRulesBase::regionInfoForQso(const TransientQso& qso) const
{
    const auto table = regionMultipliers();
    // Tested first, as asking for the code without a table would log a warning.
    if (!table)
        return {};
    // The code goes back through the table for the full record, so the result is null when the
    // table has no entry under it.
    const QString code = regionMultiplierCode(qso);
    return code.isNull() ? MultiplierInfoPtr() : table->value(code);
}

MultiplierInfoPtr ContestRulesBase::otherInfoForQso(const TransientQso& qso) const
{
    const auto table = otherMultipliers();
    if (!table)
        return {};
    const QString code = otherMultiplierCode(qso);
    if (code.isNull())
        return {};
    // Most direct match first: the record stored under the plain code.
    if (MultiplierInfoPtr record = table->value(code))
        return record;
    const MultiplierInfoPtr country = infoForQso(qso);
    // Otherwise the table may hold the code once per country. Code "X" and a call from "DL" look
    // for "X-DL"; without a country the key tried is "X-".
    return table->value(code + QLatin1Char('-') + (country ? country->code : QString()));
}

QList<MultiplierInfoPtr> ContestRulesBase::regionMultiplierInfos() const
{
    const auto table = regionMultipliers();
    return table ? table->values() : QList<MultiplierInfoPtr>();
}

// Chooses one source of codes: the counties when the station is not inside and a county table
// exists, then the regions, then the other multipliers. The list is empty when there is none of
// these.
QStringList ContestRulesBase::infoCodes() const
{
    const auto countyTable = counties();
    if (!m_isInside && countyTable) {
        QStringList keys = countyTable->keys();
        // Sorted so that the order does not depend on how the table returns its keys.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    if (const auto regions = regionMultipliers())
        return RegionTables::infoCodes(*regions, regionMultiplierCodeForAlternateCode().get());
    if (const auto others = otherMultipliers())
        return RegionTables::infoCodes(*others, otherMultiplierCodeForAlternateCode().get());
    return {};
}

QString ContestRulesBase::p_entityText(const TransientQso& qso,
                                       const std::shared_ptr<const RegionTable>& table, bool other) const
{
    // A missing table ends here quietly, before the code lookup that would log a warning.
    if (!table)
        return {};
    const QString code = other ? otherMultiplierCode(qso) : regionMultiplierCode(qso);
    if (code.isNull())
        return {};
    // The lookup by code can fail even for a resolved QSO, so the record is tested before its name
    // is read.
    const MultiplierInfoPtr record = table->value(code);
    if (!record)
        return {};
    return record->name.trimmed() + QLatin1Char(' ') + record->code;
}

QString ContestRulesBase::regionEntityNameAndCode(const TransientQso& qso) const
{
    return p_entityText(qso, regionMultipliers(), false);
}

QString ContestRulesBase::otherEntityNameAndCode(const TransientQso& qso) const
{
    return p_entityText(qso, otherMultipliers(), true);
}

// Joins up to three parts: the contest's main multiplier, the country of the call and the zone.
QString ContestRulesBase::entityNameAndCode(const TransientQso& qso) const
{
    QStringList parts;
    QString first;
    // The contest decides which kind is shown, not the QSO: if a region contest finds no region,
    // the other kinds are not tried in its place.
    if (hasRegionMultipliers())
        first = regionEntityNameAndCode(qso);
    else if (hasOtherMultipliers())
        first = otherEntityNameAndCode(qso);
    else if (m_hasLocatorMultipliers)
        first = locatorMultiplierCode(qso);
    else if (m_hasPrefixMultipliers)
        first = prefixMultiplierCode(qso);
    if (!first.isNull())
        parts << first;
    if (const MultiplierInfoPtr country = infoForQso(qso))
        parts << country->name.trimmed() + QLatin1Char(' ') + country->code;
    if (m_hasZoneMultipliers)
        parts << zoneMultiplierCode(qso);
    const QString text = parts.join(QLatin1Char(' '));
    // Empty also when the sole part is the null code of an invalid zone.
    return text.isEmpty() ? QStringLiteral("Unknown Entity") : text;
}

// ---- Multipliers by kind number ----------------------------------------------------------

const QStringList& ContestRulesBase::multiplierKindNames()
{
    // The position in this list is the kind number used by the switches below and by the key
    // methods above, so the order must change in all of them together.
    static const QStringList names = {QStringLiteral("Country"), QStringLiteral("Grid"),
                                      QStringLiteral("Other"),   QStringLiteral("Prefix"),
                                      QStringLiteral("Region"),  QStringLiteral("Zone")};
    return names;
}

// Forwards by kind number; a number outside 0 to 5 can never be a multiplier.
bool ContestRulesBase::couldBeMultiplier(int kind, const TransientQso& qso) const
{
    switch (kind) {
    case 0:
        return couldBeCountryMultiplier(qso);
    case 1:
        return couldBeLocatorMultiplier(qso);
    case 2:
        return couldBeOtherMultiplier(qso);
    case 3:
        return couldBePrefixMultiplier(qso);
    case 4:
        return couldBeRegionMultiplier(qso);
    case 5:
        return couldBeZoneMultiplier(qso);
    default:
        return false;
    }
}

// An unknown kind gives a null code and leaves the error untouched, as no lookup is made.
QString ContestRulesBase::multiplierCode(int kind, const TransientQso& qso, QLError* error) const
{
    switch (kind) {
    case 0:
        return countryMultiplierCode(qso, error);
    case 1:
        return locatorMultiplierCode(qso, error);
    case 2:
        return otherMultiplierCode(qso, error);
    case 3:
        return prefixMultiplierCode(qso, error);
    case 4:
        return regionMultiplierCode(qso, error);
    case 5:
        return zoneMultiplierCode(qso, error);
    default:
        return {};
    }
}

QString ContestRulesBase::multiplierHash(int kind, const TransientQso& qso) const
{
    switch (kind) {
    case 0:
        return countryMultiplierHash(qso);
    case 1:
        return locatorMultiplierHash(qso);
    case 2:
        return otherMultiplierHash(qso);
    case 3:
        return prefixMultiplierHash(qso);
    case 4:
        return regionMultiplierHash(qso);
    case 5:
        return zoneMultiplierHash(qso);
    default:
        return {};
    }
}

// Same choice as above, for a band and mode that need not be those of the QSO.
QString ContestRulesBase::multiplierHash(int kind, const TransientQso& qso, quint64 band, const QString& mode) const
{
    switch (kind) {
    case 0:
        return countryMultiplierHash(qso, band, mode);
    case 1:
        return locatorMultiplierHash(qso, band, mode);
    case 2:
        return otherMultiplierHash(qso, band, mode);
    case 3:
        return prefixMultiplierHash(qso, band, mode);
    case 4:
        return regionMultiplierHash(qso, band, mode);
    case 5:
        return zoneMultiplierHash(qso, band, mode);
    default:
        return {};
    }
}

QString ContestRulesBase::multiplierNoteText(int kind, const TransientQso& qso) const
{
    // Both values go in with one arg() call, so a "%1" inside a code or name is not replaced in
    // turn. No record gives a null text.
    auto codeAndName = [](const MultiplierInfoPtr& info) {
        return info ? QStringLiteral("%1 %2").arg(info->code, info->name) : QString();
    };
    switch (kind) {
    case 0:
        // Looks up the call directly instead of going through countryMultiplierCode, so a suspect
        // QSO still gets its country shown.
        return codeAndName(infoForQso(qso));
    case 2:
        return codeAndName(otherInfoForQso(qso));
    case 4:
        return codeAndName(regionInfoForQso(qso));
    default:
        // Grid, prefix and zone are shown by their code alone. Errors are dropped, so a failed
        // lookup gives a null text.
        return multiplierCode(kind, qso, nullptr);
    }
}

QStringList ContestRulesBase::regionMultiplierCodes() const
{
    // The local pointer keeps the table alive while its keys are copied. They stay in the table's
    // own order; no sorting is done here.
    const std::shared_ptr<const RegionTable> table = regionMultipliers();
    return table ? QStringList(table->keyBegin(), table->keyEnd()) : QStringList();
}
