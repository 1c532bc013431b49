// QSOs in a log, written to a Cabrillo file and read back: the input chooses a contest of the
// catalogue (by its place in the sorted list of names, so an input meets the same contest on
// every run) and QSOs whose every exchange field holds a value of its own kind for the contest
// (a code of its list or the rules' guess for the station, a zone, a serial, a report, a
// locator, a name, an empty last field), and, in a WAE log, a QTC series. Property: the log's
// export, imported into a new log of the contest, gives back the same QSOs and QTCs, and that
// log's export is the same file.
#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QSet>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "model/EntryFieldTags.h"
#include "model/QLConstants.h"
#include "support/FuzzEnvironment.h"
#include "support/FuzzLogs.h"

namespace {

// The input read a byte at a time; past its end every byte is 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    int below(int n) { return n <= 1 ? 0 : int(next()) % n; }
    bool done() const { return m_at >= m_size; }
    // A text of 1 to max characters of the alphabet.
    QString text(const char* alphabet, int max)
    {
        const int size = 1 + below(max);
        const int letters = int(qstrlen(alphabet));
        QString out;
        for (int i = 0; i < size; ++i)
            out += QLatin1Char(alphabet[below(letters)]);
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

const QStringList& contestNames()
{
    static const QStringList names = [] {
        QStringList out = ContestInformation::allContestNames();
        std::sort(out.begin(), out.end());
        return out;
    }();
    return names;
}

// Stations of several countries, and a call the input makes.
QString stationCall(Bytes& in)
{
    static const QStringList calls = {QStringLiteral("K1AA"),   QStringLiteral("W6XYZ"),  QStringLiteral("VE3ABC"),
                                      QStringLiteral("G4ABC"),  QStringLiteral("GM3XYZ"), QStringLiteral("EI5AB"),
                                      QStringLiteral("ON4ABC"), QStringLiteral("DL1ABC"), QStringLiteral("F5XYZ"),
                                      QStringLiteral("JA1ABC"), QStringLiteral("VK2ABC"), QStringLiteral("PY2ABC"),
                                      QStringLiteral("UA3ABC"), QStringLiteral("OK1ABC"), QStringLiteral("ZS6ABC")};
    const int pick = in.below(calls.size() + 1);
    if (pick < calls.size())
        return calls.at(pick);
    return in.text(kLetters, 2) + QString::number(in.below(10)) + in.text(kLetters, 3);
}

QString locator(Bytes& in, int type)
{
    const int pairs = type == 1 ? 3 : type == 2 ? 4 : 2;
    QString out;
    out += QLatin1Char('A' + in.below(18));
    out += QLatin1Char('A' + in.below(18));
    for (int p = 1; p < pairs; ++p) {
        const bool digits = p % 2 == 1;
        out += QLatin1Char((digits ? '0' : 'A') + in.below(digits ? 10 : 24));
        out += QLatin1Char((digits ? '0' : 'A') + in.below(digits ? 10 : 24));
    }
    return out;
}

// The codes of the contest's info list that stand as one word, made once per contest.
const QStringList& infoCodesOf(const ContestRulesBase& rules)
{
    static QString contest;
    static QStringList codes;
    if (contest != rules.contestName() || contest.isNull()) {
        contest = rules.contestName();
        codes.clear();
        for (const QString& code : rules.infoCodes())
            if (!code.contains(u'/') && !code.contains(u' ') && !code.isEmpty())
                codes << code;
    }
    return codes;
}

// A value of its own kind for one entry tag of a QSO's side.
QString valueOfKind(Bytes& in, const ContestRulesBase& rules, const TransientQso& q, int tag, bool sent,
                    const QHash<int, QString>& guesses)
{
    const QString guess = guesses.value(tag);
    switch (tag) {
    case EntryTags::Zone:
        return !guess.isEmpty() && in.below(2) ? guess : QString::number(1 + in.below(40));
    case EntryTags::Info: {
        const QString kind = sent ? rules.sentInfoKind() : rules.infoKind(q);
        if (kind == u"InfoKindIOTA")
            return QStringLiteral("%1-%2")
                .arg(QStringList{QStringLiteral("EU"), QStringLiteral("OC"), QStringLiteral("AS"),
                                 QStringLiteral("NA")}
                         .at(in.below(4)))
                .arg(1 + in.below(999), 3, 10, QLatin1Char('0'));
        // A station outside the contest's area has no code of its list, but "DX" or "--".
        if ((kind == u"InfoKindDX" || kind == u"InfoKindDashDash") && !guess.isEmpty())
            return guess;
        const QStringList& codes = infoCodesOf(rules);
        if (!guess.isEmpty() && (codes.isEmpty() || in.below(2)))
            return guess;
        if (!codes.isEmpty())
            return codes.at(in.below(int(codes.size())));
        return in.text(kLetters, 3);
    }
    case EntryTags::Serial:
        return QString::number(1 + in.below(250) * (1 + in.below(40)));
    case EntryTags::Precedence:
        return guess.isEmpty() ? QString(QLatin1Char("ABMQSU"[in.below(6)])) : guess;
    case EntryTags::Check:
        return guess.isEmpty() ? QString::number(10 + in.below(90)) : guess;
    case EntryTags::Name:
        return guess.isEmpty() ? in.text(kLetters, 8) : guess;
    case EntryTags::Power:
        return guess.isEmpty() ? QString::number(5 * (1 + in.below(300))) : guess;
    case EntryTags::ClubStatus:
        return guess.isEmpty() ? in.text(kLetters, 2) : guess;
    case EntryTags::ClubName:
        return guess.isEmpty() ? in.text(kLetters, 5) : guess;
    case EntryTags::Grid:
        return locator(in, rules.gridLocatorType());
    default:
        return {};
    }
}

void fill(Bytes& in, const ContestRulesBase& rules, TransientQso& q, bool sent, const QString& ownCall)
{
    TransientQso station = q;
    if (sent)
        station.receivedExchange.setCall(ownCall);
    const QHash<int, QString> guesses = rules.guessesForQso(station);
    Exchange& e = sent ? q.sentExchange : q.receivedExchange;
    for (int tag : sent ? rules.activeSentExchangeFieldTags() : rules.activeQsoEntryFieldTags()) {
        if (tag == EntryTags::Call || tag == EntryTags::SentReport || tag == EntryTags::ReceivedReport)
            continue;
        const int field = EntryTags::exchangeFieldForTag(tag);
        if (field >= 0)
            e.setText(Exchange::Field(field), valueOfKind(in, rules, station, tag, sent, guesses));
    }
}

// What an empty received field is in the log: empty, or the entry line's pre-fill for a station
// without a value of the field's kind where the line writes the two alike.
QString emptyOfKind(const ContestRulesBase& rules, const TransientQso& q, int tag, int field)
{
    const auto lineWith = [&](const QString& value) {
        TransientQso copy = q;
        copy.receivedExchange.setText(Exchange::Field(field), value);
        QString line = rules.cabrilloQsoLine(copy);
        while (line.endsWith(u' ') || line.endsWith(u'\n'))
            line.chop(1);
        return line;
    };
    static const QStringList calls = {QStringLiteral("K1AA"), QStringLiteral("G4ABC"), QStringLiteral("ON4ABC"),
                                      QStringLiteral("DL1ABC"), QStringLiteral("JA1ABC")};
    const QString empty = lineWith(QString());
    for (const QString& call : calls) {
        TransientQso station = q;
        station.receivedExchange.setCall(call);
        const QString prefill = rules.guessesForQso(station).value(tag);
        if (!prefill.isEmpty() && lineWith(prefill) == empty)
            return prefill;
    }
    return QString();
}

// The contest's exchange fields on each side, as (sent, Exchange field).
QSet<QPair<bool, int>> exchangeFields(const ContestRulesBase& rules)
{
    QSet<QPair<bool, int>> out;
    for (bool sent : {true, false})
        for (int tag : sent ? rules.activeSentExchangeFieldTags() : rules.activeQsoEntryFieldTags()) {
            const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
            if (const int field = EntryTags::exchangeFieldForTag(stored); field >= 0)
                out.insert({sent || tag == EntryTags::SentReport, field});
        }
    return out;
}

struct Logs {
    QString contest;
    std::unique_ptr<Log> written, read;
    QSet<QPair<bool, int>> carried; // the fields the contest's line carries, once known
};

Logs& logsFor(const QString& contest)
{
    static Logs& logs = *new Logs; // never destroyed: Qt's SQL registry goes first at exit
    static const QString writtenPath = FuzzEnvironment::scratchPath(QStringLiteral("written.ql-binary"));
    static const QString readPath = FuzzEnvironment::scratchPath(QStringLiteral("read.ql-binary"));
    if (!logs.written || logs.contest != contest) {
        logs.written.reset();
        logs.read.reset();
        logs.written = FuzzLogs::create(writtenPath, contest);
        logs.read = FuzzLogs::create(readPath, contest);
        logs.contest = contest;
        logs.carried.clear();
    }
    return logs;
}

QString qtcText(const Log& log)
{
    QStringList lines;
    for (const QtcSeriesRecord& s : log.storedQtcSeries()) {
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6/%7")
                     .arg(s.timeStamp.toUTC().toString(Qt::ISODate))
                     .arg(s.frequency)
                     .arg(s.mode, s.receivedByCall, s.sentByCall)
                     .arg(s.seriesNumber)
                     .arg(s.seriesCount);
        for (const QtcRecord& r : s.qtcs) {
            QString reported;
            for (const PersistentQso& q : log.persistentQsos())
                if (!r.qsoIdentifier.isNull() && q.identifier == r.qsoIdentifier)
                    reported = q.receivedExchange.call() + u'@' + q.timeStamp.toUTC().toString(Qt::ISODate);
            lines << QStringLiteral("  %1 %2 %3 %4")
                         .arg(r.qsoHourMinute.value_or(-1))
                         .arg(r.qsoCall)
                         .arg(r.qsoSerial.value_or(-1))
                         .arg(reported);
        }
    }
    return lines.join(u'\n');
}

// The seed corpus (QL_FUZZ_WRITE_SEEDS=folder): the contests whose lines write fields of their
// kind only, or write words of their own for a station without one, each with bytes of a few
// patterns for its QSOs.
void writeSeeds(const QString& folder)
{
    const QStringList contests = {
        QStringLiteral("RSGB Islands On The Air Contest"), QStringLiteral("UBA Spring 80m CW Contest"),
        QStringLiteral("UBA DX Contest CW"), QStringLiteral("UKEI DX Contest CW In UK/EI"),
        QStringLiteral("RSGB Platinum Jubilee HF CW"), QStringLiteral("RSGB Platinum Jubilee VHF"),
        QStringLiteral("RSGB 2m May Contest"), QStringLiteral("CQ World Wide DX Contest RTTY In K/VE"),
        QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("Worked All Europe SSB In Europe"),
        QStringLiteral("ARRL Sweepstakes CW"), QStringLiteral("CQ World Wide DX Contest CW"),
        QStringLiteral("California QSO Party Outside California"), QStringLiteral("General Logging")};
    for (const QString& contest : contests) {
        const qsizetype at = contestNames().indexOf(contest);
        if (at < 0)
            continue;
        for (int pattern = 0; pattern < 2; ++pattern) {
            QByteArray bytes;
            bytes.append(char(at >> 8)).append(char(at & 0xff));
            for (int i = 0; i < 48; ++i)
                bytes.append(char(pattern == 0 ? i * 37 + 11 : 255 - i * 13));
            QString name = contest;
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            FuzzEnvironment::writeFile(folder + u'/' + name + u'_' + QString::number(pattern), bytes);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    ContestInformation::sharedContestInformation();
#ifdef QL_SHARED_DATA_DIR
    // The real country file where it is at hand: builders that write a field only for stations
    // of some countries then meet them.
    static Countries countries;
    const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
    if (QFileInfo::exists(cty) && countries.loadDatabaseFromPath(cty))
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
#endif
    if (qEnvironmentVariableIsSet("QL_FUZZ_WRITE_SEEDS")) {
        writeSeeds(qEnvironmentVariable("QL_FUZZ_WRITE_SEEDS"));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const QStringList& names = contestNames();
    const int pick = (int(in.next()) << 8 | int(in.next())) % int(names.size());
    Logs& logs = logsFor(names.at(pick));
    Log& log = *logs.written;
    const ContestRulesBase* rules = log.contestRules();
    FUZZ_CHECK(rules, names.at(pick));

    // The own station and its sent exchange.
    const QString own = stationCall(in);
    TransientQso sentProbe;
    fill(in, *rules, sentProbe, true, own);
    LogContents c;
    c.category = log.category();
    c.category.sentExchange = sentProbe.sentExchange;
    c.category.sentExchange.setCall(own);
    c.category.hostCall = QStringLiteral("");
    // The period the import will give the log it reads into: from the first QSO's hour, as long
    // as that log's own; the QSOs all lie in its first twenty minutes.
    c.event = log.contestEvent();
    c.event.startDate = QDateTime(QDate(2026, 11, 28), QTime(12, 0), QTimeZone::utc());
    c.event.duration = logs.read->contestEvent().duration;
    c.me = log.me();
    c.summary = log.summary();
    c.operators = {{own}};

    // The modes a QSO line tells apart: "PH" is SSB, or FM in a log without SSB; "DG" is Data.
    QStringList modes;
    const QStringList contestModes = rules->contestQsoModeNames();
    for (const QString& mode : contestModes) {
        QString back = QLConstants::qsoModeNameFromCabrilloMode(QLConstants::cabrilloModeFromQsoModeName(mode));
        if (back == u"SSB" && !contestModes.contains(back) && contestModes.contains(QStringLiteral("FM")))
            back = QStringLiteral("FM");
        if (back == mode)
            modes << mode;
    }
    const QList<quint64> bands = rules->contestBands();
    const int count = 1 + in.below(4);
    const QList<int> entryTags = rules->activeQsoEntryFieldTags();
    for (int i = 0; i < count; ++i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = c.event.startDate.addSecs(60 * (i * 5 + in.below(5)));
        const QString mode = modes.isEmpty() ? QStringLiteral("CW") : modes.at(in.below(int(modes.size())));
        const quint64 band = bands.isEmpty() ? 20 : bands.at(in.below(int(bands.size())));
        const quint64 hz = Bands::bandEdgeForBand(band) + 1000 * quint64(1 + in.below(60));
        q.mainReceiveFrequency = q.subReceiveFrequency = hz;
        q.setTransmitFrequency(hz);
        q.setModeKeepingReports(mode);
        q.sentExchange = c.category.sentExchange;
        q.sentExchange.setSerial(QString::number(i + 1));
        const bool phone = mode == u"SSB" || mode == u"FM" || mode == u"AM";
        const QStringList reports = phone ? QStringList{QStringLiteral("59"), QStringLiteral("57")}
                                          : QStringList{QStringLiteral("599"), QStringLiteral("579")};
        q.sentExchange.setReport(reports.at(in.below(2)));
        q.receivedExchange.setCall(stationCall(in));
        q.receivedExchange.setReport(reports.at(in.below(2)));
        fill(in, *rules, q, false, own);
        // Now and then the last field received left empty: where the line writes an empty field
        // as it writes what the entry line pre-fills for a station without a value of the field's
        // kind ("-" of a station on no island), the log holds that pre-fill.
        if (in.below(4) == 0) {
            for (qsizetype t = entryTags.size() - 1; t >= 0; --t) {
                const int tag = entryTags.at(t);
                const int field = EntryTags::exchangeFieldForTag(tag == EntryTags::ReceivedReport ? 10 : tag);
                if (tag == EntryTags::Call || tag == EntryTags::SentReport || field < 0)
                    continue;
                q.receivedExchange.setText(Exchange::Field(field), emptyOfKind(*rules, q, tag, field));
                break;
            }
        }
        // The entry line stores the info as its rules tidy it.
        const_cast<ContestRulesBase*>(rules)->reformatInfo(q);
        q.stationName = QStringLiteral("");
        q.operatorCall = own;
        q.notes = QStringLiteral("");
        c.qsos << q;
    }
    QLError error;
    FUZZ_CHECK(log.replaceContents(c, &error), error.recoverySuggestion);
    if (log.isWAEDCContest() && in.below(2)) {
        QtcSeriesRecord series;
        series.timeStamp = c.event.startDate.addSecs(3600);
        series.frequency = c.qsos.first().transmitFrequency();
        series.mode = c.qsos.first().mode();
        series.seriesNumber = 1 + in.below(20);
        const PersistentQso& q = log.persistentQsos().first();
        if (rules->isOutside()) {
            series.sentByCall = own;
            series.receivedByCall = stationCall(in);
            QtcRecord qtc;
            qtc.qsoIdentifier = q.identifier;
            qtc.qsoCall = q.receivedExchange.call();
            qtc.qsoHourMinute = q.timeStamp.time().hour() * 100 + q.timeStamp.time().minute();
            qtc.qsoSerial = q.receivedExchange.serial().toLongLong();
            series.qtcs << qtc;
            log.setQsoDidQtc(q.identifier, true);
        } else {
            series.sentByCall = q.receivedExchange.call();
            series.receivedByCall = own;
            for (int k = 1 + in.below(3); k > 0; --k)
                series.qtcs << QtcRecord{0, {}, stationCall(in), in.below(24) * 100 + in.below(60), 1 + in.below(999)};
        }
        series.seriesCount = series.qtcs.size();
        FUZZ_CHECK(log.storeQtcSeries(series, &error), error.recoverySuggestion);
    }
    log.rescoreLog();
    FuzzLogs::settle();
    const QString first = CabrilloWriter::constructCabrilloContent(log);

    static const QString file = FuzzEnvironment::scratchPath(QStringLiteral("roundtrip.cbr"));
    FUZZ_CHECK(FuzzEnvironment::writeFile(file, first.toUtf8()), QString());
    Log& read = *logs.read;
    FUZZ_CHECK(CabrilloImport::importCabrilloFileAtPath(read, file), QStringLiteral("refused:\n") + first);
    FuzzLogs::settle();
    FUZZ_CHECK(read.qsoCount() == log.qsoCount(),
               QStringLiteral("%1 QSOs logged, %2 imported:\n%3").arg(log.qsoCount()).arg(read.qsoCount()).arg(first));

    // The fields the contest's line carries come back as they were logged.
    if (logs.carried.isEmpty())
        for (const CabrilloWriter::QsoLineWord& w : CabrilloWriter::qsoLineWords(log))
            if (w.field >= 0)
                logs.carried.insert({w.sent, w.field});
    const QSet<QPair<bool, int>>& carried = logs.carried;
    const QSet<QPair<bool, int>> fields = exchangeFields(*rules);
    for (qsizetype i = 0; i < log.qsoCount(); ++i) {
        const PersistentQso& want = log.persistentQsos().at(i);
        const PersistentQso& got = read.persistentQsos().at(i);
        for (const QPair<bool, int>& f : fields) {
            if (!carried.contains(f))
                continue;
            const QString a = (f.first ? want.sentExchange : want.receivedExchange).text(Exchange::Field(f.second));
            const QString b = (f.first ? got.sentExchange : got.receivedExchange).text(Exchange::Field(f.second));
            FUZZ_CHECK(a == b, QStringLiteral("%1 field %2 of QSO %3: logged \"%4\", imported \"%5\":\n%6")
                                   .arg(f.first ? QStringLiteral("sent") : QStringLiteral("received"))
                                   .arg(f.second)
                                   .arg(i)
                                   .arg(a, b, first));
        }
        FUZZ_CHECK(want.receivedExchange.call() == got.receivedExchange.call() && want.mode() == got.mode() &&
                       want.timeStamp == got.timeStamp,
                   QStringLiteral("QSO %1: logged %2 %3 %4, imported %5 %6 %7:\n%8")
                       .arg(i)
                       .arg(want.receivedExchange.call(), want.mode(), want.timeStamp.toString(Qt::ISODate),
                            got.receivedExchange.call(), got.mode(), got.timeStamp.toString(Qt::ISODate), first));
    }
    FUZZ_CHECK(qtcText(read) == qtcText(log),
               QStringLiteral("QTC series: logged\n%1\nimported\n%2").arg(qtcText(log), qtcText(read)));
    QString second = CabrilloWriter::constructCabrilloContent(read);
    // A field the contest's line leaves out (the names of the weekly sessions) may count in the
    // score: the score line is then the one thing that may differ.
    if (!(fields - carried).isEmpty()) {
        static const QRegularExpression score(QStringLiteral("^CLAIMED-SCORE: .*$"),
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = score.match(first);
        if (m.hasMatch())
            second.replace(score, m.captured(0));
    }
    FUZZ_CHECK(second == first, QStringLiteral("export, import, export differs:\n--- first\n%1--- second\n%2")
                                    .arg(first, second));
    return 0;
}
