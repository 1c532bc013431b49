/*
 * Handles contacts whose exchange may carry an island reference, written either with a hyphen
 * ("EU-5") or in the table's form ("EU005"). tidiedReference() brings the hyphenated form to the
 * table's form, and the multiplier lookup, points and Cabrillo output all pass their text through
 * it first, so logged contacts in either form are treated alike. One writer produces the serial
 * and reference for both the Cabrillo line and formattedExchange().
 */
#include "contest/definitions/RSGBIOTA.h"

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
    // Two letters and one to three digits fit these sizes; other lengths, such as a lone "-", come
    // back unchanged.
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
    // The entrant's own reference is read from the settings at this point, when the rules are
    // initialised.
    setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeIota")));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("IOTA Reference Number or '-'"));
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    // The pointer is built on an empty owner, so it neither counts references nor deletes the
    // table. The table must therefore outlive every holder of this pointer.
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::iotaEntities()));
}

QString IOTA::tidiedReference(const QString& text)
{
    // Two ASCII letters, a hyphen and one to three ASCII digits, as a whole; like the end of a
    // pattern, the end may also be a single line feed after the digits.
    QStringView written(text);
    if (written.endsWith(QLatin1Char('\n')))
        written.chop(1);
    const auto isLetter = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    };
    // The size is tested first, which makes the three index accesses valid. Four to six characters
    // are two letters, the hyphen and one to three digits.
    if (written.size() < 4 || written.size() > 6 || !isLetter(written[0]) || !isLetter(written[1])
        || written[2] != QLatin1Char('-'))
        return text;
    quint64 number = 0;
    for (const QChar c : written.mid(3)) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return text;
        // Three digits at most reach this point, so the number cannot exceed 999.
        number = number * 10 + (c.unicode() - u'0');
    }
    QString tidied;
    tidied.reserve(5);
    // "EU-5" becomes "EU" followed by 5 in three digits, "EU005"; "EU-005" gives the same text.
    CabrilloFields::Line(tidied).text(written.left(2)).number(number, 0, 3, false);
    return tidied;
}

qint64 IOTA::iotaNumber(const QString& reference)
{
    // A hyphen means "no reference" here, so "EU-5" must be tidied before the call: raw it gives
    // -1, as "EU005" it gives 5.
    if (reference.contains(QLatin1Char('-')) || reference.size() < 3 || reference.size() > 5)
        return -1;
    return qint64(leadingNumber(reference.mid(2)));
}

namespace {
// One side's serial and hyphenated reference ("------" for none), written at the end of a line.
CabrilloFields::Line& writeIotaExchange(CabrilloFields::Line& line, const Exchange& exchange)
{
    line.number(leadingNumber(exchange.serial()), 0, 4, false).blank();
    const QString info = IOTA::tidiedReference(exchange.info());
    // An empty info and a mainland "-" both end here. The six hyphens are as wide as "EU-005",
    // which keeps the columns aligned.
    if (info.size() < 3)
        return line.text(QLatin1String("------"));
    // A blank made of a control character stops the number as the character itself does.
    return line.singleLine(QStringView(info).left(2))
        .text(QLatin1String("-"))
        .number(leadingNumber(QStringView(info).mid(2)), 0, 3, false);
}
} // namespace

QString IOTA::formattedExchange(const Exchange& exchange)
{
    QString text;
    CabrilloFields::Line line(text);
    writeIotaExchange(line, exchange);
    return text;
}

QString IOTA::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindIOTA");
}

void IOTA::reformatInfo(TransientQso& qso)
{
    // Tidying comes first because shortReference() would take the "-5" of "EU-5" for the number.
    // "EU5" has no hyphen, passes the first step unchanged and is padded to "EU005" by the second.
    qso.receivedExchange.setInfo(shortReference(tidiedReference(qso.receivedExchange.info())));
}

bool IOTA::couldBeRegionMultiplier(const TransientQso& qso) const
{
    if (!ContestRulesBase::couldBeRegionMultiplier(qso))
        return false;
    const QString& info = qso.receivedExchange.info();
    // Text made of hyphens alone, of whatever length, is no claim to a reference.
    return !info.isEmpty() && info != QString(info.size(), QLatin1Char('-'));
}

QString IOTA::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString tidied = tidiedReference(qso.receivedExchange.info());
    // The contact is copied only when tidying changed the text. The base class then sees the
    // table's form while the logged contact keeps what was written.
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
    // An entrant without a reference earns 15 for an island and 2 for any other station.
    if (!ownIsland)
        return theirIsland ? 15 : 2;
    if (!theirIsland)
        return 5;
    // Whole references are compared, not group numbers: for an entrant on EU005, "EU-5" earns 5,
    // while EU008 and AF005 earn 15.
    return own == theirs ? 5 : 15;
}

void IOTA::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    CabrilloFields::Line line(text);
    line.field(s.report(), 3).blank();
    // Both sides go through the same writer, so sent and received references have the same layout.
    writeIotaExchange(line, s).blank().field(r.call(), 13).blank().field(r.report(), 3).blank();
    writeIotaExchange(line, r).blank().number(quint64(transmitterNumber(*this, qso)), 0, 0, false).end();
}
