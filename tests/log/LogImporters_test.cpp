// The other programs' logs: the readers on small hand-written files, and the import and merge
// actions on real logs of catalogue contests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "contest/ContestRulesBase.h"
#include "log/LogImporters.h"
#include "platform/StatusLog.h"
#include "ExportTestSupport.h"
#include "contest/kit/ContestKit.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"

using namespace LogImporters;

namespace {

// Two of the three QSO lines can be read; the third lacks the received zone and the transmitter.
// The counts of 2 in the tests below come from here. The columns are padded with runs of blanks,
// so a reader has to go by words and not by single blanks.
const QString kCqwwLines = QStringLiteral(
    "START-OF-LOG: 3.0\n"
    "CONTEST: CQ-WW-CW\n"
    "QSO: 14025 CW 2026-11-28 0001 K1ABC         599 05     DL1AA         599 14     0\n"
    "X-QSO: 7010 CW 2026-11-28 0002 K1ABC        599 05     G4BBB         599 14     1\n"
    "QSO: 144 CW 2026-11-28 0003 K1ABC 599 05 OH2CC 599\n"
    "END-OF-LOG:\n");

} // namespace

TEST(LogImportReaders, FixedLayoutWordsByKind)
{
    // Every word that a kind can move is unique: FN42 is what was sent and JO31 what was received,
    // so a value in the wrong field shows at once.
    const QString line = QStringLiteral("QSO: 14025 CW 2026-11-28 0001 K1ABC 599 FN42 DL1AA 579 JO31 1\n");
    // An empty string in a case means that the field must stay empty, not that it is left
    // unchecked.
    struct Case {
        LineKind kind;
        QString sentInfo, sentSerial, sentGrid, zone, info, serial, grid;
    };
    // The kind decides where the two exchange words go. Sent FN42 goes to info for Zone, to both
    // info and serial for Info and Serial, and to grid for Grid. Received JO31 goes to one field
    // only: zone, info, serial or grid.
    const QList<Case> cases = {
        {LineKind::Zone, "FN42", "", "", "JO31", "", "", ""},
        {LineKind::Info, "FN42", "FN42", "", "", "JO31", "", ""},
        {LineKind::Serial, "FN42", "FN42", "", "", "", "JO31", ""},
        {LineKind::Grid, "", "", "FN42", "", "", "", "JO31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const Result r = parseFixedLayoutCabrillo(line, c.kind);
        ASSERT_EQ(r.qsos.size(), 1);
        const TransientQso& q = r.qsos.first();
        EXPECT_EQ(q.sentExchange.info(), c.sentInfo);
        EXPECT_EQ(q.sentExchange.serial(), c.sentSerial);
        EXPECT_EQ(q.sentExchange.grid(), c.sentGrid);
        EXPECT_EQ(q.receivedExchange.zone(), c.zone);
        EXPECT_EQ(q.receivedExchange.info(), c.info);
        EXPECT_EQ(q.receivedExchange.serial(), c.serial);
        EXPECT_EQ(q.receivedExchange.grid(), c.grid);
        // Calls, reports, mode and time stand at the same places for all four kinds.
        EXPECT_EQ(q.sentExchange.call(), "K1ABC");
        EXPECT_EQ(q.sentExchange.report(), "599");
        EXPECT_EQ(q.receivedExchange.call(), "DL1AA");
        EXPECT_EQ(q.receivedExchange.report(), "579");
        EXPECT_EQ(q.mode(), "CW");
        // 0001 is a time of day without a separator, 00:01, and is taken as UTC.
        EXPECT_EQ(q.timeStamp, QDateTime(QDate(2026, 11, 28), QTime(0, 1), QTimeZone::utc()));
    }
}

TEST(LogImportReaders, FixedLayoutLinesTransmitterAndMissingFields)
{
    DiagnosticCapture diagnostics;
    const Result r = parseFixedLayoutCabrillo(kCqwwLines, LineKind::Zone);
    ASSERT_EQ(r.qsos.size(), 2); // the header lines and the 11-word line are not QSOs
    // A last word of 0 makes a run QSO. The station name is the sent call with that word put on
    // the end, K1ABC and 0.
    EXPECT_FALSE(r.qsos[0].isPounceQso());
    EXPECT_EQ(r.qsos[0].stationName, "K1ABC0");
    // The frequency word is in kHz and the QSO holds Hz: 14025 becomes 14025000.
    EXPECT_EQ(r.qsos[0].transmitFrequency(), 14025000u);
    // The X-QSO line is read like any other; word 11 "1" is a pounce QSO of transmitter 1.
    EXPECT_TRUE(r.qsos[1].isPounceQso());
    EXPECT_EQ(r.qsos[1].stationName, "K1ABC1");
    EXPECT_EQ(r.qsos[1].receivedExchange.call(), "G4BBB");
    EXPECT_EQ(r.qsos[1].mainReceiveFrequency, 7010000u);
    ASSERT_EQ(r.diagnostics.size(), 1);
    // The message shows the line as the reader split it: the colon after QSO and the line end have
    // become blanks, which is why there are two blanks before 144 and one at the end.
    EXPECT_EQ(r.diagnostics[0], "Missing field in QSO: QSO  144 CW 2026-11-28 0003 K1ABC 599 05 OH2CC 599 ");
    // Lines ended the other ways read the same.
    for (const char* end : {"\r\n", "\r"}) {
        // The shared constant is copied before its line ends are changed. With "\r\n" a reader
        // that broke the text at both characters would see an empty line after each QSO.
        QString other = kCqwwLines;
        other.replace(u'\n', QString::fromLatin1(end));
        const Result o = parseFixedLayoutCabrillo(other, LineKind::Zone);
        ASSERT_EQ(o.qsos.size(), 2) << end;
        EXPECT_EQ(o.qsos[1].stationName, "K1ABC1");
    }
}

TEST(LogImportReaders, CabrilloFrequencyWordsAndBadTimes)
{
    struct Case {
        QString word;
        quint64 hz;
        bool diagnostic;
    };
    // 14025 is a frequency in kHz, but 144 names a band and means 144 MHz, not 144 kHz. 1.2G and
    // 2.3G stand for 1296 and 2304 MHz. LIGHT has no frequency: the QSO is kept with 0 Hz and one
    // diagnostic.
    const QList<Case> cases = {
        {"14025", 14025000, false}, {"144", 144000000, false}, {"1.2G", 1296000000, false},
        {"2.3G", 2304000000ull, false}, {"LIGHT", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        const QString line = QStringLiteral("QSO: %1 CW 2026-11-28 0001 K1ABC 599 05 DL1AA 599 14 0").arg(c.word);
        // The RoverLog reader gets the same line, although its own layout is shorter. Only the
        // frequency is compared, so it does not matter what it makes of the other words.
        for (const Result& r : {parseFixedLayoutCabrillo(line, LineKind::Zone), parseRoverLog(line)}) {
            ASSERT_EQ(r.qsos.size(), 1);
            EXPECT_EQ(r.qsos[0].transmitFrequency(), c.hz);
            // The sub receiver gets the same frequency as the transmitter, since the line names
            // just one.
            EXPECT_EQ(r.qsos[0].subReceiveFrequency, c.hz);
            EXPECT_EQ(r.diagnostics.size(), c.diagnostic ? 1 : 0);
        }
    }
    // A time that names no time: the line is left out, said and counted.
    const Result bad = parseFixedLayoutCabrillo(
        QStringLiteral("QSO: 14025 CW 2026-11-28 2561 K1ABC 599 05 DL1AA 599 14 0\n"
                       "QSO: 14025 CW 2026-13-28 0001 K1ABC 599 05 DL1AA 599 14 0\n"
                       "QSO: 14025 CW 2026-11-28 0001 K1ABC 599 05 DL1AA 599 14 0\n"),
        LineKind::Zone);
    // Hour 25 with minute 61, and month 13, cost their lines, and the third line stays. Unlike an
    // unknown frequency, a missing time drops the QSO.
    EXPECT_EQ(bad.qsos.size(), 1);
    EXPECT_EQ(bad.skippedLines, 2);
    EXPECT_EQ(bad.diagnostics.size(), 2);
}

TEST(LogImportReaders, WinterFieldDayAndRoverLogWords)
{
    const Result wfd = parseWinterFieldDayCabrillo(
        QStringLiteral("QSO: 7030 CW 2026-01-24 1900 K1ABC 2I EMA W2XYZ 1O NNJ\n"
                       "QSO: 7030 CW 2026-01-24 1901 K1ABC 2I EMA W2XYZ 1O\n"));
    // The second line ends before the received section, so it makes no QSO. In the first the class
    // goes to check and the section to info, on both sides.
    ASSERT_EQ(wfd.qsos.size(), 1);
    const TransientQso& w = wfd.qsos[0];
    EXPECT_EQ(w.transmitFrequency(), 7030000u);
    EXPECT_EQ(w.sentExchange.call(), "K1ABC");
    EXPECT_EQ(w.sentExchange.check(), "2I");
    EXPECT_EQ(w.sentExchange.info(), "EMA");
    EXPECT_EQ(w.receivedExchange.call(), "W2XYZ");
    EXPECT_EQ(w.receivedExchange.check(), "1O");
    EXPECT_EQ(w.receivedExchange.info(), "NNJ");

    const Result rover = parseRoverLog(QStringLiteral("QSO: 144 PH 2026-06-13 1800 K1ABC/R FN42 W1AW FN31\n"
                                                      "QSO: 144 PH 2026-06-13 1800 K1ABC/R FN42 W1AW\n"));
    // A RoverLog line has one grid on each side and no reports. The second line lacks the received
    // grid and is left out.
    ASSERT_EQ(rover.qsos.size(), 1);
    EXPECT_EQ(rover.qsos[0].sentExchange.grid(), "FN42");
    EXPECT_EQ(rover.qsos[0].receivedExchange.grid(), "FN31");
    EXPECT_EQ(rover.qsos[0].receivedExchange.call(), "W1AW");
    // Cabrillo's PH is stored as SSB.
    EXPECT_EQ(rover.qsos[0].mode(), "SSB");
}

TEST(LogImportReaders, FieldDayAdifRecords)
{
    // The setup holds the calls that the records do not carry: the club's call to be sent and one
    // call for each of the two operators.
    FieldDaySetup setup;
    setup.clubCall = QStringLiteral("W9CLB");
    setup.firstOperatorCall = QStringLiteral("K9ONE");
    setup.secondOperatorCall = QStringLiteral("K9TWO");
    // The records vary what an ADIF writer may do: tag names in either case, a band in place of a
    // frequency, a time with or without seconds, and text before the header's end that is not a
    // record.
    const QString text = QStringLiteral(
        "Field Day log <EOH>\n"
        "<CALL:5>W1AAA <QSO_DATE:8>20260627 <TIME_ON:6>180000 <BAND:3>40M <MODE:2>CW <CLASS:2>2A "
        "<ARRL_SECT:3>CT <My_Name:4>Anne <EOR>\n"
        "<Call:5>W2BBB <QSO_Date:8>20260627 <Time_On:6>180100 <Freq:6>14.074 <Mode:3>FT8 <Class:2>1D "
        "<STATION_CALLSIGN:5>W9CLB <eor>\n"
        "<CALL:5>W3CCC <QSO_DATE:8>20260627 <TIME_ON:4>1802 <BAND:2>6M <MODE:6>OLIVIA <EOR>\n");
    const Result r = parseFieldDayAdif(text, setup);
    ASSERT_EQ(r.qsos.size(), 3);
    const TransientQso& a = r.qsos[0];
    EXPECT_EQ(a.receivedExchange.call(), "W1AAA");
    // With a band and no frequency the QSO gets the band's lower edge, 7000000 for 40M.
    EXPECT_EQ(a.transmitFrequency(), 7000000u);
    EXPECT_EQ(a.mode(), "CW");
    EXPECT_EQ(a.receivedExchange.check(), "2A");
    EXPECT_EQ(a.receivedExchange.info(), "CT");
    EXPECT_EQ(a.sentExchange.call(), "W9CLB");
    // Neither the record nor the lines of setup above name 3E: it is a built-in value.
    EXPECT_EQ(a.sentExchange.check(), "3E");
    // This record has a My_Name field and gets the first operator's call. The second record has
    // none and gets the second operator's.
    EXPECT_EQ(a.operatorCall, "K9ONE");
    EXPECT_EQ(a.stationName, "K9ONE");
    EXPECT_EQ(a.timeStamp, QDateTime(QDate(2026, 6, 27), QTime(18, 0), QTimeZone::utc()));
    const TransientQso& b = r.qsos[1];
    EXPECT_EQ(b.transmitFrequency(), 14074000u); // exactly, not 14,073,999
    EXPECT_EQ(b.mainReceiveFrequency, 14074000u);
    // FT8 is stored under the general mode Data, since the log does not keep each digital mode
    // apart here.
    EXPECT_EQ(b.mode(), "Data");
    EXPECT_EQ(b.operatorCall, "K9TWO");
    // A TIME_ON of four digits is hours and minutes: 1802 is 18:02 with no seconds.
    EXPECT_EQ(r.qsos[2].timeStamp, QDateTime(QDate(2026, 6, 27), QTime(18, 2), QTimeZone::utc()));
    // An unknown band leaves the frequency at 0 and an unknown mode gives a diagnostic, but the
    // QSO itself is kept.
    EXPECT_EQ(r.qsos[2].transmitFrequency(), 0u);
    EXPECT_TRUE(r.diagnostics.contains("Unexpected mode = OLIVIA at 1802"));
    EXPECT_TRUE(r.diagnostics.contains("Failed to handle band named 6M"));
}

TEST(LogImportReaders, WrtcSideFile)
{
    WrtcSetup setup;
    setup.firstStationCall = QStringLiteral("Y81A");
    setup.secondStationCall = QStringLiteral("Y81B");
    // Stands in for the country lookup. A fixed place lets the test work out the bearing itself,
    // and no place at all for NOWHERE must leave that column empty.
    setup.guessLocation = [](const TransientQso& q) -> std::optional<QLLocation> {
        if (q.receivedExchange.call() == u"NOWHERE")
            return std::nullopt;
        return QLLocation(40.0, -75.0);
    };
    // Word 6 names the station the bearing is measured from; the columns after the words
    // stand at characters 90 to 95, 96, 98 and 100 on.
    QString longLine = QStringLiteral("1 14025 CW 14-07-18 12:00 A Y81A 599 14 K1ABC 599 05 3");
    // The padding makes MULT1 start at character 90, which puts X at 96, D at 98 and the note at
    // 100. The shorter line below ends before these columns.
    longLine = longLine.leftJustified(90, u' ') + QStringLiteral("MULT1 X D =SUM(1),note");
    const QString shortLine = QStringLiteral("2 7010 PH 14-07-18 12:01 B Y81B 59 14 NOWHERE 59 DL 1 extra words");
    const QString text = QStringLiteral("# header\n") + longLine + u'\n' + shortLine + u'\n' +
                         QStringLiteral("3 7010 PH 14-07-18 12:01 B Y81B 59 14 DL1AA 59\n");
    const Result r = parseWrtc2018(text, setup);
    // The header line and the last line, which stops after the received report, give no QSO.
    ASSERT_EQ(r.qsos.size(), 2);
    EXPECT_EQ(r.qsos[0].transmitFrequency(), 14025000u);
    // The date is written day first: 14-07-18 is 14 July 2018.
    EXPECT_EQ(r.qsos[0].timeStamp, QDateTime(QDate(2018, 7, 14), QTime(12, 0), QTimeZone::utc()));
    EXPECT_EQ(r.qsos[0].stationName, "A");
    EXPECT_EQ(r.qsos[1].mode(), "SSB");
    // The QSO's notes are the words from the points on. They are not the note of the side file,
    // which is read from character 100 and is therefore empty for this line.
    EXPECT_EQ(r.qsos[1].notes, "1 extra words");
    const QStringList side = r.sideFile.split(u'\n');
    // A header, two rows and the empty piece after the last line break.
    ASSERT_EQ(side.size(), 4);
    EXPECT_EQ(side[0] + u'\n', wrtcSideFileHeader());
    EXPECT_EQ(wrtcSideFileHeader(), "Index,UTC,Freq,Mode,Stn,SentCall,SendRST,SentZone,RcvdCall,RcvdRST,RcvdInfo,"
                                    "QSOPoints,Bearing,Mult,Cross,Dupe,Notes\n");
    // The inner point is where Y81A stands and the outer one is the guessed place of K1ABC. The
    // bearing is worked out with the same function and one decimal, so the test does not hang on a
    // rounded number written by hand.
    const QString bearing =
        QString::asprintf("%.1f", QLLocation(40.0, -75.0).bearingFromLocation(QLLocation(51.737133, 13.004701)));
    // The note =SUM(1),note is changed on its way out: an apostrophe in front keeps a spreadsheet
    // from running it as a formula, and the comma becomes a semicolon so that it does not start
    // another column.
    EXPECT_EQ(side[1], QStringLiteral("1,2018-07-14 12:00,14025,CW,A,Y81A,599,14,K1ABC,599,05,3,%1,MULT1,X,D,'=SUM(1);note")
                           .arg(bearing));
    // Five commas follow the points because bearing, mult, cross, dupe and notes are all empty
    // here.
    EXPECT_EQ(side[2], "2,2018-07-14 12:01,7010,PH,B,Y81B,59,14,NOWHERE,59,DL,1,,,,,");
    EXPECT_EQ(side[3], "");
}

TEST(LogImportReaders, WsjtxRecords)
{
    // What the log contributes to a merge: its contest and its sent exchange, which the reader
    // uses in place of the station call in the file.
    WsjtxSetup setup;
    setup.contestId = QStringLiteral("ARRL-FD");
    setup.sentExchange.setCall(QStringLiteral("K1ABC"));
    setup.sentExchange.setCheck(QStringLiteral("2A"));
    setup.sentExchange.setInfo(QStringLiteral("EMA"));
    const QString text = QStringLiteral(
        "WSJT-X ADIF Export\n<EOH>\n\n"
        "<call:5>W1AAA <gridsquare:4>FN42 <mode:3>FT8 <rst_sent:0> <rst_rcvd:3>-10 <qso_date_off:8>20260627 "
        "<time_off:6>180015 <freq:9>14.074123 <station_callsign:5>K9XYZ <operator:5>K9OPR "
        "<contest_id:14>ARRL-FIELD-DAY <class:2>3A <arrl_sect:2>CT <eor>\n"
        "<call:5>W2BBB <qso_date_off:8>20260627 <freq:6>14.074 <contest_id:14>ARRL-FIELD-DAY <eor>\n");
    DiagnosticCapture capture;
    Result r = parseWsjtxAdif(text, setup);
    ASSERT_EQ(r.qsos.size(), 1); // the record without a TIME_OFF is dropped
    const TransientQso& q = r.qsos[0];
    EXPECT_EQ(q.receivedExchange.call(), "W1AAA");
    // With no grid field in the entry line, the grid is kept in the notes together with the exact
    // mode, which the mode field reduces to Data.
    EXPECT_EQ(q.notes, "FN42 FT8 ");
    // The record gives rst_sent with length 0, and an empty report becomes two dashes. The
    // received -10 is kept as it is.
    EXPECT_EQ(q.sentExchange.report(), "--");
    EXPECT_EQ(q.receivedExchange.report(), "-10");
    // Six decimals of a MHz are whole Hz, so 14.074123 must come out as 14074123 with nothing lost
    // in rounding.
    EXPECT_EQ(q.transmitFrequency(), 14074123u);
    EXPECT_EQ(q.mode(), "Data");
    EXPECT_EQ(q.operatorCall, "K9OPR");
    EXPECT_EQ(q.sentExchange.call(), "K1ABC"); // a Field Day log's own sent exchange
    EXPECT_EQ(q.sentExchange.check(), "2A");
    EXPECT_EQ(q.receivedExchange.check(), "3A");
    EXPECT_EQ(q.receivedExchange.info(), "CT");
    EXPECT_EQ(q.timeStamp, QDateTime(QDate(2026, 6, 27), QTime(18, 0, 15), QTimeZone::utc()));
    // The dropped record is reported once; the good one adds no message.
    EXPECT_EQ(r.diagnostics.size(), 1);

    // The grid goes to the exchange when the entry line has one; another contest refuses all.
    setup.gridInEntry = true;
    r = parseWsjtxAdif(text, setup);
    // The record and the setup are otherwise the same, so it is gridInEntry alone that moves FN42
    // to the exchange.
    EXPECT_EQ(r.qsos[0].receivedExchange.grid(), "FN42");
    setup.contestId = QStringLiteral("CQ-WW-CW");
    r = parseWsjtxAdif(text, setup);
    EXPECT_TRUE(r.qsos.isEmpty());
    // The file says ARRL-FIELD-DAY, but the message names it ARRL-FD: the reader turns it into the
    // Cabrillo name before comparing it with the log's contest.
    EXPECT_EQ(r.refusal, "Cannot import WSJT-X adif with contest_id ARRL-FD into log with contest ID CQ-WW-CW.");
}

// ---- the actions on real logs ----

class LogImportActionsTest : public ::testing::Test, public ExportFixture {
protected:
    // The QFile is closed when this function returns, so the bytes are on disk before an importer
    // opens the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Status lines reach the log through the event loop.
    QStringList statusLines()
    {
        testsupport::drainEvents();
        return StatusLog::shared().lines();
    }
    // Gives -1 when the log cannot be opened, which no real count can equal. The log must be
    // closed before this is called.
    int reopenedCount(const QString& path)
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        auto reopened = Log::openFile(path, e, &error);
        return reopened ? reopened->qsoCount() : -1;
    }
};

TEST_F(LogImportActionsTest, CqwwAddsAndTheOthersReplace)
{
    auto log = catalogueLog(QStringLiteral("cqww.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    const QString file = write(QStringLiteral("cqww.log"), kCqwwLines.toUtf8());
    QSignalSpy saved(log.get(), &Log::documentSaved);
    EXPECT_TRUE(importCQWWCabrilloFile(*log, file));
    EXPECT_EQ(log->qsoCount(), 2);
    // Two QSOs give one save, so the import stores them together and not one by one.
    EXPECT_EQ(saved.size(), 1);
    EXPECT_TRUE(importCQWWCabrilloFile(*log, file));
    EXPECT_EQ(log->qsoCount(), 4); // twice doubles the log
    EXPECT_TRUE(log->persistentQsos()[0].receivedExchange.zone() == u"14");

    // The log holds 4 QSOs when the first of these runs and 2 after each of them. Adding would
    // give 6, 8 and so on.
    for (const auto& action : {&importARRLDXCabrilloFile, &importRDXCCabrilloFile, &importWPXCabrilloFile,
                               &importGenericCabrilloFile}) {
        EXPECT_TRUE(action(*log, file));
        EXPECT_EQ(log->qsoCount(), 2);
    }
    // What was stored is what a reopened log holds.
    const QString path = log->filePath();
    // The path had to be read while the log existed. The session is then ended and settled, so the
    // file is complete when it is opened again.
    log.reset();
    settle();
    EXPECT_EQ(reopenedCount(path), 2);
}

TEST_F(LogImportActionsTest, BadFileOrFailedStoreLeavesTheLog)
{
    auto log = catalogueLog(QStringLiteral("keep.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(importCQWWCabrilloFile(*log, write(QStringLiteral("first.log"), kCqwwLines.toUtf8())));
    ASSERT_EQ(log->qsoCount(), 2);
    // The byte fc alone is ü in Latin-1 but not valid UTF-8, so the file is refused as a whole and
    // not read with a damaged call.
    const QString notUtf8 = write(QStringLiteral("latin1.log"), QByteArray("QSO: 14025 CW 2026-11-28 0001 K1ABC 599 "
                                                                        "05 M\xfcller 599 14 0\n"));
    // One QSO only: had the log been replaced after all, it would hold 1 and not 2.
    const QString good = write(QStringLiteral("good.log"),
                               "QSO: 14025 CW 2026-11-28 0009 K1ABC 599 05 W1AW 599 05 0\n");
    EXPECT_FALSE(importWPXCabrilloFile(*log, notUtf8));
    EXPECT_EQ(log->qsoCount(), 2);
    // Alerts and errors are added up, so the test does not depend on which of the two lists a
    // failure is put in.
    const qsizetype alerts = profile.alerts().alerts.size() + profile.alerts().errors.size();
    EXPECT_GE(alerts, 1);

    // This importer replaces the log's QSOs. When the commit fails, the old two must still be
    // there in memory, and the reopened file below shows the same on disk.
    log->store().setFailNextCommitForTesting(true);
    EXPECT_FALSE(importGenericCabrilloFile(*log, good));
    EXPECT_GT(profile.alerts().alerts.size() + profile.alerts().errors.size(), alerts);
    EXPECT_EQ(log->qsoCount(), 2);

    const QString path = log->filePath();
    log.reset();
    settle();
    EXPECT_EQ(reopenedCount(path), 2);
}

TEST_F(LogImportActionsTest, SkippedLinesAreCountedInAStatusLine)
{
    auto log = catalogueLog();
    const QString file = write(QStringLiteral("times.log"),
                               "QSO: 28025 CW 2026-11-28 2561 K1ABC 599 05 DL1AA 599 14 0\n"
                               "QSO: 28025 CW 2026-11-28 0001 K1ABC 599 05 DL1AA 599 14 0\n");
    // A skipped line does not make the import fail; the operator learns of it from the status
    // line.
    EXPECT_TRUE(importARRLDXCabrilloFile(*log, file));
    EXPECT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(statusLines().join(u'\n').contains("1 QSO line(s) skipped")) << statusLines().join(u'\n').toStdString();
}

TEST_F(LogImportActionsTest, FieldDayAndWrtcReadSettingsAndWriteTheSideFile)
{
    UserDefaults& d = UserDefaults::standard();
    // The importer reads the club and operator calls from the settings under these keys, so they
    // are set before the file is imported.
    d.setString(fieldDayClubCallKey(), QStringLiteral("W9CLB"));
    d.setString(fieldDayFirstOperatorKey(), QStringLiteral("K9ONE"));
    auto log = catalogueLog(QStringLiteral("fd.ql-binary"), QStringLiteral("ARRL Field Day"));
    EXPECT_TRUE(importFieldDayADIFFile(
        *log, write(QStringLiteral("fd.adi"), "<CALL:5>W1AAA <QSO_DATE:8>20260627 <TIME_ON:6>180000 <BAND:3>40M "
                                              "<MODE:2>CW <My_Name:4>Anne <EOR>\n")));
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->persistentQsos()[0].sentExchange.call(), "W9CLB");
    EXPECT_EQ(log->persistentQsos()[0].operatorCall, "K9ONE");
    EXPECT_EQ(log->persistentQsos()[0].transmitFrequency(), 7000000u);

    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    // Just the WRTC half needs real country data for its bearing. The Field Day checks above have
    // already run when the test is skipped here.
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    auto wrtc = catalogueLog(QStringLiteral("wrtc.ql-binary"), QStringLiteral("IARU HF Championship"));
    const QString file = write(QStringLiteral("wrtc.txt"), "1 14025 CW 14-07-18 12:00 A Y81A 599 14 K1ABC 599 05 3\n");
    EXPECT_TRUE(importWRTC2018File(*wrtc, file));
    EXPECT_EQ(wrtc->qsoCount(), 1);
    // The side file lies beside the imported one under the same name, with .csv in place of .txt.
    QFile side(dir.filePath(QStringLiteral("wrtc.csv")));
    ASSERT_TRUE(side.open(QIODevice::ReadOnly));
    const QString sideText = QString::fromUtf8(side.readAll());
    EXPECT_TRUE(sideText.startsWith(wrtcSideFileHeader()));
    // K1ABC is placed by the real country file: a bearing is written.
    EXPECT_TRUE(sideText.contains(QRegularExpression(",3,\\d+\\.\\d,"))) << sideText.toStdString();

    // The side file cannot be written where a folder of its name stands: an alert.
    QDir(dir.path()).mkdir(QStringLiteral("blocked.csv"));
    const qsizetype errors = profile.alerts().errors.size();
    // The import still reports success, since the QSOs themselves were taken in. The failed side
    // file shows up as an error to the operator.
    EXPECT_TRUE(importWRTC2018File(*wrtc, write(QStringLiteral("blocked.txt"),
                                                "1 14025 CW 14-07-18 12:00 A Y81A 599 14 K1ABC 599 05 3\n")));
    EXPECT_GT(profile.alerts().errors.size(), errors);
}

TEST_F(LogImportActionsTest, WsjtxAndRoverLogMerges)
{
    auto log = catalogueLog(QStringLiteral("fdm.ql-binary"), QStringLiteral("ARRL Field Day"));
    // Starts from the category's own exchange and changes three fields, so whatever else it holds
    // is written back unchanged.
    Exchange sent = log->category().sentExchange;
    sent.setCall(QStringLiteral("K1ABC"));
    sent.setCheck(QStringLiteral("2A"));
    sent.setInfo(QStringLiteral("EMA"));
    QLError error;
    ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
    const QByteArray adif = "WSJT-X ADIF Export\n<EOH>\n"
                            "<call:5>W1AAA <qso_date_off:8>20260627 <time_off:6>180015 <freq:6>14.074 "
                            "<contest_id:14>ARRL-FIELD-DAY <class:2>3A <arrl_sect:2>CT <eor>\n";
    EXPECT_TRUE(mergeWSJTXADIFFile(*log, write(QStringLiteral("fd.adi"), adif)));
    ASSERT_EQ(log->qsoCount(), 1);
    // 2A is from the log's category: the record's class, 3A, belongs to the other station.
    EXPECT_EQ(log->persistentQsos()[0].sentExchange.check(), "2A");
    EXPECT_TRUE(statusLines().contains(QStringLiteral("Merged 1 QSOs from WSJT-X adi file into current log")) ||
                statusLines().join(u'\n').contains("Merged 1 QSOs from WSJT-X adi file into current log"));

    QByteArray other = adif;
    other.replace("ARRL-FIELD-DAY", "CQ-WW-CW");
    // An ADIF field is read by the length in its tag. CQ-WW-CW has 8 characters, so with 14 left
    // in place the value would run on into the next tag.
    other.replace("<contest_id:14>", "<contest_id:8>");
    EXPECT_FALSE(mergeWSJTXADIFFile(*log, write(QStringLiteral("other.adi"), other)));
    // A refused file adds nothing, and the QSO merged before stays.
    EXPECT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(statusLines().join(u'\n').contains(
        "Cannot import WSJT-X adif with contest_id CQ-WW-CW into log with contest ID ARRL-FD."));

    const QString rover = write(QStringLiteral("rover.log"),
                                "QSO: 144 PH 2026-06-27 1800 K1ABC/R FN42 W1AW FN31\n"
                                "QSO: 432 PH 2026-06-27 1801 K1ABC/R FN42 W1AW FN31\n");
    EXPECT_TRUE(mergeRoverLogCabrillo(*log, rover));
    // 1 QSO from WSJT-X and 2 from the rover file make 3. The lines carry no identifier by which a
    // second merge could know them, so the same file then brings the count to 5.
    EXPECT_EQ(log->qsoCount(), 3);
    EXPECT_TRUE(mergeRoverLogCabrillo(*log, rover)); // again: added again
    EXPECT_EQ(log->qsoCount(), 5);
    EXPECT_TRUE(statusLines().join(u'\n').contains("Merged 2 QSOs from RoverLog into current log"));
}

// ---- mergeQsos ----

class LogMergeTest : public ::testing::Test, public LogFixtureBase {};

TEST_F(LogMergeTest, IdentifiersDecideWhatIsAdded)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AAA"));
    logQso(*log, QStringLiteral("K2BBB"));
    // The identifier of a QSO already in the log, used below to offer a different QSO under the
    // same identity.
    const QUuid held = log->persistentQsos()[0].identifier;
    // Time and frequency are the same for every QSO made here, so it is the identifier and not the
    // content that decides what is added.
    const auto qso = [](const QString& call, const QUuid& id) {
        TransientQso q;
        q.identifier = id;
        q.receivedExchange.setCall(call);
        q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(13, 0), QTimeZone::utc());
        q.setTransmitFrequency(7010000);
        return q;
    };
    const QUuid fresh = QUuid::createUuid();
    struct Case {
        const char* name;
        QList<TransientQso> qsos;
        int added;
    };
    // The cases build on each other: from 2 QSOs the count goes to 2, 4, 5 and 5. The last one
    // relies on the case before it having stored fresh. Null identifiers are not taken as equal,
    // so both QSOs without one are added.
    const QList<Case> cases = {
        {"held", {qso("K1ZZZ", held)}, 0},
        {"none given", {qso("K3CCC", {}), qso("K4DDD", {})}, 2},
        {"same twice", {qso("K5EEE", fresh), qso("K5EEE", fresh)}, 1},
        {"now held", {qso("K5EEE", fresh)}, 0},
    };
    int count = log->qsoCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New spies for each case, so the counts below belong to this merge alone. A merge that
        // adds nothing must neither save nor signal.
        QSignalSpy saved(log.get(), &Log::documentSaved);
        QSignalSpy changed(log.get(), &Log::qsosChanged);
        EXPECT_EQ(log->mergeQsos(c.qsos), c.added);
        count += c.added;
        EXPECT_EQ(log->qsoCount(), count);
        EXPECT_EQ(saved.size(), c.added ? 1 : 0);
        EXPECT_EQ(changed.size(), c.added ? 1 : 0);
        EXPECT_FALSE(log->isMerging());
    }
    EXPECT_EQ(log->persistentQsos()[0].receivedExchange.call(), "K1AAA"); // a held QSO stays as it was
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_FALSE(q.identifier.isNull());

    // The log keeps one QSO per identifier: a peer's QSO with a held one updates that QSO
    // (a QSO received twice is stored once), and a merge holding both kinds adds only the new one.
    PersistentQso twin = log->persistentQsos()[1];
    // A copy of the second QSO that carries the first one's identifier: for the log it is a newer
    // state of the first.
    twin.identifier = held;
    QLError error;
    count = log->qsoCount();
    EXPECT_TRUE(log->addPeerQso(twin, &error));
    EXPECT_EQ(log->qsoCount(), count);
    // The update may bring the twin's time with it and so move the QSO within the log. It is
    // therefore found by its identifier, at index 0 or 1.
    EXPECT_EQ(log->persistentQsos()[log->persistentQsos()[0].identifier == held ? 0 : 1].receivedExchange.call(),
              twin.receivedExchange.call());
    EXPECT_EQ(log->mergeQsos({qso("K1ZZZ", held), qso("K6FFF", {})}), 1);
    EXPECT_EQ(log->qsoCount(), count + 1);

    // Many at once keep the log in time order.
    QList<TransientQso> many;
    // Forty QSOs two minutes apart, from 11:00 to 12:18. They are all earlier than the 13:00 ones
    // merged above, so simply appending them would break the time order.
    for (int i = 0; i < 40; ++i) {
        TransientQso q = qso(QStringLiteral("W%1X").arg(i), {});
        q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(11, 0), QTimeZone::utc()).addSecs(i * 120);
        many.append(q);
    }
    EXPECT_EQ(log->mergeQsos(many), 40);
    const QList<PersistentQso>& all = log->persistentQsos();
    // Several QSOs share 13:00. The comparison is strictly less, so equal times next to each other
    // count as sorted.
    EXPECT_TRUE(std::is_sorted(all.cbegin(), all.cend(),
                               [](const PersistentQso& a, const PersistentQso& b) { return a.timeStamp < b.timeStamp; }));
}
