/*
 * Turns the text of a country file into tables of country records and answers which country, zone,
 * state or province a call belongs to. A load parses the file into fresh tables, which publish
 * swaps in; from the tables and the user's aliases a merged index is then built, and lookups ask
 * it first for the whole call and then for its longest known prefix. Published tables, alias maps
 * and indexes are replaced and not changed in place, so a reader keeps a consistent snapshot while
 * a reload goes on. m_loadMutex orders the loads and is taken before m_mutex, which covers the
 * swap of the shared pointers and the rebuild of the index. A download is parsed while it is being
 * checked, and those same tables are published once its file is in place.
 */
#include "model/Countries.h"
#include "model/Callsigns.h"
#include "model/OblastSink.h"
#include "model/PrefixTrie.h"
#include "model/QLRegex.h"
#include "model/StringUtilities.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Dispatch.h"
#include "platform/FileDownloader.h"
#include "platform/KeyedArchive.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <atomic>
#include <QCborMap>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QVarLengthArray>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcCountries, "ql.model.countries")

namespace {
// saveAliasDict writes under this name and loadAliases asks for it, so the two have to keep using
// the same string.
const QString kAliasClass = QStringLiteral("CountryAliases");
// Stands in the zone table in place of a continent when entries on different continents share the
// zone.
const QString kIndefinite = QStringLiteral("IndefiniteContinent");
// loadAliases reads at most one byte more than this, which is enough to tell a file over the limit
// from one exactly at it.
constexpr qsizetype kMaxAliasBytes = 16 * 1024 * 1024;

// Codes are spelled as in the country file with the "*" already removed. buildDerived looks them
// up among the records that are not WAE-only, and a code without such a record is left out
// silently.
const char* const kEuropeanUnion[] = {"5B", "9A", "9H",  "CT",  "CT3",  "CU", "DL", "EA", "EA6", "EA8", "EI",
                                      "ES", "F",  "FG",  "FM",  "FR",   "FY", "HA", "I",  "IS",  "LX",  "LY",
                                      "LZ", "OE", "OH",  "OH0", "OJ0",  "OK", "OM", "OZ", "PA",  "S5",  "SM",
                                      "SP", "SV", "SV5", "SV9", "SV/a", "TK", "YL", "YO"};
const char* const kScandinavian[] = {"JW", "JX", "LA", "OH", "OH0", "OJ0", "OX", "OY", "OZ", "SM", "TF"};
const char* const kBlackSeaCup[] = {"OE", "ZA", "EU", "LZ", "E7", "HA", "DL", "4L", "I",  "Z3", "ER", "SP",
                                    "UA", "YO", "OM", "S5", "TA", "UR", "9A", "4O", "OK", "HB", "YU"};
// DC is no member; potentialUsStatesForCall adds it on its own terms.
const char* const kFiftyStates[] = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY",
    "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND",
    "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};

// The first continent seen for a zone stays until a different one arrives, and from then on the
// zone remains indefinite: EU, then AS, gives kIndefinite, and a later EU differs from that and
// sets it again.
void enterZone(QHash<quint64, QString>& map, quint64 zone, const QString& continent)
{
    auto it = map.find(zone);
    if (it == map.end())
        map.insert(zone, continent);
    else if (it.value() != continent)
        it.value() = kIndefinite;
}

// Gives a null string when the opening or the closing character is missing, and leaves rest
// untouched then; callers test isNull to tell an absent override. From "(14)[28]" with round
// brackets it returns "14" and sets rest to "[28]". The closing character is sought only behind
// the opening one, so both may be the same, as with "~".
QString between(const QString& text, QChar open, QChar close, QString* rest)
{
    const qsizetype a = text.indexOf(open);
    if (a < 0)
        return {};
    const qsizetype b = text.indexOf(close, a + 1);
    if (b < 0)
        return {};
    // Text in front of the opening character is dropped from rest too, so overrides have to be
    // taken in the order they are written.
    if (rest)
        *rest = text.mid(b + 1);
    return text.mid(a + 1, b - a - 1);
}

double number(QStringView s, bool* ok = nullptr)
{
    return s.trimmed().toDouble(ok);
}

// Runs once after the last record, because it works from the finished code and exact-call tables.
// The DXCC table has to be filled first: the three contest tables are drawn from it.
void buildDerived(CountryTables& t)
{
    for (auto it = t.cqInfoForCountryCodeDict.cbegin(); it != t.cqInfoForCountryCodeDict.cend(); ++it)
        if (!it.value()->isWaeCountry)
            t.dxccInfoForCountryCodeDict.insert(it.key(), it.value());
    // A call can stand in both exact tables; the set keeps it once. The resulting list has no
    // particular order.
    QSet<QString> exact;
    for (auto* table : {&t.dxccInfoForExactMatchCallDict, &t.waeInfoForExactMatchCallDict})
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            exact.insert(it.key());
    t.exactMatchCallsArray = QStringList(exact.cbegin(), exact.cend());
    // The out table gets copies of the records, keyed by the record's own code.
    auto derive = [&t](QHash<QString, MultiplierInfoPtr>& out, const auto& codes) {
        for (const char* c : codes) {
            const auto rec = t.dxccInfoForCountryCodeDict.value(QString::fromLatin1(c));
            if (rec)
                out.insert(rec->code, std::make_shared<const MultiplierInfo>(rec->copy()));
        }
    };
    derive(t.europeanUnionInfoForCountryCodeDict, kEuropeanUnion);
    derive(t.scandinavianInfoForCountryCodeDict, kScandinavian);
    derive(t.blackSeaCupInfoForCountryCodeDict, kBlackSeaCup);
}

// Splits the region part of a United States entry name into state codes: "ID-MT" gives ID and MT,
// "California" gives CA. Only the two spelled-out names are translated, other parts pass as they
// are. The cache is shared by all threads, hence the mutex, and holds one list per distinct region
// text.
QStringList statesFromRest(const QString& rest)
{
    static QMutex mutex;
    static QHash<QString, QStringList> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(rest);
    if (it != cache.constEnd())
        return it.value();
    QStringList states;
    for (const QString& part : rest.split(QLatin1Char('-'))) {
        if (part == QLatin1String("California"))
            states << QStringLiteral("CA");
        else if (part == QLatin1String("West Virginia"))
            states << QStringLiteral("WV");
        else
            states << part;
    }
    cache.insert(rest, states);
    return states;
}

} // namespace

// The tables and aliases merged per list kind, in the order a lookup asks them: the user's
// aliases first, then the WAE entries (CQ list only), then the DXCC entries. Exact keys are
// views of the strings the tables and aliases own; the index keeps both alive.
struct Countries::LookupIndex {
    std::shared_ptr<const CountryTables> tables;
    std::shared_ptr<const QHash<QString, MultiplierInfoPtr>> aliases;
    // The slot is int(kind), so kCqList and kDxccList have to keep the values 0 and 1.
    QHash<QStringView, MultiplierInfoPtr> exact[2];
    // The prefixes, each numbering its record in prefixInfo: one walk of a call finds the
    // longest prefix it starts with.
    PrefixTrie prefixes[2];
    // The position in this vector is the number the trie returns for a prefix, so the order must
    // not change once the trie is built.
    std::vector<MultiplierInfoPtr> prefixInfo[2];
    // Two bits per hash of the exact calls (kExactFilterBits of them): most calls are no exact
    // call, and a clear bit says so without a search of the large table.
    std::vector<quint64> exactFilter[2];
    // Takes a finished hash, so that lookUp can compute it in the same pass that classifies the
    // characters.
    bool filterHolds(int k, quint32 hash) const;
    // Tells a thread that the index it keeps, or its last answer, is out of date. Built indexes
    // count from 1, so 0 can stand for no answer yet.
    quint64 generation = 0;

    // The record of a call on list k (a null pointer when none), held by this index.
    const MultiplierInfoPtr& lookUp(int k, const QString& call) const;
    // False when the call is surely no key of exact[k].
    bool mayHoldExact(int k, QStringView call) const;
};

namespace {
// Counted for the whole process and not per object: the thread-local index and answers are shared
// by all Countries objects, and a number used by two of them would let one object's answers pass
// for the other's.
std::atomic<quint64> g_lookupGenerations{0};

// 262144 bits, or 4096 words and 32 KiB per list. It has to be a power of two for the masks below,
// and the shifts by 18 and 14 (32 - 18) belong to this size.
constexpr size_t kExactFilterBits = size_t(1) << 18;

// The filter bits of a text: FNV-1a over its UTF-16 units, high bits folded into the low ones,
// and the same hash mixed again for the second.
constexpr quint32 kFilterHashStart = 2166136261u;
// Takes one character at a time so that lookUp and filterHash share it; both have to give the same
// hash for a text, or a stored call would be missed.
quint32 filterHashStep(quint32 h, QChar c)
{
    return (h ^ c.unicode()) * 16777619u;
}
// The mask keeps the low 18 bits; folding in the 14 bits above them lets the whole hash take part.
size_t exactFilterBit(quint32 h)
{
    return (h ^ (h >> 18)) & (kExactFilterBits - 1);
}
// The shift by 14 leaves the top 18 bits of the 32-bit product, another selection from the hash
// than exactFilterBit makes.
size_t secondFilterBit(quint32 h)
{
    return ((h * 0x9E3779B1u) >> 14) & (kExactFilterBits - 1);
}
quint32 filterHash(QStringView call)
{
    quint32 h = kFilterHashStart;
    for (QChar c : call)
        h = filterHashStep(h, c);
    return h;
}
// Bit 130 is bit 2 of word 2, counting both from 0.
bool filterHas(const std::vector<quint64>& filter, size_t bit)
{
    return filter[bit / 64] & (quint64(1) << (bit % 64));
}

// The views point at the keys inside from, which has to outlive into. An insert replaces the
// record of a key already there, so the table merged last wins.
void mergeInto(QHash<QStringView, MultiplierInfoPtr>& into, const QHash<QString, MultiplierInfoPtr>& from)
{
    for (auto it = from.constBegin(); it != from.constEnd(); ++it)
        into.insert(QStringView(it.key()), it.value());
}

// Changes only a to z; other characters pass unchanged, so it serves as upper-casing only for text
// known to be ASCII.
char16_t asciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Callsigns::parseCall accepts any Unicode digit in this test. For the ASCII calls handled here
// the answers agree.
bool hasAsciiDigit(QStringView text)
{
    for (QChar c : text)
        if (isAsciiDigit(c.unicode()))
            return true;
    return false;
}

// A first part "70" is passed over for the second: "70/K1ABC" parses to "70" and "K1ABC", and the
// prefix search goes by "K1ABC".
bool isSeventy(QStringView text)
{
    return text.size() == 2 && text[0] == QLatin1Char('7') && text[1] == QLatin1Char('0');
}

// Callsigns' tests of a part of a call, over a part of a buffer (without copying it).
bool ignoredPart(QStringView part)
{
    // The string borrows the buffer's characters and must not outlive this call; ignorePart only
    // compares them.
    return Callsigns::ignorePart(QString::fromRawData(part.data(), part.size()));
}
bool validRootCall(QStringView part)
{
    // No error is passed, so a refusal makes no text from the borrowed characters.
    return Callsigns::isValidRootCall(QString::fromRawData(part.data(), part.size()));
}

// For an upper-case ASCII call with one or two strokes, the part whose prefix tells the
// country, as Callsigns::parseCall reads it (its first part, or its second after "70"), taken
// in place in call (whose call-area digit a "/4" puts in). False for the forms left to
// parseCall itself: more strokes, an empty part, a three-part call it cannot read, a portable
// part of two characters.
bool portableSearch(QChar* call, qsizetype size, QStringView* search)
{
    QStringView parts[3];
    qsizetype count = 0, start = 0;
    // Runs one step past the last character, so that the end of the call closes the last part as a
    // stroke would.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && call[i] != QLatin1Char('/'))
            continue;
        // Three parts are already taken, so this would be a fourth; parseCall decides such calls.
        if (count == 3)
            return false;
        parts[count++] = QStringView(call + start, i - start);
        start = i + 1;
    }
    QStringView a = parts[0], b = parts[1];
    // The order of the questions is parseCall's: the last part is dropped first if it may be
    // ignored, then the first, then the middle one. Another order would choose other parts when
    // two of them can be ignored.
    if (count == 3) {
        if (ignoredPart(parts[2])) {
            a = parts[0];
            b = parts[1];
        } else if (ignoredPart(parts[0])) {
            a = parts[1];
            b = parts[2];
        } else if (ignoredPart(parts[1])) {
            a = parts[0];
            b = parts[2];
        } else {
            return false;
        }
    }
    // An empty second part also covers a call without a stroke, whose parts[1] was not set.
    if (a.isEmpty() || b.isEmpty() || b.size() == 2)
        return false;
    QStringView first, second;
    // Three or more characters without a digit are taken as a designator: "K1ABC/QRP" is searched
    // as "K1ABC".
    if (!hasAsciiDigit(b) && b.size() >= 3) {
        first = a;
    } else if (b.size() == 1) {
        if (!ignoredPart(b)) { // a one-letter country prefix
            first = b;
            second = a;
        } else {
            // A single digit replaces the call area: "K1ABC/4" becomes "K4ABC". The scan starts at
            // the second character, so a leading digit that belongs to the prefix stays: "4X1AB/2"
            // becomes "4X2AB".
            if (isAsciiDigit(b[0].unicode()) && a.size() >= 2) {
                // The view is read-only, so the same place is reached through the writable buffer;
                // a sees the change because it looks at that buffer.
                QChar* text = call + (a.data() - call);
                for (qsizetype i = 1; i < a.size(); ++i) {
                    if (isAsciiDigit(text[i].unicode())) {
                        text[i] = b[0];
                        break;
                    }
                }
            }
            first = a;
        }
    } else if (ignoredPart(b)) {
        // Of the designators ignorePart lists, only "150" gets this far: the others either hold no
        // digit or are shorter.
        first = a;
    } else if (a.size() == b.size()) {
        // With parts of equal length, the one that is a valid root call is the station and the
        // other tells the country. When both are valid or neither is, the first part tells it.
        const bool bIsRoot = validRootCall(b);
        first = bIsRoot || !validRootCall(a) ? a : b;
        second = first.data() == a.data() ? b : a;
    } else if (a.size() < b.size()) {
        // The shorter part is the country prefix, whichever side it stands on: "VP9/K1ABC" and
        // "K1ABC/VP9" are both searched as "VP9".
        first = a;
        second = b;
    } else {
        first = b;
        second = a;
    }
    *search = isSeventy(first) ? second : first;
    return true;
}
} // namespace

// ---------------------------------------------------------------- parsing

std::shared_ptr<CountryTables> Countries::parse(const QString& input, const QHash<QString, QString>& iota)
{
    // Not shared with other threads yet, so it is filled without a lock. A record that cannot be
    // read is skipped and the others still count; text without a usable record gives empty tables,
    // not null.
    auto t = std::make_shared<CountryTables>();
    QString text = input;
    // Files with Windows line ends would otherwise carry a carriage return along in their lines.
    text.remove(QLatin1Char('\r'));
    const QStringList records = text.trimmed().split(QLatin1Char(';'));
    // Kept aside until the end, because a release comment anywhere in the file takes precedence
    // over it.
    QString markerVersion;
    for (const QString& rawRecord : records) {
        const QString record = rawRecord.trimmed();
        if (record.isEmpty())
            continue;
        const QStringList lines = QLRegex::lines(record);
        // One index runs through the whole record: over the leading comments, then the header
        // line, then the entry lines.
        qsizetype i = 0;
        // Left empty unless a comment of this record carries the number, so that a country without
        // one gets no entry instead of a 0.
        std::optional<qint64> adif;
        for (; i < lines.size() && lines[i].startsWith(QLatin1Char('#')); ++i) {
            const QString& comment = lines[i];
            if (comment.contains(QLatin1String("ADIF"))) {
                const QStringList words = QLRegex::fields(comment);
                // Only a comment of exactly three words counts, with the number as the last of
                // them.
                if (words.size() == 3)
                    adif = StringUtilities::integerValue(words[2]);
            }
            // "# RELEASE " is ten characters long, so "# RELEASE 1.2" gives "1.2". The size test
            // passes over a comment that ends there, and a later release comment replaces an
            // earlier one.
            if (comment.contains(QLatin1String("RELEASE")) && comment.size() > 10)
                t->ctyVersion = comment.mid(10).trimmed();
        }
        if (i >= lines.size())
            continue; // comments only
        const QStringList fields = lines[i].split(QLatin1Char(':'));
        if (fields.size() < 8) {
            qCWarning(lcCountries, "Skipping country record with a short header: %s",
                      qUtf8Printable(lines[i]));
            continue;
        }
        auto header = std::make_shared<MultiplierInfo>();
        header->name = fields[0].trimmed();
        // Negative values are raised to 0 before the conversion to unsigned, where -1 would become
        // 18446744073709551615.
        header->cqZone = quint64(qMax<qint64>(0, StringUtilities::integerValue(fields[1])));
        header->ituZone = quint64(qMax<qint64>(0, StringUtilities::integerValue(fields[2])));
        header->continent = fields[3].trimmed();
        header->latitude = number(fields[4]);
        // The file counts longitude positive to the west, the records positive to the east: 91.87
        // in the file is stored as -91.87. The overrides of single entries are turned the same way
        // below.
        header->longitude = -number(fields[5]);
        header->utOffset = number(fields[6]);
        QString code = fields[7].trimmed();
        // The "*" marks a country that only the WAE list knows. It has to be read before the next
        // line removes it from the code.
        header->isWaeCountry = code.contains(QLatin1Char('*'));
        code.remove(QLatin1Char('*'));
        header->code = code;
        header->prefix = code;
        if (auto it = iota.constFind(code); it != iota.constEnd())
            header->iota = it.value();
        if (code.isEmpty()) {
            qCWarning(lcCountries, "Skipping country record without a prefix: %s", qUtf8Printable(lines[i]));
            continue;
        }
        // The record is read whole first and stored only when every line made sense.
        struct Stored {
            MultiplierInfoPtr info;
            // True for one whole call, written with "=" in the file; false for a prefix.
            bool exact;
            // The entry names an ITU zone of its own, which then has to be entered for its
            // continent besides the header's.
            bool ituOverride;
        };
        QList<Stored> stored;
        QList<CountryTables::OblastEntry> oblasts;
        // Set by one unclosed override; it ends both loops below, and nothing of the record
        // reaches the tables.
        bool malformed = false;
        const bool russian = code == QLatin1String("UA") || code == QLatin1String("UA9");
        const bool ukrainian = code == QLatin1String("UR");
        // A region line applies to the entry lines after it until the next one. Both names start
        // empty for a new record, so a region does not carry over to the next country.
        QString regionName, regionCode;
        for (++i; i < lines.size() && !malformed; ++i) {
            const QString& line = lines[i];
            if (line.startsWith(QLatin1Char('#'))) {
                // Drops the "# " in front of the region.
                const QString region = line.mid(2);
                const qsizetype open = region.indexOf(QLatin1Char('('));
                if (open == 0) {
                    qCWarning(lcCountries, "Skipping region line: %s", qUtf8Printable(line));
                } else if (open > 0) {
                    const qsizetype close = region.indexOf(QLatin1Char(')'), open + 1);
                    // Without a closing parenthesis the code stays null; the region name still
                    // goes into the entries, but no oblast line is made from them.
                    regionCode = close < 0 ? QString() : region.mid(open + 1, close - open - 1);
                    // The blank before the parenthesis goes too: in "Some Region (SR)" the
                    // parenthesis is at 12, and the first 11 characters are "Some Region".
                    regionName = region.left(open - 1);
                } else {
                    regionName = region;
                }
                continue;
            }
            // Country "Canada" with region "Ontario (ON)" gives "Canada: Ontario(ON)". The state
            // and province functions take this text apart again, so the ": " and the parentheses
            // have to stay as they are.
            const QString entryName =
                regionName.isEmpty() && regionCode.isEmpty()
                    ? header->name
                    : header->name + (regionName.isEmpty() ? QString() : QStringLiteral(": ") + regionName) +
                          (regionCode.isEmpty() ? QString()
                                                : QLatin1Char('(') + regionCode + QLatin1Char(')'));
            for (const QString& rawEntry : line.split(QLatin1Char(','))) {
                QString entry = rawEntry.trimmed();
                if (entry.isEmpty())
                    continue;
                const bool exact = entry.startsWith(QLatin1Char('='));
                if (exact)
                    entry.remove(QLatin1Char('='));
                // The prefix ends at the first kind of override found, tried in the order the file
                // writes them: "K1ABC(4)[7]" has the prefix "K1ABC" and the rest "(4)[7]".
                qsizetype end = -1;
                for (QChar stop : {QLatin1Char('('), QLatin1Char('['), QLatin1Char('<'), QLatin1Char('~')}) {
                    end = entry.indexOf(stop);
                    if (end >= 0)
                        break;
                }
                // A continent override in braces is not read, and never part of the prefix.
                const qsizetype brace = entry.indexOf(QLatin1Char('{'));
                if (brace >= 0 && (end < 0 || brace < end))
                    end = brace;
                // Starts from the header's values, so an entry without overrides has the country's
                // own; the overrides change only this copy.
                auto copy = std::make_shared<MultiplierInfo>(*header);
                copy->name = entryName;
                copy->prefix = end < 0 ? entry : entry.left(end);
                QString rest = end < 0 ? QString() : entry.mid(end);
                bool ituOverride = false;
                if (!rest.isEmpty()) {
                    // Every opened override must close; otherwise the record is not trusted.
                    for (const auto& [open, close] :
                         {std::pair{'(', ')'}, std::pair{'[', ']'}, std::pair{'<', '>'}, std::pair{'{', '}'},
                          std::pair{'~', '~'}}) {
                        // The closing character is sought behind the opening one, so that a lone
                        // "~" counts as unclosed.
                        const qsizetype a = rest.indexOf(QLatin1Char(open));
                        if (a >= 0 && rest.indexOf(QLatin1Char(close), a + 1) < 0)
                            malformed = true;
                    }
                    if (malformed) {
                        qCWarning(lcCountries, "Skipping country record %s: unclosed override in %s",
                                  qUtf8Printable(code), qUtf8Printable(entry));
                        // Leaves only the entry loop; the line loop stops at its own test of
                        // malformed.
                        break;
                    }
                    // Each override found is cut off the front of rest before the next is read.
                    // For "(4)[7]<40.0/100.0>~6.0~" this gives CQ zone 4, ITU zone 7, latitude 40,
                    // longitude -100 and offset 6. One that is absent leaves rest and the header's
                    // value alone.
                    QString after;
                    QString v = between(rest, QLatin1Char('('), QLatin1Char(')'), &after);
                    if (!v.isNull()) {
                        copy->cqZone = quint64(qMax<qint64>(0, StringUtilities::integerValue(v)));
                        rest = after;
                    }
                    v = between(rest, QLatin1Char('['), QLatin1Char(']'), &after);
                    if (!v.isNull()) {
                        copy->ituZone = quint64(qMax<qint64>(0, StringUtilities::integerValue(v)));
                        ituOverride = true;
                        rest = after;
                    }
                    v = between(rest, QLatin1Char('<'), QLatin1Char('>'), &after);
                    if (!v.isNull()) {
                        const auto parts = QStringView(v).split(QLatin1Char('/'));
                        // Coordinates that are not two numbers around a stroke leave the header's
                        // position in place.
                        if (parts.size() == 2) {
                            copy->latitude = number(parts[0]);
                            copy->longitude = -number(parts[1]);
                        }
                        rest = after;
                    }
                    v = between(rest, QLatin1Char('~'), QLatin1Char('~'), &after);
                    if (!v.isNull())
                        copy->utOffset = number(v);
                }
                const QString& prefix = copy->prefix;
                // Such entries carry the file's version and are no calls or prefixes, so they stay
                // out of the tables.
                const bool versionMarker =
                    prefix.startsWith(QLatin1String("VER20")) || prefix == QLatin1String("VERSION");
                if (versionMarker && prefix.startsWith(QLatin1String("VER20")))
                    markerVersion = prefix.mid(3);
                if (!versionMarker && !prefix.isEmpty())
                    stored.append({copy, exact, ituOverride});
                if ((russian || ukrainian) && !regionName.isEmpty() && !regionCode.isEmpty()) {
                    // The oblast sinks want the country's name alone, so the region that entryName
                    // added after the colon is cut off again.
                    const qsizetype colon = copy->name.indexOf(QLatin1Char(':'));
                    oblasts.append({ukrainian, copy, regionName, regionCode,
                                    colon < 0 ? copy->name : copy->name.left(colon)});
                }
            }
        }
        if (malformed)
            continue;
        // A later record with the same code replaces this one.
        t->cqInfoForCountryCodeDict.insert(code, header);
        if (adif)
            t->adifCountryCodes.insert(code, *adif);
        enterZone(t->continentForItuZoneDict, header->ituZone, header->continent);
        auto& exactTable =
            header->isWaeCountry ? t->waeInfoForExactMatchCallDict : t->dxccInfoForExactMatchCallDict;
        auto& prefixTable =
            header->isWaeCountry ? t->waeInfoForCountryPrefixDict : t->dxccInfoForCountryPrefixDict;
        for (const Stored& s : stored) {
            // A repeated exact call takes the last entry, a repeated prefix keeps the first.
            if (s.exact)
                exactTable.insert(s.info->prefix, s.info);
            else if (!prefixTable.contains(s.info->prefix))
                prefixTable.insert(s.info->prefix, s.info);
            if (s.ituOverride)
                enterZone(t->continentForItuZoneDict, s.info->ituZone, s.info->continent);
        }
        t->oblastEntries.append(oblasts);
    }
    // Files without a release comment still carry their date in the version marker entry.
    if (t->ctyVersion.isNull() && !markerVersion.isEmpty())
        t->ctyVersion = markerVersion;
    buildDerived(*t);
    return t;
}

// ---------------------------------------------------------------- database

namespace {
// Set when the shared object's first load is done, so that loadSharedCountries can tell whether
// that load has just happened.
std::atomic<bool> g_sharedCreated{false};
}

// The language makes the first call create and load the object once, while other threads wait for
// it. The object is not deleted at exit, so code running late can still use it.
Countries& Countries::sharedCountries()
{
    static Countries* instance = [] {
        auto* c = new Countries();
        c->loadDatabase();
        g_sharedCreated = true;
        return c;
    }();
    return *instance;
}

// Asks for the flag before touching the shared object: otherwise the first call would load the
// file twice, once on creation and once here.
Countries& Countries::loadSharedCountries()
{
    const bool existed = g_sharedCreated;
    Countries& c = sharedCountries();
    if (existed)
        c.loadDatabase();
    return c;
}

// Starts with empty tables and aliases instead of null ones and builds an index at once, so that a
// lookup before the first load finds nothing and needs no null test. The lock is there because
// rebuildLookupIndex expects its caller to hold m_mutex.
Countries::Countries(QObject* parent)
    : QObject(parent), m_tables(std::make_shared<const CountryTables>()),
      m_aliases(std::make_shared<const QHash<QString, MultiplierInfoPtr>>())
{
    QMutexLocker lock(&m_mutex);
    rebuildLookupIndex();
}

Countries::~Countries() = default;

// The sinks are kept as plain pointers and called at later loads, so they have to live until
// others, or null, are set here. Taking m_loadMutex means that no load is still feeding the old
// ones when this returns.
void Countries::setOblastSinks(OblastSink* russian, OblastSink* ukrainian)
{
    QMutexLocker lock(&m_loadMutex);
    m_russian = russian;
    m_ukrainian = ukrainian;
    // Sinks set after a load (the shared database loads as it is created) get that load's lines.
    if (!m_lastOblasts.isEmpty())
        feedOblasts(m_lastOblasts);
}

// A sink is reset, handed its lines and then told the load is finished, in that order. This
// happens even without lines, so that the content of an earlier file does not stay. Either sink
// may be null, and its lines are then dropped.
void Countries::feedOblasts(const QList<CountryTables::OblastEntry>& oblasts)
{
    // Caller holds m_loadMutex.
    if (m_russian)
        m_russian->reset();
    if (m_ukrainian)
        m_ukrainian->reset();
    for (const auto& o : oblasts) {
        OblastSink* sink = o.ukrainian ? m_ukrainian : m_russian;
        if (sink)
            sink->addInfo(*o.entry, o.name, o.code, o.ukrainian ? QString() : o.area);
    }
    if (m_russian)
        m_russian->finishLoad();
    if (m_ukrainian)
        m_ukrainian->finishLoad();
}

// The caller's copy of the pointer keeps these tables alive and unchanged even if a reload
// replaces them a moment later.
std::shared_ptr<const CountryTables> Countries::tables() const
{
    QMutexLocker lock(&m_mutex);
    return m_tables;
}

std::shared_ptr<const QHash<QString, MultiplierInfoPtr>> Countries::aliasSnapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_aliases;
}

// The oblast lines are taken out first, as the tables can no longer be changed once they are
// shared. The sinks and the signal come after m_mutex is released, so they may look up calls;
// m_loadMutex is still held then, so they must not start a load or ask hasCountryFile on the same
// thread.
void Countries::publish(std::shared_ptr<CountryTables> fresh)
{
    // Caller holds m_loadMutex.
    const QList<CountryTables::OblastEntry> oblasts = std::move(fresh->oblastEntries);
    fresh->oblastEntries.clear();
    {
        QMutexLocker lock(&m_mutex);
        // Tables without a version, such as the empty ones of a failed load, go on showing the
        // version last known.
        if (fresh->ctyVersion.isNull())
            fresh->ctyVersion = m_tables->ctyVersion;
        m_tables = std::move(fresh);
        rebuildLookupIndex();
    }
    feedOblasts(oblasts);
    m_lastOblasts = oblasts;
    emit databaseReloaded();
}

// Reads the dictionary once and answers from memory afterwards. The result is empty while the file
// is missing or cannot be opened.
QHash<QString, QString> Countries::iotaReferences()
{
    if (m_iotaRead)
        return m_iota;
    const QString path = AppFolders::resourcePath(QStringLiteral("IOTADictionary.json"));
    if (path.isEmpty())
        return m_iota;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return m_iota; // tried again at the next load
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // Set as soon as the file could be read, even if it holds no JSON object: the references then
    // stay empty and it is not read again.
    m_iotaRead = true;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            m_iota.insert(it.key(), it.value().toString());
    return m_iota;
}

bool Countries::loadDatabase()
{
    return loadDatabaseFromPath(AppFolders::whichDatabaseFile(databaseFileName(), publicFileName()));
}

// Aliases are loaded before the tables, so that both are current when databaseReloaded goes out.
// Without a readable file empty tables are published, and the former countries do not linger. True
// means that the file was read, not that it held any country.
bool Countries::loadDatabaseFromPath(const QString& path)
{
    QMutexLocker lock(&m_loadMutex);
    loadAliases();
    const QHash<QString, QString> iota = iotaReferences();
    if (path.isEmpty()) {
        m_hasCountryFile = false;
        publish(std::make_shared<CountryTables>());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_hasCountryFile = false;
        publish(std::make_shared<CountryTables>());
        const QLError error = QLError::make(QStringLiteral("Unable to read the country file"),
                                            QStringLiteral("%1: %2").arg(path, file.errorString()));
        // The alert belongs on the main thread, while a load may run on another. The error is
        // captured by value, as this function may have returned by then.
        Dispatch::onMain([error] { AlertPresenter::shared().showError(error); });
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A stateless decoder takes the bytes as the whole text, so a sequence cut off at the end
    // counts as an error. Latin-1 then serves as the fallback because it gives a character for any
    // byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    auto fresh = parse(text, iota);
    m_hasCountryFile = true;
    publish(std::move(fresh));
    return true;
}

// Waits for a running load to finish, and must not be called by code that already holds
// m_loadMutex.
bool Countries::hasCountryFile() const
{
    QMutexLocker lock(const_cast<QMutex*>(&m_loadMutex));
    return m_hasCountryFile;
}

QString Countries::ctyVersion() const
{
    return tables()->ctyVersion;
}
QStringList Countries::exactMatchCallsArray() const
{
    return tables()->exactMatchCallsArray;
}

// ---------------------------------------------------------------- lookups

void Countries::rebuildLookupIndex()
{
    // The caller holds m_mutex, so tables and aliases are read as one matching pair. A new index
    // is built beside the old one, which other threads may still be reading.
    auto index = std::make_shared<LookupIndex>();
    index->tables = m_tables;
    index->aliases = m_aliases;
    const CountryTables& t = *m_tables;
    for (int kind : {0, 1}) {
        auto& exact = index->exact[kind];
        mergeInto(exact, t.dxccInfoForExactMatchCallDict);
        if (kind == int(kCqList))
            mergeInto(exact, t.waeInfoForExactMatchCallDict);
        // Merged last, so the user's alias wins over an exact call from the file.
        mergeInto(exact, *m_aliases);
        auto& filter = index->exactFilter[kind];
        filter.assign(kExactFilterBits / 64, 0);
        for (auto it = exact.constBegin(); it != exact.constEnd(); ++it) {
            // Both bits are set for each key, which is what makes a clear bit proof that a call is
            // not in the table.
            const quint32 hash = filterHash(it.key());
            for (const size_t bit : {exactFilterBit(hash), secondFilterBit(hash)})
                filter[bit / 64] |= quint64(1) << (bit % 64);
        }
        // Later tables win over earlier ones for the same prefix.
        std::vector<std::pair<QStringView, quint32>> keys;
        auto& infos = index->prefixInfo[kind];
        const auto add = [&](const QHash<QString, MultiplierInfoPtr>& from) {
            for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
                // The number is the position the next line fills, so it has to be taken before the
                // record is appended.
                keys.emplace_back(QStringView(it.key()), quint32(infos.size()));
                infos.push_back(it.value());
            }
        };
        const qsizetype count = t.dxccInfoForCountryPrefixDict.size() + m_aliases->size() +
                                (kind == int(kCqList) ? t.waeInfoForCountryPrefixDict.size() : 0);
        keys.reserve(count);
        infos.reserve(count);
        add(t.dxccInfoForCountryPrefixDict);
        if (kind == int(kCqList))
            add(t.waeInfoForCountryPrefixDict);
        add(*m_aliases);
        index->prefixes[kind] = PrefixTrie(std::move(keys));
    }
    // Numbered before it is shared: once other threads can hold the index, it is no longer
    // changed.
    index->generation = ++g_lookupGenerations;
    m_lookupIndex = std::move(index);
    // Stored after the pointer is in place. A thread that sees the new number then waits for
    // m_mutex and finds the new index there.
    m_lookupGeneration.store(m_lookupIndex->generation, std::memory_order_release);
}

const Countries::LookupIndex& Countries::lookupIndex() const
{
    // Each thread keeps the index it last used and takes the lock only when a newer one was
    // published (a reload or an alias change), so a lookup normally takes no lock at all.
    thread_local std::shared_ptr<const LookupIndex> taken;
    // The reference returned holds until this thread's next call, on whichever Countries object,
    // as that call may let go of the index.
    if (!taken || taken->generation != m_lookupGeneration.load(std::memory_order_acquire)) {
        QMutexLocker lock(&m_mutex);
        taken = m_lookupIndex;
    }
    return *taken;
}

// Both bits set may still be chance, which costs one search of the table; one clear bit rules the
// call out.
bool Countries::LookupIndex::filterHolds(int k, quint32 hash) const
{
    return filterHas(exactFilter[k], exactFilterBit(hash)) && filterHas(exactFilter[k], secondFilterBit(hash));
}

bool Countries::LookupIndex::mayHoldExact(int k, QStringView call) const
{
    return filterHolds(k, filterHash(call));
}

// The exact table is asked with the call as written, the prefixes in upper case, so a lower-case
// call can miss its exact entry and still get its country by prefix. The reference points into
// this index, or at a static null pointer, and is good as long as the index lives.
const MultiplierInfoPtr& Countries::LookupIndex::lookUp(int k, const QString& call) const
{
    static const MultiplierInfoPtr none;
    quint32 hash = kFilterHashStart;
    // A single character from 0x80 up sets a bit that keeps the sum at 0x80 or more, so one
    // comparison after the loop answers for the whole call.
    char16_t bits = 0; // of every character: all below 0x80 for ASCII
    bool stroke = false;
    for (QChar c : call) {
        hash = filterHashStep(hash, c);
        bits |= c.unicode();
        stroke |= c == QLatin1Char('/');
    }
    if (filterHolds(k, hash)) {
        if (auto it = exact[k].constFind(QStringView(call)); it != exact[k].constEnd())
            return it.value();
    }
    quint32 found = PrefixTrie::kNone;
    const bool ascii = bits < 0x80;
    if (ascii && !stroke) {
        // What parsing gives for a call without strokes: the call in upper case, and nothing
        // for "70" alone.
        if (isSeventy(call))
            return none;
        // asciiUpper is applied while walking the trie, which saves an upper-case copy of the
        // call.
        found = prefixes[k].longestPrefix(call.constData(), call.size(), asciiUpper);
    } else {
        // portableSearch writes a call-area digit into this copy and leaves the caller's text
        // alone. search is a view of it, so it has to stay in scope until the prefix is found. Up
        // to 32 characters need no allocation.
        QVarLengthArray<QChar, 32> upper;
        QStringView search;
        bool read = ascii;
        if (read) {
            upper.resize(call.size());
            std::transform(call.cbegin(), call.cend(), upper.begin(),
                           [](QChar c) { return QChar(asciiUpper(c)); });
            read = portableSearch(upper.data(), upper.size(), &search);
        }
        if (read) {
            found = prefixes[k].longestPrefix(search);
        } else {
            // Reached for calls outside ASCII and for the forms portableSearch leaves alone;
            // toUpper then covers all of Unicode.
            const Callsigns::Parts parts = Callsigns::parseCall(call.toUpper());
            found = prefixes[k].longestPrefix(isSeventy(parts.first) ? parts.second : parts.first);
        }
    }
    return found == PrefixTrie::kNone ? none : prefixInfo[k][found];
}

MultiplierInfoPtr Countries::infoForCall(const QString& call, CountryListKind kind) const
{
    if (call.isEmpty())
        return nullptr;
    if (kind != kCqList && kind != kDxccList) {
        // Only the user's aliases know other lists.
        const auto aliases = aliasSnapshot();
        // The whole call comes first here too, before the warning and the prefix search.
        if (auto it = aliases->constFind(call); it != aliases->constEnd())
            return it.value();
        qCWarning(lcCountries, "Unexpected CountryListKind: %llu", static_cast<unsigned long long>(kind));
        const Callsigns::Parts parts = Callsigns::parseCall(call.toUpper());
        const QString& search = parts.first == QLatin1String("70") ? parts.second : parts.first;
        // Tries the longest beginning first and shortens it by one character, so the most specific
        // alias wins.
        for (qsizetype len = search.size(); len >= 1; --len) {
            if (auto it = aliases->constFind(search.left(len)); it != aliases->constEnd())
                return it.value();
        }
        return nullptr;
    }
    const LookupIndex& index = lookupIndex();
    const int k = int(kind);
    // The rules ask about one QSO's call several times in a row (its country, whether it is
    // a home station, its province...): each thread keeps its last answer per list, valid for
    // the index it came from (which holds the record the answer points at).
    struct Recent {
        // Starts at a number no index carries, so the null info pointer is not followed before a
        // first answer is stored.
        quint64 generation = 0;
        QString call;
        const MultiplierInfoPtr* info = nullptr;
    };
    thread_local Recent recent[2];
    Recent& last = recent[k];
    // Misses are remembered as well: info then points at lookUp's static null pointer.
    if (last.generation == index.generation && last.call.size() == call.size() && last.call == call)
        return *last.info;
    last.info = &index.lookUp(k, call);
    last.generation = index.generation;
    last.call = call;
    return *last.info;
}

// Gives the same answer as infoForCall without keeping it, so a run over many different calls
// neither copies each one nor pushes out the remembered answer.
MultiplierInfoPtr Countries::infoForCallOnce(const QString& call, CountryListKind kind) const
{
    if (call.isEmpty() || (kind != kCqList && kind != kDxccList))
        return infoForCall(call, kind);
    return lookupIndex().lookUp(int(kind), call);
}

// Searches the CQ list, which holds the WAE countries besides the DXCC ones; null for an unknown
// code.
MultiplierInfoPtr Countries::infoForCode(const QString& code) const
{
    return tables()->cqInfoForCountryCodeDict.value(code);
}

// A kind without a table gives nullopt, to be told apart from the empty table of a list that is
// not loaded.
std::optional<QHash<QString, MultiplierInfoPtr>> Countries::countryInfoDict(CountryListKind kind) const
{
    const auto t = tables();
    if (kind == kDxccList)
        return t->dxccInfoForCountryCodeDict;
    if (kind == kCqList)
        return t->cqInfoForCountryCodeDict;
    return std::nullopt;
}

bool Countries::isCallOnContinent(const QString& call, const QString& continent) const
{
    if (call.isEmpty())
        return false;
    const auto info = infoForCall(call, kCqList);
    return info && info->continent == continent;
}

bool Countries::isExactCall(const QString& call) const
{
    // The index's exact table of the CQ list holds every exact call of both lists (and the
    // aliases): a clear filter bit answers most calls without a search.
    const LookupIndex& index = lookupIndex();
    if (!index.mayHoldExact(int(kCqList), call))
        return false;
    // The index's exact table contains aliases too, so a hit is confirmed in the file's own
    // tables. They are taken from the index, which keeps filter and tables of one generation.
    const CountryTables& t = *index.tables;
    return t.dxccInfoForExactMatchCallDict.contains(call) || t.waeInfoForExactMatchCallDict.contains(call);
}

// Unlike isExactCall this counts the user's aliases. The call is compared as written, so it should
// be in upper case.
bool Countries::isExactOrAliasCall(const QString& call) const
{
    const LookupIndex& index = lookupIndex();
    const int k = int(kCqList);
    return index.mayHoldExact(k, call) && index.exact[k].contains(QStringView(call));
}

bool Countries::isFiftyStatesCode(const QString& code)
{
    static const QSet<QString> states = [] {
        QSet<QString> s;
        for (const char* c : kFiftyStates)
            s.insert(QString::fromLatin1(c));
        return s;
    }();
    return states.contains(code);
}

// Reads the states from the region that parse put into the entry's name: "United States:
// California" gives CA. Outside the main country code only four territories are known, and those
// need an allowed set. An empty list means that nothing is known about the state.
QStringList Countries::potentialUsStatesForCall(const QString& call, const QSet<QString>* allowed) const
{
    const auto info = infoForCall(call, kCqList);
    if (!info)
        return {};
    if (info->code == QLatin1String("K")) {
        static const QString kPrefix = QStringLiteral("United States: ");
        if (info->name.startsWith(kPrefix)) {
            QStringList states = statesFromRest(info->name.mid(kPrefix.size()));
            // No region text is translated to DC, so it is offered along with Virginia, and only
            // where the caller allows it.
            if (states.contains(QLatin1String("VA")) && allowed && allowed->contains(QStringLiteral("DC")))
                states << QStringLiteral("DC");
            return states;
        }
        // Without a region in the name, the only hint left is a two-part call whose second part is
        // itself a state code.
        if (info->name == QLatin1String("United States")) {
            const QStringList parts = call.split(QLatin1Char('/'));
            if (parts.size() == 2 && isFiftyStatesCode(parts[1]))
                return {parts[1]};
        }
        return {};
    }
    if (allowed) {
        static const QHash<QString, QString> territories{{QStringLiteral("KH6"), QStringLiteral("HI")},
                                                         {QStringLiteral("KL"), QStringLiteral("AK")},
                                                         {QStringLiteral("KP4"), QStringLiteral("PR")},
                                                         {QStringLiteral("KP2"), QStringLiteral("VI")}};
        const auto it = territories.constFind(info->code);
        // The allowed set is asked for the country code and the answer is the state code: KH6 in
        // the set gives HI.
        if (it != territories.constEnd() && allowed->contains(info->code))
            return {it.value()};
    }
    return {};
}

bool Countries::callCouldBeInState(const QString& call, const QString& state) const
{
    if (call.isEmpty())
        return false;
    const auto info = infoForCall(call, kCqList);
    if (!info)
        return false;
    if (info->code == QLatin1String("K")) {
        // Region names spell out these two states and give the others by code, so the code is
        // translated before the search. The comparison minds case, so two capitals cannot match
        // inside "United States".
        const QString text = state == QLatin1String("CA")   ? QStringLiteral("California")
                             : state == QLatin1String("WV") ? QStringLiteral("West Virginia")
                                                            : state;
        return info->name.contains(text);
    }
    if (info->code == QLatin1String("KH6"))
        return state == QLatin1String("HI");
    if (info->code == QLatin1String("KL"))
        return state == QLatin1String("AK");
    return false;
}

// Takes the code that parse put in parentheses: "Canada: Ontario(ON)" gives ON. A name without a
// region gives an empty list.
QStringList Countries::potentialCanadianProvincesForCall(const QString& call) const
{
    const auto info = infoForCall(call, kCqList);
    if (!info || info->code != QLatin1String("VE"))
        return {};
    const qsizetype open = info->name.indexOf(QLatin1Char('('));
    const qsizetype close = info->name.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || close <= open)
        return {};
    return {info->name.mid(open + 1, close - open - 1)};
}

// Searches the whole entry name, so either the code or the spelled-out province matches.
bool Countries::callCouldBeInProvince(const QString& call, const QString& province) const
{
    const auto info = infoForCall(call, kCqList);
    return info && info->code == QLatin1String("VE") && info->name.contains(province);
}

// ---------------------------------------------------------------- aliases

QHash<QString, MultiplierInfoPtr> Countries::infoForAliasCallDict() const
{
    return *aliasSnapshot();
}

// Changes the aliases in memory only; saving them is left to the caller. The copy is made before
// the lock is taken, to keep the lock short.
void Countries::setInfoForAliasCallDict(const QHash<QString, MultiplierInfoPtr>& aliases)
{
    auto fresh = std::make_shared<const QHash<QString, MultiplierInfoPtr>>(aliases);
    QMutexLocker lock(&m_mutex);
    m_aliases = std::move(fresh);
    rebuildLookupIndex();
}

// The file counts as a whole: one bad entry discards all of them with a warning. A missing file
// simply means no aliases. Either way the aliases in memory are replaced by what was read.
void Countries::loadAliases()
{
    QHash<QString, MultiplierInfoPtr> aliases;
    const QString folder = AppFolders::applicationSupportFolder();
    QFile f(folder + QLatin1Char('/') + aliasFileName());
    if (!folder.isEmpty() && f.open(QIODevice::ReadOnly)) {
        QLError error;
        const auto map =
            KeyedArchive::decode(f.read(kMaxAliasBytes + 1), kAliasClass, &error, kMaxAliasBytes);
        const QCborValue entries = map ? map->value(QStringLiteral("aliases")) : QCborValue();
        bool ok = map && entries.isMap();
        if (ok) {
            const QCborMap m = entries.toMap();
            for (auto it = m.constBegin(); ok && it != m.constEnd(); ++it) {
                if (!it.key().isString() || !it.value().isMap()) {
                    ok = false;
                    break;
                }
                auto info = MultiplierInfo::fromCbor(it.value().toMap(), &error);
                if (!info) {
                    ok = false;
                    break;
                }
                // An empty key names no call; it is passed over without refusing the rest.
                const QString key = it.key().toString();
                if (!key.isEmpty())
                    aliases.insert(key, std::move(info));
            }
        }
        if (!ok) {
            qCWarning(lcCountries, "Country aliases could not be read: %s",
                      qUtf8Printable(error.recoverySuggestion));
            aliases.clear();
        }
    }
    setInfoForAliasCallDict(aliases);
}

// QSaveFile writes beside the target and replaces it only on commit, so a failure at any step
// leaves the former file as it was. The snapshot lets aliases change meanwhile without holding a
// lock during the write.
bool Countries::saveAliasDict()
{
    const QString folder = AppFolders::applicationSupportFolder();
    const QString path = folder + QLatin1Char('/') + aliasFileName();
    const auto aliases = aliasSnapshot();
    QCborMap entries;
    for (auto it = aliases->cbegin(); it != aliases->cend(); ++it)
        entries.insert(it.key(), it.value()->toCbor());
    QCborMap root;
    root.insert(QStringLiteral("aliases"), entries);
    const QByteArray data = KeyedArchive::encode(kAliasClass, root);
    QSaveFile out(path);
    // The tests run from left to right: nothing is opened without a folder, and nothing is
    // committed unless all bytes were written.
    if (folder.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size() ||
        !out.commit()) {
        QStringList calls = aliases->keys();
        calls.sort();
        qCWarning(lcCountries, "Failed writing country definitions: %s to URL: %s",
                  qUtf8Printable(calls.join(QLatin1Char(','))), qUtf8Printable(path));
        return false;
    }
    return true;
}

// The alias becomes a copy of the country's record under the trimmed, upper-case call, the form in
// which lookups search prefixes. True means that the alias is in use; a failed save is logged by
// saveAliasDict.
bool Countries::addAlias(const QString& call, const QString& code)
{
    const QString key = call.trimmed().toUpper();
    const auto record = infoForCode(code);
    if (!record) {
        qCWarning(lcCountries, "DefineCountryController -addAlias: handed unknown country code: %s",
                  qUtf8Printable(code));
        return false;
    }
    if (key.isEmpty())
        return false;
    auto alias = std::make_shared<MultiplierInfo>(record->copy());
    alias->prefix = key;
    {
        QMutexLocker lock(&m_mutex);
        // Other threads may hold the current map, so the change goes into a copy that then takes
        // its place.
        auto fresh = std::make_shared<QHash<QString, MultiplierInfoPtr>>(*m_aliases);
        fresh->insert(key, std::move(alias));
        m_aliases = std::move(fresh);
        rebuildLookupIndex();
    }
    // Comes after the block has released m_mutex, because saveAliasDict takes it again for its
    // snapshot.
    saveAliasDict();
    return true;
}

// The calls have to be spelled as the keys are stored, trimmed and in upper case for those
// addAlias made; others are passed over.
void Countries::removeAliases(const QStringList& calls)
{
    {
        QMutexLocker lock(&m_mutex);
        auto fresh = std::make_shared<QHash<QString, MultiplierInfoPtr>>(*m_aliases);
        for (const QString& c : calls)
            fresh->remove(c);
        m_aliases = std::move(fresh);
        rebuildLookupIndex();
    }
    saveAliasDict();
}

// ---------------------------------------------------------------- download

QString Countries::checkDownload(const QByteArray& body, std::shared_ptr<CountryTables>* fresh)
{
    // Stricter than loading from disk: a reply that is not UTF-8 is refused here and not read as
    // Latin-1. The function returns the reason for a refusal, or a null string when the body is
    // accepted, and only then sets fresh.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    if (utf8.hasError())
        return QStringLiteral("The reply is not UTF-8 text.");
    if (text.trimmed().startsWith(QLatin1Char('<')))
        return QStringLiteral("The reply is a web page, not a country file.");
    auto tables = parse(text, iotaReferences());
    // parse accepts any text and merely skips what it cannot read, so the number of countries
    // found is what tells a country file from something else.
    if (tables->cqInfoForCountryCodeDict.size() < m_minimumEntities)
        return QStringLiteral("The reply is not a country file (%1 entities).")
            .arg(tables->cqInfoForCountryCodeDict.size());
    *fresh = std::move(tables);
    return {};
}

void Countries::download(std::function<void(bool ok, const QString& message)> done)
{
    if (!m_downloader)
        m_downloader = new FileDownloader(this);
    // One download at a time; a second request is answered at once and leaves the running one
    // alone.
    if (m_downloader->isRunning()) {
        if (done)
            done(false, QStringLiteral("A download is already running."));
        return;
    }
    QString address = UserDefaults::standard().string(downloadURLKey());
    if (address.isEmpty())
        address = defaultDownloadURL();
    const QString folder = AppFolders::applicationSupportFolder();
    // The tables the check parsed, published once the file is in place.
    auto fresh = std::make_shared<std::shared_ptr<CountryTables>>();

    FileDownloader::Job job;
    job.request.url = QUrl(address);
    job.refusedAddressText =
        QStringLiteral("The country file address %1 is not an https address.").arg(address);
    job.maxBytes = kMaxDownloadBytes;
    job.accepted = FileDownloader::Statuses::Any2xx;
    job.fileKind = QStringLiteral("a country file");
    // This function and the completion below hold the same slot through fresh: the check fills it
    // and the completion publishes from it, so the body is parsed only once.
    job.check = [this, fresh](const QByteArray& body) { return checkDownload(body, fresh.get()); };
    job.targetPath = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + databaseFileName();
    job.report = FileDownloader::statusAndAlert(QStringLiteral("Countries database download failed: %1"),
                                                QStringLiteral("Unable to download the Countries database"));
    m_downloader->start(std::move(job), [this, fresh, done](const FileDownloader::Outcome& outcome) {
        if (!outcome.ok()) {
            if (done)
                done(false, outcome.detail);
            return;
        }
        QString version;
        {
            // publish expects m_loadMutex. Reading the version under the same lock makes sure that
            // it belongs to the tables just published and not to a load that followed.
            QMutexLocker lock(&m_loadMutex);
            m_hasCountryFile = true;
            publish(std::move(*fresh));
            version = tables()->ctyVersion;
        }
        const QString message =
            QStringLiteral("Downloaded and installed Countries database version %1").arg(version);
        // The lock is released by now, so done may start a load or ask hasCountryFile.
        StatusLog::shared().informUser(message, true);
        if (done)
            done(true, message);
    });
}
