#include "contest/definitions/RSGBIOTA.h"

#include <QRegularExpression>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/Multipliers.h"
#include "model/StringUtilities.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(IOTA);

using namespace DefinitionSupport;

namespace {
// "EU5" -> "EU005": the continent and the number with three digits, cut numbers read.
QString shortReference(const QString& text)
{
    if (text.size() < 3 || text.size() > 5)
        return text;
    const quint64 n = leadingNumber(StringUtilities::decutify(text.mid(2)));
    return text.left(2) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}
} // namespace

void IOTA::initialize()
{
    ContestRulesBase::initialize();
    setContestBands({80, 40, 20, 15, 10});
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial   <iota_reference_number>"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Info});
    setSentInfoTip(QStringLiteral("IOTA Reference Number"));
    setSentInfoKind(QStringLiteral("InfoKindIOTA"));
    setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeIota")));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("IOTA Reference Number or '-'"));
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::iotaEntities()));
}

QString IOTA::tidiedReference(const QString& text)
{
    static const QRegularExpression written(QStringLiteral("^([A-Za-z]{2})-([0-9]{1,3})$"));
    const QRegularExpressionMatch m = written.match(text);
    if (!m.hasMatch())
        return text;
    return m.captured(1) + QStringLiteral("%1").arg(m.captured(2).toInt(), 3, 10, QLatin1Char('0'));
}

qint64 IOTA::iotaNumber(const QString& reference)
{
    if (reference.contains(QLatin1Char('-')) || reference.size() < 3 || reference.size() > 5)
        return -1;
    return qint64(leadingNumber(reference.mid(2)));
}

QString IOTA::formattedExchange(const Exchange& exchange)
{
    const QString info = cabrilloText(tidiedReference(exchange.info()));
    const QString reference =
        info.size() >= 3 ? info.left(2) + QLatin1Char('-') + number(leadingNumber(info.mid(2)), 0, 3, false)
                         : QStringLiteral("------");
    return number(leadingNumber(exchange.serial()), 0, 4, false) + QLatin1Char(' ') + reference;
}

QString IOTA::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindIOTA");
}

void IOTA::reformatInfo(TransientQso& qso)
{
    qso.receivedExchange.setInfo(shortReference(tidiedReference(qso.receivedExchange.info())));
}

bool IOTA::couldBeRegionMultiplier(const TransientQso& qso) const
{
    if (!ContestRulesBase::couldBeRegionMultiplier(qso))
        return false;
    const QString& info = qso.receivedExchange.info();
    return !info.isEmpty() && info != QString(info.size(), QLatin1Char('-'));
}

QString IOTA::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString tidied = tidiedReference(qso.receivedExchange.info());
    if (tidied == qso.receivedExchange.info())
        return ContestRulesBase::regionMultiplierCode(qso, error);
    TransientQso copy = qso;
    copy.receivedExchange.setInfo(tidied);
    return ContestRulesBase::regionMultiplierCode(copy, error);
}

qint64 IOTA::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const QString own = tidiedReference(qso.sentExchange.info());
    const QString theirs = tidiedReference(qso.receivedExchange.info());
    const bool ownIsland = iotaNumber(own) >= 0;
    const bool theirIsland = iotaNumber(theirs) >= 0;
    if (!ownIsland)
        return theirIsland ? 15 : 2;
    if (!theirIsland)
        return 5;
    return own == theirs ? 5 : 15;
}

void IOTA::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += field(s.report(), 3) + QLatin1Char(' ') + formattedExchange(s) + QLatin1Char(' ') + field(r.call(), 13)
            + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ') + formattedExchange(r) + QLatin1Char(' ')
            + QString::number(transmitterNumber(*this, qso)) + QLatin1Char('\n');
}
