#include "log/CabrilloImport.h"
#include "platform/AppInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>
#include <QVarLengthArray>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include "contest/CabrilloCategoryLines.h"
#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "log/CabrilloWriter.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "model/Bands.h"
#include "model/CabrilloFields.h"
#include "model/QLConstants.h"
#include "model/QLRegex.h"
#include "model/StringUtilities.h"
#include "model/TextPool.h"
#include "platform/AlertPresenter.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcCabrilloImport, "ql.log.cabrillo-import")

namespace {

const QString kCannotImport = QStringLiteral("Cannot import Cabrillo file.");

// The first word of the (at most 60) characters after the first occurrence of key; null when
// the text does not hold key.
QString wordAfter(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    const QStringList words = QLRegex::fields(text.mid(at + key.size(), 60));
    return words.isEmpty() ? QStringLiteral("") : words.first();
}

// The whole value of the first CONTEST line (a name with blanks, as this program writes it).
QString contestLineValue(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("CONTEST:"));
    if (at < 0)
        return {};
    qsizetype end = at + 8;
    while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
        ++end;
    return text.mid(at + 8, end - at - 8).trimmed();
}

void wordViewsOf(QStringView text, QVarLengthArray<QStringView, 16>& words);

// The words of a text, each a text of its own.
QStringList wordsOf(const QString& text)
{
    QVarLengthArray<QStringView, 16> views;
    wordViewsOf(text, views);
    QStringList words;
    words.reserve(views.size());
    for (const QStringView word : views)
        words << word.toString();
    return words;
}

// A text over a word's characters, for a function that only reads it while the word's text
// lives; never kept.
QString readOnlyText(QStringView word)
{
    return QString::fromRawData(word.data(), word.size());
}

// A copy of a short word (a date, a time) that outlives the line it was read from.
class ShortWord {
public:
    // False (and the word forgotten) when the word is longer than the room.
    bool assign(QStringView word)
    {
        m_size = word.size() <= qsizetype(m_chars.size()) ? word.size() : -1;
        if (m_size > 0)
            std::copy(word.cbegin(), word.cend(), m_chars.begin());
        return m_size >= 0;
    }
    QStringView view() const { return m_size < 0 ? QStringView() : QStringView(m_chars.data(), m_size); }

private:
    std::array<QChar, 16> m_chars{};
    qsizetype m_size = -1;
};

// The room reserved for a large file's records is first touched record by record as they are
// made. On Linux, large pages for it make that a few hundred page faults rather than tens of
// thousands; the advice changes nothing of what the memory holds.
void adviseLargePages(const void* begin, size_t bytes)
{
#ifdef Q_OS_LINUX
    constexpr uintptr_t kPage = 4096;
    constexpr uintptr_t kWorthIt = uintptr_t(4) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kPage - 1);
    if (to > from && to - from >= kWorthIt)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

double leadingDecimal(const QString& word)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(word);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

// Whether the line starts with "QSO:" (length 4) or "QSO" (length 3), in any case, as a
// case-insensitive comparison of the line's start tells it: a start of ASCII letters is told in
// place, any other by that comparison (which folds a few other letters to these).
bool startsWithQsoKeyword(QStringView line, qsizetype length)
{
    static const QString keyword = QStringLiteral("QSO:");
    if (line.size() < length)
        return false;
    const QStringView start = line.left(length);
    if (std::all_of(start.cbegin(), start.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 0; i < length; ++i) {
            char16_t u = start[i].unicode();
            if (u >= u'a' && u <= u'z')
                u = char16_t(u - (u'a' - u'A'));
            if (u != keyword[i].unicode())
                return false;
        }
        return true;
    }
    return start.compare(QStringView(keyword).left(length), Qt::CaseInsensitive) == 0;
}

// Where the first colon of a line stands (-1: none). A keyword is short: the first few
// characters are looked at in place before the library's search takes the rest.
inline qsizetype colonOf(QStringView line)
{
    constexpr qsizetype kInPlace = 4;
    for (qsizetype i = 0; i < kInPlace && i < line.size(); ++i)
        if (line[i] == u':')
            return i;
    return line.size() > kInPlace ? line.indexOf(u':', kInPlace) : -1;
}

// Lines of the text: LF, CR and CR LF end a line. The lines are views of the text.
QList<QStringView> splitLines(const QString& text)
{
    QList<QStringView> lines;
    const char16_t* const chars = reinterpret_cast<const char16_t*>(text.constData());
    lines.reserve(qsizetype(std::count(chars, chars + text.size(), u'\n')) + 1);
    qsizetype start = 0;
    if (!text.contains(u'\r')) {
        // Nearly every file: its lines end with LF alone, each found by the library's fast search.
        const QStringView all(text);
        for (qsizetype end; (end = all.indexOf(u'\n', start)) >= 0; start = end + 1)
            lines << all.mid(start, end - start);
        if (start < text.size())
            lines << all.mid(start);
        return lines;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << QStringView(text).mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << QStringView(text).mid(start);
    return lines;
}

// Where each word of a QSO value from the fifth on starts, counted from the end of the time
// word (the fourth), and how long it is.
struct WordPlace {
    qsizetype start = 0;
    qsizetype size = 0;
};
QList<WordPlace> exchangeWordPlaces(const QString& value)
{
    static const QRegularExpression wordPattern(QStringLiteral("\\S+"));
    QList<WordPlace> out;
    qsizetype timeEnd = -1;
    int index = 0;
    for (const QRegularExpressionMatch& m : wordPattern.globalMatch(value)) {
        if (index++ < 4)
            timeEnd = m.capturedEnd(0);
        else
            out.append({m.capturedStart(0) - timeEnd, m.capturedLength(0)});
    }
    return out;
}

// The layout word of each word of a QSO value from the fifth on, by the columns the words stand
// in (a line with empty columns has fewer words than the layout). Empty when a word stands in
// no column of the layout or two words in one.
QList<qsizetype> wordsByColumn(const QString& value, const QList<CabrilloWriter::QsoLineWord>& layout)
{
    QList<qsizetype> out;
    for (const WordPlace& place : exchangeWordPlaces(value)) {
        const qsizetype start = place.start, end = place.start + place.size;
        // A word belongs to the column it starts in: the writer starts every value at its column
        // and writes a value longer than the column whole, over the columns after it.
        qsizetype found = -1;
        for (qsizetype k = 0; k < layout.size() && found < 0; ++k) {
            const CabrilloWriter::QsoLineWord& w = layout.at(k);
            if (w.column <= start && start < w.column + w.width)
                found = k;
        }
        for (qsizetype k = 0; k < layout.size() && found < 0; ++k) {
            const CabrilloWriter::QsoLineWord& w = layout.at(k);
            if (start < w.column + w.width && w.column < end) {
                for (qsizetype other = k + 1; other < layout.size(); ++other) {
                    const CabrilloWriter::QsoLineWord& o = layout.at(other);
                    if (start < o.column + o.width && o.column < end)
                        return {};
                }
                found = k;
            }
        }
        if (found < 0 || out.contains(found))
            return {};
        out << found;
    }
    return out;
}

// The layout word of each word of a QSO value from the fifth on, found by laying the line out
// as this program's writer does: each column at its place, a value longer than its column
// written whole and moving the columns after it. Empty when the layout's extents are not known
// or no choice of empty columns gives the words where they stand.
QList<qsizetype> wordsAsWritten(const QString& value, const QList<CabrilloWriter::QsoLineWord>& layout)
{
    if (layout.isEmpty() || std::any_of(layout.cbegin(), layout.cend(), [](const CabrilloWriter::QsoLineWord& w) {
            return w.fieldWidth < 0;
        }))
        return {};
    const QList<WordPlace> words = exchangeWordPlaces(value);
    if (words.isEmpty() || words.size() > layout.size())
        return {};
    QList<qsizetype> out(words.size(), -1);
    // Column k starting at pos, word i next; each word goes into its column or the column stays
    // empty. Words must stand exactly where the writer puts them, so few choices survive.
    const std::function<bool(qsizetype, qsizetype, qsizetype)> place = [&](qsizetype k, qsizetype i,
                                                                              qsizetype pos) -> bool {
        if (i == words.size())
            return true;
        if (k == layout.size() || layout.size() - k < words.size() - i)
            return false;
        const CabrilloWriter::QsoLineWord& w = layout.at(k);
        const qsizetype size = words.at(i).size, start = words.at(i).start;
        const bool fits = w.rightAligned && size < w.fieldWidth ? start + size == pos + w.fieldWidth : start == pos;
        if (fits && place(k + 1, i + 1, pos + std::max(size, w.fieldWidth) + w.gapAfter)) {
            out[i] = k;
            return true;
        }
        const qsizetype emptyTaken = w.fieldWidth == 0 ? w.emptyWidth : w.fieldWidth;
        return start >= pos + emptyTaken && place(k + 1, i, pos + emptyTaken + w.gapAfter);
    };
    return place(0, 0, layout.first().fieldStart) ? out : QList<qsizetype>();
}

// What one look over a line's value finds: a control character other than tab (not a word
// separator, and the writer writes a blank for it), and a run of more than the longest word's
// characters without white space.
struct ValueScan {
    bool controlCharacter = false;
    bool longWord = false;
};
// What a character is to the look below: white space (QChar::isSpace, told from a table for the
// ASCII characters a file is nearly all made of), and a control character other than tab (C0,
// DEL and C1).
enum CharKind : quint8 { kWordChar = 0, kSpace = 1, kControl = 2 };
constexpr std::array<quint8, 128> kAsciiKinds = [] {
    std::array<quint8, 128> kinds{};
    for (int c = 0; c < 0x20; ++c)
        kinds[size_t(c)] = c == '\t' ? 0 : kControl;
    kinds[0x7f] = kControl;
    for (const int c : {' ', '\t', '\n', '\v', '\f', '\r'})
        kinds[size_t(c)] |= kSpace;
    return kinds;
}();
inline quint8 kindOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return kAsciiKinds[u];
    return quint8((u <= 0x9f ? kControl : 0) | (c.isSpace() ? kSpace : 0));
}

// The same look, which also gives the words of the text (as wordViewsOf gives them) into
// `words`: a QSO line's value is gone over once, a run of blanks and then a word at a time.
ValueScan scanValueAndWords(QStringView text, QVarLengthArray<QStringView, 16>& words)
{
    words.clear();
    const QChar* const chars = text.data();
    const qsizetype size = text.size();
    quint8 seen = 0; // the kinds of every character so far
    bool longWord = false;
    qsizetype i = 0;
    for (;;) {
        quint8 kind = kSpace;
        while (i < size && ((kind = kindOf(chars[i])) & kSpace)) {
            seen |= kind;
            ++i;
        }
        if (i == size)
            break;
        const qsizetype start = i;
        seen |= kind;
        ++i;
        while (i < size && !((kind = kindOf(chars[i])) & kSpace)) {
            seen |= kind;
            ++i;
        }
        longWord = longWord || i - start > CabrilloImport::kLongestWord;
        words.append(text.mid(start, i - start));
    }
    ValueScan out;
    out.controlCharacter = seen & kControl;
    out.longWord = longWord;
    return out;
}

// The words of a text (runs of characters other than white space) as views of it, into `words`
// (emptied first): a QSO line's words are read without a text of their own each.
void wordViewsOf(QStringView text, QVarLengthArray<QStringView, 16>& words)
{
    scanValueAndWords(text, words);
}

ValueScan scanValue(QStringView text)
{
    QVarLengthArray<QStringView, 16> words;
    return scanValueAndWords(text, words);
}

// Two texts of the same characters (compared in place: most are short, and most pairs differ in
// length or are the very same text).
inline bool sameChars(const QString& a, const QString& b)
{
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

QString bandLetterName(uint band, bool run)
{
    if (!Bands::hfContestBands().contains(band))
        return {};
    return QString::number(band) + (run ? u'A' : u'B');
}

// How many refused lines the question before a replace quotes, and how much of each.
constexpr qsizetype kRefusedLinesQuoted = 3;
constexpr qsizetype kQuoteLength = 80;

// A line as the file has it, in quotes, cut when long; control characters show as blanks.
QString quoted(QStringView line)
{
    QString text = line.left(kQuoteLength).toString();
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return u'"' + text + (line.size() > kQuoteLength ? QStringLiteral("\u2026\"") : QStringLiteral("\""));
}

// One "QTC:" line: the series it belongs to (frequency, mode, date and time, received-by call,
// series number and count, sent-by call) and the QTC (time, call and serial of the QSO reported).
struct QtcLine {
    QString seriesKey; // the words that name the series, as written
    QtcSeriesRecord series;
    QtcRecord qtc;
};

// The QTCs of the series the station sent report its own QSOs: each takes the first QSO of
// the file not yet reported with that call, time (hours and minutes) and received serial, which
// is marked as reported. A QTC whose QSO the file does not hold is kept, and named.
void linkSentQtcs(LogContents& c, const QList<QList<qsizetype>>& lineNumbers, QStringList& statusLines)
{
    const QString own = c.category.sentExchange.call().trimmed();
    QHash<QString, QList<qsizetype>> qsosByCall;
    bool indexed = false;
    for (qsizetype s = 0; s < c.qtcSeries.size(); ++s) {
        QtcSeriesRecord& series = c.qtcSeries[s];
        if (own.isEmpty() || series.sentByCall.compare(own, Qt::CaseInsensitive) != 0)
            continue;
        if (!indexed) {
            for (qsizetype i = 0; i < c.qsos.size(); ++i)
                qsosByCall[c.qsos.at(i).receivedExchange.call().toUpper()].append(i);
            indexed = true;
        }
        for (qsizetype k = 0; k < series.qtcs.size(); ++k) {
            QtcRecord& qtc = series.qtcs[k];
            qsizetype found = -1;
            for (const qsizetype i : qsosByCall.value(qtc.qsoCall.toUpper())) {
                const PersistentQso& q = c.qsos.at(i);
                const QTime at = q.timeStamp.toUTC().time();
                if (!q.didQtc() && at.hour() * 100 + at.minute() == qtc.qsoHourMinute.value_or(-1) &&
                    StringUtilities::integerValue(q.receivedExchange.serial()) == qtc.qsoSerial.value_or(-1)) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                statusLines << QStringLiteral("Line %1 of the Cabrillo file reports a QSO with %2 at %3 (serial %4) "
                                              "that the file does not hold; the QTC is kept without it.")
                                   .arg(lineNumbers.at(s).at(k))
                                   .arg(qtc.qsoCall)
                                   .arg(qtc.qsoHourMinute.value_or(0), 4, 10, QLatin1Char('0'))
                                   .arg(qtc.qsoSerial.value_or(0));
                continue;
            }
            PersistentQso& q = c.qsos[found];
            if (q.identifier.isNull())
                q.identifier = QUuid::createUuid();
            q.setDidQtc(true);
            qtc.qsoIdentifier = q.identifier;
        }
    }
}

std::optional<QtcLine> readQtcLine(const QStringList& words, QString* why)
{
    // The series word ("003/10") stands after the received-by call, or in its place when the
    // series has no such call.
    static const QRegularExpression seriesWord(QStringLiteral("^([0-9]{1,9})/([0-9]{1,9})$"));
    qsizetype at = -1;
    QRegularExpressionMatch series;
    for (const qsizetype i : {qsizetype(5), qsizetype(4)}) {
        if (i < words.size() && (series = seriesWord.match(words.at(i))).hasMatch()) {
            at = i;
            break;
        }
    }
    if (at < 0 || words.size() != at + 5) {
        *why = QStringLiteral("is no QTC line (frequency, mode, date, time, received by, series, sent by, "
                              "time, call and serial)");
        return std::nullopt;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression time(QStringLiteral("^-?[0-9]{1,9}$"));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,12}$"));
    if (!digits.match(words.at(0)).hasMatch()) {
        *why = QStringLiteral("has no frequency in kilohertz");
        return std::nullopt;
    }
    QtcLine out;
    out.series.timeStamp = CabrilloFields::dateTimeFromWords(words.at(2), words.at(3));
    if (!out.series.timeStamp.isValid()) {
        *why = QStringLiteral("has no valid date and time");
        return std::nullopt;
    }
    if (!time.match(words.at(at + 2)).hasMatch() || !number.match(words.at(at + 4)).hasMatch()) {
        *why = QStringLiteral("has no QSO time or serial number");
        return std::nullopt;
    }
    out.series.frequency = words.at(0).toULongLong() * 1000;
    const QString& mode = words.at(1);
    out.series.mode = mode == u"CW" || mode == u"PH" || mode == u"RY" ? QLConstants::qsoModeNameFromCabrilloMode(mode)
                                                                     : mode;
    out.series.receivedByCall = at == 5 ? words.at(4) : QStringLiteral("");
    out.series.seriesNumber = series.captured(1).toLongLong();
    out.series.seriesCount = series.captured(2).toLongLong();
    out.series.sentByCall = words.at(at + 1);
    out.seriesKey = words.mid(0, at + 2).join(u' ');
    out.qtc.qsoHourMinute = int(words.at(at + 2).toLongLong());
    out.qtc.qsoCall = words.at(at + 3);
    out.qtc.qsoSerial = words.at(at + 4).toLongLong();
    return out;
}

// What reading a QSO line tells beside its record: a diagnostic, or the line refused.
struct QsoLineEvent {
    qsizetype lineIndex = 0;
    bool refusal = false; // else a diagnostic
    QString text;         // the diagnostic, or why the line is refused
};

// One reader of QSO lines: the records it makes, in line order, what it tells of the lines, and
// what it remembers of the lines before (texts to share, the last time stamp, frequency and mode).
struct QsoReader {
    // The last few pool texts of one layout word.
    struct RecentTexts {
        std::array<QString, 4> texts;
        size_t next = 0;
    };
    QsoReader(QList<PersistentQso>* list, qsizetype layoutWords) : qsos(list), recent(layoutWords) {}

    QList<PersistentQso>* qsos;
    // Exchange words repeat from line to line (the sent exchange on every line, reports, zones,
    // calls worked again): equal words share one text, made once.
    TextPool pool;
    QVarLengthArray<RecentTexts, 16> recent;
    QVarLengthArray<QStringView, 16> words;
    // The date and time words of the last QSO line read, and the time stamp they gave (invalid
    // while there is none to take again).
    ShortWord lastDateWord, lastTimeWord;
    QDateTime lastStamp;
    // Likewise the frequency word, and what it gave (while lastFrequencyWord holds a word).
    ShortWord lastFrequencyWord;
    quint64 lastHz = 0;
    bool lastFrequencyOk = false;
    // And the last two mode words and the modes they gave (a log of two modes may change from
    // line to line), each mode held while not null; the one at nextMode goes first.
    std::array<ShortWord, 2> lastModeWords;
    std::array<QString, 2> lastModes;
    size_t nextMode = 0;
    QDateTime earliest; // of the records made
    qint64 highestSerial = 0; // of the serial numbers sent in the records made (0 without any)
    QList<QsoLineEvent> events;

    void diagnose(qsizetype lineIndex, const QString& text) { events.append({lineIndex, false, text}); }
    void refuse(qsizetype lineIndex, const QString& why) { events.append({lineIndex, true, why}); }
    void skip(qsizetype lineIndex, const QString& why, const QString& value)
    {
        diagnose(lineIndex, QStringLiteral("%1: %2").arg(why, value));
        refuse(lineIndex, why);
    }
};

// A file of this many QSO lines has its later QSO lines read on a worker thread while this thread
// reads the rest; a smaller one is read on this thread alone.
constexpr qsizetype kQsoLinesForAWorker = 2048;

} // namespace

const QStringList& CabrilloImport::keywords()
{
    static const QStringList table = {"START-OF-LOG",
                                      "CALLSIGN",
                                      "CONTEST",
                                      "CATEGORY-ASSISTED",
                                      "CATEGORY-BAND",
                                      "CATEGORY-MODE",
                                      "CATEGORY-OPERATOR",
                                      "CATEGORY-POWER",
                                      "CATEGORY-STATION",
                                      "CATEGORY-TIME",
                                      "CATEGORY-TRANSMITTER",
                                      "CATEGORY-OVERLAY",
                                      "CERTIFICATE",
                                      "CLAIMED-SCORE",
                                      "CLUB",
                                      "CREATED-BY",
                                      "EMAIL",
                                      "GRID-LOCATOR",
                                      "LOCATION",
                                      "NAME",
                                      "ADDRESS",
                                      "ADDRESS-CITY",
                                      "ADDRESS-STATE-PROVINCE",
                                      "ADDRESS-POSTALCODE",
                                      "ADDRESS-COUNTRY",
                                      "OPERATORS",
                                      "OFFTIME",
                                      "SOAPBOX",
                                      "QSO",
                                      "END-OF-LOG"};
    return table;
}

QString CabrilloImport::capitalizedWords(const QString& value)
{
    QString out = value.toLower();
    bool startOfWord = true;
    for (QChar& c : out) {
        if (c == u'-' || c.isSpace()) {
            startOfWord = true;
            continue;
        }
        if (startOfWord)
            c = c.toUpper();
        startOfWord = false;
    }
    return out;
}

bool CabrilloImport::checkContestAndVersion(const Log& log, const QString& text)
{
    const QString word = wordAfter(text, QStringLiteral("CONTEST:"));
    if (!word.isNull()) {
        const QString name = CabrilloWriter::cabrilloContestName(log.contestRules());
        // The file's word is compared as it stands: the log's name in capitals, or the name
        // exactly as this program writes it (which may hold blanks or small letters).
        // A contest without a Cabrillo name is written as "Undefined".
        const bool undefined = name.isEmpty() && word == u"Undefined";
        const QString line = contestLineValue(text);
        if (!undefined && word != name.toUpper() && word != name && line != name && line != name.toUpper()) {
            Alert alert;
            alert.messageText = QStringLiteral("Cannot import Cabrillo file into current log.");
            QStringList names = ContestInformation::contestNamesForCabrilloContestName(word);
            names.sort();
            if (!names.isEmpty())
                alert.informativeText =
                    QStringLiteral("Create a new log for one of these contest names: %1 in the %2 group.")
                        .arg(names.join(QStringLiteral(", ")),
                             ContestInformation::groupNameForContestName(names.first()));
            else
                alert.informativeText =
                    QStringLiteral("QuorvelLogger doesn't support the contest with Cabrillo name %1.")
                        .arg(word);
            AlertPresenter::shared().runModal(alert);
            return false;
        }
    }
    const QString version = wordAfter(text, QStringLiteral("START-OF-LOG:"));
    if (!version.isNull() && leadingDecimal(version) < 3.0) {
        Alert alert;
        alert.messageText = kCannotImport;
        alert.informativeText = QStringLiteral("QuorvelLogger doesn't support Cabrillo versions before 3.0");
        AlertPresenter::shared().runModal(alert);
        return false;
    }
    return true;
}

CabrilloImport::Setup CabrilloImport::setupFor(Log& log)
{
    Setup setup;
    LogContents& c = setup.base;
    c.category = log.category();
    c.category.hostCall = QStringLiteral("");
    // The two category lines a file leaves out when they say nothing: no overlay line is no
    // overlay, no time line a time category that does not apply.
    c.category.overlay = QStringLiteral("None");
    c.category.time = QStringLiteral("Not Applicable");
    c.event = log.contestEvent();
    // The postal identity is what the file says: a line gives its field, even an empty one, and
    // a field without a line is absent (the export then writes no line for it either).
    c.me = Me{};
    c.me.call = QStringLiteral("");
    c.summary = log.summary();
    c.summary.soapbox = QString(); // absent until a SOAPBOX line gives one (even an empty one)
    c.summary.nextSerialNumber = 1;
    // The exchange words stand where the contest's line builder writes them.
    setup.lineWords = CabrilloWriter::qsoLineWords(log);
    setup.runPounceHost = UserDefaults::standard().string(runPounceHostCallKey()).trimmed();
    setup.logModes = log.logsQsoModeNames();
    setup.keepsQtcs = log.isWAEDCContest();
    return setup;
}

CabrilloImport::Parsed CabrilloImport::parse(Log& log, const QString& text)
{
    return parse(setupFor(log), text);
}

CabrilloImport::Parsed CabrilloImport::parse(const Setup& setup, const QString& text, const Progress& progress)
{
    Parsed out;
    LogContents& c = out.contents;
    c = setup.base;
    const QString empty = QStringLiteral("");
    // Read in place: a large file's text is not copied to be trimmed.
    out.emptyText = std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); });

    const QList<CabrilloWriter::QsoLineWord>& lineWords = setup.lineWords;
    qsizetype needed = 4;
    for (qsizetype i = 0; i < lineWords.size(); ++i)
        if (lineWords.at(i).field >= 0)
            needed = 4 + i + 1;

    // Words the line builder writes after the last exchange field on its own (the transmitter
    // digit). This program writes them on every line, so in a file it wrote the line's last word
    // is such a word even where an empty column before it leaves the line a word short; files of
    // other programs may leave them out.
    qsizetype trailingWords = lineWords.size() - (needed - 4);
    // Written here: the text starts with this program's CREATED-BY line, or holds one right after
    // a line feed (the line after LF or CR LF, not after CR alone).
    const QList<QStringView> lines = splitLines(text);
    const QString createdHere = QStringLiteral("CREATED-BY: ") + QString::fromLatin1(AppInfo::applicationName) + u' ';
    const bool writtenHere = std::any_of(lines.cbegin(), lines.cend(), [&](QStringView line) {
        return !line.isEmpty() && line.front() == createdHere.front() &&
               (line.data() == text.constData() || line.data()[-1] == u'\n') && line.startsWith(createdHere);
    });
    if (!writtenHere)
        trailingWords = 0;

    QStringList address, soapbox;
    const auto diagnose = [&out](const QString& line) {
        out.diagnostics << QStringLiteral("CabrilloImport::parse %1").arg(line);
    };
    // Each line the import does not take gets a status line of its own (up to a limit, then
    // one line that counts the rest).
    constexpr qsizetype kRefusalLinesShown = 100;
    const auto refuseLine = [&](qsizetype lineIndex, const QString& why, bool qso) {
        out.refusedLines << lineIndex + 1;
        if (out.refusedQuotes.size() < kRefusedLinesQuoted)
            out.refusedQuotes << QStringLiteral("Line %1 (%2): %3").arg(lineIndex + 1).arg(why, quoted(lines.at(lineIndex)));
        if (qso)
            out.skippedQsoLines++;
        if (out.refusedLines.size() <= kRefusalLinesShown)
            out.statusLines << (qso ? QStringLiteral("Line %1 of the Cabrillo file %2; its QSO was not imported.")
                                    : QStringLiteral("Line %1 of the Cabrillo file %2; the line was not read."))
                                       .arg(lineIndex + 1)
                                       .arg(why);
    };
    // Keywords that stand once in a file: a repeat with another value is refused, the first
    // value stays.
    static const QStringList repeatable = {QStringLiteral("ADDRESS"), QStringLiteral("SOAPBOX"),
                                           QStringLiteral("OPERATORS"), QStringLiteral("OFFTIME"),
                                           QStringLiteral("QSO"), QStringLiteral("QTC"),
                                           QStringLiteral("END-OF-LOG")};
    QHash<QString, QString> firstValues;
    // The QTC series by the words that name them, and the line of each of their QTCs.
    QHash<QString, qsizetype> qtcSeriesByKey;
    QList<QList<qsizetype>> qtcLineNumbers;
    bool ended = false; // an END-OF-LOG line was read
    const QTimeZone utcZone = QTimeZone::utc();

    // A QSO line read (on this thread or the worker's), from its value on: what it tells is kept
    // with the reader, its record goes to the reader's list.
    const auto readQsoLine = [&](QsoReader& r, qsizetype lineIndex, QStringView line, qsizetype colon) {
        const QStringView rawValue = line.mid(colon + 1);
        const ValueScan scan = scanValueAndWords(rawValue, r.words);
        if (scan.controlCharacter) {
            r.diagnose(lineIndex, QStringLiteral("Control character in line %1").arg(lineIndex + 1));
            r.refuse(lineIndex, QStringLiteral("holds a control character"));
            return;
        }
        if (scan.longWord) {
            r.refuse(lineIndex, QStringLiteral("holds a word of more than %1 characters").arg(kLongestWord));
            return;
        }
        // The value is read over the file's text, which lives while the lines are read: its
        // words are copied where they are kept, never the value itself.
        const QString value = readOnlyText(StringUtilities::trimBlanksAndTabs(rawValue));
        if (value.isEmpty())
            return;
        // The words of the value trimmed are the words of the value as it stands: the look above
        // gave them.
        auto& words = r.words;
        QString exchangeText = value;
        QStringView trailingStationWord;
        if (trailingWords == 1 && words.size() > 5 && words.size() - 4 < lineWords.size()) {
            // Our own line a word short: its last word is the transmitter digit.
            trailingStationWord = words.back();
            words.pop_back();
            exchangeText = value.left(value.lastIndexOf(trailingStationWord));
        }
        // With every column filled the words stand in the layout's order; with empty columns
        // each word goes by the column it stands in.
        QList<qsizetype> placed;
        if (words.size() < needed && words.size() >= 4) {
            placed = wordsAsWritten(exchangeText, lineWords);
            if (placed.isEmpty())
                placed = wordsByColumn(exchangeText, lineWords);
        }
        if (words.size() < needed && (words.size() <= 4 || placed.size() != words.size() - 4)) {
            r.skip(lineIndex, QStringLiteral("has too few fields"), value);
            return;
        }
        // Empty columns may leave any word out but the call worked.
        if (!placed.isEmpty() && std::none_of(placed.cbegin(), placed.cend(), [&](qsizetype k) {
                return !lineWords.at(k).sent && lineWords.at(k).field == 0;
            })) {
            r.skip(lineIndex, QStringLiteral("has no call worked"), value);
            return;
        }
        if (value.contains(u'^')) {
            r.skip(lineIndex, QStringLiteral("holds \"^\""), value);
            return;
        }
        // Several QSOs a minute share their date and time words: the time stamp of the last
        // line read is taken again for the same words (shared, as every copy of a time is).
        QDateTime time;
        if (r.lastStamp.isValid() && words.at(2) == r.lastDateWord.view() &&
            words.at(3) == r.lastTimeWord.view()) {
            time = r.lastStamp;
        } else {
            // In the zone shared by every QSO of the file: a time stamp of a UTC zone object of its
            // own would be several heap blocks per QSO.
            time = CabrilloFields::dateTimeFromWords(readOnlyText(words.at(2)), readOnlyText(words.at(3)), utcZone);
            if (!time.isValid()) {
                r.skip(lineIndex, QStringLiteral("has no valid date and time"), value);
                return;
            }
            r.lastStamp =
                r.lastDateWord.assign(words.at(2)) && r.lastTimeWord.assign(words.at(3)) ? time : QDateTime();
        }
        // Made in place in the room reserved above, with its time stamp.
        PersistentQso& q = r.qsos->emplaceBack(time);
        bool frequencyOk = false;
        quint64 hz = 0;
        if (!r.lastFrequencyWord.view().isNull() && words.at(0) == r.lastFrequencyWord.view()) {
            hz = r.lastHz;
            frequencyOk = r.lastFrequencyOk;
        } else {
            hz = CabrilloFields::frequencyForWord(readOnlyText(words.at(0)), &frequencyOk);
            r.lastHz = hz;
            r.lastFrequencyOk = frequencyOk;
            r.lastFrequencyWord.assign(words.at(0));
        }
        if (!frequencyOk)
            r.diagnose(lineIndex, QStringLiteral("Unknown frequency or band %1 in QSO record: %2")
                         .arg(words.at(0).toString(), value));
        q.mainReceiveFrequency = q.subReceiveFrequency = hz;
        q.setTransmitFrequency(hz);
        QString mode;
        if (!r.lastModes[0].isNull() && words.at(1) == r.lastModeWords[0].view()) {
            mode = r.lastModes[0];
        } else if (!r.lastModes[1].isNull() && words.at(1) == r.lastModeWords[1].view()) {
            mode = r.lastModes[1];
        } else {
            mode = QLConstants::qsoModeNameFromCabrilloMode(readOnlyText(words.at(1)));
            // "PH" is SSB and FM alike: in a log that takes FM and not SSB it is FM.
            if (mode == QLatin1String("SSB") && !setup.logModes.contains(mode)
                && setup.logModes.contains(QLatin1String("FM")))
                mode = QStringLiteral("FM");
            const size_t k = r.nextMode;
            r.lastModes[k] = r.lastModeWords[k].assign(words.at(1)) ? mode : QString();
            r.nextMode = 1 - k;
        }
        q.setModeKeepingReports(mode);
        q.notes = QStringLiteral("");
        q.operatorCall = QStringLiteral("");
        if (!r.earliest.isValid() || time < r.earliest)
            r.earliest = time;
        // A word's value is the text the line before has in its place (the sent exchange, the
        // report), or the pool's: never the word itself, a view of the file.
        const PersistentQso* before = r.qsos->size() > 1 ? &r.qsos->at(r.qsos->size() - 2) : nullptr;
        // The texts of the two exchanges, each exchange made of them at once below.
        Exchange::TextArray sentTexts, receivedTexts;
        const auto take = [&](qsizetype layoutIndex, QStringView word) {
            const CabrilloWriter::QsoLineWord& w = lineWords.at(layoutIndex);
            if (w.field < 0)
                return;
            const QString value = w.wordValues.isEmpty() && !w.zeroPadded
                                      ? readOnlyText(word)
                                      : CabrilloWriter::valueOfWord(w, readOnlyText(word));
            const Exchange::Field field = Exchange::Field(w.field);
            QString& text = (w.sent ? sentTexts : receivedTexts)[field];
            if (value.isEmpty()) {
                text = empty;
                return;
            }
            if (before) {
                const QString& last = (w.sent ? before->sentExchange : before->receivedExchange).text(field);
                if (sameChars(last, value)) {
                    text = last;
                    return;
                }
            }
            // A serial number is new on nearly every line: made as it is, not looked up.
            if (field == Exchange::Serial) {
                text = QString(value.constData(), value.size());
                return;
            }
            // A word among a handful (a state, a zone, a report) is one of the last few of its
            // column, found without hashing; the rest go to the pool.
            QsoReader::RecentTexts& seen = r.recent[layoutIndex];
            for (const QString& t : seen.texts) {
                if (sameChars(t, value)) {
                    text = t;
                    return;
                }
            }
            text = r.pool.text(value);
            seen.texts[seen.next] = text;
            seen.next = (seen.next + 1) % seen.texts.size();
        };
        QStringView stationWord;
        if (placed.isEmpty()) {
            for (qsizetype i = 0; i + 4 < needed; ++i)
                take(i, words.at(4 + i));
            stationWord = needed < words.size() ? words.at(needed) : QStringView();
        } else {
            for (qsizetype i = 0; i < placed.size(); ++i)
                take(placed.at(i), words.at(4 + i));
            // An empty last column may stand for a value (a station without a district).
            const qsizetype last = lineWords.size() - 1;
            const CabrilloWriter::QsoLineWord& w = lineWords.at(last);
            if (w.field >= 0 && !w.missingValue.isNull() && !placed.contains(last))
                (w.sent ? sentTexts : receivedTexts)[w.field] = r.pool.text(w.missingValue);
        }
        // An exchange the same as the line before's (the sent exchange of a contest without
        // serial numbers) shares its texts.
        q.sentExchange = Exchange::fromTexts(std::move(sentTexts), before ? &before->sentExchange : nullptr);
        q.receivedExchange =
            Exchange::fromTexts(std::move(receivedTexts), before ? &before->receivedExchange : nullptr);
        r.highestSerial = std::max(r.highestSerial, StringUtilities::integerValue(q.sentExchange.serial()));
        if (!trailingStationWord.isEmpty())
            stationWord = trailingStationWord;
        // Until every line is read the record holds its transmitter word; the station name
        // is made of it below.
        if (!stationWord.isEmpty())
            q.stationName = r.pool.text(stationWord);
    };
    // What a reader tells of a line, told as the line's own reading tells it.
    const auto tell = [&](const QsoLineEvent& e) {
        if (e.refusal)
            refuseLine(e.lineIndex, e.text, true);
        else
            diagnose(e.text);
    };

    // Where the lines stop being read (the first END-OF-LOG line), and the QSO lines before it.
    qsizetype qsoLineCount = 0;
    for (const QStringView line : lines)
        qsoLineCount += startsWithQsoKeyword(line, 4) ? 1 : 0;
    static const QString qsoKeyword = QStringLiteral("QSO");
    const auto isQsoLine = [](QStringView line, qsizetype colon) {
        return colon == 3 && startsWithQsoKeyword(line, 3);
    };
    // A large file's later QSO lines (before the end) are read on a worker meanwhile: their
    // records and what they tell are taken in their place as this thread comes to them.
    QList<qsizetype> laterQsoLines;
    if (qsoLineCount >= kQsoLinesForAWorker && !setup.readOnOneThread) {
        QList<qsizetype> qsoLines;
        qsoLines.reserve(qsoLineCount);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringView line = lines.at(i);
            const qsizetype colon = colonOf(line);
            if (line.isEmpty() || colon < 0)
                continue;
            if (isQsoLine(line, colon)) {
                qsoLines << i;
                continue;
            }
            // The keyword as the loop below compares it (upper case): a keyword of ASCII letters
            // is told without a text made for it.
            const QStringView keyword = line.left(colon);
            const bool ascii = std::all_of(keyword.cbegin(), keyword.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
            if (ascii ? keyword.compare(QLatin1String("END-OF-LOG"), Qt::CaseInsensitive) == 0
                      : keyword.toString().toUpper() == u"END-OF-LOG")
                break;
        }
        if (qsoLines.size() >= kQsoLinesForAWorker)
            laterQsoLines = qsoLines.mid(qsoLines.size() / 2);
    }
    const qsizetype firstLater = laterQsoLines.isEmpty() ? lines.size() : laterQsoLines.first();

    // The QSO list is made once at its size: growing a list of QSO records copies every one.
    qint64 highestBefore = 0; // the serial numbers of records the list holds already
    for (const PersistentQso& q : std::as_const(c.qsos))
        highestBefore = std::max(highestBefore, StringUtilities::integerValue(q.sentExchange.serial()));
    c.qsos.reserve(c.qsos.size() + qsoLineCount);
    if (c.qsos.isEmpty())
        adviseLargePages(c.qsos.constData(), size_t(c.qsos.capacity()) * sizeof(PersistentQso));
    // The calls are most of the pool's words: room for as many as a log of usual size works, not
    // grown and rehashed word by word (a large file repeats its calls: no more room than that).
    const auto poolRoom = [](qsizetype qsoLines) { return std::min<qsizetype>(qsoLines, 16384) + 64; };
    QsoReader front(&c.qsos, lineWords.size());
    front.pool.reserve(poolRoom(qsoLineCount - laterQsoLines.size()));
    QList<PersistentQso> later;
    QsoReader back(&later, lineWords.size());
    std::thread worker;
    if (!laterQsoLines.isEmpty()) {
        later.reserve(laterQsoLines.size());
        adviseLargePages(later.constData(), size_t(later.capacity()) * sizeof(PersistentQso));
        back.pool.reserve(poolRoom(laterQsoLines.size()));
        worker = std::thread([&] {
            for (const qsizetype i : std::as_const(laterQsoLines))
                readQsoLine(back, i, lines.at(i), colonOf(lines.at(i)));
        });
    }
    const auto joinWorker = qScopeGuard([&worker] {
        if (worker.joinable())
            worker.join();
    });
    qsizetype nextLaterEvent = 0;
    const qsizetype progressStep = std::max<qsizetype>(1024, lines.size() / 100);
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        if (progress && lineIndex % progressStep == 0)
            progress(lineIndex, lines.size());
        const QStringView line = lines.at(lineIndex);
        const qsizetype colon = colonOf(line);
        if (line.isEmpty() || colon < 0)
            continue;
        // Nearly every line is a QSO line: its keyword is known without a text made for it.
        const bool qsoLine = isQsoLine(line, colon);
        const QString keyword = qsoLine ? qsoKeyword : line.left(colon).toString().toUpper();
        // Besides the table: the QTC lines of a log that keeps QTCs, and the overlay line this
        // program writes for the RSGB Club Calls.
        if (!qsoLine && !(setup.keepsQtcs && keyword == u"QTC") && keyword != u"CLUB-OVERLAY" &&
            !keywords().contains(keyword)) {
            diagnose(QStringLiteral("Ignoring unhandled tag %1.").arg(keyword));
            continue;
        }
        if (qsoLine)
            out.qsoLines++;
        if (ended) {
            // Lines after the end are not read; a QSO there is named, for it is not imported.
            if (qsoLine)
                refuseLine(lineIndex, QStringLiteral("comes after END-OF-LOG"), true);
            else
                diagnose(QStringLiteral("Ignoring line %1 after END-OF-LOG.").arg(lineIndex + 1));
            continue;
        }
        if (!qsoLine && keyword == u"END-OF-LOG") {
            ended = true;
            continue;
        }
        if (qsoLine && lineIndex < firstLater) {
            readQsoLine(front, lineIndex, line, colon);
            for (const QsoLineEvent& e : std::as_const(front.events))
                tell(e);
            front.events.clear();
            continue;
        }
        if (qsoLine) {
            // Read on the worker: its records follow this thread's, and what it tells of this
            // line is told here.
            if (worker.joinable()) {
                worker.join();
                c.qsos.append(std::move(later));
            }
            for (; nextLaterEvent < back.events.size() && back.events.at(nextLaterEvent).lineIndex == lineIndex;
                 ++nextLaterEvent)
                tell(back.events.at(nextLaterEvent));
            continue;
        }
        const QStringView rawValue = line.mid(colon + 1);
        const ValueScan scan = scanValue(rawValue);
        if (scan.controlCharacter) {
            diagnose(QStringLiteral("Control character in line %1").arg(lineIndex + 1));
            refuseLine(lineIndex, QStringLiteral("holds a control character"), false);
            continue;
        }
        // Free text may hold long words (the export cuts a soapbox line at 75 characters).
        if (keyword != u"SOAPBOX" && keyword != u"ADDRESS" && scan.longWord) {
            refuseLine(lineIndex, QStringLiteral("holds a word of more than %1 characters").arg(kLongestWord), false);
            continue;
        }
        const QString value = StringUtilities::trimBlanksAndTabs(rawValue).toString();
        if (!qsoLine && !repeatable.contains(keyword) && !value.isEmpty()) {
            const auto first = firstValues.constFind(keyword);
            if (first == firstValues.constEnd()) {
                firstValues.insert(keyword, value);
            } else if (*first != value) {
                refuseLine(lineIndex,
                           QStringLiteral("repeats %1 with another value (the first, \"%2\", stays)")
                               .arg(keyword, *first),
                           false);
                continue;
            }
        }
        if (!qsoLine && keyword == u"ADDRESS") {
            address << value;
            continue;
        }
        if (!qsoLine && keyword == u"SOAPBOX") {
            // Taken as written after "SOAPBOX: ": the export cuts a long soapbox line into
            // parts of 75 characters, and a blank at either end of a part is the operator's.
            QStringView raw = line.mid(colon + 1);
            if (raw.startsWith(u' '))
                raw = raw.mid(1);
            while (raw.endsWith(u'\r') || raw.endsWith(u'\n'))
                raw.chop(1);
            soapbox << raw.toString();
            continue;
        }
        if (QString* field = qsoLine                                ? nullptr
                             : keyword == u"CLUB"                   ? &c.me.clubName
                             : keyword == u"EMAIL"                  ? &c.me.email
                             : keyword == u"LOCATION"               ? &c.me.location
                             : keyword == u"NAME"                   ? &c.me.name
                             : keyword == u"ADDRESS-CITY"           ? &c.me.city
                             : keyword == u"ADDRESS-STATE-PROVINCE" ? &c.me.state
                             : keyword == u"ADDRESS-POSTALCODE"     ? &c.me.postalCode
                             : keyword == u"ADDRESS-COUNTRY"        ? &c.me.country
                                                                    : nullptr) {
            *field = value.isEmpty() ? empty : value;
            continue;
        }
        // A category line with no value (the export writes one for a category left empty) empties
        // the category: a file without the line keeps the log's, or for the overlay and the time
        // has none.
        if (value.isEmpty()) {
            if (QString* category = qsoLine                                  ? nullptr
                                    : keyword == u"CATEGORY-ASSISTED"         ? &c.category.assisted
                                    : keyword == u"CATEGORY-OPERATOR"         ? &c.category.operatorType
                                    : keyword == u"CATEGORY-POWER"            ? &c.category.power
                                    : keyword == u"CATEGORY-STATION"          ? &c.category.station
                                    : keyword == u"CATEGORY-TIME"             ? &c.category.time
                                    : keyword == u"CATEGORY-TRANSMITTER"      ? &c.category.transmitter
                                    : keyword == u"CATEGORY-OVERLAY"          ? &c.category.overlay
                                                                              : nullptr)
                *category = empty;
            continue;
        }

        if (!qsoLine && keyword == u"QTC") {
            QString why;
            const std::optional<QtcLine> read = readQtcLine(wordsOf(value), &why);
            if (!read) {
                diagnose(QStringLiteral("%1: %2").arg(why, value));
                refuseLine(lineIndex, why, false);
                continue;
            }
            auto known = qtcSeriesByKey.constFind(read->seriesKey);
            if (known == qtcSeriesByKey.cend()) {
                known = qtcSeriesByKey.insert(read->seriesKey, c.qtcSeries.size());
                c.qtcSeries.append(read->series);
                qtcLineNumbers.emplaceBack();
            }
            c.qtcSeries[*known].qtcs.append(read->qtc);
            qtcLineNumbers[*known].append(lineIndex + 1);
            continue;
        }
        if (keyword == u"CALLSIGN") {
            c.category.sentExchange.setCall(value);
        } else if (keyword == u"CATEGORY-ASSISTED") {
            c.category.assisted = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-OPERATOR") {
            c.category.operatorType = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-POWER") {
            c.category.power = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-STATION") {
            c.category.station = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-TIME") {
            c.category.time = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-TRANSMITTER") {
            c.category.transmitter = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-OVERLAY" || keyword == u"CLUB-OVERLAY") {
            const QString overlay = CabrilloCategoryLines::overlayForValue(keyword, value);
            if (!overlay.isNull())
                c.category.overlay = overlay;
            else if (keyword == u"CATEGORY-OVERLAY")
                c.category.overlay = capitalizedWords(value);
            else
                diagnose(QStringLiteral("Ignoring the unknown club overlay %1.").arg(value));
        } else if (keyword == u"CATEGORY-BAND") {
            c.category.band = CabrilloCategoryLines::bandForValue(value, c.category.band);
        } else if (keyword == u"CATEGORY-MODE") {
            c.category.mode = QLConstants::categoryModeNameFromCabrilloText(value);
        } else if (keyword == u"OFFTIME") {
            // An off period before the first QSO shows where the operating period began.
            const QStringList words = wordsOf(value);
            const QDateTime from =
                words.size() >= 2 ? CabrilloFields::dateTimeFromWords(words.at(0), words.at(1)) : QDateTime();
            if (from.isValid() && (!out.earliestOfftime.isValid() || from < out.earliestOfftime))
                out.earliestOfftime = from;
        } else if (keyword == u"CERTIFICATE") {
            c.summary.certificate = value == u"YES";
        } else if (keyword == u"CLAIMED-SCORE") {
            out.statusLines << QStringLiteral("Claimed score = %1").arg(value);
        } else if (keyword == u"CREATED-BY") {
            out.statusLines << QStringLiteral("Importing Cabrillo file created by %1.").arg(value);
        } else if (keyword == u"GRID-LOCATOR") {
            out.hasGridLocator = true;
            out.gridLocator = value;
        } else if (keyword == u"OPERATORS") {
            static const QRegularExpression separators(QStringLiteral("[ ,\\t]+"));
            QStringList calls;
            QString host;
            for (const QString& piece : value.split(separators, Qt::SkipEmptyParts)) {
                if (piece.startsWith(u'@'))
                    host = piece.mid(1);
                else
                    calls << piece;
            }
            if (!host.isEmpty()) {
                c.category.hostCall = host;
                // The host station operates only when the line names nobody else.
                if (calls.isEmpty())
                    calls << host;
            }
            for (const QString& call : calls)
                c.operators.append({call});
        }
    }

    if (worker.joinable()) {
        worker.join();
        c.qsos.append(std::move(later));
    }
    out.earliestQso = front.earliest;
    if (back.earliest.isValid() && (!out.earliestQso.isValid() || back.earliest < out.earliestQso))
        out.earliestQso = back.earliest;

    if (!address.isEmpty())
        c.me.address = address.join(u'\n');
    if (!soapbox.isEmpty()) {
        // Joined, one empty line gives the null text: keep it an empty one, as the file says.
        c.summary.soapbox = soapbox.join(u'\n');
        if (c.summary.soapbox.isNull())
            c.summary.soapbox = empty;
    }

    // Station names: the host call (or, without one, the station call), and the transmitter word.
    const QString base = c.category.hostCall.isEmpty() ? c.category.sentExchange.call() : c.category.hostCall;
    // Each name is made once and shared by the QSOs of its station.
    QHash<QString, QString> stationNames;
    for (PersistentQso& q : c.qsos) {
        if (q.stationName.isEmpty()) {
            q.stationName = base;
            continue;
        }
        auto name = stationNames.constFind(q.stationName);
        if (name == stationNames.cend())
            name = stationNames.insert(q.stationName, base + u'-' + q.stationName);
        q.stationName = *name;
    }

    const QString& passHost = setup.runPounceHost;
    if (!passHost.isEmpty() && passHost.compare(c.category.hostCall, Qt::CaseInsensitive) == 0)
        guessRunPounceFlagAndStationName(c.qsos, c.category.hostCall);

    linkSentQtcs(c, qtcLineNumbers, out.statusLines);

    // The next serial number follows the highest one sent in the file (told by the readers as
    // they made the records, while their texts were at hand).
    c.summary.nextSerialNumber = std::max({highestBefore, front.highestSerial, back.highestSerial}) + 1;

    if (out.refusedLines.size() > kRefusalLinesShown)
        out.statusLines << QStringLiteral("%1 more lines of the Cabrillo file were not imported.")
                               .arg(out.refusedLines.size() - kRefusalLinesShown);
    if (out.skippedQsoLines > 0)
        out.statusLines << QStringLiteral(
                               "Skipped %1 QSO line(s) of the Cabrillo file that could not be read.")
                               .arg(out.skippedQsoLines);
    if (progress)
        progress(lines.size(), lines.size());
    return out;
}

void CabrilloImport::guessRunPounceFlagAndStationName(QList<PersistentQso>& qsos, const QString& hostCall)
{
    Q_UNUSED(hostCall);
    if (qsos.isEmpty())
        return;
    QList<qsizetype> order(qsos.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&qsos](qsizetype a, qsizetype b) {
        const PersistentQso& x = qsos.at(a);
        const PersistentQso& y = qsos.at(b);
        if (x.transmitFrequency() != y.transmitFrequency())
            return x.transmitFrequency() < y.transmitFrequency();
        return x.timeStamp < y.timeStamp;
    });
    for (qsizetype k = 0; k < order.size(); ++k) {
        PersistentQso& q = qsos[order.at(k)];
        bool run = false;
        if (k + 1 < order.size()) {
            const PersistentQso& next = qsos.at(order.at(k + 1));
            run = next.transmitFrequency() == q.transmitFrequency() &&
                  std::llabs(q.timeStamp.secsTo(next.timeStamp)) < 300;
        }
        q.toggleFlag(QsoFlag::Pounce, !run);
        const QString name = bandLetterName(q.band(), run);
        if (!name.isEmpty())
            q.stationName = name;
    }
}

QDateTime CabrilloImport::periodStartFor(const Log& log, const QDateTime& earliest)
{
    if (!earliest.isValid())
        return log.contestEvent().startDate;
    const QDateTime first = earliest.toUTC();
    // With the contest's dates from the calendar: the event of the QSO's year (or of the year
    // around it) that holds the QSO, else the QSO's day at the contest's start time.
    const ContestRulesBase* rules = log.contestRules();
    const ContestDatesPtr dates = rules ? ContestInformation::datesForContestName(rules->contestName()) : nullptr;
    if (dates && !dates->sessions.isEmpty()) {
        const ContestEventTemplatePtr t = rules->contestEventTemplate();
        if (t && t->duration() > 0) {
            const int year = first.date().year();
            for (int y : {year, year - 1, year + 1}) {
                const QDateTime start = ContestEventFactory::dateForTemplate(*t, y);
                if (start.isValid() && start <= first && first <= start.addMSecs(qint64(t->duration() * 1000.0)))
                    return start;
            }
        }
        const QTime at = dates->sessions.first().startDate.toUTC().time();
        QDateTime start(first.date(), QTime(at.hour(), at.minute()), QTimeZone::utc());
        if (start > first)
            start = start.addDays(-1);
        return start;
    }
    // Without them (a new log's event then starts at the moment it was made): the hour of the
    // first QSO. Nobody works a contest before it starts, so the period never starts too late.
    return QDateTime(first.date(), QTime(first.time().hour(), 0), QTimeZone::utc());
}

bool CabrilloImport::finishImport(Log& log, Parsed parsed)
{
    const Accepted accepted = acceptImport(log, parsed);
    if (!accepted.replace)
        return false;
    QLError error;
    if (!log.replaceContents(std::move(parsed.contents), &error)) {
        replaceFailed(error);
        return false;
    }
    replaced(accepted);
    return true;
}

void CabrilloImport::replaceFailed(const QLError& error)
{
    StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
    AlertPresenter::shared().showError(error);
}

void CabrilloImport::replaced(const Accepted& accepted)
{
    if (accepted.grid)
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), *accepted.grid);
}

CabrilloImport::Accepted CabrilloImport::acceptImport(Log& log, Parsed& parsed)
{
    for (const QString& d : std::as_const(parsed.diagnostics))
        qCInfo(lcCabrilloImport, "%s", qUtf8Printable(d));
    for (const QString& line : std::as_const(parsed.statusLines))
        StatusLog::shared().informUser(line, true);

    // A file of which no QSO line could be read never takes the place of anything in the log.
    if (parsed.contents.qsos.isEmpty()) {
        Alert alert;
        alert.messageText = kCannotImport;
        if (parsed.emptyText)
            alert.informativeText = QStringLiteral("The file is empty. The log is unchanged.");
        else if (parsed.qsoLines == 0)
            alert.informativeText = QStringLiteral("The file holds no QSO lines. The log is unchanged.");
        else
            alert.informativeText =
                QStringLiteral("None of the file's %1 QSO lines could be read; the status window names each "
                               "line. The log is unchanged.")
                    .arg(parsed.qsoLines);
        StatusLog::shared().informUser(alert.messageText + u' ' + alert.informativeText, true);
        AlertPresenter::shared().runModal(alert);
        return {};
    }

    // QSOs already logged are replaced only when the operator says so.
    const qsizetype kept = log.qsoCount();
    if (kept > 0) {
        Alert alert;
        alert.messageText = QStringLiteral("Replace the QSOs of this log?");
        alert.informativeText = QStringLiteral("This log holds %1 QSOs. Importing the Cabrillo file replaces them "
                                               "with the file's %2 QSOs.")
                                    .arg(kept)
                                    .arg(parsed.contents.qsos.size());
        // What the file holds and the log would not get is said before anything is replaced.
        const qsizetype refused = parsed.refusedLines.size();
        if (refused > 0) {
            alert.informativeText +=
                (refused == 1 ? QStringLiteral("\n\n1 line of the file is not imported:\n")
                              : QStringLiteral("\n\n%1 lines of the file are not imported:\n").arg(refused)) +
                parsed.refusedQuotes.join(u'\n');
            if (refused > parsed.refusedQuotes.size())
                alert.informativeText += QStringLiteral("\nand %1 more (the status window names each line).")
                                             .arg(refused - parsed.refusedQuotes.size());
        }
        alert.buttons = {QStringLiteral("No"), QStringLiteral("Replace")};
        if (AlertPresenter::shared().runModal(alert) != 1) {
            StatusLog::shared().informUser(QStringLiteral("Cabrillo import cancelled; the log is unchanged."), false);
            return {};
        }
    }

    // The grid locator is a setting of the program, not of the log: ask before replacing it.
    bool takeGrid = false;
    UserDefaults& defaults = UserDefaults::standard();
    const QString currentGrid = defaults.string(QStringLiteral("SentExchangeGrid"));
    if (parsed.hasGridLocator && parsed.gridLocator != currentGrid) {
        Alert alert;
        alert.messageText = QStringLiteral("Use the grid locator of the Cabrillo file?");
        alert.informativeText =
            QStringLiteral(
                "The file gives the grid locator %1, your setting is \"%2\". The setting applies to "
                "every log.")
                .arg(parsed.gridLocator, currentGrid);
        alert.buttons = {QStringLiteral("Keep My Setting"), QStringLiteral("Use %1").arg(parsed.gridLocator)};
        takeGrid = AlertPresenter::shared().runModal(alert) == 1;
    }

    // The contest period follows the file, not the day the log was made: it starts with the
    // contest's event that holds the file's earliest QSO.
    ContestEvent& event = parsed.contents.event;
    // An off period that begins before the first QSO moves the start back to it, but never by
    // more than the longest contest lasts: an off time years early is a typing slip, not the start.
    QDateTime earliest = parsed.earliestQso;
    if (parsed.earliestOfftime.isValid() && parsed.earliestOfftime < earliest &&
        parsed.earliestOfftime >= earliest.addSecs(-48 * 3600))
        earliest = parsed.earliestOfftime;
    const QDateTime start = periodStartFor(log, earliest);
    if (start.isValid() && start != event.startDate) {
        event.startDate = start;
        StatusLog::shared().informUser(
            QStringLiteral("The contest period now starts %1, from the Cabrillo file's first QSO (%2).")
                .arg(start.toUTC().toString(QStringLiteral("yyyy-MM-dd HHmm'Z'")),
                     parsed.earliestQso.toUTC().toString(QStringLiteral("yyyy-MM-dd HHmm'Z'"))),
            true);
    }

    // The received infos as the entry line stores them ("EU-5" of an IOTA log is "EU005").
    if (ContestRulesBase* rules = log.contestRules())
        for (PersistentQso& q : parsed.contents.qsos)
            rules->reformatInfo(q);

    Accepted accepted;
    accepted.replace = true;
    if (takeGrid)
        accepted.grid = parsed.gridLocator;
    return accepted;
}

bool CabrilloImport::doCabrilloFileImport(Log& log, const QString& text)
{
    if (!checkContestAndVersion(log, text))
        return false;
    return finishImport(log, parse(log, text));
}

QString CabrilloImport::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Alert alert;
        alert.messageText = kCannotImport;
        alert.informativeText =
            QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString());
        AlertPresenter::shared().runModal(alert);
        return {};
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        Alert alert;
        alert.messageText = kCannotImport;
        alert.informativeText =
            QStringLiteral("The file %1 is not UTF-8 text. Save it as UTF-8 and import it again.").arg(path);
        AlertPresenter::shared().runModal(alert);
        return {};
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

bool CabrilloImport::importCabrilloFileAtPath(Log& log, const QString& path)
{
    const QString text = readFile(path);
    if (text.isNull() || !doCabrilloFileImport(log, text))
        return false;
    log.saveDocument();
    log.rescoreLog();
    return true;
}

bool CabrilloImport::importCabrilloFile(Log& log)
{
    const QString path =
        LogExportFile::chooseOpenFile(log, QStringLiteral("Import Cabrillo"),
                                      {QStringLiteral("LOG"), QStringLiteral("log"), QStringLiteral("cbr")});
    if (path.isEmpty())
        return false;
    return importCabrilloFileAtPath(log, path);
}
