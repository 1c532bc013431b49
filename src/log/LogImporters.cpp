/*
 * Reads QSOs from Cabrillo, ADIF and WRTC text and brings them into an open log. Each parser is a
 * pure step from text and a setup record to a Result, which gathers the QSOs, diagnostics and a
 * count of skipped lines, and does not touch the log. The import functions around them find the
 * file, read it, fetch the setup from the settings or the log, and then either merge the QSOs or
 * replace those in the log. One bad line does not stop a parser; a contest mismatch in a WSJT-X
 * file refuses the whole file.
 */
#include "log/LogImporters.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTimeZone>

#include "contest/ContestRulesBase.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/CsvExport.h"
#include "log/Log.h"
#include "log/LogContents.h"
#include "log/LogExportFile.h"
#include "model/CabrilloFields.h"
#include "model/EntryFieldTags.h"
#include "model/QLConstants.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace LogImporters {

namespace {

// The text's lines, broken at "\r\n", "\r" or "\n".
QStringList lines(const QString& text)
{
    // The rest after the last break is appended even if empty: "a\r\nb\n" gives "a", "b" and "".
    // The parsers pass over empty lines, so this does no harm.
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        out.append(text.mid(start, i - start));
        // Steps over the "\n" of a "\r\n" pair, which would otherwise give an empty line between
        // every two.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    out.append(text.mid(start));
    return out;
}

// The words of a text between runs of white space.
QStringList words(const QString& text)
{
    QStringList out;
    qsizetype start = -1;
    // The loop runs one step past the end, and that step counts as blank, so a word that reaches
    // the end of the text is closed too. A start of -1 means no word is open.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text.at(i).isSpace();
        if (blank && start >= 0) {
            out.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

// A QSO line prepared for reading: the colon after "QSO" made a blank and a blank appended;
// null for a line that is no QSO line.
QString prepared(const QString& line)
{
    if (!line.startsWith(u"QSO:"))
        return {};
    // Blanking the colon keeps the word positions fixed when no space follows it: "QSO:14025 CW"
    // and "QSO: 14025 CW" both have 14025 as word 1.
    QString text = line;
    text[3] = u' ';
    return text + u' ';
}
// Its words: word 0 is "QSO" and word 1 the frequency. Empty for a line that is no QSO line.
QStringList preparedWords(const QString& line)
{
    return words(prepared(line));
}

// A UTC time from a date and a time text in the given formats; invalid when either is not.
QDateTime utcTime(const QString& date, const QString& dateFormat, const QString& time, const QString& timeFormat)
{
    const QDate d = QDate::fromString(date, dateFormat);
    const QTime t = QTime::fromString(time, timeFormat);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, QTimeZone::utc());
}

void setFrequency(TransientQso& q, quint64 hz)
{
    // One frequency is read, and both receivers and the transmitter get it.
    q.mainReceiveFrequency = q.subReceiveFrequency = hz;
    q.setTransmitFrequency(hz);
}

// The Cabrillo frequency word; a word naming no frequency gives 0 Hz and a diagnostic.
void setCabrilloFrequency(TransientQso& q, const QString& word, const QString& line, Result& result)
{
    bool ok = false;
    const quint64 hz = CabrilloFields::frequencyForWord(word, &ok);
    if (!ok)
        result.diagnostics << QStringLiteral("Unknown frequency %1 in QSO: %2").arg(word, line);
    setFrequency(q, hz);
}

// The Cabrillo date and time words; false (with a diagnostic and the line counted) when they
// name no time.
bool setCabrilloTime(TransientQso& q, const QString& date, const QString& time, const QString& line,
                     Result& result)
{
    q.timeStamp = CabrilloFields::dateTimeFromWords(date, time);
    if (q.timeStamp.isValid())
        return true;
    result.diagnostics << QStringLiteral("Unreadable time in QSO: %1").arg(line);
    ++result.skippedLines;
    return false;
}

// The frequency, mode, date and time words a Cabrillo QSO line starts with (after "QSO:");
// false when they name no time.
bool readCabrilloLineStart(TransientQso& q, const QStringList& w, const QString& line, Result& result)
{
    // Reads words 1 to 4, so callers must have checked the word count first. An unknown frequency
    // does not reject the line, only an unreadable time does.
    setCabrilloFrequency(q, w[1], line, result);
    q.setModeKeepingReports(QLConstants::qsoModeNameFromCabrilloMode(w[2]));
    return setCabrilloTime(q, w[3], w[4], line, result);
}

QString adifValue(const QString& token)
{
    // Takes what follows the first ">", so "<CALL:5>K1ABC" gives "K1ABC". The length in the tag is
    // not used. A token without ">" gives a null string.
    const qsizetype at = token.indexOf(u'>');
    return at < 0 ? QString() : token.mid(at + 1);
}

QDateTime adifTime(const QString& date, QString time)
{
    if (time.size() == 4)
        time += QStringLiteral("00"); // ADIF allows HHMM
    // The sizes are checked after the seconds are added, so "1234" passes as "123400" while "123"
    // gives an invalid time.
    if (date.size() != 8 || time.size() != 6)
        return {};
    return utcTime(date, QStringLiteral("yyyyMMdd"), time, QStringLiteral("HHmmss"));
}

// Quoting comes last so that the quotes enclose the neutralised text.
QString csvValue(const QString& value) { return CsvExport::quoted(CsvExport::neutralised(value)); }

} // namespace

quint64 decimalHertz(const QString& text, int digits, bool* ok)
{
    // At most nine whole digits are taken, which keeps the scaled result well inside 64 bits for
    // the 3 and 6 digits used here. "14" and "14." match; ".5", "-1" and "14,025" do not.
    static const QRegularExpression decimal(QStringLiteral("^(\\d{1,9})(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = decimal.match(text.trimmed());
    if (ok)
        *ok = m.hasMatch();
    if (!m.hasMatch())
        return 0;
    quint64 scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    // The fraction is cut or filled with zeros to exactly the wanted digits and read as a whole
    // number, which avoids rounding in floating point. "14.0255" with 6 digits gives "025500", so
    // 14 * 1000000 + 25500 = 14025500 Hz.
    const QString fraction = m.captured(2).left(digits).leftJustified(digits, u'0');
    return m.captured(1).toULongLong() * scale + (digits ? fraction.toULongLong() : 0);
}

// Reads QSO lines whose words stand in one fixed order; kind decides just which exchange field
// words 7 and 10 go to.
Result parseFixedLayoutCabrillo(const QString& text, LineKind kind)
{
    Result result;
    for (QString line : lines(text)) {
        // "X-QSO:" lines are read like plain "QSO:" lines, and nothing in the result tells them
        // apart.
        if (line.startsWith(u"X-QSO:"))
            line.replace(0, 6, QStringLiteral("QSO:"));
        const QStringList w = preparedWords(line);
        if (w.isEmpty())
            continue;
        // Word 11 is the last one read, so 12 are needed. Such a line gets a diagnostic but is not
        // counted in skippedLines, which stands for unreadable times.
        if (w.size() < 12) {
            result.diagnostics << QStringLiteral("Missing field in QSO: %1").arg(prepared(line));
            continue;
        }
        TransientQso q;
        if (!readCabrilloLineStart(q, w, line, result))
            continue;
        q.sentExchange.setCall(w[5]);
        q.sentExchange.setReport(w[6]);
        // The sent word goes to the grid for Grid and to the info field for the other kinds. Info
        // and Serial put it in the serial as well.
        if (kind == LineKind::Grid) {
            q.sentExchange.setGrid(w[7]);
        } else {
            q.sentExchange.setInfo(w[7]);
            if (kind == LineKind::Info || kind == LineKind::Serial)
                q.sentExchange.setSerial(w[7]);
        }
        q.receivedExchange.setCall(w[8]);
        q.receivedExchange.setReport(w[9]);
        switch (kind) {
        case LineKind::Zone: q.receivedExchange.setZone(w[10]); break;
        case LineKind::Info: q.receivedExchange.setInfo(w[10]); break;
        case LineKind::Serial: q.receivedExchange.setSerial(w[10]); break;
        case LineKind::Grid: q.receivedExchange.setGrid(w[10]); break;
        }
        q.flags = 0;
        // Word 11 is the transmitter number: 0 marks a run QSO, another number a pounce QSO. A
        // word that is no number reads as 0.
        q.setIsPounceQso(w[11].toInt() != 0);
        // The number is appended to the sent call, so "K1ABC" with transmitter 1 becomes station
        // "K1ABC1".
        q.stationName = w[5] + w[11];
        q.notes = QString();
        result.qsos.append(q);
    }
    return result;
}

Result parseWinterFieldDayCabrillo(const QString& text)
{
    Result result;
    for (const QString& line : lines(text)) {
        const QStringList w = preparedWords(line);
        // Lines that are no QSO lines have no words and drop out here, as do short ones; neither
        // leaves a diagnostic.
        if (w.size() < 11)
            continue;
        TransientQso q;
        if (!readCabrilloLineStart(q, w, line, result))
            continue;
        // This layout carries no reports: each call is followed by the check and info words, 5 to
        // 7 for the sent side and 8 to 10 for the received side.
        q.sentExchange.setCall(w[5]);
        q.sentExchange.setCheck(w[6]);
        q.sentExchange.setInfo(w[7]);
        q.receivedExchange.setCall(w[8]);
        q.receivedExchange.setCheck(w[9]);
        q.receivedExchange.setInfo(w[10]);
        result.qsos.append(q);
    }
    return result;
}

FieldDaySetup FieldDaySetup::fromSettings()
{
    const UserDefaults& d = UserDefaults::standard();
    FieldDaySetup s;
    s.clubCall = d.string(fieldDayClubCallKey());
    s.firstOperatorCall = d.string(fieldDayFirstOperatorKey());
    s.secondOperatorCall = d.string(fieldDaySecondOperatorKey());
    // The sent check and info are replaced only by a stored value; otherwise the setup keeps its
    // own defaults. The calls are taken in any case and may be empty.
    if (d.hasStoredValue(fieldDaySentCheckKey()))
        s.sentCheck = d.string(fieldDaySentCheckKey());
    if (d.hasStoredValue(fieldDaySentInfoKey()))
        s.sentInfo = d.string(fieldDaySentInfoKey());
    return s;
}

// Walks through the text word by word and ignores line breaks. A record opens at its Call tag and
// closes at <eor>, so fields before Call and a last record without <eor> are dropped. Because the
// text is split at white space, only the first word of a value is kept.
Result parseFieldDayAdif(const QString& text, const FieldDaySetup& setup)
{
    static const QList<std::pair<QString, quint64>> bandFrequencies = {
        {QStringLiteral("160M"), 1800000},  {QStringLiteral("80M"), 3500000},   {QStringLiteral("40M"), 7000000},
        {QStringLiteral("20M"), 14000000},  {QStringLiteral("15M"), 21000000},  {QStringLiteral("10M"), 28000000},
    };
    Result result;
    const QStringList tokens = words(text);
    bool inRecord = false;
    TransientQso q;
    QString date, time, band;
    bool hasFrequency = false;
    // Tags are compared without regard to case (ADIF's own rule).
    const auto starts = [](const QString& token, const char* a, const char* b) {
        // Comparing the beginning leaves the length in the tag open, so "<Call:5>K1ABC" and
        // "<CALL:4>K1AB" both match. Longer tag names with the same beginning match as well.
        return token.startsWith(QLatin1String(a), Qt::CaseInsensitive) ||
               token.startsWith(QLatin1String(b), Qt::CaseInsensitive);
    };
    for (const QString& token : tokens) {
        if (!inRecord) {
            if (!starts(token, "<Call", "<CALL"))
                continue;
            inRecord = true;
            // Everything gathered for a record is reset here, so a field missing from this record
            // cannot be filled from the one before.
            q = TransientQso();
            q.sentExchange = Exchange();
            q.receivedExchange = Exchange();
            q.sentExchange.setCall(setup.clubCall);
            q.sentExchange.setCheck(setup.sentCheck);
            q.sentExchange.setInfo(setup.sentInfo);
            q.receivedExchange.setCall(adifValue(token));
            date.clear();
            time.clear();
            band.clear();
            hasFrequency = false;
            continue;
        }
        const QString value = adifValue(token);
        if (starts(token, "<QSO_Date", "<QSO_DATE")) {
            date = value;
        } else if (starts(token, "<Time_On", "<TIME_ON")) {
            time = value;
        } else if (starts(token, "<Mode", "<MODE")) {
            // The values are compared exactly, case included. An unexpected mode leaves a
            // diagnostic and the record stays, with the mode it had.
            if (value == u"SSB" || value == u"CW" || value == u"FM")
                q.setModeKeepingReports(value);
            else if (value == u"DIG" || value == u"FT8" || value == u"MFSK")
                q.setModeKeepingReports(QStringLiteral("Data"));
            else
                result.diagnostics << QStringLiteral("Unexpected mode = %1 at %2").arg(value, time);
        } else if (starts(token, "<Freq", "<FREQ")) {
            bool ok = false;
            // The value is in MHz, so 6 decimals give Hz: "7.0351" becomes 7035100.
            const quint64 hz = decimalHertz(value, 6, &ok);
            if (!ok)
                result.diagnostics << QStringLiteral("Unknown frequency %1 at %2").arg(value, time);
            q.mainReceiveFrequency = hz;
            q.setTransmitFrequency(hz);
            // A Freq tag takes precedence over Band wherever the two stand in the record.
            hasFrequency = true;
        } else if (starts(token, "<Band", "<BAND")) {
            band = value;
        } else if (starts(token, "<Class", "<APP_N1MM_EXCHANGE1")) {
            q.receivedExchange.setCheck(value);
        } else if (starts(token, "<ARRL_Sect", "<ARRL_SECT")) {
            q.receivedExchange.setInfo(value);
        } else if (token.startsWith(u"<My_Name", Qt::CaseInsensitive)) {
            // Only the presence of this tag counts, and its value is not read. It picks the first
            // operator and STATION_CALLSIGN the second; when a record has both, the later one
            // decides.
            q.operatorCall = q.stationName = setup.firstOperatorCall;
        } else if (token.startsWith(u"<STATION_CALLSIGN", Qt::CaseInsensitive)) {
            q.operatorCall = q.stationName = setup.secondOperatorCall;
        } else if (token.compare(u"<eor>", Qt::CaseInsensitive) == 0) {
            inRecord = false;
            // The band is looked up only now because the tags may come in any order. The name must
            // equal a table entry exactly, so "20M" gives 14000000; one not in the table gives 0
            // Hz and a diagnostic.
            if (!hasFrequency) {
                quint64 hz = 0;
                bool known = false;
                for (const auto& [name, edge] : bandFrequencies)
                    if (name == band) {
                        hz = edge;
                        known = true;
                    }
                if (!known)
                    result.diagnostics << QStringLiteral("Failed to handle band named %1").arg(band);
                q.mainReceiveFrequency = hz;
                q.setTransmitFrequency(hz);
            }
            // Date and time are joined at the end of the record for the same reason.
            q.timeStamp = adifTime(date, time);
            if (!q.timeStamp.isValid()) {
                result.diagnostics << QStringLiteral("Unreadable time %1 %2 for %3")
                                          .arg(date, time, q.receivedExchange.call());
                ++result.skippedLines;
                // The record is already closed, so the search for the next Call tag goes on
                // normally.
                continue;
            }
            result.qsos.append(q);
        }
    }
    return result;
}

WrtcSetup WrtcSetup::fromSettings()
{
    const UserDefaults& d = UserDefaults::standard();
    WrtcSetup s;
    s.firstStationCall = d.string(wrtcFirstStationKey());
    s.secondStationCall = d.string(wrtcSecondStationKey());
    return s;
}

QString wrtcSideFileHeader()
{
    return QStringLiteral("Index,UTC,Freq,Mode,Stn,SentCall,SendRST,SentZone,RcvdCall,RcvdRST,RcvdInfo,QSOPoints,"
                          "Bearing,Mult,Cross,Dupe,Notes\n");
}

// Reads one QSO per line and, in step with it, writes one row of the CSV side file. A line skipped
// for its time appears in neither.
Result parseWrtc2018(const QString& text, const WrtcSetup& setup)
{
    Result result;
    // The header is set first, so the side file has it even when no QSO was read.
    result.sideFile = wrtcSideFileHeader();
    for (const QString& line : lines(text)) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList w = words(line);
        // Words 0 to 12 are read by index below, so 13 are needed. Shorter lines, such as empty
        // ones, are passed over silently.
        if (w.size() < 13)
            continue;
        TransientQso q;
        bool ok = false;
        // The value is in kHz, so 3 decimals give Hz: "14025.5" becomes 14025500.
        const quint64 hz = decimalHertz(w[1], 3, &ok);
        if (!ok)
            result.diagnostics << QStringLiteral("Unknown frequency %1 in QSO: %2").arg(w[1], line);
        setFrequency(q, hz);
        // Any mode word other than "CW" is taken as SSB.
        q.setModeKeepingReports(w[2] == u"CW" ? QStringLiteral("CW") : QStringLiteral("SSB"));
        QDateTime t = utcTime(w[3], QStringLiteral("dd-MM-yy"), w[4], QStringLiteral("HH:mm"));
        // Qt reads the two-digit year "18" as 1918; adding 100 years makes it 2018. An invalid
        // time is left for the check that follows.
        if (t.isValid() && t.date().year() < 2000)
            t = t.addYears(100); // two-digit years are of this century
        if (!t.isValid()) {
            result.diagnostics << QStringLiteral("Unreadable time in QSO: %1").arg(line);
            ++result.skippedLines;
            continue;
        }
        q.timeStamp = t;
        q.stationName = w[5];
        q.sentExchange.setCall(w[6]);
        q.sentExchange.setReport(w[7]);
        q.sentExchange.setInfo(w[8]);
        q.receivedExchange.setCall(w[9]);
        q.receivedExchange.setReport(w[10]);
        q.receivedExchange.setInfo(w[11]);
        // Joining the words again turns each run of blanks in the notes into a single one.
        q.notes = w.mid(12).join(u' ');
        q.flags = 0;
        result.qsos.append(q);

        // The bearing is taken from the station that sent: the first when word 6 is its call, the
        // second for any other call or when no first call is set.
        const QLLocation& from = !setup.firstStationCall.isEmpty() && w[6] == setup.firstStationCall
                                     ? setup.firstStation
                                     : setup.secondStation;
        // Stays empty without a location guess, but the column is still written so that the later
        // ones keep their place.
        QString bearing;
        if (setup.guessLocation)
            if (const std::optional<QLLocation> to = setup.guessLocation(q))
                bearing = QString::asprintf("%.1f", to->bearingFromLocation(from));
        // The order of the values must match wrtcSideFileHeader column by column, 17 in all. Words
        // 3 and 4 are missing from the loop because they went into the UTC column.
        QStringList values{csvValue(w[0]), t.toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
        for (int i : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12})
            values << csvValue(w[i]);
        values << bearing;
        // The columns after the words stand at fixed places of the line.
        const bool reachesCross = line.size() >= 97;
        // These columns may be blank, which would shift a count by words, so they are cut from the
        // raw line by position. Index 96 is the last character read for Cross, hence the 97; a
        // shorter line leaves both columns empty.
        values << csvValue(reachesCross ? line.mid(90, 5) : QString());
        values << csvValue(reachesCross ? line.mid(96, 1) : QString());
        values << csvValue(line.size() >= 100 ? line.mid(98, 1) : QString());
        // Commas in the notes become semicolons before the value is quoted.
        values << csvValue(line.size() >= 102 ? line.mid(100).replace(u',', u';') : QString());
        result.sideFile += values.join(u',') + u'\n';
    }
    return result;
}

// Expects a whole record on one line, unlike the Field Day reader, and takes any order of tags
// within it. The mode is "Data" for every QSO; the mode named in the file goes to the notes.
Result parseWsjtxAdif(const QString& text, const WsjtxSetup& setup)
{
    Result result;
    const bool fieldDay = setup.contestId == u"ARRL-FD";
    for (const QString& line : lines(text)) {
        if (line.isEmpty() || line.startsWith(u"WSJT-X") || line.startsWith(u"<EOH"))
            continue;
        TransientQso q;
        q.setModeKeepingReports(QStringLiteral("Data"));
        q.sentExchange = Exchange();
        q.receivedExchange = Exchange();
        q.notes = QString();
        QString date, time;
        for (const QString& token : line.split(u' ')) {
            const qsizetype at = token.indexOf(u'>');
            // Skips tokens without a tag as well as tags without a value, such as "<RST_SENT:0>"
            // or "<eor>". Repeated blanks split into empty tokens, which end here too.
            if (at < 0 || at + 1 >= token.size())
                continue;
            const QString value = token.mid(at + 1);
            const QString tag = token.left(at).toUpper();
            // The tag is in upper case by now, and the colon in each name makes the match exact:
            // "<MODE:" does not match a longer tag name.
            const auto is = [&tag](const char* name) { return tag.startsWith(QLatin1String(name)); };
            if (is("<CALL:")) {
                q.receivedExchange.setCall(value);
            } else if (is("<GRIDSQUARE:")) {
                // A log whose entry line has no grid field would not show the grid, so it is kept
                // in the notes instead.
                if (setup.gridInEntry)
                    q.receivedExchange.setGrid(value);
                else
                    q.notes += value + u' ';
            } else if (is("<MODE:") || is("<SUBMODE:")) {
                q.notes += value + u' ';
            } else if (is("<RST_SENT:")) {
                q.sentExchange.setReport(value);
            } else if (is("<RST_RCVD:")) {
                q.receivedExchange.setReport(value);
            } else if (is("<FREQ:")) {
                bool ok = false;
                const quint64 hz = decimalHertz(value, 6, &ok);
                if (!ok)
                    result.diagnostics << QStringLiteral("Unknown frequency %1 in record: %2").arg(value, line);
                setFrequency(q, hz);
                q.setModeKeepingReports(QStringLiteral("Data"));
            } else if (is("<QSO_DATE_OFF:")) {
                date = value;
            } else if (is("<TIME_OFF:")) {
                time = value;
            } else if (is("<STATION_CALLSIGN:")) {
                q.sentExchange.setCall(value);
            } else if (is("<OPERATOR:")) {
                q.operatorCall = value;
            } else if (is("<MY_GRIDSQUARE:")) {
                q.sentExchange.setGrid(value);
            } else if (is("<CONTEST_ID:")) {
                // WSJT-X names Field Day differently from the log's contest ID, so the name is
                // translated before the comparison.
                const QString contest = value == u"ARRL-FIELD-DAY" ? QStringLiteral("ARRL-FD") : value;
                if (contest != setup.contestId) {
                    // A mismatch refuses the whole file, so QSOs already read from earlier lines
                    // are thrown away. Lines without this tag are not checked.
                    result.qsos.clear();
                    result.refusal = QStringLiteral("Cannot import WSJT-X adif with contest_id %1 into log with "
                                                    "contest ID %2.")
                                         .arg(contest, setup.contestId);
                    return result;
                }
            } else if (is("<CLASS:")) {
                q.receivedExchange.setCheck(value);
            } else if (is("<ARRL_SECT:")) {
                q.receivedExchange.setInfo(value);
            }
        }
        // In Field Day the log's own sent exchange replaces everything the line gave for the sent
        // side, call and report included. It must come before the report check below, which fills
        // a report still empty with "--".
        if (fieldDay)
            q.sentExchange = setup.sentExchange;
        if (q.sentExchange.report().isEmpty())
            q.sentExchange.setReport(QStringLiteral("--"));
        if (q.receivedExchange.report().isEmpty())
            q.receivedExchange.setReport(QStringLiteral("--"));
        // Both sizes are checked first, so an HHMM time is not accepted here. The record is then
        // left out with a diagnostic, but not counted in skippedLines.
        q.timeStamp = date.size() == 8 && time.size() == 6
                          ? utcTime(date, QStringLiteral("yyyyMMdd"), time, QStringLiteral("HHmmss"))
                          : QDateTime();
        if (!q.timeStamp.isValid()) {
            result.diagnostics << QStringLiteral("mergeWSJTXADIFFile Unable to create timestamp from %1").arg(date + time);
            continue;
        }
        result.qsos.append(q);
    }
    return result;
}

Result parseRoverLog(const QString& text)
{
    Result result;
    for (const QString& line : lines(text)) {
        const QStringList w = preparedWords(line);
        // Nine words are enough for this layout, which has no reports: a call and a grid for the
        // sent side, then the same for the received side.
        if (w.size() < 9)
            continue;
        TransientQso q;
        if (!readCabrilloLineStart(q, w, line, result))
            continue;
        q.sentExchange.setCall(w[5]);
        q.sentExchange.setGrid(w[6]);
        q.receivedExchange.setCall(w[7]);
        q.receivedExchange.setGrid(w[8]);
        result.qsos.append(q);
    }
    return result;
}

// ---- actions ----

namespace {

QString fileFor(Log& log, const QString& path, const QString& title, const QStringList& suffixes)
{
    // A null path asks the operator. An empty path that is not null is handed back as it is, and
    // the callers stop on it as they do on a cancelled choice.
    if (!path.isNull())
        return path;
    return LogExportFile::chooseOpenFile(log, title, suffixes);
}

const QStringList& cabrilloSuffixes()
{
    static const QStringList s{QStringLiteral("LOG"), QStringLiteral("log"), QStringLiteral("cbr")};
    return s;
}

void report(const Result& result)
{
    for (const QString& d : result.diagnostics)
        qWarning().noquote() << d;
    // The operator sees just the number of lines lost to an unreadable time; the other diagnostics
    // go to the log output.
    if (result.skippedLines > 0)
        StatusLog::shared().informUser(
            QObject::tr("%n QSO line(s) skipped: their time could not be read.", nullptr, result.skippedLines), true);
}

// Stores what was read: replacing the log's QSOs (one change, records kept) or added to them.
bool store(Log& log, const Result& result, bool emptyFirst)
{
    report(result);
    // Having nothing to merge counts as success. The answer is false only when there were QSOs and
    // the merge added none of them.
    if (!emptyFirst)
        return log.mergeQsos(result.qsos) > 0 || result.qsos.isEmpty();
    // The new contents take the log's present records, and only the QSO list comes from the file.
    // A result without QSOs hands over an empty list.
    LogContents contents;
    contents.category = log.category();
    contents.event = log.contestEvent();
    contents.me = log.me();
    contents.summary = log.summary();
    contents.operators = log.operators();
    contents.qsos.reserve(result.qsos.size());
    for (const TransientQso& q : result.qsos) {
        PersistentQso p;
        p.copyFromQso(q);
        contents.qsos.append(p);
    }
    QLError error;
    // After a failed replacement the log is neither saved nor rescored, and the error is reported
    // before returning.
    if (!log.replaceContents(std::move(contents), &error)) {
        log.reportFailure(error);
        return false;
    }
    log.saveDocument();
    log.rescoreLog();
    return true;
}

// The common path of the simple imports: choose the file, read it, parse it, store the result. A
// cancelled choice or an unreadable file returns false before the log is changed.
template <typename Parse>
bool importWith(Log& log, const QString& path, const QString& title, const QStringList& suffixes, bool emptyFirst,
                Parse parse)
{
    const QString file = fileFor(log, path, title, suffixes);
    if (file.isEmpty())
        return false;
    const QString text = CabrilloImport::readFile(file); // alert when unreadable or not UTF-8
    if (text.isNull())
        return false;
    return store(log, parse(text), emptyFirst);
}

} // namespace

bool importFixedLayoutCabrilloFile(Log& log, LineKind kind, bool emptyFirst, const QString& path)
{
    return importWith(log, path, QObject::tr("Import Cabrillo QSO Lines"), cabrilloSuffixes(), emptyFirst,
                      [kind](const QString& text) { return parseFixedLayoutCabrillo(text, kind); });
}
bool importCQWWCabrilloFile(Log& log, const QString& path)
{
    // Merges into the log, while the other fixed-layout imports below replace its QSOs.
    return importFixedLayoutCabrilloFile(log, LineKind::Zone, false, path);
}
bool importARRLDXCabrilloFile(Log& log, const QString& path)
{
    return importFixedLayoutCabrilloFile(log, LineKind::Info, true, path);
}
bool importRDXCCabrilloFile(Log& log, const QString& path)
{
    return importFixedLayoutCabrilloFile(log, LineKind::Info, true, path);
}
bool importWPXCabrilloFile(Log& log, const QString& path)
{
    return importFixedLayoutCabrilloFile(log, LineKind::Serial, true, path);
}
bool importGenericCabrilloFile(Log& log, const QString& path)
{
    return importFixedLayoutCabrilloFile(log, LineKind::Grid, true, path);
}

bool importWinterFieldDayCabrilloFile(Log& log, const QString& path)
{
    return importWith(log, path, QObject::tr("Import Winter Field Day Cabrillo"), cabrilloSuffixes(), true,
                      [](const QString& text) { return parseWinterFieldDayCabrillo(text); });
}

bool importFieldDayADIFFile(Log& log, const QString& path)
{
    // The setup is read when the parser runs, after the file choice, so the settings of that
    // moment count.
    return importWith(log, path, QObject::tr("Import Field Day ADIF"), {QStringLiteral("adi")}, false,
                      [](const QString& text) { return parseFieldDayAdif(text, FieldDaySetup::fromSettings()); });
}

bool importWRTC2018File(Log& log, const QString& path)
{
    const QString file = fileFor(log, path, QObject::tr("Import WRTC 2018 Log"), {QStringLiteral("txt")});
    if (file.isEmpty())
        return false;
    const QString text = CabrilloImport::readFile(file);
    if (text.isNull())
        return false;
    WrtcSetup setup = WrtcSetup::fromSettings();
    const ContestRulesBase* rules = log.contestRules();
    // The raw rules pointer is safe to capture only because the parser uses it at once, before
    // store changes the log. Without rules the function stays unset and the bearings stay empty.
    if (rules)
        setup.guessLocation = [rules](const TransientQso& q) { return rules->guessLocation(q); };
    const Result result = parseWrtc2018(text, setup);
    // The side file is written only once the log holds the QSOs, so a failed import leaves no CSV
    // file behind.
    if (!store(log, result, true))
        return false;
    const QFileInfo info(file);
    // Only the last suffix is replaced: "wrtc.2018.txt" gives "wrtc.2018.csv" in the same folder,
    // and a file of that name is overwritten.
    const QString side = info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
    // The answer is not used, because the QSOs are already stored and writeAtomically shows a
    // failure itself.
    LogExportFile::writeAtomically(side, result.sideFile.toUtf8(), QStringLiteral("CSV"));
    return true;
}

bool mergeWSJTXADIFFile(Log& log, const QString& path)
{
    const QString file = fileFor(log, path, QObject::tr("Merge WSJT-X ADIF"), {QStringLiteral("adi")});
    if (file.isEmpty())
        return false;
    const QString text = CabrilloImport::readFile(file);
    if (text.isNull())
        return false;
    WsjtxSetup setup;
    const ContestRulesBase* rules = log.contestRules();
    setup.contestId = CabrilloWriter::cabrilloContestName(rules);
    // A log may have no rules; the grid then goes to the notes.
    setup.gridInEntry = rules && rules->activeQsoEntryFieldTags().contains(EntryTags::Grid);
    setup.sentExchange = log.category().sentExchange;
    const Result result = parseWsjtxAdif(text, setup);
    // The diagnostics are written before the refusal is checked, so a refused file leaves them in
    // the log output too.
    for (const QString& d : result.diagnostics)
        qWarning().noquote() << d;
    if (!result.refusal.isEmpty()) {
        StatusLog::shared().informUser(result.refusal, true);
        return false;
    }
    // The number comes from the merge and not from the file. If nothing was added the message
    // reports 0 and the answer is false.
    const int added = log.mergeQsos(result.qsos);
    StatusLog::shared().informUser(QStringLiteral("Merged %1 QSOs from WSJT-X adi file into current log").arg(added),
                                   true);
    return added > 0;
}

bool mergeRoverLogCabrillo(Log& log, const QString& path)
{
    const QString file = fileFor(log, path, QObject::tr("Merge RoverLog"), {QStringLiteral("log")});
    if (file.isEmpty())
        return false;
    const QString text = CabrilloImport::readFile(file);
    if (text.isNull())
        return false;
    const Result result = parseRoverLog(text);
    // Also tells the operator about lines with an unreadable time, before the message with the
    // merged count.
    report(result);
    const int added = log.mergeQsos(result.qsos);
    StatusLog::shared().informUser(QStringLiteral("Merged %1 QSOs from RoverLog into current log").arg(added), true);
    return added > 0;
}

} // namespace LogImporters
