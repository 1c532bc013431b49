/*
 * Sets up a contest among domestic stations in which sections are the multipliers. isDomestic
 * decides three things in step: whether a QSO is viable and thus scores, whether it can bring a
 * section, and which kind of info is expected. The free functions in EntryTraits answer questions
 * about entry behaviour for any rules object, so their callers need not know this class.
 */
#include "contest/definitions/ARRLSweepstakes.h"

#include "contest/RulesRegistry.h"
#include "contest/regions/Multipliers.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(ARRLSweepstakes);

using namespace DefinitionSupport;

void ARRLSweepstakes::initialize()
{
    ContestRulesBase::initialize();
    setEventLimits(*this, 86400, 1800);
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setSentExchangeDescription(
        QStringLiteral("Serial   Precedence   Call   Check (Year first licensed)   ARRL/RAC Section"));
    setHasSentSerial(true);
    // One list serves both directions, since each station sends the same five items; its order
    // follows the description above.
    const QList<int> tags{EntryField::Serial, EntryField::Precedence, EntryField::Call, EntryField::Check,
                          EntryField::Info};
    setActiveSentExchangeFieldTags(tags);
    setSentInfoTip(QStringLiteral("ARRL Section code"));
    // ARRL160 reads its section from the same key, so one saved value serves both contests.
    setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeSection")));
    setActiveQsoEntryFieldTags(tags);
    setReceivedInfoTip(QStringLiteral("ARRL Section code"));
    setReceivedCheckTip(QStringLiteral("Check (Year first licensed)"));
    setQsosArePerBand(false);
    setMultipliersArePerBand(false);
    setRegionMultipliers(std::make_shared<const RegionTable>(Multipliers::arrlSections()));
    setRegionMultiplierCodeForAlternateCode(
        std::make_shared<const AlternateCodeMap>(Multipliers::arrlSectionsAlternateCodes()));
}

bool ARRLSweepstakes::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isDomestic(qso.receivedExchange.call());
}

QString ARRLSweepstakes::infoKind(const TransientQso& qso) const
{
    return isDomestic(qso.receivedExchange.call()) ? QStringLiteral("InfoKindSection") : QString();
}

bool ARRLSweepstakes::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    if (isDomestic(qso.receivedExchange.call()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Only stations in US, US territories and Canada may participate."));
}

qint64 ARRLSweepstakes::qsoPoints(const TransientQso& qso) const { return maybeViable(qso) ? 2 : -1; }

void ARRLSweepstakes::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 10);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Serials are held as text, so leadingNumber turns them into a number before they are set in
    // their column.
    text += number(leadingNumber(s.serial()), 4, 1, false) + QLatin1Char(' ') + singleLine(s.precedence())
            + QLatin1Char(' ') + singleLine(s.check()) + QLatin1Char(' ') + field(s.info(), 3) + QLatin1Char(' ');
    // The received call is written ahead of its serial here, although it comes third in the
    // exchange.
    text += field(r.call(), 10) + QLatin1Char(' ') + number(leadingNumber(r.serial()), 4, 1, false) + QLatin1Char(' ')
            + singleLine(r.precedence()) + QLatin1Char(' ') + singleLine(r.check()) + QLatin1Char(' ')
            + field(r.info(), 3) + QLatin1Char('\n');
}

PracticeExchangeGenerator* ARRLSweepstakes::practiceGenerator() const
{
    // The const accessor has to cast, because the slot is handed a non-const owner.
    return m_generator.get(const_cast<ARRLSweepstakes*>(this));
}

namespace EntryTraits {
bool spaceInCallMovesToSerial(const ContestRulesBase& rules)
{
    // This asks the virtual identity flag and not the concrete type, so a subclass that keeps the
    // flag gets the same entry behaviour.
    return rules.isARRLSweepstakes();
}
bool infoMightBeSerial(const ContestRulesBase& rules) { return rules.infoMightBeSerial(); }
} // namespace EntryTraits
