/*
 * Sets up two serial-number contests with prefix multipliers, one for CW or phone and one for
 * RTTY. They share the exchange setup and the Cabrillo writer, and differ in modes, in the band
 * list and in the CQPoints table used for scoring.
 */
#include "contest/definitions/CQWPX.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/CQWW.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(CQWPX);
QL_REGISTER_CONTEST_RULES(CQWWRTTYWPX);

using namespace DefinitionSupport;

namespace {
void configureWpx(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    rules.setHasSentSerial(true);
    rules.setQsosArePerBand(true);
    // A station can be worked again on each band, but its prefix counts once for the whole
    // contest.
    rules.setMultipliersArePerBand(false);
    rules.setHasPrefixMultipliers(true);
    rules.setReceivedInfoTip(QString(""));
}

void appendSerialLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    // A control character such as a line break would split the one-line QSO record, so a cleaned
    // copy is written instead. The copy is made only when needed, and both branches have to keep
    // the same calls and width.
    if (hasControlCharacters(qso)) {
        const TransientQso safe = cabrilloSafe(qso);
        rules.appendCabrilloQsoPreamble(text, safe, 13);
        rules.appendCabrilloQsoSerial(text, safe);
    } else {
        rules.appendCabrilloQsoPreamble(text, qso, 13);
        rules.appendCabrilloQsoSerial(text, qso);
    }
}
} // namespace

void CQWPX::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    configureWpx(*this);
}

qint64 CQWPX::qsoPoints(const TransientQso& qso) const { return CQPoints::points(*this, qso, CQPoints::Table::Wpx); }

PracticeExchangeGenerator* CQWPX::practiceGenerator() const { return m_generator.get(const_cast<CQWPX*>(this)); }

void CQWPX::appendCabrillo(QString& text, const TransientQso& qso) const { appendSerialLine(*this, text, qso); }

void CQWWRTTYWPX::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("FSK")});
    setContestBands({80, 40, 20, 15, 10});
    // The base setup has to come first, so that these settings replace its defaults.
    configureWpx(*this);
}

qint64 CQWWRTTYWPX::qsoPoints(const TransientQso& qso) const
{
    // The RTTY event has a points table of its own; viability is not tested here but left to
    // CQPoints::points.
    return CQPoints::points(*this, qso, CQPoints::Table::RttyWpx);
}

void CQWWRTTYWPX::appendCabrillo(QString& text, const TransientQso& qso) const { appendSerialLine(*this, text, qso); }
