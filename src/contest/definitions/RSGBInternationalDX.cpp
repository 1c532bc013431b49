/*
 * Gives the two sides of one contest their own multipliers and points on a shared base of bands,
 * exchange and Cabrillo layout. On the UK side a contact is sorted by its entity into either a
 * country multiplier or a call-area multiplier, and the table of call areas starts empty and grows
 * as contacts are handed to updateOtherMultipliers(). The other side counts prefixes, restricted
 * to the UK and Crown Dependency entities. Points on both sides come from entity and continent.
 */
#include "contest/definitions/RSGBInternationalDX.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBInternationalDXContest);
QL_REGISTER_CONTEST_RULES(RSGBDXContestInUnitedKingdom);
QL_REGISTER_CONTEST_RULES(RSGBDXContestOutsideUnitedKingdom);

using namespace DefinitionSupport;

// Several rules share this list: the UK side's country table and its one-point contacts, and the
// choice of prefix multipliers on the other side. A change here reaches all of them.
const QStringList& RSGBInternationalDXContest::ukCDEntityCodes()
{
    static const QStringList codes{QStringLiteral("G"),  QStringLiteral("GD"), QStringLiteral("GI"),
                                   QStringLiteral("GJ"), QStringLiteral("GM"), QStringLiteral("GU"),
                                   QStringLiteral("GW")};
    return codes;
}

// The country and call-area tests of the UK side use this list in opposite senses, so no contact
// can pass both.
const QStringList& RSGBInternationalDXContest::specialEntityCodes()
{
    static const QStringList codes{QStringLiteral("K"),  QStringLiteral("VE"), QStringLiteral("VK"),
                                   QStringLiteral("ZL"), QStringLiteral("ZS"), QStringLiteral("JA")};
    return codes;
}

void RSGBInternationalDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestBands({80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    // Set here so that the UK side's initialize() finds the right list id when it builds its
    // country table.
    setCountryListId(0);
    setSentExchangeDescription(QStringLiteral("Call   Serial"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
}

QString RSGBInternationalDXContest::entityOf(const QString& call) const
{
    return entityCode(*this, call);
}

void RSGBInternationalDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += field(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 0, 3, false)
            + QLatin1Char(' ') + field(r.call(), 13) + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ')
            + number(leadingNumber(r.serial()), 0, 3, false) + QLatin1Char('\n');
}

// ---- In the UK ---------------------------------------------------------------------------

void RSGBDXContestInUnitedKingdom::initialize()
{
    // Must run first, because the next line reads the country list id that the base sets.
    RSGBInternationalDXContest::initialize();
    setCountryMultipliers(countryTable(countryListId(), ukCDEntityCodes()));
    // An empty table rather than none: the call areas are not listed in advance but entered as
    // they are worked.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

bool RSGBDXContestInUnitedKingdom::couldBeCountryMultiplier(const TransientQso& qso) const
{
    // Calls from the six special entities are turned away here and taken up by
    // couldBeOtherMultiplier().
    return ContestRulesBase::couldBeCountryMultiplier(qso)
           && !specialEntityCodes().contains(entityOf(qso.receivedExchange.call()));
}

bool RSGBDXContestInUnitedKingdom::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeOtherMultiplier(qso)
           && specialEntityCodes().contains(entityOf(qso.receivedExchange.call()));
}

// The entity and the call area: K1, VE3, VK2 ... (area 0 for a call without a digit).
QString RSGBDXContestInUnitedKingdom::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    const QString& call = qso.receivedExchange.call();
    // A call in VK with area 2 gives "VK2". The entity is not checked against the special list
    // here; couldBeOtherMultiplier() does that.
    return entityOf(call) + QString::number(Callsigns::callAreaForCall(call));
}

void RSGBDXContestInUnitedKingdom::updateOtherMultipliers(const TransientQso& qso)
{
    if (!couldBeOtherMultiplier(qso))
        return;
    const QString code = otherMultiplierCode(qso);
    const auto table = otherMultipliers();
    // An area already entered keeps its first record, so repeated contacts add nothing.
    if (table && table->contains(code))
        return;
    auto record = std::make_shared<MultiplierInfo>();
    record->code = code;
    // The record is named after the whole entity, so the areas of one country share a name and
    // differ by code. Without a country record the name stays as constructed.
    if (const MultiplierInfoPtr entity = infoForQso(qso))
        record->name = entity->name;
    insertOtherMultiplier(std::move(record));
}

void RSGBDXContestInUnitedKingdom::resetOtherMultipliers()
{
    // A fresh table replaces the old one instead of being emptied in place; the tables are const,
    // so anyone still holding the old one sees no change.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

qint64 RSGBDXContestInUnitedKingdom::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Tested before the continent, since these entities are European too and would otherwise earn
    // 2.
    if (theirs && ukCDEntityCodes().contains(theirs->code))
        return 1;
    if (theirs && theirs->continent == QLatin1String("EU"))
        return 2;
    // Stations outside Europe and calls without a country record both earn 6.
    return 6;
}

// ---- Outside the UK ----------------------------------------------------------------------

void RSGBDXContestOutsideUnitedKingdom::initialize()
{
    RSGBInternationalDXContest::initialize();
    setHasPrefixMultipliers(true);
}

bool RSGBDXContestOutsideUnitedKingdom::couldBePrefixMultiplier(const TransientQso& qso) const
{
    // Prefixes count only when the worked station belongs to one of the seven listed entities.
    return ContestRulesBase::couldBePrefixMultiplier(qso)
           && ukCDEntityCodes().contains(entityOf(qso.receivedExchange.call()));
}

QString RSGBDXContestOutsideUnitedKingdom::prefixMultiplierCode(const TransientQso& qso, QLError*) const
{
    // Forms a prefix from whatever call it is given; the limit to UK stations lies in
    // couldBePrefixMultiplier() alone.
    return Callsigns::prefixForCall(qso.receivedExchange.call());
}

qint64 RSGBDXContestOutsideUnitedKingdom::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Without both records neither country nor continent can be compared, and the contact earns
    // the highest value.
    if (!mine || !theirs)
        return 6;
    // The country is compared before the continent, because two stations in one country share the
    // continent as well. For an entrant in DL, another DL earns 1, F earns 2 and K earns 6.
    if (mine->code == theirs->code)
        return 1;
    return mine->continent == theirs->continent ? 2 : 6;
}
