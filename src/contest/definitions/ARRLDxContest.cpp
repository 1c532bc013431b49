/*
 * Scores a contest in which each side may work only the other. The common class sets modes, bands
 * and the three points, and its two subclasses add their own exchange, multipliers and Cabrillo
 * line, each calling the parent's initialize first so that its own settings come last. qsoPoints
 * lives in the common class but calls the virtual maybeViable, so the subclass's check decides
 * between 3 and -1.
 */
#include "contest/definitions/ARRLDxContest.h"

#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(ARRLDxContest);
QL_REGISTER_CONTEST_RULES(ARRLDxContestInside);
QL_REGISTER_CONTEST_RULES(ARRLDxContestOutside);

using namespace DefinitionSupport;

namespace {
// The codes must match whole: KL and KH6 are entities of their own and do not pass.
bool isKorVE(const QString& code) { return code == QLatin1String("K") || code == QLatin1String("VE"); }

QString unknownRegionDetail()
{
    return QStringLiteral("The QSO info field is not a valid code in the list of Region multipliers. Use option-esc "
                          "in the Info field to see the valid codes.");
}
} // namespace

void ARRLDxContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setContestBands({160, 80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
}

qint64 ARRLDxContest::qsoPoints(const TransientQso& qso) const { return maybeViable(qso) ? 3 : -1; }

PracticeExchangeGenerator* ARRLDxContest::practiceGenerator() const
{
    // The slot's get is handed a non-const owner, while this accessor is const, hence the cast.
    return m_generator.get(const_cast<ARRLDxContest*>(this));
}

// ---- Inside ------------------------------------------------------------------------------

void ARRLDxContestInside::initialize()
{
    ARRLDxContest::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   US State/Canadian Province"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setSentInfoTip(QStringLiteral("State or Province code"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Power});
    // The same pair feeds three settings that must stay in step: the country table built without
    // them, the excluded country codes, and the excluded QSO countries.
    const QStringList excluded{QStringLiteral("K"), QStringLiteral("VE")};
    setCountryMultipliers(countryTable(0, excluded));
    setExcludedCountryCodes(excluded);
    setExcludedQsoCountryCodes(std::make_shared<const QSet<QString>>(excluded.cbegin(), excluded.cend()));
}

bool ARRLDxContestInside::maybeViable(const TransientQso& qso, QLError* error) const
{
    // There is no test of its own here: this side gives its excluded entities as data in
    // initialize, while the outside tests the entity in code.
    return ContestRulesBase::maybeViable(qso, error);
}

// The order of the steps matters. Upper case comes first so that one spelling covers both cases,
// and WATTS goes before W, since removing W alone would leave ATTS. KW thus shrinks to K, 1KW to
// 1K and kilowatts to KILO, and each becomes 1000.
QString ARRLDxContestInside::sanitizePower(const QString& power)
{
    QString text = power.toUpper();
    text.remove(QStringLiteral("WATTS"));
    text.remove(QLatin1Char('W'));
    if (text == QLatin1String("K") || text == QLatin1String("1K") || text == QLatin1String("KILO"))
        text = QStringLiteral("1000");
    // This comes after the test for KILO, which would no longer match with its O turned into a
    // zero. 5OOW has become 5OO by now and leaves as 500, while OOO turns into 000 and is then
    // taken as 1000.
    text.replace(QLatin1Char('O'), QLatin1Char('0'));
    if (text == QLatin1String("000"))
        text = QStringLiteral("1000");
    return field(text, 6);
}

void ARRLDxContestInside::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += field(s.report(), 3) + QLatin1Char(' ') + field(s.info(), 6) + QLatin1Char(' ') + field(r.call(), 13)
            + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ') + sanitizePower(r.power()) + QLatin1Char(' ')
            + QString::number(transmitterNumber(*this, qso)) + QLatin1Char('\n');
}

// ---- Outside -----------------------------------------------------------------------------

void ARRLDxContestOutside::initialize()
{
    ARRLDxContest::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Power"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Power});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State or Province code"));
    setRegionMultipliers(joinedTables({&UnitedStatesStates::conusStatesAndDC(), &CanadianProvinces::fourteenProvinces()}));
}

bool ARRLDxContestOutside::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // The base check goes first, so this refusal's text is given only for a QSO that the base
    // accepts.
    if (isKorVE(entityCode(*this, qso.receivedExchange.call())))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"), QStringLiteral("DX stations may work only US and Canadian stations."));
}

QString ARRLDxContestOutside::infoKind(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    if (code == QLatin1String("K"))
        return QStringLiteral("InfoKindState");
    if (code == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    return {};
}

QStringList ARRLDxContestOutside::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindState"), QStringLiteral("InfoKindProvince")};
}

bool ARRLDxContestOutside::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isKorVE(entityCode(*this, qso.receivedExchange.call()));
}

QString ARRLDxContestOutside::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    if (code == QLatin1String("VE")) {
        // For Canada the province comes from the call alone; the received info is not consulted,
        // so a typing error there does not change the multiplier.
        const QString province = codeForCanadianCall(qso.receivedExchange.call());
        return province.isEmpty() ? QString() : province;
    }
    if (code != QLatin1String("K"))
        return {};
    QString info = qso.receivedExchange.info();
    // With no info received yet, the guess for that field stands in, so a multiplier can be found
    // before the exchange is complete.
    if (info.isEmpty())
        info = guessesForQso(qso).value(EntryField::Info);
    const auto table = regionMultipliers();
    if (table) {
        // The record's code is returned and not the text looked up, so a key that differs from its
        // record's code still counts under that code.
        if (const MultiplierInfoPtr record = table->value(info))
            return record->code;
    }
    refuse(error, QStringLiteral("Unknown Region multiplier code %1:").arg(qso.receivedExchange.info()),
           unknownRegionDetail(), 1);
    return {};
}

void ARRLDxContestOutside::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The received info is written as entered, not as the multiplier code found for it.
    text += field(s.report(), 3) + QLatin1Char(' ') + field(s.power(), 6) + QLatin1Char(' ') + field(r.call(), 13)
            + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ') + field(r.info(), 6) + QLatin1Char(' ')
            + QString::number(transmitterNumber(*this, qso)) + QLatin1Char('\n');
}
