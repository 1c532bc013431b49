#include "log/CabrilloImport.h"
#include "platform/AppInfo.h"

#include <algorithm>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "log/CabrilloWriter.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "model/Bands.h"
#include "model/CabrilloFields.h"
#include "model/QLConstants.h"
#include "model/QLRegex.h"
#include "model/StringUtilities.h"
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

// The words of a text: runs of characters other than white space.
QStringList wordsOf(const QString& text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words << text.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

double leadingDecimal(const QString& word)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(word);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

// Lines of the text: LF, CR and CR LF end a line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// The layout word of each word of a QSO value from the fifth on, by the columns the words stand
// in (a line with empty columns has fewer words than the layout). Empty when a word stands in
// no column of the layout or two words in one.
QList<qsizetype> wordsByColumn(const QString& value, const QList<CabrilloWriter::QsoLineWord>& layout)
{
    static const QRegularExpression wordPattern(QStringLiteral("\\S+"));
    QList<qsizetype> out;
    qsizetype timeEnd = -1;
    int index = 0;
    for (const QRegularExpressionMatch& m : wordPattern.globalMatch(value)) {
        if (index++ < 4) {
            timeEnd = m.capturedEnd(0);
            continue;
        }
        const qsizetype start = m.capturedStart(0) - timeEnd, end = m.capturedEnd(0) - timeEnd;
        qsizetype found = -1;
        for (qsizetype k = 0; k < layout.size(); ++k) {
            const CabrilloWriter::QsoLineWord& w = layout.at(k);
            if (start < w.column + w.width && w.column < end) {
                if (found >= 0)
                    return {};
                found = k;
            }
        }
        if (found < 0 || out.contains(found))
            return {};
        out << found;
    }
    return out;
}

// A control character other than tab: not a word separator, and the writer writes a blank for it.
bool holdsControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c != u'\t' && c.category() == QChar::Other_Control; });
}

QString bandLetterName(uint band, bool run)
{
    if (!Bands::hfContestBands().contains(band))
        return {};
    return QString::number(band) + (run ? u'A' : u'B');
}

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

CabrilloImport::Parsed CabrilloImport::parse(Log& log, const QString& text)
{
    Parsed out;
    LogContents& c = out.contents;
    c.category = log.category();
    c.category.hostCall = QStringLiteral("");
    c.event = log.contestEvent();
    const QString empty = QStringLiteral("");
    c.me = Me{empty, empty, empty, empty, empty, empty, empty, empty, empty, empty};
    c.summary = log.summary();
    c.summary.soapbox = QString(); // absent until a SOAPBOX line gives one (even an empty one)
    c.summary.nextSerialNumber = 1;

    // The exchange words stand where the contest's line builder writes them.
    const QList<CabrilloWriter::QsoLineWord> lineWords = CabrilloWriter::qsoLineWords(log);
    qsizetype needed = 4;
    for (qsizetype i = 0; i < lineWords.size(); ++i)
        if (lineWords.at(i).field >= 0)
            needed = 4 + i + 1;

    // Words the line builder writes after the last exchange field on its own (the transmitter
    // digit). This program writes them on every line, so in a file it wrote the line's last word
    // is such a word even where an empty column before it leaves the line a word short; files of
    // other programs may leave them out.
    qsizetype trailingWords = lineWords.size() - (needed - 4);
    const bool writtenHere =
        text.contains(QStringLiteral("\nCREATED-BY: ") + QString::fromLatin1(AppInfo::applicationName) + u' ') ||
        text.startsWith(QStringLiteral("CREATED-BY: ") + QString::fromLatin1(AppInfo::applicationName) + u' ');
    if (!writtenHere)
        trailingWords = 0;

    QStringList address, soapbox;
    QStringList stationWords; // per QSO, the word after the received exchange (may be empty)
    bool haveContestStart = false;
    QDateTime earliestQso; // the contest starts on the day of the earliest QSO, in any line order
    const auto diagnose = [&out](const QString& line) {
        out.diagnostics << QStringLiteral("CabrilloImport::parse %1").arg(line);
    };
    const auto skipQso = [&](const QString& why, const QString& value) {
        diagnose(QStringLiteral("%1: %2").arg(why, value));
        out.skippedQsoLines++;
    };

    const QStringList lines = splitLines(text);
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const QString& line = lines.at(lineIndex);
        const qsizetype colon = line.indexOf(u':');
        if (line.isEmpty() || colon < 0)
            continue;
        const QString keyword = line.left(colon).toUpper();
        if (!keywords().contains(keyword)) {
            diagnose(QStringLiteral("Ignoring unhandled tag %1.").arg(keyword));
            continue;
        }
        if (keyword == u"END-OF-LOG")
            break;
        const QString value = StringUtilities::trimBlanksAndTabs(QStringView(line).mid(colon + 1)).toString();
        if (keyword == u"ADDRESS") {
            address << value;
            continue;
        }
        if (keyword == u"SOAPBOX") {
            // Taken as written after "SOAPBOX: ": the export cuts a long soapbox line into
            // parts of 75 characters, and a blank at either end of a part is the operator's.
            QStringView raw = QStringView(line).mid(colon + 1);
            if (raw.startsWith(u' '))
                raw = raw.mid(1);
            while (raw.endsWith(u'\r') || raw.endsWith(u'\n'))
                raw.chop(1);
            soapbox << raw.toString();
            continue;
        }
        if (value.isEmpty())
            continue;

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
        } else if (keyword == u"CATEGORY-OVERLAY") {
            c.category.overlay = capitalizedWords(value);
        } else if (keyword == u"CATEGORY-BAND") {
            c.category.band = Bands::categoryBandNameForCabrilloBand(value);
        } else if (keyword == u"CATEGORY-MODE") {
            c.category.mode = QLConstants::categoryModeNameFromCabrilloText(value);
        } else if (keyword == u"CERTIFICATE") {
            c.summary.certificate = value == u"YES";
        } else if (keyword == u"CLAIMED-SCORE") {
            out.statusLines << QStringLiteral("Claimed score = %1").arg(value);
        } else if (keyword == u"CREATED-BY") {
            out.statusLines << QStringLiteral("Importing Cabrillo file created by %1.").arg(value);
        } else if (keyword == u"CLUB") {
            c.me.clubName = value;
        } else if (keyword == u"EMAIL") {
            c.me.email = value;
        } else if (keyword == u"LOCATION") {
            c.me.location = value;
        } else if (keyword == u"NAME") {
            c.me.name = value;
        } else if (keyword == u"ADDRESS-CITY") {
            c.me.city = value;
        } else if (keyword == u"ADDRESS-STATE-PROVINCE") {
            c.me.state = value;
        } else if (keyword == u"ADDRESS-POSTALCODE") {
            c.me.postalCode = value;
        } else if (keyword == u"ADDRESS-COUNTRY") {
            c.me.country = value;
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
        } else if (keyword == u"QSO") {
            if (holdsControlCharacter(value)) {
                out.statusLines << QStringLiteral("Line %1 of the Cabrillo file holds a control character; "
                                                  "its QSO was not imported.")
                                       .arg(lineIndex + 1);
                skipQso(QStringLiteral("Control character in QSO record"), value);
                continue;
            }
            QStringList words = wordsOf(value);
            QString exchangeText = value;
            QString trailingStationWord;
            if (trailingWords == 1 && words.size() > 5 && words.size() - 4 < lineWords.size()) {
                // Our own line a word short: its last word is the transmitter digit.
                trailingStationWord = words.takeLast();
                exchangeText = value.left(value.lastIndexOf(trailingStationWord));
            }
            // With every column filled the words stand in the layout's order; with empty columns
            // each word goes by the column it stands in.
            QList<qsizetype> placed;
            if (words.size() < needed && words.size() >= 4)
                placed = wordsByColumn(exchangeText, lineWords);
            if (words.size() < needed && (words.size() <= 4 || placed.size() != words.size() - 4)) {
                skipQso(QStringLiteral("Too few fields in QSO record"), value);
                continue;
            }
            // Empty columns may leave any word out but the call worked.
            if (!placed.isEmpty() && std::none_of(placed.cbegin(), placed.cend(), [&](qsizetype k) {
                    return !lineWords.at(k).sent && lineWords.at(k).field == 0;
                })) {
                skipQso(QStringLiteral("No received call in QSO record"), value);
                continue;
            }
            if (value.contains(u'^')) {
                skipQso(QStringLiteral("A QSO record may not hold \"^\""), value);
                continue;
            }
            const QDateTime time = CabrilloFields::dateTimeFromWords(words.at(2), words.at(3));
            if (!time.isValid()) {
                skipQso(QStringLiteral("Bad date or time in QSO record"), value);
                continue;
            }
            PersistentQso q;
            bool frequencyOk = false;
            const quint64 hz = CabrilloFields::frequencyForWord(words.at(0), &frequencyOk);
            if (!frequencyOk)
                diagnose(
                    QStringLiteral("Unknown frequency or band %1 in QSO record: %2").arg(words.at(0), value));
            q.mainReceiveFrequency = q.subReceiveFrequency = hz;
            q.setTransmitFrequency(hz);
            q.setModeKeepingReports(QLConstants::qsoModeNameFromCabrilloMode(words.at(1)));
            q.timeStamp = time;
            q.notes = QStringLiteral("");
            q.operatorCall = QStringLiteral("");
            // The first QSO line sets the start's day; a QSO line earlier in time than every
            // line before it moves it back, so that the file's order (which the export does not
            // keep: it writes in time order) does not change the contest period.
            if ((!haveContestStart || time < earliestQso) && c.event.startDate.isValid()) {
                const QTime startTime = c.event.startDate.toUTC().time();
                c.event.startDate =
                    QDateTime(time.date(), QTime(startTime.hour(), startTime.minute()), QTimeZone::utc());
            }
            if (!haveContestStart || time < earliestQso)
                earliestQso = time;
            haveContestStart = true;
            const auto take = [&](qsizetype layoutIndex, const QString& word) {
                const CabrilloWriter::QsoLineWord& w = lineWords.at(layoutIndex);
                if (w.field >= 0)
                    (w.sent ? q.sentExchange : q.receivedExchange).setText(Exchange::Field(w.field), word);
            };
            QString stationWord;
            if (placed.isEmpty()) {
                for (qsizetype i = 0; i + 4 < needed; ++i)
                    take(i, words.at(4 + i));
                stationWord = needed < words.size() ? words.at(needed) : QString();
            } else {
                for (qsizetype i = 0; i < placed.size(); ++i)
                    take(placed.at(i), words.at(4 + i));
            }
            if (!trailingStationWord.isNull())
                stationWord = trailingStationWord;
            stationWords << stationWord;
            c.qsos.append(q);
        }
    }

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
    for (qsizetype i = 0; i < c.qsos.size(); ++i)
        c.qsos[i].stationName = stationWords.at(i).isEmpty() ? base : base + u'-' + stationWords.at(i);

    const QString passHost = UserDefaults::standard().string(runPounceHostCallKey()).trimmed();
    if (!passHost.isEmpty() && passHost.compare(c.category.hostCall, Qt::CaseInsensitive) == 0)
        guessRunPounceFlagAndStationName(c.qsos, c.category.hostCall);

    if (out.skippedQsoLines > 0)
        out.statusLines << QStringLiteral(
                               "Skipped %1 QSO line(s) of the Cabrillo file that could not be read.")
                               .arg(out.skippedQsoLines);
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

bool CabrilloImport::doCabrilloFileImport(Log& log, const QString& text)
{
    if (!checkContestAndVersion(log, text))
        return false;
    const Parsed parsed = parse(log, text);
    for (const QString& d : parsed.diagnostics)
        qCInfo(lcCabrilloImport, "%s", qUtf8Printable(d));
    for (const QString& line : parsed.statusLines)
        StatusLog::shared().informUser(line, true);

    // A file of which no QSO line could be read never takes the place of the log's QSOs.
    const qsizetype kept = log.persistentQsos().size();
    if (parsed.contents.qsos.isEmpty() && (parsed.skippedQsoLines > 0 || kept > 0)) {
        Alert alert;
        alert.messageText = kCannotImport;
        alert.informativeText =
            QStringLiteral("No QSO line of the file could be read (%1 refused). The log keeps its %2 QSO(s).")
                .arg(parsed.skippedQsoLines)
                .arg(kept);
        StatusLog::shared().informUser(alert.messageText + u' ' + alert.informativeText, true);
        AlertPresenter::shared().runModal(alert);
        return false;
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

    QLError error;
    if (!log.replaceContents(parsed.contents, &error)) {
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
        AlertPresenter::shared().showError(error);
        return false;
    }
    if (takeGrid)
        defaults.setString(QStringLiteral("SentExchangeGrid"), parsed.gridLocator);
    return true;
}

bool CabrilloImport::importCabrilloFileAtPath(Log& log, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Alert alert;
        alert.messageText = kCannotImport;
        alert.informativeText =
            QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString());
        AlertPresenter::shared().runModal(alert);
        return false;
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
        return false;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (!doCabrilloFileImport(log, text))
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
