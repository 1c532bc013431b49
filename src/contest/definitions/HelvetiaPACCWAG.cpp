/*
 * Rules for three national contests: Helvetia from both sides, and PACC and Worked All Germany for
 * entrants from abroad. In all of them the entity code of the received call tells whether a
 * station belongs to the host country, and that answer drives which QSOs are accepted, what they
 * score or which info is expected. Each initialize runs its base class first and then adds its own
 * exchange and multiplier tables. The foreign entrants share sendSerial for the exchange they
 * send, and all contests share one list of entry fields.
 */
#include "contest/definitions/HelvetiaPACCWAG.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/GermanDOKs.h"
#include "contest/regions/Multipliers.h"
#include "model/TransientQso.h"

// Only the classes for one side of a contest are registered; Helvetia and WorkedAllGermanyContest
// serve as their bases.
QL_REGISTER_CONTEST_RULES(HelvetiaInSwitzerland);
QL_REGISTER_CONTEST_RULES(HelvetiaOutsideSwitzerland);
QL_REGISTER_CONTEST_RULES(PACC);
QL_REGISTER_CONTEST_RULES(WorkedAllGermanyOutsideGermany);

using namespace DefinitionSupport;

namespace {

// Both continents known and equal.
bool sameContinent(const MultiplierInfoPtr& a, const MultiplierInfoPtr& b)
{
    // A missing record makes this false, and Helvetia::qsoPoints then gives the 3 points of
    // another continent.
    return a && b && a->continent == b->continent;
}

// Makes the entrant send a report and a serial number. The caption, the field list and the serial
// flag belong together, so a class that sends something else must replace all three, as
// HelvetiaInSwitzerland does.
void sendSerial(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setHasSentSerial(true);
}

const QList<int> kReportAndInfo{EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info};

} // namespace

// ---- Helvetia ------------------------------------------------------------------------------

void Helvetia::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setActiveQsoEntryFieldTags(kReportAndInfo);
    setReceivedInfoTip(QStringLiteral("Canton/Serial"));
    // Countries and cantons are both set, so a Swiss station can count in either table.
    setCountryMultipliers(countryTable(0));
    setRegionMultipliers(std::make_shared<const RegionTable>(Multipliers::swissCantons()));
}

bool Helvetia::isSwitzerland(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("HB");
}

// Cantons count only for Swiss stations, and only while a region table is set.
bool Helvetia::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isSwitzerland(qso.receivedExchange.call());
}

// Stations elsewhere send a serial number, which has no list of valid codes, so their kind is
// empty.
QString Helvetia::infoKind(const TransientQso& qso) const
{
    return isSwitzerland(qso.receivedExchange.call()) ? QStringLiteral("InfoKindCanton") : QString();
}

QStringList Helvetia::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindCanton")};
}

// The Swiss test comes before the continents, so a Swiss station gives 10 even to an entrant on
// the same continent. For the others, the entrant's own continent gives 1 and a different one 3.
qint64 Helvetia::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    if (isSwitzerland(qso.receivedExchange.call()))
        return 10;
    return sameContinent(myInfo(), infoForQso(qso)) ? 1 : 3;
}

void Helvetia::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

void HelvetiaInSwitzerland::initialize()
{
    // The shared settings must come first, as the lines below replace the serial exchange with the
    // canton.
    Helvetia::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Canton"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setHasSentSerial(false);
    setSentInfoTip(QStringLiteral("Canton"));
    setSentInfoKind(QStringLiteral("InfoKindCanton"));
}

void HelvetiaOutsideSwitzerland::initialize()
{
    Helvetia::initialize();
    // Comes after the shared set-up, which leaves the sent exchange open.
    sendSerial(*this);
}

// ---- PACC ------------------------------------------------------------------------------------

void PACC::initialize()
{
    ContestRulesBase::initialize();
    sendSerial(*this);
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    setActiveQsoEntryFieldTags(kReportAndInfo);
    setReceivedInfoTip(QStringLiteral("Dutch Province"));
    // Provinces are the only multiplier table set here; no country table is given.
    setRegionMultipliers(std::make_shared<const RegionTable>(Multipliers::dutchProvinces()));
}

bool PACC::isDutch(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("PA");
}

bool PACC::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isDutch(qso.receivedExchange.call());
}

// The kind needs no look at the call, because maybeViable accepts only Dutch stations.
QString PACC::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindPA");
}

// The general checks run first, so their error is the one reported when both would fail. A QSO
// that passes them is still refused unless the station is Dutch.
bool PACC::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    if (isDutch(qso.receivedExchange.call()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Stations outside Netherlands may work only stations in Netherlands."), 1);
}

void PACC::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- Worked All Germany --------------------------------------------------------------------

void WorkedAllGermanyContest::initialize()
{
    // Exchange and multiplier tables are left to the derived class; only bands and counting rules
    // are set here.
    ContestRulesBase::initialize();
    setContestBands({80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
}

bool WorkedAllGermanyContest::isGermany(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("DL");
}

// The region table is passed through a shared_ptr that owns nothing: no copy is made and nothing
// is deleted, so the German table must outlive these rules.
void WorkedAllGermanyOutsideGermany::initialize()
{
    WorkedAllGermanyContest::initialize();
    sendSerial(*this);
    setActiveQsoEntryFieldTags(kReportAndInfo);
    setReceivedInfoTip(QStringLiteral("DOK"));
    // The process-wide table itself: it is never changed.
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &GermanDOKs::germanDOKs()));
}

QString WorkedAllGermanyOutsideGermany::infoKind(const TransientQso& qso) const
{
    return isGermany(qso.receivedExchange.call()) ? QStringLiteral("InfoKindGermanDOK") : QString();
}

QStringList WorkedAllGermanyOutsideGermany::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindGermanDOK")};
}

// Any info that contains NM is ruled out, not just NM by itself. The country is not tested here,
// as maybeViable already refuses stations outside Germany.
bool WorkedAllGermanyOutsideGermany::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && !qso.receivedExchange.info().contains(QLatin1String("NM"));
}

// The district is the first letter of the DOK ("F33" is district F).
QString WorkedAllGermanyOutsideGermany::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString& info = qso.receivedExchange.info();
    // NM is a valid exchange that simply has no district, so the code is empty and no error is
    // set.
    if (info == QLatin1String("NM"))
        return {};
    // Digits before the first letter are skipped and the search ends at that letter. For f33 the
    // letter is raised to F and looked up; a letter missing from the table gives an empty code
    // without an error.
    for (QChar c : info) {
        if (!c.isLetter())
            continue;
        const auto table = regionMultipliers();
        const MultiplierInfoPtr record = table ? table->value(QString(c.toUpper())) : MultiplierInfoPtr();
        return record ? record->code : QString();
    }
    // Reached only when the info holds no letter at all, such as 123 or an empty text.
    refuse(error, QStringLiteral("Missing district code:"),
           QStringLiteral("There is no alphabetic character in the info entry field."), 1);
    return {};
}

bool WorkedAllGermanyOutsideGermany::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    if (isGermany(qso.receivedExchange.call()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Stations outside Germany may work only stations in Germany."), 1);
}

// Accepted QSOs give a flat 3 points, because maybeViable has already limited them to German
// stations; the rest give -1.
qint64 WorkedAllGermanyOutsideGermany::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 3 : -1;
}

void WorkedAllGermanyOutsideGermany::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
