/*
 * Carries the rules of a two-sided contest, in which isOutside() decides the side and with it the
 * multiplier table, the stations that may be worked and the kind of multiplier that is weighed. In
 * Europe, configureMultiplierDictionary() builds the region table, and regionMultiplierCode() must
 * form its codes in the same way for a worked call to be found there. After the normal count,
 * adjustScoreMultipliers() applies the band weights. For the Cabrillo file, appendCabrilloQtcs()
 * orders the QTC series, settles a frequency for each and passes it to appendQtcLines(), which
 * writes one line per QTC.
 */
#include "contest/definitions/WAEDC.h"

#include <QHash>

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "model/Callsigns.h"
#include "model/CabrilloFields.h"
#include "model/TransientQso.h"
#include "platform/StatusLog.h"

QL_REGISTER_CONTEST_RULES(WAEDC);

using namespace DefinitionSupport;

namespace {

const QString kEurope = QStringLiteral("EU");

// Turns the log's mode names into the two-letter codes of a Cabrillo line. FSK and PSK share one
// code, and a mode not listed is written under its own name.
QString qtcMode(const QString& mode)
{
    if (mode == QLatin1String("CW"))
        return QStringLiteral("CW");
    if (mode == QLatin1String("SSB"))
        return QStringLiteral("PH");
    if (mode == QLatin1String("FSK") || mode == QLatin1String("PSK"))
        return QStringLiteral("RY");
    return cabrilloText(mode);
}

// Names a series in the warning to the user. Number and count are padded with zeros, so series 7
// with 10 QTCs starts with "007/10".
QString seriesName(const LoggedQtcSeries& s)
{
    return QStringLiteral("%1/%2 (%3 to %4)")
        .arg(s.seriesNumber, 3, 10, QLatin1Char('0'))
        .arg(s.seriesCount, 2, 10, QLatin1Char('0'))
        .arg(cabrilloText(s.sentByCall).toUpper(), cabrilloText(s.receivedByCall));
}

} // namespace

// Used both to build the region table and to form the code of a worked call, so a country added
// here changes both together.
const QStringList& WAEDC::callAreaCountries()
{
    static const QStringList codes{QStringLiteral("K"),  QStringLiteral("VE"), QStringLiteral("VK"),
                                   QStringLiteral("ZL"), QStringLiteral("ZS"), QStringLiteral("JA"),
                                   QStringLiteral("BY"), QStringLiteral("PY")};
    return codes;
}

void WAEDC::initialize()
{
    ContestRulesBase::initialize();
    setEventLimits(*this, 129600, 3600);
    // The tables below and the lookup in regionMultiplierCode() ask for this same list number. If
    // they differed, a call could yield a code that the multiplier table does not hold.
    setCountryListId(1);
    // Each side gets just one of the two tables. couldBeRegionMultiplier() relies on this, as it
    // first asks whether region multipliers exist at all.
    if (isOutside())
        setCountryMultipliers(countryTable(1));
    else
        configureMultiplierDictionary();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    setContestBands({80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    // Multipliers must be counted band by band, because adjustScoreMultipliers() weighs each
    // band's figure separately.
    setMultipliersArePerBand(true);
}

// Builds the region table for the European side from the countries outside Europe. A call-area
// country becomes ten entries (K gives K0 to K9), UA9 becomes UA8, UA9 and UA0, and any other
// country keeps one entry under its own code. Without a country lookup the table is set but empty.
void WAEDC::configureMultiplierDictionary()
{
    auto table = std::make_shared<RegionTable>();
    const auto lookup = RulesServices::countries();
    const QList<MultiplierInfoPtr> records = lookup ? lookup->countries(1) : QList<MultiplierInfoPtr>();
    // Works on a copy, because the record comes from the country lookup and must keep its own code
    // and name. A call-area copy has its code added to the name to tell the ten entries apart.
    auto copyOf = [](const MultiplierInfo& record, const QString& code, bool renamed) {
        auto copy = std::make_shared<MultiplierInfo>(record.copy());
        copy->area = record.continent;
        copy->code = code;
        if (renamed)
            copy->name = record.name + code;
        return copy;
    };
    // Call areas first, then the entities under their own codes: an entity whose code is also
    // a call area of a larger country (ZL7, ZL8, ZL9, ZS8) keeps its own record, whatever
    // order the country file gives.
    QList<MultiplierInfoPtr> entities;
    for (const MultiplierInfoPtr& record : records) {
        if (!record || record->continent == kEurope)
            continue;
        if (callAreaCountries().contains(record->code)) {
            for (int digit = 0; digit <= 9; ++digit) {
                const QString code = record->code + QString::number(digit);
                table->insert(code, copyOf(*record, code, true));
            }
        } else if (record->code == QLatin1String("UA9")) {
            for (const char* code : {"UA8", "UA9", "UA0"})
                table->insert(QLatin1String(code), copyOf(*record, QLatin1String(code), true));
        } else {
            entities.append(record);
        }
    }
    for (const MultiplierInfoPtr& record : std::as_const(entities))
        table->insert(record->code, copyOf(*record, record->code, false));
    setRegionMultipliers(std::move(table));
}

// A call the country lookup does not know counts as not European. maybeViable() therefore refuses
// it to an entrant outside Europe but not to one in Europe.
bool WAEDC::isEurope(const QString& call) const
{
    const MultiplierInfoPtr info = infoForCall(call);
    return info && info->continent == kEurope;
}

bool WAEDC::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The general checks run first, so their error is the one reported when both they and the side
    // rule would refuse the QSO.
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const bool europe = isEurope(qso.receivedExchange.call());
    if (isOutside() && !europe)
        return refuse(error, QStringLiteral("Invalid QSO:"),
                      QStringLiteral("Entrants outside Europe may work only entrants in Europe."));
    if (!isOutside() && europe)
        return refuse(error, QStringLiteral("Invalid QSO:"),
                      QStringLiteral("Entrants in Europe may work only entrants outside Europe."));
    return true;
}

bool WAEDC::couldBeRegionMultiplier(const TransientQso& qso) const
{
    // An unknown call passes this test as well; regionMultiplierCode() is the place where it is
    // reported.
    return hasRegionMultipliers() && !isEurope(qso.receivedExchange.call());
}

// Forms the same codes as configureMultiplierDictionary(): a K call in area 4 gives "K4", and a
// country without call areas gives its plain code. An unknown call sets the error and returns an
// empty code.
QString WAEDC::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    if (!regionMultipliers())
        return {};
    const QString& call = qso.receivedExchange.call();
    const auto lookup = RulesServices::countries();
    const MultiplierInfoPtr info = lookup ? lookup->infoForCall(call, 1) : nullptr;
    if (!info) {
        refuse(error, QStringLiteral("Unknown Multiplier:"),
               QStringLiteral("The QSO call field isn't recognized by the Countries database."), 1);
        return {};
    }
    if (callAreaCountries().contains(info->code))
        return info->code + QString::number(Callsigns::callAreaForCall(call));
    // The digit goes after "UA", not after the country code "UA9", so area 0 gives "UA0".
    if (info->code == QLatin1String("UA9"))
        return QStringLiteral("UA") + QString::number(Callsigns::callAreaForCall(call));
    return info->code;
}

PracticeExchangeGenerator* WAEDC::practiceGenerator() const
{
    // The slot takes the rules as non-const while this method is const, hence the cast.
    return m_generator.get(const_cast<WAEDC*>(this));
}

qint64 WAEDC::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 1 : -1;
}

// Multiplies each band's count by its weight in place and then rebuilds the totals. With 10
// multipliers on 80 m and 20 on 20 m, the sum is 40 + 40 = 80. It must run once for each fresh
// count, since a second run would apply the weights again.
void WAEDC::adjustScoreMultipliers(ScoreCounts& counts) const
{
    static const QHash<QString, int> weight = {
        {QStringLiteral("80m"), 4}, {QStringLiteral("40m"), 3}, {QStringLiteral("20m"), 2},
        {QStringLiteral("15m"), 2}, {QStringLiteral("10m"), 2}};
    const QString all = QStringLiteral("ALL");
    // The side's own kind: a log in Europe counts regions, one outside counts countries.
    const QString kind = isOutside() ? QStringLiteral("Country") : QStringLiteral("Region");
    qint64 sum = 0;
    for (const QString& band : counts.bands) {
        qint64& v = counts.mults[band][all][kind];
        // A band without an entry keeps its plain count.
        v *= weight.value(band, 1);
        sum += v;
    }
    counts.mults[all][all][kind] = sum;
    // The total over all kinds still holds the unweighted count, so it is added up anew once the
    // weighted sum is in place.
    qint64 total = 0;
    for (const QString& k : counts.kinds)
        total += counts.mults[all][all].value(k);
    counts.mults[all][all][all] = total;
}

void WAEDC::appendCabrillo(QString& text, const TransientQso& qso) const
{
    const TransientQso safe = cabrilloSafe(qso);
    appendCabrilloQsoPreamble(text, safe, 13);
    appendCabrilloQsoSerial(text, safe);
}

// Sorts its own copy of the list. The sort is stable, so series with equal time and number stay in
// the order of the log.
QList<LoggedQtcSeries> WAEDC::orderedSeries(QList<LoggedQtcSeries> series)
{
    std::stable_sort(series.begin(), series.end(), [](const LoggedQtcSeries& a, const LoggedQtcSeries& b) {
        if (a.timeStamp != b.timeStamp)
            return a.timeStamp < b.timeStamp;
        return a.seriesNumber < b.seriesNumber;
    });
    return series;
}

void WAEDC::appendQtcLines(QString& text, const LoggedQtcSeries& series, quint64 frequency)
{
    if (isBlankField(series.sentByCall))
        return;
    // The series' columns, made once.
    QString head = QStringLiteral("QTC: ");
    // Adding 500 before the division rounds hertz to the nearest kilohertz: 14025600 becomes
    // 14026.
    CabrilloFields::Line(head)
        .rightAligned(QString::number((frequency + 500) / 1000), 5)
        .blank()
        .text(qtcMode(series.mode))
        .blank()
        .dateTime(series.timeStamp.toUTC())
        .blank();
    // The receiving station comes before the series number and the sending station after it;
    // swapping them would reverse the direction of the traffic.
    appendColumn(head, series.receivedByCall, 13);
    head += QLatin1Char(' ');
    head += QStringLiteral("%1/%2").arg(series.seriesNumber, 3, 10, QLatin1Char('0')).arg(series.seriesCount, 2, 10,
                                                                                          QLatin1Char('0'));
    head += QLatin1String("     ");
    appendColumn(head, series.sentByCall.toUpper(), 13);
    head += QLatin1Char(' ');
    for (const LoggedQtc& qtc : series.qtcs) {
        // A QTC without a call gets no line, but the series count in the shared head stays as
        // logged.
        if (isBlankField(qtc.qsoCall))
            continue;
        text += head;
        // A missing time, like a missing serial below, is written as 0 so that the later columns
        // stay in place.
        appendSignedNumber(text, qtc.qsoHourMinute.value_or(0), 4, 4);
        text += QLatin1Char(' ');
        appendColumn(text, qtc.qsoCall, 13);
        text += QLatin1Char(' ');
        appendSignedNumber(text, qtc.qsoSerial.value_or(0), 4, 4);
        text += QLatin1Char('\n');
    }
}

void WAEDC::appendCabrilloQtcs(QString& text) const
{
    RulesLogContext* context = log();
    if (!context)
        return;
    const QString own = context->categorySentCall().trimmed().toUpper();
    for (const LoggedQtcSeries& series : orderedSeries(context->qtcSeries())) {
        // appendQtcLines() would drop such a series anyway; leaving here avoids a pointless
        // frequency search and warning.
        if (isBlankField(series.sentByCall))
            continue;
        quint64 frequency = series.frequency;
        // Anything below 500 Hz would round to 0 kHz in the line, so it is treated as no
        // frequency.
        if (frequency < 500) {
            // The frequency of the last QSO with the series' other station before it was sent.
            const QString sender = series.sentByCall.trimmed().toUpper();
            // When the log's own station sent the series, the other station is the receiver;
            // otherwise it is the sender.
            const QString other = sender == own ? series.receivedByCall.trimmed().toUpper() : sender;
            frequency = context->lastQsoFrequencyWith(other, series.timeStamp);
            if (frequency < 500) {
                // The fixed value keeps the line complete, and the message tells the user which
                // series carries a frequency that did not come from the log.
                frequency = kFallbackFrequency;
                StatusLog::shared().informUser(
                    QStringLiteral("Warning: QTC series %1 has no frequency and no QSO with its station; "
                                   "written on %2 kHz")
                        .arg(seriesName(series))
                        .arg(kFallbackFrequency / 1000));
            }
        }
        appendQtcLines(text, series, frequency);
    }
}
