#include "log/CabrilloWriter.h"

#include <algorithm>
#include <optional>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTimeZone>

#include "contest/CabrilloCategoryLines.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "log/Score.h"
#include "log/CabrilloQtcSource.h"
#include "log/LogContestRules.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "model/EntryFieldTags.h"
#include "model/QLLocation.h"
#include "model/QsoWalk.h"
#include "model/TransientQso.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace CabrilloWriter {

namespace {

constexpr int kSoapboxWidth = 75;
constexpr int kAddressLines = 4;

void line(QString& text, const QString& keyword, const QString& value)
{
    text += keyword;
    text += QLatin1String(": ");
    text += value;
    text += QLatin1Char('\n');
}

// The pieces of a soapbox line of at most 75 characters, never cutting a surrogate pair.
QStringList cutIntoParts(const QString& piece)
{
    if (piece.size() <= kSoapboxWidth)
        return {piece};
    QStringList parts;
    qsizetype at = 0;
    while (at < piece.size()) {
        qsizetype length = std::min<qsizetype>(kSoapboxWidth, piece.size() - at);
        if (at + length < piece.size() && piece.at(at + length - 1).isHighSurrogate() && length > 1)
            --length;
        parts << piece.mid(at, length);
        at += length;
    }
    return parts;
}

// Lines of an address: every kind of line break ends a line; a final break starts none.
QStringList addressLines(const QString& address)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        const bool isBreak =
            c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) || c == QChar(0x2029);
        if (!isBreak) {
            current += c;
            continue;
        }
        if (c == u'\r' && i + 1 < address.size() && address.at(i + 1) == u'\n')
            ++i;
        lines << current;
        current.clear();
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

} // namespace

QString cabrilloContestName(const ContestRulesBase* rules)
{
    return rules ? rules->cabrilloContestName() : QString();
}

namespace {

const CabrilloQtcSource* qtcSource(const ContestRulesBase* rules)
{
    if (!rules)
        return nullptr;
    return dynamic_cast<const CabrilloQtcSource*>(rules);
}

} // namespace

QString createdByLine()
{
    // The program has no web page of its own to name, so the line ends with the system.
    return QStringLiteral("CREATED-BY: %1 %2 on %3\n")
        .arg(QString::fromLatin1(AppInfo::applicationName), AppInfo::versionString(),
             QSysInfo::prettyProductName());
}

void appendSummary(QString& text, const Summary& s)
{
    line(text, QStringLiteral("CERTIFICATE"), s.certificate ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (s.soapbox.isNull())
        return;
    for (const QString& piece : s.soapbox.split(QLatin1Char('\n')))
        for (const QString& part : cutIntoParts(piece))
            line(text, QStringLiteral("SOAPBOX"), part);
}

void appendMe(QString& text, const Me& me)
{
    line(text, QStringLiteral("NAME"), me.name);
    if (!me.email.isNull())
        line(text, QStringLiteral("EMAIL"), me.email);
    if (!me.location.isNull())
        line(text, QStringLiteral("LOCATION"), me.location.toUpper());
    if (!me.clubName.isNull())
        line(text, QStringLiteral("CLUB"), me.clubName);
    const QStringList address = addressLines(me.address);
    for (qsizetype i = 0; i < address.size() && i < kAddressLines; ++i)
        line(text, QStringLiteral("ADDRESS"), address.at(i));
    if (!me.city.isNull())
        line(text, QStringLiteral("ADDRESS-CITY"), me.city);
    if (!me.state.isNull())
        line(text, QStringLiteral("ADDRESS-STATE-PROVINCE"), me.state);
    if (!me.postalCode.isNull())
        line(text, QStringLiteral("ADDRESS-POSTALCODE"), me.postalCode);
    if (!me.country.isNull())
        line(text, QStringLiteral("ADDRESS-COUNTRY"), me.country);
}

void appendGridLocator(QString& text, const QString& grid)
{
    // A grid that is no locator gives an empty value rather than the square of 0°, 0°.
    const QString value = QLLocation::isValidLocator(grid) ? QLLocation(grid).subSquare() : QString();
    line(text, QStringLiteral("GRID-LOCATOR"), value);
}

void appendOperators(QString& text, const QList<Operator>& operators, const QString& hostCall)
{
    // An operator without a call (a log made before the own call was set) names nobody.
    const auto named = [](const Operator& op) { return !op.call.trimmed().isEmpty(); };
    if (std::none_of(operators.cbegin(), operators.cend(), named))
        return;
    text += QLatin1String("OPERATORS: ");
    for (const Operator& op : operators) {
        if (!named(op))
            continue;
        text += op.call;
        text += QLatin1Char(' ');
    }
    if (!hostCall.isEmpty())
        text += QLatin1Char('@') + hostCall;
    text += QLatin1Char('\n');
}

QStringList constructStationNamesArray(Log& log)
{
    log.publishFlagContext();
    return log.stationNames();
}

namespace {

// QSO lines come from the contest definition; rules without one write the plain line (made
// into *plain, which must outlive the use).
const ContestRulesBase* qsoLineRules(Log& log, std::shared_ptr<ContestRulesBase>& plain)
{
    if (const ContestRulesBase* rules = log.contestRules())
        return rules;
    plain = ContestRulesBase::create<ContestRulesBase>(&log, QString());
    return plain.get();
}

// The probe's numbers: two digits each, so every column width keeps them whole.
constexpr int kSentProbe = 20;
constexpr int kReceivedProbe = 50;

// The words after the time word of a QSO line, with where each starts (counted from the end
// of the time word).
struct LineWords {
    QStringList texts;
    QList<qsizetype> starts;
};

LineWords lineWordsOf(const ContestRulesBase& rules, const TransientQso& q)
{
    QString line;
    rules.appendCabrillo(line, q);
    static const QRegularExpression wordPattern(QStringLiteral("\\S+"));
    LineWords all;
    for (const QRegularExpressionMatch& m : wordPattern.globalMatch(line.mid(line.indexOf(u':') + 1))) {
        all.texts << m.captured(0);
        all.starts << m.capturedStart(0);
    }
    LineWords out;
    if (all.texts.size() < 4)
        return out;
    const qsizetype timeEnd = all.starts.at(3) + all.texts.at(3).size();
    for (qsizetype i = 4; i < all.texts.size(); ++i) {
        out.texts << all.texts.at(i);
        out.starts << all.starts.at(i) - timeEnd;
    }
    return out;
}

// The exchange fields the contest's entry line and sent exchange hold: (sent side, field).
QList<QPair<bool, int>> enteredFields(const ContestRulesBase& rules)
{
    QList<QPair<bool, int>> out;
    for (const bool sent : {true, false}) {
        for (const int tag : sent ? rules.activeSentExchangeFieldTags() : rules.activeQsoEntryFieldTags()) {
            // The entry line's sent report is the sent exchange's, its received report the
            // received exchange's.
            const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
            const int field = EntryTags::exchangeFieldForTag(stored);
            const QPair<bool, int> key{sent || tag == EntryTags::SentReport, field};
            if (field >= 0 && !out.contains(key))
                out << key;
        }
    }
    return out;
}

// Values of the kinds some line builders write only when the value is of that kind (an IOTA
// reference, a section of three letters), in pairs of two different ones. A field whose number
// the builder leaves out is looked for with these, then (an info) with two codes of the
// contest's own list.
QList<QPair<QString, QString>> kindSamples()
{
    return {{QStringLiteral("EU-005"), QStringLiteral("OC-001")},
            {QStringLiteral("ABC"), QStringLiteral("XYZ")},
            {QStringLiteral("AB"), QStringLiteral("YZ")}};
}

// The entry tag that edits an exchange field of one side; -1 for none.
int entryTagForField(int field, bool sent)
{
    if (field == Exchange::Report)
        return sent ? EntryTags::SentReport : EntryTags::ReceivedReport;
    for (int tag = 0; tag <= EntryTags::Grid; ++tag)
        if (tag != EntryTags::ReceivedReport && EntryTags::exchangeFieldForTag(tag) == field)
            return tag;
    return -1;
}

// Calls of several countries: a builder may write a field only for a station of its own kind
// (a district only for a station in the UK, say).
const QStringList& probeCalls()
{
    static const QStringList calls = {QStringLiteral("G4AAA"), QStringLiteral("EI5AA"), QStringLiteral("K1AA"),
                                      QStringLiteral("VE3AA"), QStringLiteral("DL1AA"), QStringLiteral("ON4AA"),
                                      QStringLiteral("JA1AA"), QStringLiteral("VK2AA")};
    return calls;
}

} // namespace

QList<QsoLineWord> qsoLineWords(Log& log)
{
    std::shared_ptr<ContestRulesBase> plain;
    const ContestRulesBase* rules = qsoLineRules(log, plain);
    // The probe: every field holds a number of its own, so each word shows the field it carries.
    TransientQso probe;
    probe.timeStamp = QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    probe.setTransmitFrequency(14000000);
    probe.setModeKeepingReports(QStringLiteral("CW"));
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        probe.sentExchange.setText(Exchange::Field(i), QString::number(kSentProbe + i));
        probe.receivedExchange.setText(Exchange::Field(i), QString::number(kReceivedProbe + i));
    }
    const auto words = [rules](const TransientQso& q) { return lineWordsOf(*rules, q); };
    const auto withField = [](TransientQso q, bool sent, int field, const QString& value) {
        (sent ? q.sentExchange : q.receivedExchange).setText(Exchange::Field(field), value);
        return q;
    };
    // The word each field stands in: the word that is the field's own text, else (a field found
    // by its kind below) the word that changes with it.
    const auto identify = [&](const TransientQso& q, const QHash<QPair<bool, int>, qsizetype>& byChange) {
        const LineWords lw = words(q);
        QList<QsoLineWord> out;
        QSet<QPair<bool, int>> seen;
        for (qsizetype i = 0; i < lw.texts.size(); ++i) {
            QsoLineWord word;
            word.column = lw.starts.at(i);
            word.width = lw.texts.at(i).size();
            // A number may stand padded with zeros ("030").
            bool numeric = false;
            const int number = lw.texts.at(i).toInt(&numeric);
            for (const bool sent : {true, false}) {
                const Exchange& e = sent ? q.sentExchange : q.receivedExchange;
                for (int f = 0; f < Exchange::kFieldCount && word.field < 0; ++f) {
                    const QString& value = e.text(Exchange::Field(f));
                    bool valueNumeric = false;
                    const bool same = value == lw.texts.at(i) ||
                                      (numeric && value.toInt(&valueNumeric) == number && valueNumeric);
                    if (same && !seen.contains({sent, f}) && !byChange.contains({sent, f})) {
                        word.sent = sent;
                        word.field = f;
                        seen.insert({sent, f});
                    }
                }
            }
            for (auto it = byChange.cbegin(); it != byChange.cend(); ++it) {
                if (it.value() == i) {
                    word.sent = it.key().first;
                    word.field = it.key().second;
                }
            }
            out << word;
        }
        return out;
    };

    QHash<QPair<bool, int>, qsizetype> byChange;
    QList<QsoLineWord> out = identify(probe, byChange);
    // Fields the contest has that no word carries: a builder that writes only values of their
    // kind shows them with a value of it, perhaps only for a station of its kind.
    QList<QPair<bool, int>> missing;
    for (const QPair<bool, int>& key : enteredFields(*rules))
        if (std::none_of(out.cbegin(), out.cend(), [&](const QsoLineWord& w) {
                return w.field == key.second && w.sent == key.first;
            }))
            missing << key;
    if (!missing.isEmpty()) {
        // The contest's own codes, made once when the other kinds do not show the info (a long
        // list is sorted to make it).
        std::optional<QStringList> codes;
        const auto infoCodes = [&]() -> const QStringList& {
            if (!codes)
                codes = rules->infoCodes();
            return *codes;
        };
        QStringList calls = {probe.receivedExchange.call()};
        calls << probeCalls();
        for (const QString& call : std::as_const(calls)) {
            TransientQso base = withField(probe, false, Exchange::Call, call);
            QHash<QPair<bool, int>, qsizetype> found;
            const LineWords baseWords = words(base);
            const QList<QsoLineWord> claimed = identify(base, {});
            // With this call the field's number may show as it is.
            const auto shows = [&claimed](const QPair<bool, int>& key) {
                return std::any_of(claimed.cbegin(), claimed.cend(), [&](const QsoLineWord& w) {
                    return w.field == key.second && w.sent == key.first;
                });
            };
            const bool shownByNumber = std::any_of(missing.cbegin(), missing.cend(), shows);
            for (const QPair<bool, int>& key : std::as_const(missing)) {
                if (shows(key))
                    continue;
                // The one word that changes between two values of the kind, in no other field's
                // column, is the field's.
                const auto shownBy = [&](const QPair<QString, QString>& pair) {
                    const LineWords a = words(withField(base, key.first, key.second, pair.first));
                    const LineWords b = words(withField(base, key.first, key.second, pair.second));
                    if (a.texts.size() != baseWords.texts.size() || b.texts.size() != a.texts.size())
                        return false;
                    qsizetype changed = -1, changes = 0;
                    for (qsizetype i = 0; i < a.texts.size(); ++i) {
                        if (a.texts.at(i) != b.texts.at(i)) {
                            changed = i;
                            ++changes;
                        }
                    }
                    if (changes != 1 || a.starts != b.starts || claimed.at(changed).field >= 0)
                        return false;
                    found.insert(key, changed);
                    base = withField(base, key.first, key.second, pair.first);
                    return true;
                };
                const QList<QPair<QString, QString>> samples = kindSamples();
                if (std::none_of(samples.cbegin(), samples.cend(), shownBy) && key.second == Exchange::Info &&
                    infoCodes().size() >= 2)
                    shownBy({infoCodes().at(0), infoCodes().at(1)});
            }
            if (found.isEmpty() && !shownByNumber)
                continue;
            probe = base;
            byChange = found;
            out = identify(probe, byChange);
            break;
        }
    }

    learnColumnExtents(out, [&](const QsoLineWord& w, const QString& value) {
        return words(withField(probe, w.sent, w.field, value)).starts;
    });
    // The words that stand for values in a column: the entry line's guess for a station of
    // some kind (the info "-" of a station on no island, "--" or "DX" of one outside the
    // contest's area) where the builder writes it in a word of its own ("------", "DX") or
    // leaves its column empty; then the word it writes for an empty value ("-", "000"); and
    // whether it pads a number with zeros ("0007"). Each reads back as the value.
    QStringList calls = {probe.receivedExchange.call()};
    calls << probeCalls();
    QList<QHash<int, QString>> guesses;
    for (const QString& call : std::as_const(calls))
        guesses << rules->guessesForQso(withField(probe, false, Exchange::Call, call));
    for (qsizetype k = 0; k < out.size(); ++k) {
        QsoLineWord& w = out[k];
        if (w.field < 0)
            continue;
        const int tag = entryTagForField(w.field, w.sent);
        for (qsizetype c = 0; c < calls.size() && tag >= 0; ++c) {
            const QString guess = guesses.at(c).value(tag);
            if (guess.isEmpty())
                continue;
            TransientQso q = withField(probe, false, Exchange::Call, calls.at(c));
            const LineWords written = words(withField(q, w.sent, w.field, guess));
            if (written.texts.size() == out.size()) {
                const QString& word = written.texts.at(k);
                if (std::none_of(w.wordValues.cbegin(), w.wordValues.cend(),
                                 [&](const QPair<QString, QString>& p) { return p.first == word; }))
                    w.wordValues << QPair<QString, QString>{word, guess};
            } else if (written.texts.size() == out.size() - 1 && k + 1 == out.size() && w.missingValue.isNull()) {
                w.missingValue = guess;
            }
        }
        const LineWords empty = words(withField(probe, w.sent, w.field, QString()));
        if (empty.texts.size() == out.size() &&
            std::none_of(w.wordValues.cbegin(), w.wordValues.cend(),
                         [&](const QPair<QString, QString>& p) { return p.first == empty.texts.at(k); }))
            w.wordValues << QPair<QString, QString>{empty.texts.at(k), QString()};
        // A word that is its own value needs no entry.
        w.wordValues.removeIf([](const QPair<QString, QString>& p) { return p.first == p.second; });
        const LineWords seven = words(withField(probe, w.sent, w.field, QStringLiteral("7")));
        static const QRegularExpression padded(QStringLiteral("^0+7$"));
        w.zeroPadded = seven.texts.size() == out.size() && padded.match(seven.texts.at(k)).hasMatch();
    }
    return out;
}

QString valueOfWord(const QsoLineWord& word, const QString& text)
{
    for (const QPair<QString, QString>& p : word.wordValues)
        if (p.first == text)
            return p.second;
    if (word.zeroPadded && text.size() > 1 && text.startsWith(u'0')) {
        qsizetype zeros = 0;
        while (zeros + 1 < text.size() && text.at(zeros) == u'0')
            ++zeros;
        if (std::all_of(text.cbegin() + zeros, text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return text.mid(zeros);
    }
    return text;
}

void learnColumnExtents(QList<QsoLineWord>& layout,
                        const std::function<QList<qsizetype>(const QsoLineWord&, const QString&)>& startsWith)
{
    // Longer than any column, and a number every line builder writes as it is; and a value
    // shorter than any column, which shows a column that is only as wide as its value.
    const QString longValue = QStringLiteral("1234567890123456"), shortValue = QStringLiteral("7");
    const qsizetype longSize = longValue.size();
    const auto unknown = [&layout] {
        for (QsoLineWord& w : layout)
            w.fieldWidth = -1;
    };
    for (qsizetype k = 0; k < layout.size(); ++k) {
        QsoLineWord& w = layout[k];
        w.fieldStart = w.column;
        w.fieldWidth = -1;
        w.rightAligned = false;
        if (w.field < 0)
            continue;
        const QList<qsizetype> starts = startsWith(w, longValue);
        if (starts.size() != layout.size() || starts.at(k) > w.column) {
            unknown();
            return;
        }
        const bool last = k + 1 == layout.size();
        if (starts.at(k) < w.column) {
            // Written whole from where the column starts, ending past where a short value ends.
            w.rightAligned = true;
            w.fieldStart = starts.at(k);
            w.fieldWidth = w.column + w.width - w.fieldStart;
        } else if (!last) {
            const QList<qsizetype> shortStarts = startsWith(w, shortValue);
            if (shortStarts.size() == layout.size() && shortStarts.at(k + 1) < layout.at(k + 1).column) {
                w.fieldWidth = 0;
                // With the value empty its word is gone (the next column's word is word k), or
                // a word of the builder's own stands for it ("-").
                const QList<qsizetype> emptyStarts = startsWith(w, QString());
                const qsizetype nextWord = emptyStarts.size() == layout.size() - 1 ? k
                                           : emptyStarts.size() == layout.size()   ? k + 1
                                                                                   : -1;
                if (nextWord < 0) {
                    unknown();
                    return;
                }
                w.emptyWidth =
                    std::max<qsizetype>(0, emptyStarts.at(nextWord) - (layout.at(k + 1).column - w.width));
            } else
                w.fieldWidth = longSize - (starts.at(k + 1) - layout.at(k + 1).column);
        } else {
            w.fieldWidth = w.width;
        }
    }
    // The words the builder writes on its own (the own call, a transmitter digit) stand at the
    // left of their columns, which reach to one blank before the next.
    for (qsizetype k = 0; k < layout.size(); ++k) {
        QsoLineWord& w = layout[k];
        if (w.fieldWidth < 0)
            w.fieldWidth = k + 1 < layout.size() ? layout.at(k + 1).fieldStart - 1 - w.fieldStart : w.width;
    }
    for (qsizetype k = 0; k < layout.size(); ++k) {
        QsoLineWord& w = layout[k];
        const qsizetype taken = w.fieldWidth == 0 ? w.width : w.fieldWidth;
        w.gapAfter = k + 1 < layout.size() ? layout.at(k + 1).fieldStart - w.fieldStart - taken : 1;
        if ((w.fieldWidth != 0 && w.fieldWidth < w.width) || w.gapAfter < 1) {
            unknown();
            return;
        }
    }
}

QString ownCall(const Log& log)
{
    const QString call = log.category().sentExchange.call().trimmed();
    if (!call.isEmpty())
        return call;
    return UserDefaults::standard().string(QStringLiteral("MyCall")).trimmed();
}

bool refuseWithoutOwnCall(const Log& log)
{
    if (!ownCall(log).isEmpty())
        return false;
    Alert alert;
    alert.messageText = QStringLiteral("Cannot export Cabrillo file.");
    alert.informativeText =
        QStringLiteral("The log has no own call. Type your call in Edit \u25B8 Preferences \u25B8 New Log "
                       "(\"My call\") or in the log's Sent Exchange window, then export again.");
    AlertPresenter::shared().runModal(alert);
    return true;
}

QString constructCabrilloContent(Log& log)
{
    constructStationNamesArray(log);
    const ContestRulesBase* rules = log.contestRules();
    // The own call stands on the CALLSIGN line, and in the QSO lines of QSOs logged before it
    // was set (the others carry the call they were logged with).
    const QString call = ownCall(log);
    ContestCategory category = log.category();
    category.sentExchange.setCall(call);
    const QList<PersistentQso>& qsos = log.persistentQsos();

    QString text;
    text.reserve(1024 + qsos.size() * 96);
    text += QLatin1String("START-OF-LOG: 3.0\n");
    text += createdByLine();
    const QString contest = cabrilloContestName(rules);
    line(text, QStringLiteral("CONTEST"), contest.isEmpty() ? QStringLiteral("Undefined") : contest);
    CabrilloCategoryLines::append(text, LogContestRules::cabrilloCategoryOf(category));
    if (category.operatorType != QLatin1String("Checklog"))
        line(text, QStringLiteral("CLAIMED-SCORE"),
             QString::number(log.score() ? log.score()->totalScore() : 0));
    appendMe(text, log.me());
    appendGridLocator(text, UserDefaults::standard().string(QStringLiteral("SentExchangeGrid")));
    appendOperators(text, log.operators(), category.hostCall);
    appendSummary(text, log.summary());
    log.timeTracker().appendOfftimesToCabrillo(text);

    std::shared_ptr<ContestRulesBase> plain;
    const ContestRulesBase* lineRules = qsoLineRules(log, plain);
    QsoWalk::forEach(qsos, [&](const PersistentQso& q) {
        if (!q.sentExchange.call().trimmed().isEmpty()) {
            lineRules->appendCabrillo(text, q);
            return;
        }
        TransientQso t = q;
        t.sentExchange.setCall(call);
        lineRules->appendCabrillo(text, t);
    });

    if (const CabrilloQtcSource* source = qtcSource(rules))
        source->appendCabrilloQtcs(text);
    text += QLatin1String("END-OF-LOG: \n");
    return text;
}

QString silentFileName(const QString& stationCall)
{
    QString name;
    name.reserve(stationCall.size() + 4);
    for (const QChar c : stationCall) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        name += plain ? c : QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("Cabrillo");
    return name + QStringLiteral(".cbr");
}

bool exportCabrillo(Log& log)
{
    if (refuseWithoutOwnCall(log))
        return false;
    if (log.score())
        log.score()->update(log);
    QString path =
        LogExportFile::chooseSaveFile(log, QStringLiteral("Export Cabrillo"), QStringLiteral("cbr"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".cbr");
    return LogExportFile::writeAtomically(path, constructCabrilloContent(log).toUtf8(),
                                          QStringLiteral("Cabrillo"));
}

bool silentlyExportCabrillo(Log& log, QString* path, QLError* error)
{
    if (refuseWithoutOwnCall(log)) {
        if (error)
            *error = QLError::make(QStringLiteral("Cannot export Cabrillo file."),
                                   QStringLiteral("The log has no own call."), 0);
        return false;
    }
    const QDir folder(AppFolders::applicationSupportFolder());
    const QString target = folder.filePath(silentFileName(ownCall(log)));
    // The name holds no separator, so the file is always directly inside the folder.
    Q_ASSERT(QFileInfo(target).absolutePath() == QFileInfo(folder.absolutePath()).absoluteFilePath());
    if (path)
        *path = target;
    return LogExportFile::writeAtomically(target, constructCabrilloContent(log).toUtf8(),
                                          QStringLiteral("Cabrillo"), error);
}

} // namespace CabrilloWriter
