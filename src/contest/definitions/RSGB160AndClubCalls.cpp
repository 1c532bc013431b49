/*
 * Holds the rules of two RSGB contests on 160 m. RSGB160mContest gives each viable QSO a flat
 * score and adds a bonus for distinct UK districts and entities, found in one walk over the QSOs;
 * initialize() must have built m_countries before that walk can count entities. RSGBClubCalls has
 * no such bonus and scores by the club status received. Both write their own Cabrillo lines after
 * the common preamble.
 */
#include "contest/definitions/RSGB160AndClubCalls.h"

#include <QSet>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/Multipliers.h"
#include "model/QsoWalk.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGB160mContest);
QL_REGISTER_CONTEST_RULES(RSGBClubCalls);

using namespace DefinitionSupport;

namespace {
// The UK entity codes, built on the first call and then shared by reference. They are the codes
// kept out of the country table, since UK stations earn their bonus by district.
const QStringList& ukCodes()
{
    static const QStringList codes{QStringLiteral("G"),  QStringLiteral("GM"), QStringLiteral("GW"),
                                   QStringLiteral("GI"), QStringLiteral("GD"), QStringLiteral("GJ"),
                                   QStringLiteral("GU")};
    return codes;
}
} // namespace

// ---- 160 m -------------------------------------------------------------------------------

void RSGB160mContest::initialize()
{
    ContestRulesBase::initialize();
    // Built once here and kept: bonusPoints() tests worked entities against this same table, and
    // infoForCountryCode() hands it out.
    m_countries = countryTable(countryListId(), ukCodes());
    setContestQsoModeNames({QStringLiteral("CW")});
    setContestBands({160});
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial   District Code"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Info});
    setSentInfoTip(QStringLiteral("District Code"));
    setSentInfoKind(QStringLiteral("InfoKindUK"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("District Code"));
    // A station counts once in the whole contest, which has one band and one mode.
    setQsosArePerBand(false);
    setQsosArePerMode(false);
}

std::shared_ptr<const RegionTable> RSGB160mContest::infoForDistrictCode() const
{
    // The pointer is made with an empty owner, so it refers to the shared table without owning it:
    // dropping the last copy deletes nothing. This holds only as long as the table itself outlives
    // the users of the pointer.
    return std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::unitedKingdomDistrictCodes());
}

std::shared_ptr<const AlternateCodeMap> RSGB160mContest::districtCodeForAlternateDistrictCode() const
{
    // A pointer without ownership, as in infoForDistrictCode().
    return std::shared_ptr<const AlternateCodeMap>(std::shared_ptr<void>(),
                                                   &Multipliers::unitedKingdomDistrictAlternateCodes());
}

std::shared_ptr<const CountryTable> RSGB160mContest::infoForCountryCode() const
{
    // Null until initialize() has run, so a caller that may come earlier must check it.
    return m_countries;
}

QString RSGB160mContest::infoKind(const TransientQso& qso) const
{
    // An alternate spelling of a district counts as a UK code as well. Info found in neither
    // table, empty info among it unless a table lists it, gets the InfoKindDashDash kind.
    const QString& info = qso.receivedExchange.info();
    return Multipliers::unitedKingdomDistrictCodes().contains(info)
                   || Multipliers::unitedKingdomDistrictAlternateCodes().contains(info)
               ? QStringLiteral("InfoKindUK")
               : QStringLiteral("InfoKindDashDash");
}

qint64 RSGB160mContest::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 2 : -1;
}

// Gathers worked districts and entities in two sets, so a repeat adds nothing, and pays 5 points
// for each member. Null entries in the list are skipped.
qint64 RSGB160mContest::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    const RegionTable& districts = Multipliers::unitedKingdomDistrictCodes();
    const AlternateCodeMap& alternates = Multipliers::unitedKingdomDistrictAlternateCodes();
    QSet<QString> workedDistricts, workedCountries;
    QsoWalk::forEachReading(&TransientQso::receivedExchange, qsos, [&](const TransientQso* qso) {
        if (!qso)
            return;
        const QString& info = qso->receivedExchange.info();
        // A main code is stored as it stands. An alternate code is stored under the main code it
        // maps to, so both spellings of one district count once; an alternate whose target is not
        // in the district table is dropped.
        if (districts.contains(info)) {
            workedDistricts.insert(info);
        } else {
            const auto it = alternates.constFind(info);
            if (it != alternates.cend() && districts.contains(*it))
                workedDistricts.insert(*it);
        }
        // This test runs whatever the info held. An entity that cannot be found, or that is not in
        // the country table, adds nothing.
        if (const MultiplierInfoPtr entity = infoForQso(*qso)) {
            if (m_countries && m_countries->contains(entity->code))
                workedCountries.insert(entity->code);
        }
    });
    // Three districts and two entities give 5 * (3 + 2) = 25. The sum is widened to qint64 before
    // it is multiplied.
    return 5 * qint64(workedDistricts.size() + workedCountries.size());
}

void RSGB160mContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The sent half and the received half use the same widths: 3 for the report, 6 for the
    // district. Only the received half has a call here.
    CabrilloFields::Line(text)
        .field(s.report(), 3)
        .blank()
        .number(leadingNumber(s.serial()), 3, 3, true)
        .blanks(2)
        .field(s.info(), 6)
        .blank()
        .field(r.call(), 13)
        .blank()
        .field(r.report(), 3)
        .blank()
        .number(leadingNumber(r.serial()), 3, 3, true)
        .blanks(2)
        .field(r.info(), 6)
        .end();
}

// ---- Club Calls --------------------------------------------------------------------------

void RSGBClubCalls::initialize()
{
    ContestRulesBase::initialize();
    // Runs after the base setup, so that the duration is changed on the template the base leaves.
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Serial   Club Status   Club Code"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::ClubStatus, EntryField::ClubName});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::ClubStatus, EntryField::ClubName});
    setContestBands({160});
    setQsosArePerMode(true);
}

void RSGBClubCalls::configureEvents()
{
    // The change is made on a copy, so other holders of the current template keep their duration.
    // Without a current template a default one is started. 10800 seconds are 3 hours.
    const ContestEventTemplatePtr current = contestEventTemplate();
    auto changed = current ? std::make_shared<ContestEventTemplate>(*current) : std::make_shared<ContestEventTemplate>();
    changed->setDuration(10800);
    setContestEventTemplate(changed);
}

qint64 RSGBClubCalls::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // The club name is read for HQ stations only: HQ of RSGB gives 53, HQ of another club 28. The
    // comparison is exact, so a status in lower case, an empty one or an unknown one falls through
    // to -1, the same result as a QSO that is not viable.
    const QString& status = qso.receivedExchange.clubStatus();
    if (status == QLatin1String("HQ"))
        return qso.receivedExchange.clubName() == QLatin1String("RSGB") ? 53 : 28;
    if (status == QLatin1String("CM"))
        return 8;
    if (status == QLatin1String("NC"))
        return 3;
    return -1;
}

void RSGBClubCalls::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The club name comes last because it has no set width; placed earlier it would shift the
    // columns after it.
    text += field(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 0, 3, false)
            + QStringLiteral("  ") + field(r.call(), 13) + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ')
            + number(leadingNumber(r.serial()), 0, 3, false) + QStringLiteral("  ") + field(r.clubStatus(), 5)
            + QStringLiteral("  ") + cabrilloText(r.clubName()) + QLatin1Char('\n');
}
