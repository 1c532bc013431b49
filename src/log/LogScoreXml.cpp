/*
 * Builds the texts that report a log's score and its contacts: two dynamicresults documents, which
 * differ in their elements, wording and breakdown, and a contactinfo record of one QSO. The score
 * writers ask the contest rules which bands, modes and multiplier kinds to list, then look up each
 * count in the log's ScoreTables by band name, with ALL standing for a sum. Mapping functions turn
 * the log's names into the words of each document. Without rules or score tables a document is
 * still produced, with its names empty and its counts zero or left out.
 */
#include "log/LogScoreXml.h"

#include <initializer_list>
#include <QLoggingCategory>

#include "contest/ContestRulesBase.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "log/Score.h"
#include "log/TimeTracker.h"
#include "model/Bands.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"

Q_LOGGING_CATEGORY(lcScoreXml, "ql.log.score-xml", QtInfoMsg)

namespace LogScoreXml {
namespace {
// This is both the key of the summed entries in the score tables and the text written as a mode or
// type, so changing it would alter the lookups and the documents together.
const QString kAll = QStringLiteral("ALL");

QString stamp(const QDateTime& t)
{
    // The written form carries no zone marker, so the time is converted to UTC first. An invalid
    // time gives an empty string, which leaves its element empty.
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A count of the score tables; a missing entry counts 0.
qint64 countOf(const QMap<QString, ScoreTables::Counts>& table, const QString& band, const QString& mode)
{
    const auto b = table.constFind(band);
    return b == table.cend() ? 0 : b->value(mode, 0);
}

qint64 multsOf(const ScoreTables& t, const QString& band, const QString& kind)
{
    // Multiplier counts are nested by band, then mode, then kind. Only the ALL mode entry is read,
    // and a gap at any of the three levels counts as 0.
    const auto b = t.mults.constFind(band);
    if (b == t.mults.cend())
        return 0;
    const auto m = b->constFind(kAll);
    return m == b->cend() ? 0 : m->value(kind, 0);
}

QString bandKey(quint64 band)
{
    return Bands::bandNameForBand(band);
}

// The returned reference points into the tables that hold keeps alive, so the caller must keep
// hold in scope and unchanged for as long as it reads them. When the log has no score, or the
// score no tables, the shared empty tables are returned and each count looked up in them is 0.
const ScoreTables& tablesOf(const Log& log, std::shared_ptr<const ScoreTables>& hold)
{
    static const ScoreTables empty;
    hold = log.score() ? log.score()->tables() : nullptr;
    return hold ? *hold : empty;
}

// Appends the pieces of one line (the breakdowns write hundreds of lines a minute).
void put(QString& text, std::initializer_list<QStringView> parts)
{
    // The views are read only during this call, so a caller may pass temporaries such as
    // QString::number(n), which live until the end of the calling statement.
    for (QStringView p : parts)
        text += p;
}

QString line(const QString& text)
{
    return text + u'\n';
}

// The class line both documents share: the six category values in upper case.
QString classLine(const ContestCategory& c)
{
    // The six values go into one arg call, which fills all the places in a single pass. With
    // chained calls, a value containing text such as %2 would be taken for a place still to be
    // filled.
    return line(QStringLiteral("<class ops=\"%1\" mode=\"%2\" power=\"%3\" bands=\"%4\" transmitter=\"%5\" "
                               "assisted=\"%6\"></class>")
                    .arg(xmlEscaped(c.operatorType.toUpper()), xmlEscaped(c.mode.toUpper()),
                         xmlEscaped(c.power.toUpper()), xmlEscaped(c.band.toUpper()),
                         xmlEscaped(c.transmitter.toUpper()), xmlEscaped(c.assisted.toUpper())));
}

QString optime(double onTime)
{
    // The time is in seconds and is cut down to whole minutes: 3725 gives 01:02. Zero or a
    // negative time gives 00:00, and 100 hours or more simply take a third digit.
    const qint64 t = onTime > 0 ? qint64(onTime) : 0;
    const qint64 hours = t / 3600;
    const qint64 minutes = (t - hours * 3600) / 60;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QChar(u'0')).arg(minutes, 2, 10, QChar(u'0'));
}

QStringList kindsOf(const ContestRulesBase* rules)
{
    return rules ? rules->contestMultTypeNames() : QStringList();
}
} // namespace

QString xmlEscaped(const QString& value)
{
    // Text without special characters, the common case, is returned as it is, without building a
    // new string. Otherwise the scan stops at the first one and the copy starts there: for A&B it
    // stops at index 1, keeps A, and ends with A&amp;B.
    qsizetype i = 0;
    for (; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            break;
    }
    if (i == value.size())
        return value;
    // The ampersand is itself escaped, so a value must pass through here once only; a second pass
    // would turn &amp; into &amp;amp;.
    QString out = value.left(i);
    out.reserve(value.size() + 16);
    for (; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString multTypeForMultTypeName(const QString& kind, const ContestRulesBase* rules)
{
    if (kind == u"Country")
        return QStringLiteral("country");
    if (kind == u"Grid")
        return QStringLiteral("gridsquare");
    // This is the one kind whose word depends on the contest. Outside IARU-HF, or without rules,
    // it shares the word state with Region.
    if (kind == u"Other")
        return rules && rules->cabrilloContestName() == u"IARU-HF" ? QStringLiteral("hq") : QStringLiteral("state");
    if (kind == u"Prefix")
        return QStringLiteral("wpxprefix");
    if (kind == u"Region")
        return QStringLiteral("state");
    if (kind == u"Zone")
        return QStringLiteral("zone");
    // An unknown kind gives an empty type; no warning is logged.
    return {};
}

QString scoreboardMultTypeForMultTypeName(const QString& kind)
{
    // Here each kind has its own word whatever the contest, so Other and Region stay apart, unlike
    // in multTypeForMultTypeName. An unknown kind gives an empty string.
    static const QHash<QString, QString> table = {
        {QStringLiteral("Country"), QStringLiteral("country")}, {QStringLiteral("Grid"), QStringLiteral("locator")},
        {QStringLiteral("Other"), QStringLiteral("other")},     {QStringLiteral("Prefix"), QStringLiteral("prefix")},
        {QStringLiteral("Region"), QStringLiteral("region")},   {QStringLiteral("Zone"), QStringLiteral("zone")},
    };
    return table.value(kind);
}

QString modeForQsoModeName(const QString& mode)
{
    if (mode == u"CW")
        return QStringLiteral("CW");
    if (mode == u"SSB" || mode == u"FM")
        return QStringLiteral("PH");
    // Several log modes can share one word, so the result cannot be turned back into the log's
    // mode. Table lookups must use the log's own name and only the output this one.
    if (mode == u"FSK" || mode == u"PSK")
        return QStringLiteral("RTTY");
    if (mode == u"Data")
        return QStringLiteral("DIG");
    // An unmapped mode is logged and gives an empty string, so its lines would carry an empty mode
    // attribute.
    qCWarning(lcScoreXml, "%s No mapping for qsoModeName %s", "modeForQsoModeName", qUtf8Printable(mode));
    return {};
}

QString bandForBandNumber(quint64 band)
{
    // The log's band numbers do not share one unit: 20 stands for metres, 222 for megahertz, and
    // 70 for the band written as 432. The result is for output only, since the score tables are
    // keyed by bandKey. An unlisted number gives an empty string.
    switch (band) {
    case 160: return QStringLiteral("160");
    case 80: return QStringLiteral("80");
    case 40: return QStringLiteral("40");
    case 30: return QStringLiteral("30");
    case 20: return QStringLiteral("20");
    case 17: return QStringLiteral("17");
    case 15: return QStringLiteral("15");
    case 12: return QStringLiteral("12");
    case 10: return QStringLiteral("10");
    case 6: return QStringLiteral("6M");
    case 4: return QStringLiteral("4M");
    case 2: return QStringLiteral("2M");
    case 222: return QStringLiteral("222");
    case 70: return QStringLiteral("432");
    case 902: return QStringLiteral("902");
    case 1200: return QStringLiteral("1.2G");
    case 2300: return QStringLiteral("2.3G");
    case 3300: return QStringLiteral("3.4G");
    case 5650: return QStringLiteral("5.7G");
    default: return {};
    }
}

QString distributeScoreXmlWithBreakdown(Log& log, bool full)
{
    std::shared_ptr<const ScoreTables> hold;
    const ScoreTables& t = tablesOf(log, hold);
    const ContestRulesBase* rules = log.contestRules();
    const ContestCategory& c = log.category();

    QString text;
    text.reserve(full ? 8192 : 1024);
    // The text opens with xml= before the declaration, so it is a named value and not a bare XML
    // document; an XML parser would need the prefix removed.
    text += line(QStringLiteral("xml=<?xml version=\"1.0\"?>"));
    text += line(QStringLiteral("<dynamicresults>"));
    text += line(QStringLiteral("<contest>%1</contest>").arg(xmlEscaped(rules ? rules->cabrilloContestName() : QString())));
    text += line(QStringLiteral("<call>%1</call>").arg(xmlEscaped(c.sentExchange.call())));
    text += classLine(c);
    text += line(QStringLiteral("<score>%1</score>").arg(t.totalScore));
    text += line(QStringLiteral("<timestamp>%1</timestamp>").arg(stamp(Clock::shared().now())));
    for (const Operator& op : log.operators())
        text += line(QStringLiteral("<opcall>%1</opcall>").arg(xmlEscaped(op.call)));
    text += line(QStringLiteral("<station>%1</station>").arg(xmlEscaped(c.station)));
    text += line(QStringLiteral("<soft>QuorvelLogger</soft>"));
    text += line(QStringLiteral("<version>%1</version>").arg(xmlEscaped(AppInfo::versionString())));
    text += line(QStringLiteral("<optime>%1</optime>").arg(optime(log.timeTracker().onTime())));
    // Both forms write a breakdown element. The full one lists bands and modes, the short one only
    // the totals over the whole log.
    if (full) {
        appendBreakdown(log, text);
    } else {
        text += line(QStringLiteral("<breakdown>"));
        const qint64 qsos = countOf(t.qsos, kAll, kAll);
        // A count of zero is left out, so an empty log gives an empty breakdown element.
        if (qsos >= 1)
            text += line(QStringLiteral("<qso band='total' mode='ALL'>%1</qso>").arg(qsos));
        for (const QString& kind : kindsOf(rules)) {
            const qint64 n = multsOf(t, kAll, kind);
            if (n >= 1)
                text += line(QStringLiteral("<mult band='total' mode='ALL' type='%1'>%2</mult>")
                                 .arg(xmlEscaped(multTypeForMultTypeName(kind, rules)))
                                 .arg(n));
        }
        text += line(QStringLiteral("</breakdown>"));
    }
    text += line(QStringLiteral("</dynamicresults>"));
    return text;
}

void appendBreakdown(Log& log, QString& text)
{
    std::shared_ptr<const ScoreTables> hold;
    const ScoreTables& t = tablesOf(log, hold);
    const ContestRulesBase* rules = log.contestRules();
    const QList<quint64> bands = rules ? rules->contestBands() : QList<quint64>();
    const QStringList modes = rules ? rules->contestQsoModeNames() : QStringList();
    const QStringList kinds = kindsOf(rules);

    // The translated names are worked out once and stay parallel to modes and kinds: the same
    // index gives the table key in one list and the output word in the other. It also means an
    // unmapped mode is warned about once per breakdown, not once per band.
    QStringList modeNames, kindNames;
    for (const QString& m : modes)
        modeNames << modeForQsoModeName(m);
    for (const QString& k : kinds)
        kindNames << xmlEscaped(multTypeForMultTypeName(k, rules));
    const QString total = QStringLiteral("total");
    const auto qsoLine = [&text](QStringView band, QStringView mode, qint64 n) {
        put(text, {u"<qso band='", band, u"' mode='", mode, u"'>", QString::number(n), u"</qso>\n"});
    };
    const auto pointLine = [&text](QStringView band, qint64 n) {
        put(text, {u"<point band='", band, u"' mode='ALL'>", QString::number(n), u"</point>\n"});
    };
    const auto multLine = [&text](QStringView band, QStringView kind, qint64 n) {
        put(text, {u"<mult band='", band, u"' mode='ALL' type='", kind, u"'>", QString::number(n), u"</mult>\n"});
    };

    text += QLatin1String("<breakdown>\n");
    // The lines come in a fixed order: QSOs, points, then multipliers, each by band first and in
    // total last. Counts below 1 are left out throughout.
    for (quint64 band : bands) {
        // Two names are needed for one band: key finds it in the tables, b is what the document
        // shows.
        const QString key = bandKey(band);
        const QString b = bandForBandNumber(band);
        for (qsizetype m = 0; m < modes.size(); ++m)
            if (const qint64 n = countOf(t.qsos, key, modes.at(m)); n >= 1)
                qsoLine(b, modeNames.at(m), n);
    }
    for (qsizetype m = 0; m < modes.size(); ++m)
        if (const qint64 n = countOf(t.qsos, kAll, modes.at(m)); n >= 1)
            qsoLine(total, modeNames.at(m), n);
    // The grand total is read from the ALL entry and not added up from the lines above, so it also
    // covers QSOs in a band or mode that the rules do not list.
    if (const qint64 n = countOf(t.qsos, kAll, kAll); n >= 1)
        qsoLine(total, kAll, n);
    for (quint64 band : bands)
        if (const qint64 n = countOf(t.points, bandKey(band), kAll); n >= 1)
            pointLine(bandForBandNumber(band), n);
    if (const qint64 n = countOf(t.points, kAll, kAll); n >= 1)
        pointLine(total, n);
    for (quint64 band : bands) {
        const QString key = bandKey(band);
        const QString b = bandForBandNumber(band);
        for (qsizetype k = 0; k < kinds.size(); ++k)
            if (const qint64 n = multsOf(t, key, kinds.at(k)); n >= 1)
                multLine(b, kindNames.at(k), n);
    }
    for (qsizetype k = 0; k < kinds.size(); ++k)
        if (const qint64 n = multsOf(t, kAll, kinds.at(k)); n >= 1)
            multLine(total, kindNames.at(k), n);
    // The total over the kinds has its own entry in the tables, under ALL as the kind.
    if (const qint64 n = multsOf(t, kAll, kAll); n >= 1)
        multLine(total, kAll, n);
    text += QLatin1String("</breakdown>\n");
}

void appendBreakdownXml(Log& log, QString& text)
{
    // Unlike appendBreakdown, this writes zero counts too, so each contest band gets the same set
    // of lines whether or not it has been worked.
    std::shared_ptr<const ScoreTables> hold;
    const ScoreTables& t = tablesOf(log, hold);
    const ContestRulesBase* rules = log.contestRules();
    const QList<quint64> bands = rules ? rules->contestBands() : QList<quint64>();
    const QStringList kinds = kindsOf(rules);
    QStringList kindNames;
    for (const QString& k : kinds)
        kindNames << xmlEscaped(scoreboardMultTypeForMultTypeName(k));
    // Counts are written unsigned; a negative count cannot occur but never wraps to a huge one.
    const auto u = [](qint64 n) { return QString::number(quint64(n > 0 ? n : 0)); };
    const auto qsoLine = [&](QStringView band, QStringView mode, qint64 n) {
        put(text, {u"<qso band = '", band, u"' mode = '", mode, u"'>", u(n), u"</qso>\n"});
    };
    const auto multLine = [&](QStringView band, QStringView kind, qint64 n) {
        put(text, {u"<mult band = '", band, u"' mode = 'ALL' type = '", kind, u"'>", u(n), u"</mult>\n"});
    };

    text += QLatin1String("<breakdown>\n");
    qsoLine(u"total", kAll, countOf(t.qsos, kAll, kAll));
    for (qsizetype k = 0; k < kinds.size(); ++k)
        multLine(u"total", kindNames.at(k), multsOf(t, kAll, kinds.at(k)));
    for (quint64 band : bands) {
        const QString key = bandKey(band);
        // The band is written as its plain number here, so 70 stays 70 where bandForBandNumber
        // would give 432.
        const QString b = QString::number(band);
        // The band's entry is looked up once for its mode counts; a band without one reads as 0 in
        // each of them.
        const auto counts = t.qsos.constFind(key);
        const auto qsos = [&](const char16_t* mode) {
            return counts == t.qsos.cend() ? qint64(0) : counts->value(QString::fromUtf16(mode), 0);
        };
        qsoLine(b, u"CW", qsos(u"CW"));
        qsoLine(b, u"PH", qsos(u"SSB"));
        // The digital modes are merged into one line: 12 FSK, 3 PSK and 5 Data QSOs give 20 as
        // RTTY. In appendBreakdown, Data has its own word, DIG.
        qsoLine(b, u"RTTY", qsos(u"FSK") + qsos(u"PSK") + qsos(u"Data"));
        put(text, {u"<point band = '", b, u"' mode = 'ALL'>", u(countOf(t.points, key, kAll)), u"</point>\n"});
        for (qsizetype k = 0; k < kinds.size(); ++k)
            multLine(b, kindNames.at(k), multsOf(t, key, kinds.at(k)));
    }
    text += QLatin1String("</breakdown>\n");
}

QString scoreXml(Log& log)
{
    const ContestRulesBase* rules = log.contestRules();
    QString contest = rules ? rules->contestName() : QString();
    // A generic contest's name does not say which event it is, so the name proposed for the log's
    // export file is used instead. A log still called Untitled has none to offer, and the result
    // is then empty; callers must take that as no document.
    if (contest.startsWith(QStringLiteral("Generic"))) {
        const QString name = LogExportFile::displayName(log);
        if (name == u"Untitled")
            return {};
        contest = LogExportFile::proposedName(log);
    }
    std::shared_ptr<const ScoreTables> hold;
    const ScoreTables& t = tablesOf(log, hold);
    const ContestCategory& c = log.category();

    QString text;
    text.reserve(4096);
    text += line(QStringLiteral("xml=<?xml version=\"1.0\"?>"));
    text += line(QStringLiteral("<dynamicresults>"));
    text += line(QStringLiteral("<soft>QuorvelLogger</soft>"));
    text += line(QStringLiteral("<version>%1</version>").arg(xmlEscaped(AppInfo::versionString())));
    text += line(QStringLiteral("<contest>%1</contest>").arg(xmlEscaped(contest)));
    text += line(QStringLiteral("<call>%1</call>").arg(xmlEscaped(c.sentExchange.call())));
    text += classLine(c);
    // The breakdown comes before the score here, whereas distributeScoreXmlWithBreakdown puts the
    // score first.
    appendBreakdownXml(log, text);
    text += line(QStringLiteral("<score>%1</score>").arg(t.totalScore));
    text += line(QStringLiteral("<timestamp>%1</timestamp>").arg(stamp(Clock::shared().now())));
    text += line(QStringLiteral("</dynamicresults>"));
    return text;
}

QString QSORecorderReportForQso(Log& log, const TransientQso& qso)
{
    const ContestRulesBase* rules = log.contestRules();
    // The practice check is a callable that may be unset, so it is tested before it is called;
    // when unset, the report says off.
    const auto& practice = log.environment().practiceEnabled;
    // The sent call and the station name each fill two elements, so they are escaped once here and
    // must not be escaped again below.
    const QString sentCall = xmlEscaped(qso.sentExchange.call());
    const QString station = xmlEscaped(qso.stationName);
    QString text;
    text.reserve(1024);
    // This document has neither the xml= prefix nor line feeds: all its elements run together on a
    // single line.
    text += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    text += QLatin1String("<contactinfo>");
    text += QLatin1String("<app>QuorvelLogger</app>");
    text += QStringLiteral("<contestname>%1</contestname>").arg(xmlEscaped(rules ? rules->contestName() : QString()));
    text += QStringLiteral("<practice>%1</practice>")
                .arg(practice && practice() ? QStringLiteral("on") : QStringLiteral("off"));
    text += QLatin1String("<contestnr>0</contestnr>");
    text += QStringLiteral("<startdate>%1</startdate>").arg(stamp(log.contestEvent().startDate));
    // This is the time of the QSO itself, while the score documents carry the time at which they
    // were built.
    text += QStringLiteral("<timestamp>%1</timestamp>").arg(stamp(qso.timeStamp));
    text += QStringLiteral("<mycall>%1</mycall>").arg(sentCall);
    text += QStringLiteral("<band>%1</band>").arg(qso.band());
    text += QStringLiteral("<rxfreq>%1</rxfreq>").arg(qso.mainReceiveFrequency);
    text += QStringLiteral("<txfreq>%1</txfreq>").arg(qso.transmitFrequency());
    text += QStringLiteral("<mode>%1</mode>").arg(xmlEscaped(qso.mode()));
    text += QStringLiteral("<call>%1</call>").arg(xmlEscaped(qso.receivedExchange.call()));
    text += QStringLiteral("<stationPrefix>%1</stationPrefix>").arg(sentCall);
    text += QStringLiteral("<comment>%1</comment>").arg(xmlEscaped(qso.notes));
    text += QLatin1String("<radionr>0</radionr>");
    text += QLatin1String("<NetworkedCompNr>0</NetworkedCompNr>");
    text += QStringLiteral("<NetBiosName>%1</NetBiosName>").arg(station);
    text += QStringLiteral("<StationName>%1</StationName>").arg(station);
    // Qt puts braces around an identifier by default; they are left out here.
    text += QStringLiteral("<ID>%1</ID>").arg(qso.identifier.toString(QUuid::WithoutBraces));
    text += QLatin1String("</contactinfo>");
    return text;
}
} // namespace LogScoreXml
