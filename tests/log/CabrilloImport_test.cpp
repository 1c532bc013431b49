#include <algorithm>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QScopeGuard>

#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "model/Countries.h"
#include "log/Score.h"
#include "ExportTestSupport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "contest/ContestDates.h"
#include "platform/AppInfo.h"
#include "platform/StatusLog.h"

namespace {

class CabrilloImportTest : public ::testing::Test, public ExportFixture {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN20xa"));
        // These tests are about reading files: replacing logged QSOs is agreed to (the question
        // itself is tested with the real logs).
        profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
    }

    // A fresh log of the fixture's contest and event, as an operator would import into.
    LogSession freshLog(const QString& name = QStringLiteral("fresh.ql-binary"))
    {
        auto log = catalogueLog(name);
        if (log) {
            QLError error;
            EXPECT_TRUE(log->setContestEvent(event48h(*log), &error));
        }
        return log;
    }

    // Imports the text through a file, as the menu command does.
    bool importText(Log& log, const QString& text)
    {
        const QString file = dir.filePath(QStringLiteral("import.cbr"));
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
        settle();
        return ok;
    }

    // The file the export command writes for the log.
    QString exported(Log& log)
    {
        const QString file = dir.filePath(QStringLiteral("export.cbr"));
        QFile::remove(file);
        profile.alerts().answerNextFile(file);
        EXPECT_TRUE(CabrilloWriter::exportCabrillo(log));
        settle();
        return QString::fromUtf8(readBytes(file));
    }

    static QString header(const QString& extra = {})
    {
        return QStringLiteral("START-OF-LOG: 3.0\nCONTEST: ARRL-10\nCALLSIGN: W3HQ\n") + extra;
    }

    static QString qsoLine(const QString& rest) { return QStringLiteral("QSO: ") + rest + u'\n'; }

    // The identifier test for a file of count QSO lines.
    void importedQsosGetNewIdentifiersInAscendingOrder(int count);

    // The alerts with this message text.
    QList<Alert> alertsSaying(const QString& messageText)
    {
        QList<Alert> out;
        for (const Alert& a : std::as_const(profile.alerts().alerts))
            if (a.messageText == messageText)
                out << a;
        return out;
    }
    QList<Alert> alertsOtherThanTheReplaceQuestion()
    {
        QList<Alert> out;
        for (const Alert& a : std::as_const(profile.alerts().alerts))
            if (a.messageText != u"Replace the QSOs of this log?")
                out << a;
        return out;
    }

    static QStringList identifiers(const Log& log)
    {
        QStringList out;
        for (const PersistentQso& q : log.persistentQsos())
            out << q.identifier.toString();
        return out;
    }

    // A log of the contest holding q alone, exported and the file imported into it again: the
    // file, and the log holding what the import read (null when the contest did not open).
    struct RoundTrip {
        QString first;
        LogSession log;
    };
    RoundTrip exportThenImport(const QString& contest, const PersistentQso& q)
    {
        RoundTrip out;
        QFile::remove(path(QStringLiteral("roundtrip.ql-binary")));
        out.log = catalogueLog(QStringLiteral("roundtrip.ql-binary"), contest);
        if (!out.log)
            return out;
        LogContents contents = fixtureContents(*out.log);
        contents.qsos = {q};
        replace(*out.log, contents);
        out.first = exported(*out.log);
        EXPECT_TRUE(importText(*out.log, out.first)) << out.first.toStdString();
        EXPECT_EQ(out.log->qsoCount(), 1) << out.first.toStdString();
        return out;
    }

    static QStringList statusTexts()
    {
        settle();
        QStringList out;
        for (const QString& line : StatusLog::shared().lines())
            out << line.section(u' ', 2); // after the date and time
        return out;
    }
};

TEST_F(CabrilloImportTest, ExportImportExportIsByteIdentical)
{
    auto original = catalogueLog();
    ASSERT_TRUE(original);
    replace(*original, fixtureContents(*original));
    const QString first = dir.filePath(QStringLiteral("first.cbr"));
    profile.alerts().answerNextFile(first);
    ASSERT_TRUE(CabrilloWriter::exportCabrillo(*original));
    settle();
    // The fixture has one off period, between its second and third QSO.
    ASSERT_TRUE(readBytes(first).contains("\nOFFTIME: 2026-12-12 0005 2026-12-12 0130\nQSO: "));

    auto fresh = freshLog();
    ASSERT_TRUE(fresh);
    profile.alerts().answerNextFile(first);
    ASSERT_TRUE(CabrilloImport::importCabrilloFile(*fresh));
    settle();
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "no question and no refusal";
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    const QString second = dir.filePath(QStringLiteral("second.cbr"));
    profile.alerts().answerNextFile(second);
    ASSERT_TRUE(CabrilloWriter::exportCabrillo(*fresh));
    EXPECT_EQ(readBytes(second).toStdString(), readBytes(first).toStdString());

    // What the import put into the log.
    EXPECT_EQ(fresh->qsoCount(), 3);
    EXPECT_EQ(fresh->category().hostCall, QStringLiteral("W3HQ"));
    EXPECT_EQ(fresh->category().mode, QStringLiteral("Mixed"));
    EXPECT_EQ(fresh->me().name, QStringLiteral("Hans Müller"));
    EXPECT_EQ(fresh->me().address, QStringLiteral("12 Main Street\nSuite 4"));
    EXPECT_EQ(fresh->summary().soapbox, QStringLiteral("Great conditions on ten.\nThanks for all the QSOs."));
    QStringList operators;
    for (const Operator& op : fresh->operators())
        operators << op.call;
    EXPECT_EQ(operators, (QStringList{"K1ABC", "N2XYZ"}));
    QStringList stations;
    for (const PersistentQso& q : fresh->persistentQsos())
        stations << q.stationName;
    EXPECT_EQ(stations, (QStringList{"W3HQ-0", "W3HQ-1", "W3HQ-0"}));
    EXPECT_EQ(fresh->contestEvent().startDate, utc(12, 0, 0));
    const QStringList status = statusTexts();
    EXPECT_TRUE(status.contains(QStringLiteral("Importing Cabrillo file created by ") +
                                CabrilloWriter::createdByLine().mid(12).chopped(1) + u'.'))
        << status.join(u'|').toStdString();
}

// An exchange from "field=text" pairs ("call=K1AA").
Exchange exchangeOf(const QStringList& pairs)
{
    static const QStringList fields = {"call", "check", "clubName", "clubStatus", "grid", "info",
                                       "name", "power", "precedence", "report", "serial", "zone"};
    Exchange e;
    for (const QString& pair : pairs) {
        const qsizetype at = fields.indexOf(pair.section(u'=', 0, 0));
        EXPECT_GE(at, 0) << pair.toStdString();
        if (at >= 0)
            e.setText(Exchange::Field(at), pair.section(u'=', 1));
    }
    return e;
}

TEST_F(CabrilloImportTest, ImportReadsEveryFieldWhereTheContestsLineBuilderWritesIt)
{
    struct Case {
        const char* contest;
        QStringList sent;
        QStringList received;
    };
    const Case cases[] = {
        {"ARRL Sweepstakes CW",
         {"call=W1XYZ", "serial=7", "precedence=A", "check=72", "info=CT"},
         {"call=K5ABC", "serial=1234", "precedence=B", "check=99", "info=STX"}},
        {"CQ World Wide DX Contest RTTY Outside K/VE",
         {"call=DL1ABC", "report=599", "zone=14"},
         {"call=K1AA", "report=599", "zone=05", "info=MA"}},
        {"General Logging", {"call=W1XYZ", "report=599", "info=CT"}, {"call=K1AA", "report=579", "info=MA"}},
        // Empty columns leave fewer words; each word goes by its column.
        {"General Logging", {"call=W1XYZ", "report=599"}, {"call=K1AA", "report=579"}},
        {"General Logging", {"report=599"}, {"call=K1AA", "info=MA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contest);
        const QString contest = QString::fromLatin1(c.contest);
        auto original = catalogueLog(QStringLiteral("original.ql-binary"), contest);
        ASSERT_TRUE(original);
        LogContents contents = fixtureContents(*original);
        for (PersistentQso& q : contents.qsos) {
            q.setModeKeepingReports(QStringLiteral("CW"));
            q.sentExchange = exchangeOf(c.sent);
            q.receivedExchange = exchangeOf(c.received);
            q.stationName = QStringLiteral("W3HQ");
        }
        replace(*original, contents);
        const QString first = exported(*original);
        QFile::remove(path(QStringLiteral("original.ql-binary")));

        auto fresh = catalogueLog(QStringLiteral("fresh.ql-binary"), contest);
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(importText(*fresh, first)) << first.toStdString();
        ASSERT_EQ(fresh->qsoCount(), contents.qsos.size()) << first.toStdString();
        for (qsizetype i = 0; i < contents.qsos.size(); ++i) {
            const PersistentQso& want = original->persistentQsos().at(i);
            const PersistentQso& got = fresh->persistentQsos().at(i);
            EXPECT_EQ(got.receivedExchange.texts(), want.receivedExchange.texts()) << first.toStdString();
            // A QSO logged without an own call is exported with the station's.
            Exchange sent = want.sentExchange;
            if (sent.call().isEmpty())
                sent.setCall(original->category().sentExchange.call());
            EXPECT_EQ(got.sentExchange.texts(), sent.texts()) << first.toStdString();
            EXPECT_EQ(got.timeStamp, want.timeStamp);
            EXPECT_EQ(got.transmitFrequency(), want.transmitFrequency());
            EXPECT_EQ(got.mode(), want.mode());
        }
        const auto qsoLines = [](const QString& file) {
            return file.split(u'\n').filter(QRegularExpression(QStringLiteral("^QSO: ")));
        };
        EXPECT_EQ(qsoLines(exported(*fresh)), qsoLines(first));
        fresh.reset();
        original.reset();
        QFile::remove(path(QStringLiteral("fresh.ql-binary")));
        QFile::remove(path(QStringLiteral("original.ql-binary")));
    }

    // A Sweepstakes line as this program writes it, word by word.
    auto log = catalogueLog(QStringLiteral("ss.ql-binary"), QStringLiteral("ARRL Sweepstakes CW"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, QStringLiteral("START-OF-LOG: 3.0\nCONTEST: ARRL-SS-CW\n") +
                                     qsoLine("14035 CW 2026-11-07 2101 W1XYZ 7 A 72 CT K5ABC 1234 B 99 STX")));
    ASSERT_EQ(log->qsoCount(), 1);
    const PersistentQso& q = log->persistentQsos().first();
    EXPECT_EQ(q.sentExchange.texts(),
              exchangeOf({"call=W1XYZ", "serial=7", "precedence=A", "check=72", "info=CT"}).texts());
    EXPECT_EQ(q.receivedExchange.texts(),
              exchangeOf({"call=K5ABC", "serial=1234", "precedence=B", "check=99", "info=STX"}).texts());
}

TEST_F(CabrilloImportTest, AFileWithoutAReadableQsoLineLeavesTheLogsQsos)
{
    auto log = catalogueLog(QStringLiteral("general.ql-binary"), QStringLiteral("General Logging"));
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    const QStringList before = identifiers(*log);
    const QString start = QStringLiteral("START-OF-LOG: 3.0\nCONTEST: General Logging\nCALLSIGN: W3HQ\n");
    struct Case {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"only unreadable QSO lines", start + qsoLine("28025 CW 2026-12-13") +
                                          qsoLine("28025 CW 2026-13-13 1234 W3HQ 599 K1AA 599")},
        {"no QSO line", start + QStringLiteral("SOAPBOX: hello\nEND-OF-LOG: \n")},
    };
    const QStringList says = {
        QStringLiteral("None of the file's 2 QSO lines could be read; the status window names each line. "
                       "The log is unchanged."),
        QStringLiteral("The file holds no QSO lines. The log is unchanged.")};
    for (qsizetype i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        profile.alerts().alerts.clear();
        StatusLog::shared().clear();
        EXPECT_FALSE(importText(*log, c.text)) << c.what;
        EXPECT_EQ(identifiers(*log), before) << c.what;
        EXPECT_EQ(log->category().sentExchange.call(), QStringLiteral("W3HQ")) << c.what;
        ASSERT_EQ(profile.alerts().alerts.size(), 1) << c.what;
        EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Cannot import Cabrillo file."));
        EXPECT_EQ(profile.alerts().alerts.first().informativeText, says.at(i));
        EXPECT_EQ(statusTexts().filter(says.at(i)).size(), 1) << c.what;
    }
    // A log without QSOs does not take a file without QSO lines either: its header alone would
    // replace the log's records.
    auto empty = catalogueLog(QStringLiteral("empty.ql-binary"), QStringLiteral("General Logging"));
    ASSERT_TRUE(empty);
    const QString ownCall = empty->category().sentExchange.call();
    EXPECT_FALSE(importText(*empty, start));
    EXPECT_EQ(empty->category().sentExchange.call(), ownCall);
}

TEST_F(CabrilloImportTest, ControlCharactersRefuseTheirLineAndADashLeadingInfoIsKept)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const QString text = header() + qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA") +
                         qsoLine(QStringLiteral("28025 CW 2026-12-13 1235 W3HQ 599 002 K1BB \x01 599 MA")) +
                         qsoLine(QStringLiteral("28025 CW 2026-12-13 1236 W3HQ 599 003 K1CC\x7f 599 MA")) +
                         qsoLine("28025 CW 2026-12-13 1237 W3HQ 599 004 K1DD 599 -MA") +
                         qsoLine("28025 CW 2026-12-13 1238 W3HQ\t599 005 K1EE 599 ME");
    ASSERT_TRUE(importText(*log, text));
    QStringList calls, infos;
    for (const PersistentQso& q : log->persistentQsos()) {
        calls << q.receivedExchange.call();
        infos << q.receivedExchange.info();
    }
    EXPECT_EQ(calls, (QStringList{"K1AA", "K1DD", "K1EE"}));
    EXPECT_EQ(infos, (QStringList{"MA", "-MA", "ME"}));
    const QStringList status = statusTexts();
    for (const char* line : {"Line 5 ", "Line 6 "})
        EXPECT_EQ(status.filter(QString::fromLatin1(line) + QStringLiteral("of the Cabrillo file holds a control "
                                                                          "character"))
                      .size(),
                  1)
            << status.join(u'|').toStdString();

    // Export writes back what was read: the dash-leading info is written whole.
    const QString file = exported(*log);
    EXPECT_TRUE(file.contains(QStringLiteral(" K1DD          599 -MA   \n"))) << file.toStdString();
}

TEST_F(CabrilloImportTest, SoapboxLinesSurviveExportImportExport)
{
    const char* soapboxes[] = {"", "SOAPBOX: \n", "SOAPBOX: \nSOAPBOX: \n", "SOAPBOX: one\nSOAPBOX: \n",
                               "SOAPBOX: \nSOAPBOX: two\n"};
    for (const char* soapbox : soapboxes) {
        auto log = freshLog();
        ASSERT_TRUE(log);
        ASSERT_TRUE(importText(*log, header(QString::fromLatin1(soapbox)) +
                                         qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA")));
        const QString first = exported(*log);
        ASSERT_TRUE(importText(*log, first));
        const QString second = exported(*log);
        ASSERT_TRUE(importText(*log, second));
        EXPECT_EQ(second.toStdString(), first.toStdString()) << soapbox;
        EXPECT_EQ(exported(*log).toStdString(), second.toStdString()) << soapbox;
        log.reset();
        QFile::remove(path(QStringLiteral("fresh.ql-binary")));
    }
}

TEST_F(CabrilloImportTest, BlanksWhereTheExportCutsALongSoapboxLineAreKept)
{
    // 75 characters end in a blank and the next part starts with one: both stay.
    const QString text = QString(74, u'x') + QStringLiteral("  and more ");
    auto log = freshLog();
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, header(QStringLiteral("SOAPBOX: ") + text + u'\n') +
                                     qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA")));
    const QString first = exported(*log);
    ASSERT_TRUE(first.contains(QStringLiteral("SOAPBOX: ") + QString(74, u'x') + QStringLiteral(" \nSOAPBOX:  and more \n")))
        << first.toStdString();
    ASSERT_TRUE(importText(*log, first));
    EXPECT_EQ(QString(log->summary().soapbox).remove(u'\n'), text);
    EXPECT_EQ(exported(*log).toStdString(), first.toStdString());
}

TEST_F(CabrilloImportTest, RefusalsComeBeforeAnythingChanges)
{
    struct Case {
        QString text;
        QString title;
        QString detail;
    };
    const QList<Case> cases = {
        {"START-OF-LOG: 3.0\nCONTEST: arrl-10\n", "Cannot import Cabrillo file into current log.",
         "QuorvelLogger doesn't support the contest with Cabrillo name arrl-10."},
        {"START-OF-LOG: 3.0\nCONTEST: CQ-WW-CW\n", "Cannot import Cabrillo file into current log.",
         "Create a new log for one of these contest names: CQ World Wide DX Contest CW in the CQ group."},
        {"START-OF-LOG: 2.0\nCONTEST: ARRL-10\n", "Cannot import Cabrillo file.",
         "QuorvelLogger doesn't support Cabrillo versions before 3.0"},
    };
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    const QStringList before = identifiers(*log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        profile.alerts().alerts.clear();
        EXPECT_FALSE(importText(*log, c.text + qsoLine("28025 CW 2026-12-12 0000 W3HQ 599 001 K9ZZ 599 IL")));
        ASSERT_EQ(profile.alerts().alerts.size(), 1);
        EXPECT_EQ(profile.alerts().alerts.first().messageText, c.title);
        EXPECT_EQ(profile.alerts().alerts.first().informativeText, c.detail);
        EXPECT_EQ(identifiers(*log), before);
        EXPECT_EQ(log->category().hostCall, QStringLiteral("W3HQ"));
    }

    // Version 3.0 is read, and so is a file without START-OF-LOG (or without CONTEST).
    for (const QString& start : {QStringLiteral("START-OF-LOG: 3.0\nCONTEST: ARRL-10\n"),
                                 QStringLiteral("CONTEST: ARRL-10\n"), QStringLiteral("")}) {
        profile.alerts().alerts.clear();
        EXPECT_TRUE(importText(*log, start + qsoLine("28025 CW 2026-12-12 0000 W3HQ 599 001 K9ZZ 599 IL")));
        EXPECT_TRUE(alertsOtherThanTheReplaceQuestion().isEmpty());
        ASSERT_EQ(log->qsoCount(), 1);
        EXPECT_EQ(log->persistentQsos().first().receivedExchange.call(), QStringLiteral("K9ZZ"));
    }
}

TEST_F(CabrilloImportTest, ContestNamesAsThisProgramWritesThemAreAccepted)
{
    // Rules of a catalogue name whose Cabrillo name holds blanks and small letters.
    LogEnvironment e = env();
    e.rulesFactory = [](RulesLogContext* context, const QString& name) -> std::shared_ptr<ContestRulesBase> {
        return ContestRulesBase::create<ContestRulesBase>(context, name);
    };
    QLError error;
    auto log =
        Log::createNew(path(QStringLiteral("blanks.ql-binary")), QStringLiteral("Black Sea Cup"), e, &error);
    ASSERT_TRUE(log);
    ASSERT_EQ(CabrilloWriter::cabrilloContestName(log->contestRules()),
              QStringLiteral("Black Sea Cup International"));
    struct Case {
        QString contest;
        bool accepted;
    };
    for (const Case& c :
         {Case{"Black Sea Cup International", true}, Case{"BLACK SEA CUP INTERNATIONAL", true},
          Case{"black sea cup international", false}, Case{"Black Sea Cup", false}}) {
        profile.alerts().alerts.clear();
        EXPECT_EQ(
            CabrilloImport::checkContestAndVersion(*log, QStringLiteral("CONTEST: ") + c.contest + u'\n'),
            c.accepted)
            << c.contest.toStdString();
        EXPECT_EQ(profile.alerts().alerts.size(), c.accepted ? 0 : 1);
    }

    // Rules without a Cabrillo name: the file says "Undefined".
    auto plain = newLog(QStringLiteral("plain.ql-binary"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(CabrilloImport::checkContestAndVersion(*plain, QStringLiteral("CONTEST: Undefined\n")));
    EXPECT_FALSE(CabrilloImport::checkContestAndVersion(*plain, QStringLiteral("CONTEST: CQ-WW-CW\n")));
}

// The header lines the export writes read back as the records they were written from: a
// category band or overlay written in words of its own, a postal identity field written empty
// or not at all, and no operator line for an operator without a call.
TEST_F(CabrilloImportTest, HeaderLinesOfTheOwnExportReadBackAsTheRecordsTheyCameFrom)
{
    struct Case {
        const char* contest;
        const char* band;
        const char* overlay;
        const char* line; // the line the export writes for them
    };
    const Case cases[] = {
        {"RSGB Platinum Jubilee HF CW", "Three Bands", "None", "CATEGORY-BAND: TB\n"},
        {"ARRL 10 Meter Contest In DX", "HF", "None", "CATEGORY-BAND: ALL\n"},
        {"ARRL 10 Meter Contest In DX", "10m", "Tribander-wires", "CATEGORY-OVERLAY: TB-WIRES\n"},
        {"ARRL 10 Meter Contest In DX", "All", "Wires-only", "CATEGORY-OVERLAY: WIRE-ONLY\n"},
        {"RSGB 160m Affiliated Societies (Club Calls) Contest", "160m", "RSGB Club Calls Member Station",
         "CLUB-OVERLAY: MEMBER\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contest) + " / " + c.band + " / " + c.overlay);
        QFile::remove(path(QStringLiteral("header.ql-binary")));
        auto log = catalogueLog(QStringLiteral("header.ql-binary"), QString::fromLatin1(c.contest));
        ASSERT_TRUE(log);
        LogContents contents = fixtureContents(*log);
        contents.category.band = QString::fromLatin1(c.band);
        contents.category.overlay = QString::fromLatin1(c.overlay);
        // A postal identity with an empty e-mail and no city, an operator without a call.
        contents.me.email = QStringLiteral("");
        contents.me.city = QString();
        contents.operators = {{QStringLiteral("K1ABC")}, {QStringLiteral("")}};
        contents.qsos = {qso(utc(12, 0, 0), 1830000, QStringLiteral("CW"), QStringLiteral("G4ABC"),
                             QStringLiteral("MA"), QStringLiteral("a"))};
        replace(*log, contents);
        const QString first = exported(*log);
        EXPECT_TRUE(first.contains(QLatin1String(c.line))) << first.toStdString();
        EXPECT_TRUE(first.contains(QLatin1String("\nEMAIL: \n")));
        EXPECT_FALSE(first.contains(QLatin1String("ADDRESS-CITY")));
        EXPECT_TRUE(first.contains(QLatin1String("\nOPERATORS: K1ABC @W3HQ\n"))) << first.toStdString();

        // Into a log whose own records say otherwise.
        QFile::remove(path(QStringLiteral("header-read.ql-binary")));
        auto fresh = catalogueLog(QStringLiteral("header-read.ql-binary"), QString::fromLatin1(c.contest));
        ASSERT_TRUE(fresh);
        ContestCategory other = fresh->category();
        other.band = QStringLiteral("40m");
        other.overlay = QStringLiteral("Classic");
        QLError error;
        ASSERT_TRUE(fresh->setCategory(other, &error));
        ASSERT_TRUE(importText(*fresh, first));
        EXPECT_EQ(fresh->category().band, QString::fromLatin1(c.band) == u"HF" ? QStringLiteral("All")
                                                                              : QString::fromLatin1(c.band));
        EXPECT_EQ(fresh->category().overlay, QString::fromLatin1(c.overlay));
        EXPECT_EQ(fresh->me().email, QStringLiteral(""));
        EXPECT_FALSE(fresh->me().email.isNull());
        EXPECT_TRUE(fresh->me().city.isNull());
        EXPECT_EQ(exported(*fresh).toStdString(), first.toStdString());

        // Imported again into itself, a log of "HF" keeps it: it writes the same "ALL".
        if (QString::fromLatin1(c.band) == u"HF") {
            other = fresh->category();
            other.band = QStringLiteral("HF");
            ASSERT_TRUE(fresh->setCategory(other, &error));
            ASSERT_TRUE(importText(*fresh, first));
            EXPECT_EQ(fresh->category().band, QStringLiteral("HF"));
        }
    }

    // Categories left empty are written as lines without a value, and read back empty.
    auto log = freshLog(QStringLiteral("empty-categories.ql-binary"));
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    contents.category.power = QStringLiteral("");
    contents.category.time = QStringLiteral("");
    contents.category.overlay = QStringLiteral("");
    replace(*log, contents);
    const QString first = exported(*log);
    for (const char* line : {"\nCATEGORY-POWER: \n", "\nCATEGORY-TIME: \n", "\nCATEGORY-OVERLAY: \n"})
        EXPECT_TRUE(first.contains(QLatin1String(line))) << line;
    auto fresh = freshLog(QStringLiteral("empty-categories-read.ql-binary"));
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(importText(*fresh, first));
    EXPECT_EQ(fresh->category().power, QStringLiteral(""));
    EXPECT_EQ(fresh->category().time, QStringLiteral(""));
    EXPECT_EQ(fresh->category().overlay, QStringLiteral(""));
    EXPECT_EQ(exported(*fresh).toStdString(), first.toStdString());
}

TEST_F(CabrilloImportTest, HeaderValuesLandInTheLogRecords)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const QString text =
        header(QStringLiteral("CATEGORY-POWER: LOW\n"
                              "CATEGORY-OPERATOR: SINGLE-OP\n"
                              "CATEGORY-MODE: MIXED\n"
                              "CATEGORY-BAND: 10M\n"
                              "CATEGORY-ASSISTED: NON-ASSISTED\n"
                              "CATEGORY-TIME: 6-HOURS\n"
                              "CERTIFICATE: NO\n"
                              "CLAIMED-SCORE: 1234\n"
                              "CREATED-BY: Another Logger 1.0\n"
                              "NAME:   Ann Smith\t\n"
                              "ADDRESS: Line one\n"
                              "ADDRESS: Line two\n"
                              "SOAPBOX: first\n"
                              "SOAPBOX: second\n"
                              "SOAPBOX: third\n"
                              "OPERATORS: @W3HQ\n"
                              "CLUB-OVERLAY: MEMBER\n"
                              "X-QSO: 28025 CW 2026-12-12 0001 W3HQ 599 001 K1XX 599 MA\n")) +
        qsoLine("28025 CW 2026-12-12 0002 W3HQ 599 002 K1AA 599 MA") + QStringLiteral("END-OF-LOG:\n") +
        qsoLine("28025 CW 2026-12-12 0003 W3HQ 599 003 K2BB 599 NY") +
        QStringLiteral("NAME: After The End\n");
    ASSERT_TRUE(importText(*log, text));

    const ContestCategory& c = log->category();
    EXPECT_EQ(c.power, QStringLiteral("Low"));
    EXPECT_EQ(c.operatorType, QStringLiteral("Single-Op"));
    EXPECT_EQ(c.mode, QStringLiteral("Mixed"));
    EXPECT_EQ(c.band, QStringLiteral("10m"));
    EXPECT_EQ(c.assisted, QStringLiteral("Non-Assisted"));
    EXPECT_EQ(c.time, QStringLiteral("6-Hours"));
    EXPECT_EQ(c.sentExchange.call(), QStringLiteral("W3HQ"));
    EXPECT_FALSE(log->summary().certificate);
    EXPECT_EQ(log->me().name, QStringLiteral("Ann Smith"));
    EXPECT_EQ(log->me().address, QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(log->summary().soapbox, QStringLiteral("first\nsecond\nthird"));
    // "@" alone: the host station is the one operator.
    ASSERT_EQ(log->operators().size(), 1);
    EXPECT_EQ(log->operators().first().call, QStringLiteral("W3HQ"));
    EXPECT_EQ(c.hostCall, QStringLiteral("W3HQ"));
    // X-QSO lines and what follows END-OF-LOG are not read.
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1AA"));

    const QStringList status = statusTexts();
    EXPECT_TRUE(status.contains(QStringLiteral("Claimed score = 1234"))) << status.join(u'|').toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Importing Cabrillo file created by Another Logger 1.0.")));
}

TEST_F(CabrilloImportTest, OperatorsLineGivesOperatorsAndHostCall)
{
    struct Case {
        QString line;
        QStringList operators;
        QString host;
    };
    const QList<Case> cases = {
        {"@W3HQ", {"W3HQ"}, "W3HQ"},
        {"K1ABC N2XYZ @W3HQ", {"K1ABC", "N2XYZ"}, "W3HQ"},
        {"K1ABC,N2XYZ", {"K1ABC", "N2XYZ"}, ""},
        {"K1ABC, N2XYZ", {"K1ABC", "N2XYZ"}, ""},
    };
    for (const Case& c : cases) {
        CabrilloImport::Parsed p =
            CabrilloImport::parse(*catalogueLog(QStringLiteral("ops.ql-binary")),
                                  header(QStringLiteral("OPERATORS: ") + c.line + u'\n'));
        QStringList calls;
        for (const Operator& op : p.contents.operators)
            calls << op.call;
        EXPECT_EQ(calls, c.operators) << c.line.toStdString();
        EXPECT_EQ(p.contents.category.hostCall, c.host) << c.line.toStdString();
        QFile::remove(path(QStringLiteral("ops.ql-binary")));
    }
}

TEST_F(CabrilloImportTest, QsoLineFrequencyModeTimeExchangeAndStationName)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const QString text = header(QStringLiteral("OPERATORS: K1ABC @W3HQ\n")) +
                         qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA") +
                         qsoLine("28450 PH 2026-12-13 1240 W3HQ 59 002 VE3BB 59 ON 1");
    ASSERT_TRUE(importText(*log, text));
    ASSERT_EQ(log->qsoCount(), 2);
    const PersistentQso& a = log->persistentQsos().at(0);
    EXPECT_EQ(a.transmitFrequency(), 28025000u);
    EXPECT_EQ(a.mainReceiveFrequency, 28025000u);
    EXPECT_EQ(a.mode(), QStringLiteral("CW"));
    EXPECT_EQ(a.timeStamp, utc(13, 12, 34));
    EXPECT_EQ(a.sentExchange.call(), QStringLiteral("W3HQ"));
    EXPECT_EQ(a.sentExchange.report(), QStringLiteral("599"));
    // The contest's line pads serials with zeros: "001" is serial 1, as the log numbers it.
    EXPECT_EQ(a.sentExchange.serial(), QStringLiteral("1"));
    EXPECT_EQ(a.receivedExchange.call(), QStringLiteral("K1AA"));
    EXPECT_EQ(a.receivedExchange.report(), QStringLiteral("599"));
    EXPECT_EQ(a.receivedExchange.info(), QStringLiteral("MA"));
    EXPECT_EQ(a.stationName, QStringLiteral("W3HQ"));
    const PersistentQso& b = log->persistentQsos().at(1);
    EXPECT_EQ(b.mode(), QStringLiteral("SSB"));
    EXPECT_EQ(b.stationName, QStringLiteral("W3HQ-1"));
    // Without the contest's dates from the calendar the period starts at the first QSO's hour
    // (the new log's event started when the log was made).
    EXPECT_EQ(log->contestEvent().startDate, utc(13, 12, 0));

    // Without a host call the host call stays empty and the station call names the stations.
    ASSERT_TRUE(importText(*log, header() + qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA 0")));
    EXPECT_EQ(log->category().hostCall, QString());
    EXPECT_EQ(log->persistentQsos().first().stationName, QStringLiteral("W3HQ-0"));
}

// What the import holds in memory is what the log's file gives back when it is opened again:
// time stamps (midnight, the year's last minute, a leap day), station names, modes and texts.
TEST_F(CabrilloImportTest, ImportedQsosAreWhatTheReopenedLogReads)
{
    const struct {
        const char* line;
        QDateTime time;
        const char* stationName;
    } cases[] = { // in time order, as the log holds them
        {"28025 CW 2026-12-13 0000 W3HQ 599 001 K1AA 599 MA", QDateTime(QDate(2026, 12, 13), QTime(0, 0), QTimeZone::utc()),
         "W3HQ"},
        {"28450 PH 2026-12-31 2359 W3HQ 59 002 VE3CC 59 ON 0",
         QDateTime(QDate(2026, 12, 31), QTime(23, 59), QTimeZone::utc()), "W3HQ-0"},
        {"28030 CW 2028-02-29 1234 W3HQ 599 003 K2BB 599 NY 1",
         QDateTime(QDate(2028, 2, 29), QTime(12, 34), QTimeZone::utc()), "W3HQ-1"},
    };
    QString text = header(QStringLiteral("OPERATORS: K1ABC @W3HQ\n"));
    for (const auto& c : cases)
        text += qsoLine(QString::fromLatin1(c.line));
    auto log = freshLog(QStringLiteral("reread.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, text));
    ASSERT_EQ(log->qsoCount(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < log->qsoCount(); ++i) {
        SCOPED_TRACE(cases[i].line);
        const PersistentQso& q = log->persistentQsos().at(i);
        EXPECT_EQ(q.timeStamp, cases[i].time);
        // In the zone the file's times are in, as every import has given them.
        EXPECT_EQ(q.timeStamp.toString(Qt::ISODate), cases[i].time.toString(Qt::ISODate));
        EXPECT_EQ(q.stationName, QString::fromLatin1(cases[i].stationName));
    }

    const auto rows = [](const Log& l) {
        QStringList out;
        for (const PersistentQso& q : l.persistentQsos())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(q.identifier.toString())
                       .arg(q.timeStamp.toMSecsSinceEpoch())
                       .arg(q.stationName, q.mode(), q.notes, q.operatorCall)
                       .arg(QString::fromUtf8(q.receivedExchange.storedBytes() + '|' + q.sentExchange.storedBytes()));
        return out;
    };
    const QStringList inMemory = rows(*log);
    const QString file = log->filePath();
    log.reset();
    auto reopened = reopen(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(rows(*reopened), inMemory);
}

// Equal words of different lines share one text in memory; editing one imported QSO (its mode,
// its received report and zone) changes that QSO alone, in memory and in the file.
TEST_F(CabrilloImportTest, EditingOneImportedQsoChangesOnlyIt)
{
    auto log = freshLog(QStringLiteral("edit.ql-binary"));
    ASSERT_TRUE(log);
    QString text = header();
    for (int i = 0; i < 4; ++i)
        text += qsoLine(QStringLiteral("28025 CW 2026-12-13 12%1 W3HQ 599 00%2 K%2AA 599 MA 1").arg(10 + i).arg(i + 1));
    ASSERT_TRUE(importText(*log, text));
    ASSERT_EQ(log->qsoCount(), 4);
    const QList<PersistentQso>& qsos = log->persistentQsos();
    EXPECT_TRUE(qsos.at(0).receivedExchange.report().isSharedWith(qsos.at(3).receivedExchange.report()));
    EXPECT_TRUE(qsos.at(0).sentExchange.call().isSharedWith(qsos.at(2).sentExchange.call()));
    EXPECT_TRUE(qsos.at(0).receivedExchange.info().isSharedWith(qsos.at(1).receivedExchange.info()));
    EXPECT_EQ(qsos.at(0).stationName, QStringLiteral("W3HQ-1"));
    EXPECT_TRUE(qsos.at(0).stationName.isSharedWith(qsos.at(3).stationName));

    PersistentQso edited = qsos.at(1);
    edited.setModeKeepingReports(QStringLiteral("SSB"));
    edited.receivedExchange.setReport(QStringLiteral("57"));
    edited.receivedExchange.setInfo(QStringLiteral("NH"));
    QLError error;
    ASSERT_TRUE(log->changeQso(edited, false, &error)) << error.description.toStdString();
    settle();

    const auto check = [](const Log& l) {
        ASSERT_EQ(l.qsoCount(), 4);
        for (qsizetype i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const PersistentQso& q = l.persistentQsos().at(i);
            const bool isEdited = i == 1;
            EXPECT_EQ(q.mode(), isEdited ? QStringLiteral("SSB") : QStringLiteral("CW"));
            EXPECT_EQ(q.receivedExchange.report(), isEdited ? QStringLiteral("57") : QStringLiteral("599"));
            EXPECT_EQ(q.receivedExchange.info(), isEdited ? QStringLiteral("NH") : QStringLiteral("MA"));
            EXPECT_EQ(q.sentExchange.report(), QStringLiteral("599"));
            EXPECT_EQ(q.receivedExchange.call(), QStringLiteral("K%1AA").arg(i + 1));
            EXPECT_EQ(q.stationName, QStringLiteral("W3HQ-1"));
        }
    };
    check(*log);
    const QString file = log->filePath();
    log.reset();
    auto reopened = reopen(file);
    ASSERT_TRUE(reopened);
    check(*reopened);
}

// Every imported QSO gets a new identifier of its own, random as any other (version 4), handed
// out in ascending order down the log; a replace keeps the identifiers QSOs already carry.
TEST_F(CabrilloImportTest, ImportedQsosGetNewIdentifiersInAscendingOrder)
{
    for (const int count : {60, 600}) {
        SCOPED_TRACE(count);
        importedQsosGetNewIdentifiersInAscendingOrder(count);
    }
}

void CabrilloImportTest::importedQsosGetNewIdentifiersInAscendingOrder(int count)
{
    auto log = freshLog(QStringLiteral("identifiers-%1.ql-binary").arg(count));
    ASSERT_TRUE(log);
    QString text = header();
    for (int i = 0; i < count; ++i)
        text += qsoLine(QStringLiteral("28025 CW 2026-12-13 %1 W3HQ 599 %2 K%2AA 599 MA")
                            .arg(QTime(12, 0).addSecs(i * 60).toString(QStringLiteral("HHmm")))
                            .arg(i + 1));
    const auto check = [](const Log& l, const QSet<QUuid>& earlier) {
        QSet<QUuid> seen;
        QUuid previous;
        for (const PersistentQso& q : l.persistentQsos()) {
            EXPECT_EQ(q.identifier.version(), QUuid::Random);
            EXPECT_EQ(q.identifier.variant(), QUuid::DCE);
            EXPECT_FALSE(earlier.contains(q.identifier));
            EXPECT_TRUE(previous.isNull() || previous < q.identifier);
            // The store's order of the texts is the same.
            EXPECT_TRUE(previous.isNull() || previous.toString() < q.identifier.toString());
            previous = q.identifier;
            seen << q.identifier;
        }
        return seen;
    };
    ASSERT_TRUE(importText(*log, text));
    ASSERT_EQ(log->qsoCount(), count);
    const QSet<QUuid> first = check(*log, {});
    EXPECT_EQ(first.size(), count);
    // The same file again: new identifiers once more.
    ASSERT_TRUE(importText(*log, text));
    EXPECT_EQ(check(*log, first).size(), count);

    // A replace with QSOs that carry identifiers (out of order) keeps them; the rest get new ones.
    LogContents contents = fixtureContents(*log);
    ASSERT_GE(contents.qsos.size(), 3);
    const QUuid kept(QStringLiteral("{ffffffff-0000-4000-8000-000000000001}"));
    contents.qsos[0].identifier = kept;
    contents.qsos[1].identifier = QUuid();
    contents.qsos[2].identifier = QUuid();
    replace(*log, contents);
    const QList<PersistentQso>& qsos = log->persistentQsos();
    ASSERT_EQ(qsos.size(), contents.qsos.size());
    EXPECT_EQ(qsos.at(0).identifier, kept);
    EXPECT_EQ(qsos.at(1).identifier.version(), QUuid::Random);
    EXPECT_LT(qsos.at(1).identifier, qsos.at(2).identifier);
}

// After a replace the log names every station of its QSOs once, in order, however the stations
// take turns (more of them than a run of rows shows) and whether their rows share a name's text.
TEST_F(CabrilloImportTest, AReplaceNamesEveryStationOfStationsTakingTurns)
{
    auto log = freshLog(QStringLiteral("stations.ql-binary"));
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    const QList<PersistentQso> three = contents.qsos;
    const QStringList names = {QStringLiteral("run"), QStringLiteral("Mult"), QStringLiteral("b"),
                               QStringLiteral("C"), QStringLiteral("d"), QStringLiteral("E")};
    contents.qsos.clear();
    for (int i = 0; i < 60; ++i) {
        PersistentQso q = three.at(i % 3);
        q.identifier = QUuid();
        q.timeStamp = q.timeStamp.addSecs(i * 60);
        // Every sixth row a text of its own, the rest the list's (shared) text.
        const QString& name = names.at(i % names.size());
        q.stationName = i % 6 == 5 ? QString(name.constData(), name.size()) : name;
        contents.qsos.append(q);
    }
    replace(*log, contents);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(log->stationNames(), expected);
}

// A replace lets go of the QSO records it replaces, a small log's and a large one's: nothing holds
// their texts any more, and the log holds the new records, as its file does.
TEST_F(CabrilloImportTest, AReplaceFreesTheRecordsItReplaces)
{
    for (const int count : {3, 1500}) {
        SCOPED_TRACE(count);
        auto log = freshLog(QStringLiteral("freed-%1.ql-binary").arg(count));
        ASSERT_TRUE(log);
        // A text of the test's own, held by every record of the first contents.
        const QString marker = QStringLiteral("note %1").arg(count);
        {
            LogContents first = fixtureContents(*log);
            const PersistentQso model = first.qsos.first();
            first.qsos.clear();
            for (int i = 0; i < count; ++i) {
                PersistentQso q = model;
                q.identifier = QUuid();
                q.timeStamp = model.timeStamp.addSecs(i);
                q.notes = marker;
                first.qsos << q;
            }
            replace(*log, first);
        }
        ASSERT_EQ(log->qsoCount(), count);
        EXPECT_FALSE(marker.isDetached());
        const LogContents second = fixtureContents(*log);
        replace(*log, second);
        EXPECT_TRUE(marker.isDetached());
        const QStringList held = identifiers(*log);
        ASSERT_EQ(held.size(), second.qsos.size());
        QStringList calls, expected;
        for (qsizetype i = 0; i < held.size(); ++i) {
            calls << log->persistentQsos().at(i).receivedExchange.call();
            expected << second.qsos.at(i).receivedExchange.call();
        }
        calls.sort();
        expected.sort();
        EXPECT_EQ(calls, expected);
        const QString file = log->filePath();
        log.reset();
        auto reopened = reopen(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(identifiers(*reopened), held);
    }
}

// A large file has its later QSO lines read on a worker thread meanwhile: what is read is what
// reading every line on one thread reads, records, messages and their order alike, wherever the
// refused lines, the other lines and the end of the log stand, and with more refusals than the
// status lines name.
TEST_F(CabrilloImportTest, ALargeFileReadOnTwoThreadsReadsAsOnOneThread)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const auto qso = [](int i) {
        return QStringLiteral("QSO: 28025 CW 2026-12-13 %1 W3HQ 599 %2 K%3AA 599 MA\n")
            .arg(QTime(0, 0).addSecs((i / 3) * 60).toString(QStringLiteral("HHmm")))
            .arg(i + 1)
            .arg(i % 500);
    };
    // Lines refused or told of, put among the QSO lines.
    const QStringList odd = {
        QStringLiteral("QSO: 28025 CW 2026-12-13 1200 W3HQ 599\n"),
        QStringLiteral("QSO: 28025 CW 2026-13-45 1200 W3HQ 599 1 K1AA 599 MA\n"),
        QStringLiteral("QSO: 99zz CW 2026-12-13 1200 W3HQ 599 7 K1AB 599 MA\n"),
        QStringLiteral("QSO: 28025 CW 2026-12-13 1200 W3HQ 599 7 K1A^B 599 MA\n"),
        QStringLiteral("QSO: 28025 CW 2026-12-13 1200 W3HQ 599 7 K1AC\x01 599 MA\n"),
        QStringLiteral("QSO: 28025 CW 2026-12-13 1200 W3HQ 599 7 %1 599 MA\n").arg(QString(70, u'K')),
        QStringLiteral("QSO:    \n"),
        QStringLiteral("SOAPBOX: a line among the QSOs\n"),
        QStringLiteral("CLAIMED-SCORE: 1234\n"),
        QStringLiteral("X-UNKNOWN: tag\n"),
        QStringLiteral("CALLSIGN: W3HQ\n"),
        QStringLiteral("CALLSIGN: N3XX\n"),
        QStringLiteral("qso: 7025 PH 2026-12-13 1300 W3HQ 59 9 DL1ABC 59 DX\r\n"),
        QStringLiteral("QSO: 28025 CW 2026-12-13 2359 W3HQ 599 9 ÄÖ1X 599 MA\n"),
        QStringLiteral("QSO: 28025 CW 2026-12-12 0001 W3HQ 599 9 K9EARLY 599 MA\n"),
    };
    const struct {
        const char* name;
        int qsos;
        int endAt; // the QSO line END-OF-LOG stands before (-1: after the last)
        int oddEvery;
    } files[] = {
        {"the end after the QSO lines", 5000, -1, 173},
        {"the end among the QSO lines", 5000, 3900, 173},
        {"the end early", 5000, 1500, 173},
        {"more refusals than the status lines name", 4000, -1, 13},
        {"a small file", 600, -1, 41},
    };
    const auto describe = [](const PersistentQso& q) {
        return QStringList{q.identifier.toString(), QString::number(q.timeStamp.toMSecsSinceEpoch()),
                           QString::number(q.mainReceiveFrequency), QString::number(q.subReceiveFrequency),
                           QString::number(q.transmitFrequency()), q.mode(),
                           QString::fromUtf8(q.receivedExchange.storedBytes()),
                           QString::fromUtf8(q.sentExchange.storedBytes()), q.notes, q.operatorCall, q.stationName,
                           QString::number(q.flags)}
            .join(u'|');
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        QString text = header(QStringLiteral("CREATED-BY: a test\n"));
        for (int i = 0; i < f.qsos; ++i) {
            if (i == f.endAt)
                text += QStringLiteral("END-OF-LOG:\n");
            text += qso(i);
            if (i % f.oddEvery == 5)
                text += odd.at((i / f.oddEvery) % odd.size());
        }
        if (f.endAt < 0)
            text += QStringLiteral("END-OF-LOG:\n");
        text += qso(1);
        CabrilloImport::Setup oneThread = CabrilloImport::setupFor(*log);
        oneThread.readOnOneThread = true;
        const CabrilloImport::Parsed one = CabrilloImport::parse(oneThread, text);
        const CabrilloImport::Parsed two = CabrilloImport::parse(CabrilloImport::setupFor(*log), text);
        ASSERT_GT(one.contents.qsos.size(), 500);
        EXPECT_EQ(two.diagnostics, one.diagnostics);
        EXPECT_EQ(two.statusLines, one.statusLines);
        EXPECT_EQ(two.refusedLines, one.refusedLines);
        EXPECT_EQ(two.refusedQuotes, one.refusedQuotes);
        EXPECT_EQ(two.skippedQsoLines, one.skippedQsoLines);
        EXPECT_EQ(two.qsoLines, one.qsoLines);
        EXPECT_EQ(two.earliestQso, one.earliestQso);
        EXPECT_EQ(two.contents.category.sentExchange.call(), one.contents.category.sentExchange.call());
        EXPECT_EQ(two.contents.summary.soapbox, one.contents.summary.soapbox);
        EXPECT_EQ(two.contents.summary.nextSerialNumber, one.contents.summary.nextSerialNumber);
        ASSERT_EQ(two.contents.qsos.size(), one.contents.qsos.size());
        for (qsizetype i = 0; i < one.contents.qsos.size(); ++i)
            ASSERT_EQ(describe(two.contents.qsos.at(i)), describe(one.contents.qsos.at(i))) << i;
    }
}

TEST_F(CabrilloImportTest, QsoLinesOutOfTimeOrderStartTheContestOnTheEarliestDay)
{
    // The second line is a day earlier than the first: the contest starts on its day, and the
    // file the export writes (in time order) imports to the same period and writes the same file.
    auto log = freshLog();
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, header() + qsoLine("28025 CW 2026-12-14 0130 W3HQ 599 002 K1AA 599 MA") +
                                     qsoLine("28025 CW 2026-12-13 2330 W3HQ 599 001 K1BB 599 ME")));
    EXPECT_EQ(log->contestEvent().startDate, utc(13, 23, 0));
    const QString first = exported(*log);
    ASSERT_TRUE(importText(*log, first));
    EXPECT_EQ(log->contestEvent().startDate, utc(13, 23, 0));
    EXPECT_EQ(exported(*log).toStdString(), first.toStdString());
}

// With the contest's dates from the calendar, the period is the contest's own event that holds
// the first QSO (also in another year), else the first QSO's day at the contest's start time.
TEST_F(CabrilloImportTest, PeriodFollowsTheCalendarWhenItKnowsTheContest)
{
    auto dates = std::make_shared<ContestDates>();
    dates->sessions = {{utc(12, 0, 0), utc(14, 0, 0)}}; // the second Saturday of December, 48 hours
    ContestInformation::setDatesForContestName(kContest, dates);
    auto log = catalogueLog(QStringLiteral("calendar.ql-binary"));
    ASSERT_TRUE(log);
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
    };
    struct Case {
        QDateTime firstQso, start;
    };
    const QList<Case> cases = {
        {at(2026, 12, 13, 12, 34), at(2026, 12, 12, 0, 0)},
        {at(2026, 12, 12, 0, 0), at(2026, 12, 12, 0, 0)},
        {at(2025, 12, 13, 5, 0), at(2025, 12, 13, 0, 0)}, // the second Saturday of December 2025
        {at(2026, 12, 20, 5, 0), at(2026, 12, 20, 0, 0)}, // no event of the contest holds it
    };
    for (const Case& c : cases)
        EXPECT_EQ(CabrilloImport::periodStartFor(*log, c.firstQso), c.start) << c.firstQso.toString().toStdString();
}

// Lines that write a field only when it holds a value of its kind, or a word of their own in
// place of an empty one: the values come back as logged, the words of their own as the empty
// field or the entry line's pre-fill they stand for, and no word lands in another field.
TEST_F(CabrilloImportTest, FieldsWrittenOnlyOfTheirKindComeBackAsLogged)
{
    // The entry line's pre-fills that some words stand for come from the real country file.
    const QString cty = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
    if (cty.isEmpty())
        GTEST_SKIP() << "cty.dat is not in the shared data folder";
    Countries countries;
    ASSERT_TRUE(countries.loadDatabaseFromPath(cty));
    const std::shared_ptr<const CountryLookup> previous = RulesServices::countries();
    RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
    const auto restore = qScopeGuard([&] {
        settle();
        RulesServices::setCountries(previous);
    });
    struct Case {
        const char* contest;
        quint64 hz;
        const char* mode;
        const char* sentInfo;
        const char* receivedInfo;
        const char* receivedSerial;
        const char* receivedGrid;
        const char* sentGrid;
    };
    const Case cases[] = {
        // The island references of both sides; a station on no island ("-", written "------").
        {"RSGB Islands On The Air Contest", 14025000, "CW", "EU-005", "OC001", "123", "", ""},
        {"RSGB Islands On The Air Contest", 14025000, "CW", "EU-005", "-", "7", "", ""},
        // A section of three letters.
        {"UBA Spring 80m CW Contest", 3525000, "CW", "", "ANR", "42", "", ""},
        // No serial received: the report stays the report.
        {"RSGB Platinum Jubilee HF CW", 3525000, "CW", "", "", "", "", ""},
        {"RSGB Platinum Jubilee HF CW", 3525000, "CW", "", "", "17", "", ""},
        // No locator received: the QSO is still read.
        {"RSGB Platinum Jubilee VHF", 144300000, "CW", "", "", "", "", "IO91WM"},
        {"RSGB Platinum Jubilee VHF", 144300000, "CW", "", "", "", "JO01AB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contest) + " / " + c.receivedInfo + " / " + c.receivedSerial + " / " +
                     c.receivedGrid);
        PersistentQso q = qso(utc(12, 0, 0), c.hz, QString::fromLatin1(c.mode), QStringLiteral("ON4ABC"),
                              QString::fromLatin1(c.receivedInfo), QStringLiteral("W3HQ"));
        q.sentExchange.setInfo(QString::fromLatin1(c.sentInfo));
        q.sentExchange.setGrid(QString::fromLatin1(c.sentGrid));
        q.receivedExchange.setSerial(QString::fromLatin1(c.receivedSerial));
        q.receivedExchange.setGrid(QString::fromLatin1(c.receivedGrid));
        const RoundTrip r = exportThenImport(QString::fromLatin1(c.contest), q);
        ASSERT_TRUE(r.log && r.log->qsoCount() == 1) << r.first.toStdString();
        const PersistentQso& got = r.log->persistentQsos().first();
        EXPECT_EQ(got.receivedExchange.call(), QStringLiteral("ON4ABC")) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.report(), q.receivedExchange.report()) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.serial(), q.receivedExchange.serial()) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.info(), q.receivedExchange.info()) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.grid(), q.receivedExchange.grid()) << r.first.toStdString();
        EXPECT_EQ(got.sentExchange.info(), q.sentExchange.info()) << r.first.toStdString();
        EXPECT_EQ(got.sentExchange.grid(), q.sentExchange.grid()) << r.first.toStdString();
        EXPECT_EQ(exported(*r.log).toStdString(), r.first.toStdString());
    }
}

TEST_F(CabrilloImportTest, EmptyColumnsOfCqWwRttyLinesSurviveExportImportExport)
{
    // CQ WW RTTY writes zones and states unpadded and always ends with the transmitter digit:
    // an empty one must neither shift the words after it nor let the digit become the state.
    struct Case {
        const char* contest;
        const char* sentInfo;
        const char* receivedZone;
        const char* receivedInfo;
    };
    const Case cases[] = {
        {"CQ World Wide DX Contest RTTY Outside K/VE", "", "14", ""},
        {"CQ World Wide DX Contest RTTY Outside K/VE", "", "", "MA"},
        {"CQ World Wide DX Contest RTTY In K/VE", "", "05", "MA"},
        {"CQ World Wide DX Contest RTTY In K/VE", "CT", "05", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contest) + " / " + c.sentInfo + " / " + c.receivedZone + " / " + c.receivedInfo);
        PersistentQso q = qso(utc(12, 0, 0), 14085000, QStringLiteral("FSK"), QStringLiteral("G4ABC"),
                              QString::fromLatin1(c.receivedInfo), QStringLiteral("W3HQ"));
        q.sentExchange.setZone(QStringLiteral("05"));
        q.sentExchange.setInfo(QString::fromLatin1(c.sentInfo));
        q.receivedExchange.setZone(QString::fromLatin1(c.receivedZone));
        const RoundTrip r = exportThenImport(QString::fromLatin1(c.contest), q);
        ASSERT_TRUE(r.log && r.log->qsoCount() == 1);
        const PersistentQso& got = r.log->persistentQsos().first();
        EXPECT_EQ(got.receivedExchange.info(), QString::fromLatin1(c.receivedInfo)) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.zone(), QString::fromLatin1(c.receivedZone)) << r.first.toStdString();
        EXPECT_EQ(got.sentExchange.info(), QString::fromLatin1(c.sentInfo)) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.call(), QStringLiteral("G4ABC"));
        EXPECT_EQ(exported(*r.log).toStdString(), r.first.toStdString());
    }
}

// A line a word short has its last word read as the transmitter digit only in a file this
// program wrote: one whose CREATED-BY line with the program's name stands at the start of the
// file or right after a line feed (after LF or CR LF, not after CR alone), written as the export
// writes it.
TEST_F(CabrilloImportTest, TheTransmitterDigitIsReadOnlyWhereTheProgramsCreatedByLineStands)
{
    const QString contest = QStringLiteral("CQ World Wide DX Contest RTTY Outside K/VE");
    PersistentQso q = qso(utc(12, 0, 0), 14085000, QStringLiteral("FSK"), QStringLiteral("G4ABC"), QString(),
                          QStringLiteral("W3HQ"));
    q.sentExchange.setZone(QStringLiteral("05"));
    q.sentExchange.setInfo(QString());
    q.receivedExchange.setZone(QStringLiteral("14"));
    const RoundTrip r = exportThenImport(contest, q);
    ASSERT_TRUE(r.log);
    const QString marker = QStringLiteral("\nCREATED-BY: ") + QString::fromLatin1(AppInfo::applicationName) + u' ';
    const qsizetype at = r.first.indexOf(marker);
    ASSERT_GT(at, 0) << r.first.toStdString();
    const qsizetype lineEnd = r.first.indexOf(u'\n', at + 1);
    ASSERT_GT(lineEnd, at);
    const QString createdBy = r.first.mid(at + 1, lineEnd - at); // the line and its LF
    QString atStart = r.first;
    atStart.remove(at + 1, createdBy.size());
    atStart.prepend(createdBy);
    const QString afterCrLf = r.first.left(at) + u'\r' + r.first.mid(at);
    const QString afterCr = r.first.left(at) + u'\r' + r.first.mid(at + 1);
    const QString lowerCase = r.first.left(at + 1) + createdBy.left(10).toLower() + r.first.mid(at + 11);
    const struct {
        const char* name;
        QString text;
        bool writtenHere;
    } cases[] = {
        {"after LF, as exported", r.first, true},
        {"at the start of the file", atStart, true},
        {"after CR LF", afterCrLf, true},
        {"after CR alone", afterCr, false},
        {"in small letters", lowerCase, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = catalogueLog(QStringLiteral("created-%1.ql-binary").arg(&c - cases), contest);
        ASSERT_TRUE(log);
        importText(*log, c.text);
        const bool readAsWritten = log->qsoCount() == 1 &&
                                   log->persistentQsos().first().receivedExchange.zone() == u"14" &&
                                   log->persistentQsos().first().receivedExchange.info().isEmpty() &&
                                   log->persistentQsos().first().receivedExchange.call() == u"G4ABC";
        EXPECT_EQ(readAsWritten, c.writtenHere) << c.text.toStdString();
    }
}

TEST_F(CabrilloImportTest, AnOverlongSentReportBesideEmptyZoneAndStateOfCqWwRttySurvivesExportImportExport)
{
    // A sent report too long for its column, followed by an empty sent zone and state: the report
    // pushes the line right past where both empty columns would stand.
    struct Case {
        const char* sentReport;
        const char* sentZone;
        const char* receivedInfo;
    };
    const Case cases[] = {
        {"599'14", "", ""},
        {"599'14", "", "MA"},
        {"59914ABC", "14", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sentReport) + " / " + c.sentZone + " / " + c.receivedInfo);
        PersistentQso q = qso(utc(12, 0, 1), 21025000, QStringLiteral("CW"), QStringLiteral("JA1XYZ"),
                              QString::fromLatin1(c.receivedInfo), QStringLiteral("DL1ABC"));
        q.sentExchange.setReport(QString::fromLatin1(c.sentReport));
        q.sentExchange.setZone(QString::fromLatin1(c.sentZone));
        q.sentExchange.setInfo(QString());
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.receivedExchange.setZone(QStringLiteral("25"));
        const RoundTrip r = exportThenImport(QStringLiteral("CQ World Wide DX Contest RTTY Outside K/VE"), q);
        ASSERT_TRUE(r.log && r.log->qsoCount() == 1);
        const PersistentQso& got = r.log->persistentQsos().first();
        EXPECT_EQ(got.sentExchange.report(), QString::fromLatin1(c.sentReport)) << r.first.toStdString();
        EXPECT_EQ(got.sentExchange.zone(), QString::fromLatin1(c.sentZone)) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.zone(), QStringLiteral("25")) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.info(), QString::fromLatin1(c.receivedInfo)) << r.first.toStdString();
        EXPECT_EQ(exported(*r.log).toStdString(), r.first.toStdString());
    }
}

TEST_F(CabrilloImportTest, ValuesWrittenWholeOverTheirColumnBesideEmptyColumnsSurviveExportImportExport)
{
    // A value longer than its column is written whole and pushes the rest of the line to the
    // right; with an empty column in the same line the words are placed by column, so the push
    // must be taken into account or our own file is refused ("has too few fields").
    struct Case {
        const char* sentReport;
        const char* sentSerial;
        const char* receivedReport;
        const char* receivedInfo;
    };
    const Case cases[] = {
        {"59OF-LOG:", "", "599", "MA"},
        {"599", "", "-WW-RTTY", ""},
        {"599", "7", "-WW-RTTY", ""},
        {"599XYZ", "", "599ABCDEF", ""},
        {"599", "", "5", "MA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sentReport) + " / " + c.sentSerial + " / " + c.receivedReport + " / " +
                     c.receivedInfo);
        PersistentQso q = qso(utc(12, 0, 0), 28025000, QStringLiteral("CW"), QStringLiteral("K1AA"),
                              QString::fromLatin1(c.receivedInfo), QStringLiteral("W3HQ-0"),
                              QString::fromLatin1(c.sentSerial));
        q.sentExchange.setReport(QString::fromLatin1(c.sentReport));
        q.receivedExchange.setReport(QString::fromLatin1(c.receivedReport));
        const RoundTrip r = exportThenImport(kContest, q);
        ASSERT_TRUE(r.log && r.log->qsoCount() == 1);
        const PersistentQso& got = r.log->persistentQsos().first();
        EXPECT_EQ(got.receivedExchange.call(), QStringLiteral("K1AA")) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.report(), QString::fromLatin1(c.receivedReport)) << r.first.toStdString();
        EXPECT_EQ(got.receivedExchange.info(), QString::fromLatin1(c.receivedInfo)) << r.first.toStdString();
        EXPECT_EQ(got.sentExchange.report(), QString::fromLatin1(c.sentReport)) << r.first.toStdString();
        EXPECT_EQ(exported(*r.log).toStdString(), r.first.toStdString());
    }
}

TEST_F(CabrilloImportTest, EmptyColumnsAsWideAsTheirValueSurviveExportImportExport)
{
    // Sweepstakes writes precedence and check without padding: an empty one is only a blank.
    struct Case {
        const char* sentPrecedence;
        const char* sentCheck;
        const char* receivedPrecedence;
        const char* receivedCheck;
        const char* receivedSection;
    };
    const Case cases[] = {
        {"", "72", "A", "01", "SCV"},
        {"A", "", "", "99", "STX"},
        {"A", "72", "B", "", ""},
        {"", "", "", "", "CT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sentPrecedence) + " / " + c.sentCheck + " / " + c.receivedPrecedence + " / " +
                     c.receivedCheck + " / " + c.receivedSection);
        PersistentQso q = qso(QDateTime(QDate(2026, 11, 7), QTime(21, 2), QTimeZone::utc()), 7035000,
                              QStringLiteral("CW"), QStringLiteral("K6AA"), QString::fromLatin1(c.receivedSection),
                              QStringLiteral("W1XYZ"), QStringLiteral("8"));
        q.sentExchange.setCall(QStringLiteral("W1XYZ"));
        q.sentExchange.setPrecedence(QString::fromLatin1(c.sentPrecedence));
        q.sentExchange.setCheck(QString::fromLatin1(c.sentCheck));
        q.sentExchange.setInfo(QStringLiteral("CT"));
        q.receivedExchange.setSerial(QStringLiteral("12"));
        q.receivedExchange.setPrecedence(QString::fromLatin1(c.receivedPrecedence));
        q.receivedExchange.setCheck(QString::fromLatin1(c.receivedCheck));
        const RoundTrip r = exportThenImport(QStringLiteral("ARRL Sweepstakes CW"), q);
        ASSERT_TRUE(r.log && r.log->qsoCount() == 1);
        const PersistentQso& got = r.log->persistentQsos().first();
        EXPECT_EQ(got.receivedExchange.call(), QStringLiteral("K6AA"));
        EXPECT_EQ(got.receivedExchange.precedence(), QString::fromLatin1(c.receivedPrecedence));
        EXPECT_EQ(got.receivedExchange.check(), QString::fromLatin1(c.receivedCheck));
        EXPECT_EQ(got.receivedExchange.info(), QString::fromLatin1(c.receivedSection));
        EXPECT_EQ(got.sentExchange.precedence(), QString::fromLatin1(c.sentPrecedence));
        EXPECT_EQ(got.sentExchange.check(), QString::fromLatin1(c.sentCheck));
        // (The period follows the imported QSO, so only the QSO line is compared.)
        const auto qsoLines = [](const QString& text) {
            return text.split(u'\n').filter(QRegularExpression(QStringLiteral("^QSO:"))).join(u'\n').toStdString();
        };
        EXPECT_EQ(qsoLines(exported(*r.log)), qsoLines(r.first));
    }
}

TEST_F(CabrilloImportTest, AQsoLineWithoutTheCallWorkedIsSkipped)
{
    // Words placed by their columns may leave fields out, but not the received call: such a
    // line would make a QSO with nobody that export and import could not carry.
    auto log = catalogueLog(QStringLiteral("ss.ql-binary"), QStringLiteral("ARRL Sweepstakes CW"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, QStringLiteral("START-OF-LOG: 3.0\nCONTEST: ARRL-SS-CW\nCALLSIGN: W1XYZ\n") +
                                     qsoLine("14035 CW 2026-11-07 2101 W1XYZ 7 A 72 CT K5ABC 1234 B 99 STX") +
                                     qsoLine("7035 CW 2026-11-07 2102 W1XYZ ") +
                                     qsoLine("7035 CW 2026-11-07 2103 W1XYZ         8 A 72 CT")));
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->persistentQsos().first().receivedExchange.call(), QStringLiteral("K5ABC"));
    const QString first = exported(*log);
    ASSERT_TRUE(importText(*log, first));
    EXPECT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(exported(*log).toStdString(), first.toStdString());
}

TEST_F(CabrilloImportTest, UnreadableQsoLinesAreSkippedAndCounted)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const QString text = header() + qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA") +
                         qsoLine("28025 CW 2026-12-13 1235 W3HQ 599 002") +             // too few words
                         qsoLine("28025 CW 2026-13-13 1236 W3HQ 599 003 K1CC 599 MA") + // no 13th month
                         qsoLine("28025 CW 2026-12-13 2561 W3HQ 599 004 K1DD 599 MA") + // no minute 61
                         qsoLine("28025 CW 2026-12-13 1238 W3HQ 599 005 K1^E 599 MA") + // unstorable text
                         qsoLine("28025 CW 2026-12-13 1239 W3HQ 599 006 K1FF 599 MA");
    ASSERT_TRUE(importText(*log, text));
    QStringList calls;
    for (const PersistentQso& q : log->persistentQsos())
        calls << q.receivedExchange.call();
    EXPECT_EQ(calls, (QStringList{"K1AA", "K1FF"}));
    EXPECT_TRUE(statusTexts().contains(
        QStringLiteral("Skipped 4 QSO line(s) of the Cabrillo file that could not be read.")));

    const CabrilloImport::Parsed p = CabrilloImport::parse(*log, text);
    EXPECT_EQ(p.skippedQsoLines, 4);
    EXPECT_TRUE(p.diagnostics.filter(QStringLiteral("has too few fields")).size() == 1);
}

// However its lines end (LF, CR LF, CR or a mix), with or without an end after the last line and
// with or without a byte order mark, a file gives the same QSOs. A line far longer than any
// buffer reads as its words, a long soapbox line is kept whole, and words outside ASCII are kept
// as written, in memory and in the file.
TEST_F(CabrilloImportTest, LineEndsLongLinesAndWordsOutsideAsciiReadAlike)
{
    const QString longSoapbox(70000, u'x');
    const QStringList lines = {
        QStringLiteral("START-OF-LOG: 3.0"),
        QStringLiteral("CONTEST: ARRL-10"),
        QStringLiteral("CALLSIGN: W3HQ"),
        QStringLiteral("SOAPBOX: ") + longSoapbox,
        QStringLiteral("QSO: 28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA"),
        QStringLiteral("QSO: 28026 CW 2026-12-13 1234 W3HQ 599 002 OH0\u00c5B 599 \u00c5L"),
        QStringLiteral("QSO: 28027 CW 2026-12-13 1235") + QString(40000, u' ') +
            QStringLiteral("W3HQ 599 003") + QString(30000, u'\t') + QStringLiteral("K1BB 599 CT"),
        QStringLiteral("QSO: 28028 PH 2026-12-13 1236 W3HQ 59 004 \u4e2d\u6587 59 \U0001F4FB"),
    };
    const auto rows = [](const Log& l) {
        QStringList out;
        for (const PersistentQso& q : l.persistentQsos())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.timeStamp.toMSecsSinceEpoch())
                       .arg(q.transmitFrequency())
                       .arg(q.mode(), q.stationName)
                       .arg(QString::fromUtf8(q.receivedExchange.storedBytes() + '|' +
                                              q.sentExchange.storedBytes()));
        return out;
    };
    const struct {
        const char* name;
        QStringList ends; // line k ends with ends[k % size]
        bool lastEnded;   // an end after the last line
        bool byteOrderMark;
    } cases[] = {
        {"LF", {"\n"}, true, false},
        {"LF, none after the last line", {"\n"}, false, false},
        {"CR LF", {"\r\n"}, true, false},
        {"CR LF, none after the last line", {"\r\n"}, false, false},
        {"CR", {"\r"}, true, false},
        {"CR, none after the last line", {"\r"}, false, false},
        {"mixed", {"\n", "\r\n", "\r", "\r", "\n"}, true, false},
        {"LF after a byte order mark", {"\n"}, true, true},
    };
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.byteOrderMark ? QString(QChar(0xFEFF)) : QString();
        for (qsizetype k = 0; k < lines.size(); ++k) {
            text += lines.at(k);
            if (k + 1 < lines.size() || c.lastEnded)
                text += c.ends.at(k % c.ends.size());
        }
        auto log = freshLog(QStringLiteral("ends-%1.ql-binary").arg(&c - cases));
        ASSERT_TRUE(log);
        ASSERT_TRUE(importText(*log, text));
        ASSERT_EQ(log->qsoCount(), 4);
        QStringList calls;
        for (const PersistentQso& q : log->persistentQsos())
            calls << q.receivedExchange.call();
        EXPECT_EQ(calls, (QStringList{QStringLiteral("K1AA"), QStringLiteral("OH0\u00c5B"),
                                      QStringLiteral("K1BB"), QStringLiteral("\u4e2d\u6587")}));
        EXPECT_EQ(log->persistentQsos().at(2).sentExchange.serial(), QStringLiteral("3"));
        EXPECT_EQ(log->persistentQsos().at(3).receivedExchange.info(), QStringLiteral("\U0001F4FB"));
        EXPECT_EQ(log->summary().soapbox, longSoapbox);
        const QStringList read = rows(*log);
        if (expected.isEmpty())
            expected = read;
        EXPECT_EQ(read, expected);
        // The file gives back what the import holds.
        const QString file = log->filePath();
        log.reset();
        auto reopened = reopen(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(rows(*reopened), expected);
    }
}

// A QSO line is told by its keyword in any case, as a case-insensitive comparison tells it (which
// folds the long s to s); the mode word of each line gives that line's mode, however the modes
// of the lines before alternate.
TEST_F(CabrilloImportTest, EachQsoLineIsToldByItsKeywordAndGetsItsOwnMode)
{
    const struct {
        const char* keyword;
        const char* mode;
        const char* call;
        const char* expectedMode; // null: the line is no QSO line
    } lines[] = {
        {"QSO", "CW", "K1AA", "CW"},
        {"qso", "PH", "K1AB", "SSB"},
        {"Qso", "CW", "K1AC", "CW"},
        {"QSO", "FM", "K1AD", "FM"},
        {"Q\u017fO", "PH", "K1AE", "SSB"},
        {"QS0", "CW", "K1AF", nullptr},
        {"QSO", "FM", "K1AG", "FM"},
        {"QSO", "RY", "K1AH", "FSK"},
        {"QSO", "CW", "K1AI", "CW"},
        {"QSOS", "CW", "K1AJ", nullptr},
        {"QSO", "DG", "K1AK", "Data"},
        {"QSO", "RY", "K1AL", "FSK"},
    };
    QString text = header();
    QStringList expected;
    int minute = 0;
    for (const auto& l : lines) {
        text += QString::fromUtf8(l.keyword) +
                QStringLiteral(": 28025 %1 2026-12-13 12%2 W3HQ 599 %3 %4 599 MA\n")
                    .arg(QString::fromLatin1(l.mode))
                    .arg(minute, 2, 10, QLatin1Char('0'))
                    .arg(minute + 1)
                    .arg(QString::fromLatin1(l.call));
        ++minute;
        if (l.expectedMode)
            expected << QString::fromLatin1(l.call) + u' ' + QString::fromLatin1(l.expectedMode);
    }
    auto log = freshLog(QStringLiteral("keywords-modes.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, text));
    QStringList read;
    for (const PersistentQso& q : log->persistentQsos())
        read << q.receivedExchange.call() + u' ' + q.mode();
    EXPECT_EQ(read, expected);
}

// Lines that share their date and time words share their time; a line whose date or time word
// differs from the line before gets its own, and a date that is no date is refused whatever
// the line before said.
TEST_F(CabrilloImportTest, EachLineGetsTheTimeItsOwnDateAndTimeWordsGive)
{
    auto log = freshLog(QStringLiteral("times.ql-binary"));
    ASSERT_TRUE(log);
    const struct {
        const char* date;
        const char* time;
        int day, hour, minute; // day 0: the line is refused
    } lines[] = {
        {"2026-12-13", "1234", 13, 12, 34},
        {"2026-12-13", "1234", 13, 12, 34},
        {"2026-12-14", "1234", 14, 12, 34},
        {"2026-12-14", "1235", 14, 12, 35},
        {"2026-14-14", "1235", 0, 0, 0},
        {"2026-12-14", "1235", 14, 12, 35},
        {"2026-12-14", "2561", 0, 0, 0},
        {"2026-12-14", "2561", 0, 0, 0},
        {"2026-12-14", "0000", 14, 0, 0},
        {"2026-12-13", "0000", 13, 0, 0},
        {"2026-12-13-0000000000", "0000", 0, 0, 0},
        {"2026-12-13", "0000", 13, 0, 0},
    };
    QString text = header();
    QList<QDateTime> expected;
    int refused = 0;
    for (const auto& l : lines) {
        const int n = int(&l - lines) + 1;
        text += qsoLine(QStringLiteral("28025 CW %1 %2 W3HQ 599 %3 K%3AA 599 MA")
                            .arg(QLatin1String(l.date), QLatin1String(l.time))
                            .arg(n));
        if (l.day == 0)
            ++refused;
        else
            expected << QDateTime(QDate(2026, 12, l.day), QTime(l.hour, l.minute), QTimeZone::utc());
    }
    const CabrilloImport::Parsed p = CabrilloImport::parse(*log, text);
    EXPECT_EQ(p.skippedQsoLines, refused);
    QList<QDateTime> read;
    for (const PersistentQso& q : p.contents.qsos)
        read << q.timeStamp;
    EXPECT_EQ(read, expected);
    for (const QDateTime& t : std::as_const(read))
        EXPECT_EQ(t.timeZone(), QTimeZone::utc());
    EXPECT_EQ(p.earliestQso, QDateTime(QDate(2026, 12, 13), QTime(0, 0), QTimeZone::utc()));
}

// Each exchange word is the word its line writes, however the values of a column come round: a
// handful of states in turn, a value last seen many lines before, a new one. Equal words share
// one text.
TEST_F(CabrilloImportTest, ExchangeWordsAreReadAsEachLineWritesThem)
{
    auto log = freshLog(QStringLiteral("words.ql-binary"));
    ASSERT_TRUE(log);
    const QStringList states = {"MA", "CT", "NY", "CA", "TX", "ON", "QC", "FL", "ME", "NH", "VT"};
    const QStringList reports = {"599", "579", "559", "599", "339", "519"};
    QString text = header();
    QStringList wantedStates, wantedReports;
    for (int i = 0; i < 60; ++i) {
        // Runs of one value, rounds of a few, and jumps across the whole list.
        const QString& state = states.at(i < 20   ? (i / 3) % 3
                                         : i < 40 ? (i * 7) % states.size()
                                                  : (i * i) % 5);
        const QString& report = reports.at(i % 7 == 0 ? 4 : (i / 2) % reports.size());
        wantedStates << state;
        wantedReports << report;
        text += qsoLine(QStringLiteral("28025 CW 2026-12-13 12%1 W3HQ 599 %2 K%2AA %3 %4")
                            .arg(i / 2, 2, 10, QLatin1Char('0'))
                            .arg(i + 1)
                            .arg(report, state));
    }
    const CabrilloImport::Parsed p = CabrilloImport::parse(*log, text);
    ASSERT_EQ(p.contents.qsos.size(), 60);
    QStringList readStates, readReports;
    for (const PersistentQso& q : p.contents.qsos) {
        readStates << q.receivedExchange.info();
        readReports << q.receivedExchange.report();
    }
    EXPECT_EQ(readStates, wantedStates);
    EXPECT_EQ(readReports, wantedReports);
    const QList<PersistentQso>& qsos = p.contents.qsos;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        for (qsizetype j = i + 1; j < qsos.size(); ++j) {
            if (wantedStates.at(i) == wantedStates.at(j)) {
                EXPECT_TRUE(
                    qsos.at(i).receivedExchange.info().isSharedWith(qsos.at(j).receivedExchange.info()))
                    << i << ' ' << j;
            }
        }
    }
}

TEST_F(CabrilloImportTest, FileThatIsNotUtf8ChangesNothing)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    const QStringList before = identifiers(*log);
    const QString file = dir.filePath(QStringLiteral("latin1.cbr"));
    QByteArray bytes = header().toLatin1() + "NAME: M\xfcller\n" +
                       qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA").toLatin1();
    ASSERT_TRUE(writeBytes(file, bytes));
    EXPECT_FALSE(CabrilloImport::importCabrilloFileAtPath(*log, file));
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Cannot import Cabrillo file."));
    EXPECT_EQ(identifiers(*log), before);
    EXPECT_EQ(log->me().name, QStringLiteral("Hans Müller"));

    // The same file in UTF-8 (with a byte-order mark) is read.
    bytes = "\xef\xbb\xbf" + header().toUtf8() + QStringLiteral("NAME: Müller\n").toUtf8() +
            qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA").toUtf8();
    ASSERT_TRUE(writeBytes(file, bytes));
    EXPECT_TRUE(CabrilloImport::importCabrilloFileAtPath(*log, file));
    EXPECT_EQ(log->me().name, QStringLiteral("Müller"));
}

TEST_F(CabrilloImportTest, StoreFailureDuringTheReplaceRollsBack)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    const QStringList before = identifiers(*log);
    const QString file = log->filePath();

    log->store().setFailNextCommitForTesting(true);
    EXPECT_FALSE(importText(*log, header(QStringLiteral("OPERATORS: N0NE\nNAME: Other\n")) +
                                      qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA")));
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_EQ(identifiers(*log), before);
    EXPECT_EQ(log->me().name, QStringLiteral("Hans Müller"));
    EXPECT_EQ(log->category().hostCall, QStringLiteral("W3HQ"));

    // The file holds the old log as well.
    log.reset();
    auto reopened = reopen(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(identifiers(*reopened), before);
    EXPECT_EQ(reopened->operators().size(), 2);
    EXPECT_EQ(reopened->me().name, QStringLiteral("Hans Müller"));
}

TEST_F(CabrilloImportTest, GridLocatorIsTakenOnlyWhenTheOperatorSaysSo)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const QString key = QStringLiteral("SentExchangeGrid");
    // The same grid: no question.
    const QString qso = qsoLine("28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA");
    const QString question = QStringLiteral("Use the grid locator of the Cabrillo file?");
    ASSERT_TRUE(importText(*log, header(QStringLiteral("GRID-LOCATOR: FN20xa\n")) + qso));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // Another grid: asked; the first answer keeps the setting, the second takes the file's.
    profile.alerts().answerAlways(question, 0);
    ASSERT_TRUE(importText(*log, header(QStringLiteral("GRID-LOCATOR: JO62qm\n")) + qso));
    ASSERT_EQ(alertsSaying(question).size(), 1);
    EXPECT_EQ(UserDefaults::standard().string(key), QStringLiteral("FN20xa"));
    profile.alerts().answerAlways(question, 1);
    ASSERT_TRUE(importText(*log, header(QStringLiteral("GRID-LOCATOR: JO62qm\n")) + qso));
    EXPECT_EQ(alertsSaying(question).size(), 2);
    EXPECT_EQ(UserDefaults::standard().string(key), QStringLiteral("JO62qm"));
}

TEST_F(CabrilloImportTest, RunPounceGuessRunsOnlyForTheConfiguredHostCall)
{
    auto log = freshLog();
    ASSERT_TRUE(log);
    const QString text = header(QStringLiteral("OPERATORS: K1ABC @W3HQ\n")) +
                         qsoLine("28025 CW 2026-12-13 1200 W3HQ 599 001 K1AA 599 MA") +
                         qsoLine("28025 CW 2026-12-13 1202 W3HQ 599 002 K1BB 599 MA") +
                         qsoLine("28025 CW 2026-12-13 1210 W3HQ 599 003 K1CC 599 MA") +
                         qsoLine("28400 PH 2026-12-13 1211 W3HQ 59 004 K1DD 59 MA");
    // The setting is empty: the pass is off.
    ASSERT_TRUE(importText(*log, text));
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_EQ(q.stationName, QStringLiteral("W3HQ"));

    UserDefaults::standard().setString(CabrilloImport::runPounceHostCallKey(), QStringLiteral("W3HQ"));
    ASSERT_TRUE(importText(*log, text));
    QStringList names;
    QList<bool> pounce;
    for (const PersistentQso& q : log->persistentQsos()) {
        names << q.stationName;
        pounce << q.isPounceQso();
    }
    // K1AA is followed 2 minutes later on its frequency (run), K1BB 8 minutes later (pounce),
    // K1CC by a QSO on another frequency, and the last QSO is pounce on its own band.
    EXPECT_EQ(names, (QStringList{"10A", "10B", "10B", "10B"}));
    EXPECT_EQ(pounce, (QList<bool>{false, true, true, true}));

    QList<PersistentQso> qsos = {qso(utc(13, 12, 0), 14025000, "CW", "A", "", ""),
                                 qso(utc(13, 12, 1), 14025000, "CW", "B", "", ""),
                                 qso(utc(13, 12, 2), 7025000, "CW", "C", "", "keep")};
    CabrilloImport::guessRunPounceFlagAndStationName(qsos, QStringLiteral("W3HQ"));
    EXPECT_EQ(qsos.at(2).stationName, QStringLiteral("40B"));
    EXPECT_EQ(qsos.at(0).stationName, QStringLiteral("20A"));
    EXPECT_EQ(qsos.at(1).stationName, QStringLiteral("20B"));
}

TEST_F(CabrilloImportTest, CapitalizedWordsTable)
{
    const QList<QPair<QString, QString>> cases = {{"SINGLE-OP", "Single-Op"},       {"LOW", "Low"},
                                                  {"NON-ASSISTED", "Non-Assisted"}, {"6-HOURS", "6-Hours"},
                                                  {"TB-WIRES", "Tb-Wires"},         {"rookie", "Rookie"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CabrilloImport::capitalizedWords(in), out);
}

} // namespace
