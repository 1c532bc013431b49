/*
 * Checks the Cabrillo text made from a log at three levels: the functions that append one group of
 * header lines to a string, the builder of the whole text, and the two exports that write it to a
 * file, one asking for the file and one choosing it without asking. Most tests create a log, load
 * the fixture's QSOs and settings into it, change the one thing under test and compare lines or
 * the whole text. The settings and the recorded alerts are shared through the test profile, so
 * settings and file answers have to be in place before the call that uses them.
 */
#include <gtest/gtest.h>
#include <QSysInfo>

#include "log/Score.h"
#include "ExportTestSupport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloQtcSource.h"
#include "log/CabrilloWriter.h"
#include "platform/AppInfo.h"

namespace {

class CabrilloWriterTest : public ::testing::Test, public ExportFixture {
protected:
    void SetUp() override
    {
        // The GRID-LOCATOR line is written from this setting, so the golden comparison depends on
        // it. A test that wants an empty grid has to clear it again.
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN20xa"));
    }

    // The golden text with this machine's CREATED-BY line and the log's claimed score.
    static QString expectedFixtureText(const Log& log)
    {
        // The claimed score is read from the log as it stands now, so this has to be called after
        // the log has its final contents.
        QString text = golden(QStringLiteral("cabrillo_fixture.cbr"));
        // The pattern takes in the newline because createdByLine() brings its own. Matching the
        // text alone would leave an empty line behind it.
        text.replace(QStringLiteral("CREATED-BY: @CREATED-BY@\n"), CabrilloWriter::createdByLine());
        text.replace(QStringLiteral("@SCORE@"), QString::number(log.score()->totalScore()));
        return text;
    }

    // The lines come back in file order and without their newline. The match is on the start of
    // the line, so a keyword that stands inside some other line's value is not picked up.
    static QStringList linesStartingWith(const QString& text, const QString& keyword)
    {
        QStringList out;
        for (const QString& line : text.split(u'\n'))
            if (line.startsWith(keyword))
                out << line;
        return out;
    }
};

TEST_F(CabrilloWriterTest, FixtureLogGivesTheGoldenFile)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    const QString expected = expectedFixtureText(*log);
    // Stops here with a plain reason, before a comparison with an empty text fills the output with
    // the whole file.
    ASSERT_FALSE(expected.isEmpty()) << "golden file missing";
    EXPECT_EQ(CabrilloWriter::constructCabrilloContent(*log).toStdString(), expected.toStdString());

    // CREATED-BY names the program, its version and the running system.
    const QString createdBy = CabrilloWriter::createdByLine();
    // Tested as a prefix, so whatever follows the system's name is left open.
    EXPECT_TRUE(createdBy.startsWith(QStringLiteral("CREATED-BY: QuorvelLogger ") + AppInfo::versionString() +
                                     QStringLiteral(" on ") + QSysInfo::prettyProductName()));
    EXPECT_TRUE(createdBy.endsWith(u'\n'));
    // Together with the check above this means the single newline is the last character: the text
    // is one complete line and can stand in for the golden file's placeholder line.
    EXPECT_EQ(createdBy.count(u'\n'), 1);
}

// The word is compared with its case: "Checklog" drops the line, while "CHECKLOG" is treated like
// any other operator type and keeps it.
TEST_F(CabrilloWriterTest, ClaimedScoreIsLeftOutOnlyForTheExactWordChecklog)
{
    struct Case {
        const char* operatorType;
        bool scoreLine;
    };
    for (const Case& c : {Case{"Checklog", false}, Case{"CHECKLOG", true}, Case{"Single-Op", true}}) {
        SCOPED_TRACE(c.operatorType);
        // Rules that give every QSO a point, so the score is not 0.
        auto log = newLog(QStringLiteral("%1.ql-binary").arg(QLatin1String(c.operatorType)));
        ASSERT_TRUE(log);
        LogContents contents = fixtureContents(*log);
        contents.category.operatorType = QString::fromLatin1(c.operatorType);
        for (PersistentQso& q : contents.qsos)
            q.setTransmitFrequency(14025000);
        replace(*log, contents);
        // With a score of 0 a missing line could be put down to the score. A score above 0 leaves
        // the operator type as the only difference between the cases.
        ASSERT_GT(log->score()->totalScore(), 0u);
        const QString text = CabrilloWriter::constructCabrilloContent(*log);
        const QStringList lines = linesStartingWith(text, QStringLiteral("CLAIMED-SCORE: "));
        ASSERT_EQ(lines.size(), c.scoreLine ? 1 : 0);
        // The Checklog case has an empty list here, on which first() must not be called.
        if (c.scoreLine) {
            EXPECT_EQ(lines.first(), QStringLiteral("CLAIMED-SCORE: %1").arg(log->score()->totalScore()));
        }
    }
}

TEST_F(CabrilloWriterTest, OperatorsLineKeepsStoredOrderAndAddsTheHostCall)
{
    struct Case {
        QStringList calls;
        QString host;
        QString expected;
    };
    // Each call is followed by a space and the host comes last behind "@", so an empty host leaves
    // the space at the end of the line: "K1ABC N2XYZ " and then the newline. The swapped pair
    // shows that the calls are not sorted. Without operators there is no line at all, even when a
    // host is given.
    const QList<Case> cases = {
        {{"K1ABC", "N2XYZ"}, "W3HQ", "OPERATORS: K1ABC N2XYZ @W3HQ\n"},
        {{"N2XYZ", "K1ABC"}, "W3HQ", "OPERATORS: N2XYZ K1ABC @W3HQ\n"},
        {{"K1ABC", "N2XYZ"}, "", "OPERATORS: K1ABC N2XYZ \n"},
        {{}, "W3HQ", ""},
    };
    for (const Case& c : cases) {
        QList<Operator> ops;
        for (const QString& call : c.calls)
            ops.append({call});
        QString text;
        CabrilloWriter::appendOperators(text, ops, c.host);
        EXPECT_EQ(text, c.expected);
    }
    // Through the log: the operators as stored, in that order.
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    contents.operators = {{QStringLiteral("N2XYZ")}, {QStringLiteral("K1ABC")}, {QStringLiteral("AA1A")}};
    replace(*log, contents);
    // The stored order N2XYZ, K1ABC, AA1A is neither ascending nor descending, so sorting on the
    // way from the log to the text would show here.
    EXPECT_EQ(linesStartingWith(CabrilloWriter::constructCabrilloContent(*log), QStringLiteral("OPERATORS:")),
              QStringList{QStringLiteral("OPERATORS: N2XYZ K1ABC AA1A @W3HQ")});
}

TEST_F(CabrilloWriterTest, SoapboxLinesAreCutAtSeventyFiveCharacters)
{
    const QString a75(75, u'a');
    struct Case {
        QString soapbox;
        QStringList values;
    };
    // A text of exactly 75 characters stays one line, 76 give lines of 75 and 1, and 150 give two
    // full lines without an empty third. A line break starts a new SOAPBOX line before the limit
    // is reached. An empty text still gives one line with no value, but a null one gives none, so
    // the two must not be treated alike.
    const QList<Case> cases = {
        {a75, {a75}},
        {a75 + u'b', {a75, "b"}},
        {a75 + QString(75, u'c'), {a75, QString(75, u'c')}},
        {"first\nsecond", {"first", "second"}},
        {"", {""}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soapbox.left(20).toStdString());
        Summary s;
        // Set so that the CERTIFICATE line, which comes before the soapbox, has a known value. The
        // other members keep their defaults and add no line.
        s.certificate = false;
        s.soapbox = c.soapbox;
        QString text;
        CabrilloWriter::appendSummary(text, s);
        QString expected = QStringLiteral("CERTIFICATE: NO\n");
        for (const QString& v : c.values)
            expected += QStringLiteral("SOAPBOX: ") + v + u'\n';
        EXPECT_EQ(text, expected);
    }
}

TEST_F(CabrilloWriterTest, AddressGivesAtMostFourLinesAndAbsentFieldsNoLine)
{
    struct Case {
        QString address;
        QStringList values;
    };
    // Six address lines are cut to the first four. The pair "\r\n" counts as one break, and a lone
    // "\r", U+2028 and U+0085 are breaks too. An empty line in the middle is kept, but the break
    // at the end of "three" adds no further line, and an empty address gives no line at all.
    const QList<Case> cases = {
        {"1\n2\n3\n4\n5\n6", {"1", "2", "3", "4"}},
        {"one\r\ntwo\rthree", {"one", "two", "three"}},
        {QStringLiteral("one") + QChar(0x2028) + QStringLiteral("two") + QChar(0x0085) + QStringLiteral("x"),
         {"one", "two", "x"}},
        {"one\n\nthree\n", {"one", "", "three"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // A fresh value with just the name and address filled in: the expected text then proves
        // that fields left unset add nothing.
        Me me;
        me.name = QStringLiteral("N");
        me.address = c.address;
        QString text;
        CabrilloWriter::appendMe(text, me);
        QString expected = QStringLiteral("NAME: N\n");
        for (const QString& v : c.values)
            expected += QStringLiteral("ADDRESS: ") + v + u'\n';
        EXPECT_EQ(text, expected) << c.address.toStdString();
    }
    // Present but empty texts keep their lines; the location is written in capitals.
    Me me{"", "", "", "", "", "", "fn", "", "", ""};
    QString text;
    // The address differs from the other empty texts: it gives no ADDRESS line, as in the last
    // case above. "fn" comes out as "FN".
    CabrilloWriter::appendMe(text, me);
    EXPECT_EQ(text, QStringLiteral("NAME: \nEMAIL: \nLOCATION: FN\nCLUB: \nADDRESS-CITY: \n"
                                   "ADDRESS-STATE-PROVINCE: \nADDRESS-POSTALCODE: \nADDRESS-COUNTRY: \n"));
}

TEST_F(CabrilloWriterTest, GridLocatorLineIsAlwaysWritten)
{
    // A six-character grid is written as given, with its case kept. A four-character one is filled
    // up with "mm", a subsquare near the middle of the square: "FN20" becomes "FN20mm". An empty
    // or malformed grid keeps the keyword and leaves the value empty.
    const QList<QPair<QString, QString>> cases = {{"FN20xa", "GRID-LOCATOR: FN20xa\n"},
                                                  {"FN20", "GRID-LOCATOR: FN20mm\n"},
                                                  {"", "GRID-LOCATOR: \n"},
                                                  {"not a grid", "GRID-LOCATOR: \n"}};
    for (const auto& [grid, expected] : cases) {
        QString text;
        CabrilloWriter::appendGridLocator(text, grid);
        EXPECT_EQ(text, expected) << grid.toStdString();
    }
    // Replaces the grid that SetUp stored, so the whole-file path meets an empty value as well.
    UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QString());
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    // The newline on both sides makes this match a whole line whose value is empty, not the
    // beginning of a longer one.
    EXPECT_TRUE(
        CabrilloWriter::constructCabrilloContent(*log).contains(QStringLiteral("\nGRID-LOCATOR: \n")));
}

TEST_F(CabrilloWriterTest, LogWithoutQsosGivesHeaderAndEndOnly)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    contents.qsos.clear();
    replace(*log, contents);
    const QString text = CabrilloWriter::constructCabrilloContent(*log);
    // The QSOs are already gone from the log, so the claimed score filled in is that of the empty
    // log and not of the fixture's three QSOs.
    QString expected = expectedFixtureText(*log);
    // No QSOs, no gaps between them: no off periods either.
    expected.truncate(expected.indexOf(QStringLiteral("OFFTIME: ")));
    // The cut at the first OFFTIME line also took away the closing line, which has to be put back
    // with its space after the colon.
    expected += QStringLiteral("END-OF-LOG: \n");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

// The file gives whole minutes: an off period that begins and ends in the same minute (a first
// QSO 59 seconds after the start, as a practice run makes) gives no OFFTIME line, while the time
// tracker keeps it; a longer one still gives its line.
TEST_F(CabrilloWriterTest, AnOffPeriodWithinOneMinuteGivesNoOfftimeLine)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    // The QSOs are at 00:00:59, 00:05:00 and 01:30:00. The gap of about four minutes between the
    // first two is too short for an off period. The 85 minutes before the third are one, and the
    // 59 seconds before the first QSO are the other of the two counted below.
    contents.qsos = {qso(utc(12, 0, 0).addSecs(59), 28025000, QStringLiteral("CW"), QStringLiteral("K1AA"),
                         QStringLiteral("MA"), QStringLiteral("a"), QStringLiteral("1")),
                     qso(utc(12, 0, 5), 28030000, QStringLiteral("CW"), QStringLiteral("W6CC"),
                         QStringLiteral("CA"), QStringLiteral("a"), QStringLiteral("2")),
                     qso(utc(12, 1, 30), 28030000, QStringLiteral("CW"), QStringLiteral("W7DD"),
                         QStringLiteral("OR"), QStringLiteral("a"), QStringLiteral("3"))};
    replace(*log, contents);
    // Shows that the short period exists in the log. Otherwise its missing line could just mean
    // that it had not been recorded.
    ASSERT_EQ(log->timeTracker().offPeriodsData().size(), 2);
    const QString file = dir.filePath(QStringLiteral("offtime.cbr"));
    // The answer has to be queued before the export asks for a file.
    profile.alerts().answerNextFile(file);
    ASSERT_TRUE(CabrilloWriter::exportCabrillo(*log));
    EXPECT_EQ(linesStartingWith(QString::fromUtf8(readBytes(file)), QStringLiteral("OFFTIME:")),
              QStringList{QStringLiteral("OFFTIME: 2026-12-12 0005 2026-12-12 0130")});
}

// The transmitter digit of each QSO line, read from its last word.
QStringList digits(const QString& text)
{
    QStringList out;
    // Empty parts are skipped because the columns are padded with spaces, so last() gives a real
    // word even when the line ends in blanks.
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(QStringLiteral("QSO:")))
            out << line.split(u' ', Qt::SkipEmptyParts).last();
    return out;
}

TEST_F(CabrilloWriterTest, StationNamesSortWithoutCaseAndGiveDigitsOnBothPaths)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log)); // stations a, B, a
    // Compared by character code, "B" would come before "a" and the digits below would be 1, 0, 1.
    // Without case "a" is 0 and "B" is 1. Station "a" made two QSOs but is listed once, since the
    // position in this list is the digit.
    EXPECT_EQ(CabrilloWriter::constructStationNamesArray(*log), (QStringList{"a", "B"}));

    const QString panelPath = dir.filePath(QStringLiteral("panel.cbr"));
    profile.alerts().answerNextFile(panelPath);
    ASSERT_TRUE(CabrilloWriter::exportCabrillo(*log));
    QString silentPath;
    ASSERT_TRUE(CabrilloWriter::silentlyExportCabrillo(*log, &silentPath));
    // Both ways of exporting must number the stations alike, so the same digits are expected from
    // both files.
    for (const QString& path : {panelPath, silentPath}) {
        const QString text = QString::fromUtf8(readBytes(path));
        EXPECT_EQ(digits(text), (QStringList{"0", "1", "0"})) << path.toStdString();
    }

    // One name only: no digit.
    LogContents one = fixtureContents(*log);
    // The name list still has its one entry afterwards. It is the number of names, not a missing
    // name, that drops the digit.
    for (PersistentQso& q : one.qsos)
        q.stationName = QStringLiteral("B");
    replace(*log, one);
    EXPECT_EQ(CabrilloWriter::constructStationNamesArray(*log), QStringList{"B"});
    // The last word of each line is then the received info.
    EXPECT_EQ(digits(CabrilloWriter::constructCabrilloContent(*log)), (QStringList{"MA", "ON", "CA"}));
}

// Rules of a contest with QTC traffic (a stand-in: the real one comes with its contest).
class QtcRules : public TestRules, public CabrilloQtcSource {
    QL_RULES_CLASS(QtcRules)
public:
    // The appended text ends with its own newline. END-OF-LOG follows directly, and without the
    // newline it would run on in the QTC line.
    void appendCabrilloQtcs(QString& text) const override
    {
        text += QStringLiteral("QTC: 14025 CW 2026-12-12 0100 W3HQ          1/10     DL1AA         1/1   "
                               "0059 K1AA          001\n");
    }

protected:
    using TestRules::TestRules;
};

TEST_F(CabrilloWriterTest, RulesWithQtcLinesWriteThemAfterTheQsoLines)
{
    LogEnvironment e = env();
    // Takes the place of the environment's own rules factory, so the log created below runs on the
    // QTC rules whatever contest name it is given.
    e.rulesFactory = [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
        TestRulesSettings settings;
        settings.name = name;
        return TestRules::make<QtcRules>(log, settings);
    };
    QLError error;
    LogSession log =
        Log::createNew(path(QStringLiteral("qtc.ql-binary")), QStringLiteral("Test Contest"), e, &error);
    ASSERT_TRUE(log);
    logQso(*log, QStringLiteral("DL1AA"), 20);
    const QString text = CabrilloWriter::constructCabrilloContent(*log);
    // The last QSO line is compared with the first QTC line, so passing means that no QTC line
    // stands before or between QSO lines. The leading newline keeps the search to line starts.
    const qsizetype qsoLine = text.lastIndexOf(QStringLiteral("\nQSO: "));
    const qsizetype qtcLine = text.indexOf(QStringLiteral("\nQTC: "));
    // A search that finds nothing gives -1, and any QTC position would then pass the next check.
    ASSERT_GT(qsoLine, 0);
    ASSERT_GT(qtcLine, qsoLine);
    EXPECT_TRUE(text.endsWith(QStringLiteral("001\nEND-OF-LOG: \n")));
    // Rules without the catalogue's name write "Undefined".
    EXPECT_TRUE(text.contains(QStringLiteral("\nCONTEST: Undefined\n")));

    // Catalogue contests have no QTC lines.
    auto plain = catalogueLog();
    ASSERT_TRUE(plain);
    replace(*plain, fixtureContents(*plain));
    EXPECT_FALSE(CabrilloWriter::constructCabrilloContent(*plain).contains(QStringLiteral("QTC:")));
}

TEST_F(CabrilloWriterTest, SilentExportWritesOneFileDirectlyInsideTheSupportFolder)
{
    struct Case {
        QString call;
        QString file;
    };
    // Dots and slashes each become an underscore: the six characters of "../../" give six
    // underscores, so a call cannot lead out of the folder or name a subfolder. An empty call
    // falls back to "Cabrillo".
    const QList<Case> cases = {{"K1ABC/P", "K1ABC_P.cbr"},
                               {"../../K1ABC", "______K1ABC.cbr"},
                               {"W3HQ", "W3HQ.cbr"},
                               {"", "Cabrillo.cbr"}};
    for (const Case& c : cases)
        EXPECT_EQ(CabrilloWriter::silentFileName(c.call), c.file) << c.call.toStdString();

    auto log = catalogueLog();
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    contents.category.sentExchange.setCall(QStringLiteral("K1ABC/P"));
    replace(*log, contents);
    const QDir support(profile.supportFolder());
    // Folders are listed along with files, so a subfolder made by the export would show up in the
    // difference below as well.
    const QStringList before = support.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString written;
    ASSERT_TRUE(CabrilloWriter::silentlyExportCabrillo(*log, &written));
    EXPECT_EQ(written, support.filePath(QStringLiteral("K1ABC_P.cbr")));
    QStringList added = support.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : before)
        added.removeAll(name);
    // The names present before were taken out, so this holds just what the export added: one file
    // and nothing left over from writing it.
    EXPECT_EQ(added, QStringList{QStringLiteral("K1ABC_P.cbr")});
    EXPECT_EQ(QString::fromUtf8(readBytes(written)), CabrilloWriter::constructCabrilloContent(*log));
    // Again: the earlier file is replaced.
    ASSERT_TRUE(CabrilloWriter::silentlyExportCabrillo(*log));
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
}

TEST_F(CabrilloWriterTest, FailedWriteIsShownAsAnErrorAlert)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    // A folder where the file should go: no file can replace it.
    ASSERT_TRUE(QDir(profile.supportFolder()).mkdir(QStringLiteral("W3HQ.cbr")));
    QLError error;
    EXPECT_FALSE(CabrilloWriter::silentlyExportCabrillo(*log, nullptr, &error));
    // A failed silent export is reported in three ways: the return value, this alert and the
    // caller's error. A caller that shows the error itself would show it twice.
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_EQ(profile.alerts().errors.first().description, QStringLiteral("Error writing Cabrillo file"));
    EXPECT_FALSE(error.isNull());

    // The save panel path too: a file inside a missing folder.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("missing/folder/log.cbr")));
    // The export does not create the missing folders. Alerts add up over the test, so the count of
    // 2 below means one more from this call.
    EXPECT_FALSE(CabrilloWriter::exportCabrillo(*log));
    EXPECT_EQ(profile.alerts().errors.size(), 2);
}

TEST_F(CabrilloWriterTest, SavePanelProposesTheLogNameAndCancelWritesNothing)
{
    // An export without an own call is refused before a file is asked for. This log gets no
    // fixture contents, so the setting supplies the call and lets the save panel be reached.
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W3HQ"));
    auto log = catalogueLog(QStringLiteral("My Contest.ql-binary"));
    ASSERT_TRUE(log);
    // No answer is queued, which stands for a cancelled panel. The request is still recorded and
    // can be examined below.
    EXPECT_FALSE(CabrilloWriter::exportCabrillo(*log)); // no file chosen
    ASSERT_EQ(profile.alerts().fileChoices.size(), 1);
    const FileChoice choice = profile.alerts().fileChoices.first();
    EXPECT_EQ(choice.kind, FileChoice::Kind::Save);
    EXPECT_EQ(choice.proposedName, QStringLiteral("My Contest"));
    EXPECT_EQ(choice.allowedSuffixes, QStringList{QStringLiteral("cbr")});
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    // A chosen name without suffix gets ".cbr".
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("entry")));
    ASSERT_TRUE(CabrilloWriter::exportCabrillo(*log));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("entry.cbr"))));
}

// The own call stands on the CALLSIGN line and in the own-call column of every QSO line: the
// log's sent-exchange call, else the "MyCall" setting, also for QSOs logged before either was set.
TEST_F(CabrilloWriterTest, OwnCallComesFromTheSentExchangeElseTheMyCallSetting)
{
    struct Case {
        const char* name;
        QString sentCall, myCall, expected;
    };
    // The first case sets both calls to different values to show which one wins. The other two
    // leave one of them empty.
    const QList<Case> cases = {
        {"sent exchange", QStringLiteral("W3HQ"), QStringLiteral("K9ZZ"), QStringLiteral("W3HQ")},
        {"setting", QString(), QStringLiteral("K9ZZ"), QStringLiteral("K9ZZ")},
        {"sent exchange, no setting", QStringLiteral("W3HQ"), QString(), QStringLiteral("W3HQ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setString(QStringLiteral("MyCall"), c.myCall);
        auto log = catalogueLog(QStringLiteral("own-%1.ql-binary").arg(c.name));
        ASSERT_TRUE(log);
        LogContents contents = fixtureContents(*log);
        contents.category.sentExchange.setCall(c.sentCall);
        // Logged before any call was set: the QSOs carry no own call of their own.
        for (PersistentQso& q : contents.qsos)
            q.sentExchange.setCall(QString());
        replace(*log, contents);
        const QString file = dir.filePath(QStringLiteral("own.cbr"));
        // The cases share this file name. Removing it makes sure that the text read below comes
        // from this case's export.
        QFile::remove(file);
        profile.alerts().answerNextFile(file);
        ASSERT_TRUE(CabrilloWriter::exportCabrillo(*log));
        const QString text = QString::fromUtf8(readBytes(file));
        EXPECT_EQ(linesStartingWith(text, QStringLiteral("CALLSIGN:")),
                  QStringList{QStringLiteral("CALLSIGN: ") + c.expected});
        const QStringList qsoLines = linesStartingWith(text, QStringLiteral("QSO:"));
        // Without the count, a file with no QSO lines would pass the loop. In a line such as "QSO:
        // 14025 CW 2026-12-12 0100 W3HQ ..." the words count from 0, so the own call is word 5
        // once simplified() has reduced the padding to single spaces.
        ASSERT_EQ(qsoLines.size(), 3);
        for (const QString& line : qsoLines)
            EXPECT_EQ(line.simplified().section(u' ', 5, 5), c.expected) << line.toStdString();
    }
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QString());
}

// With no own call anywhere, both exports refuse with an alert that says where to set it, and
// no file is written.
TEST_F(CabrilloWriterTest, ExportWithoutAnyOwnCallIsRefused)
{
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QString());
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    contents.category.sentExchange.setCall(QString());
    replace(*log, contents);
    const QStringList supportBefore = QDir(profile.supportFolder()).entryList(QDir::Files);

    // A usable path is ready, so if the export went on in spite of the missing call, it would
    // write this file and the checks below would fail.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("none.cbr")));
    EXPECT_FALSE(CabrilloWriter::exportCabrillo(*log));
    QLError error;
    EXPECT_FALSE(CabrilloWriter::silentlyExportCabrillo(*log, nullptr, &error));
    EXPECT_FALSE(error.isNull());
    // One alert from each export. The refusal is recorded as an ordinary alert, not in the list of
    // errors where failed writes go.
    ASSERT_EQ(profile.alerts().alerts.size(), 2);
    for (const Alert& alert : profile.alerts().alerts) {
        EXPECT_EQ(alert.messageText, QStringLiteral("Cannot export Cabrillo file."));
        EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("Preferences")));
        EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("Sent Exchange")));
    }
    EXPECT_TRUE(profile.alerts().fileChoices.isEmpty()) << "no file is asked for";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.cbr"))));
    EXPECT_EQ(QDir(profile.supportFolder()).entryList(QDir::Files), supportBefore);
}

// Calls and exchanges longer than their columns are written whole (a 40-character call, a
// 20-character own call), and such a file imports back to the same QSOs.
TEST_F(CabrilloWriterTest, LongCallsAreWrittenWhole)
{
    const QString longCall = QStringLiteral("DL1ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678/P");
    ASSERT_EQ(longCall.size(), 40);
    const QString longOwn = QStringLiteral("W3HQ/VERYLONGSUFFIX1");
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    LogContents contents = fixtureContents(*log);
    contents.category.sentExchange.setCall(longOwn);
    // The own call is set in the log's sent exchange and in each QSO, so header and QSO lines have
    // one and the same call to write.
    for (PersistentQso& q : contents.qsos)
        q.sentExchange.setCall(longOwn);
    contents.qsos[1].receivedExchange.setCall(longCall);
    contents.qsos[2].receivedExchange.setInfo(QStringLiteral("LONGINFO"));
    replace(*log, contents);
    const QString text = CabrilloWriter::constructCabrilloContent(*log);
    const QStringList lines = linesStartingWith(text, QStringLiteral("QSO:"));
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_EQ(line.simplified().section(u' ', 5, 5), longOwn);
    // The space on each side shows that the call is neither cut off nor run together with the next
    // column, which would make the line unreadable as words.
    EXPECT_TRUE(lines.at(1).contains(u' ' + longCall + u' ')) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral(" LONGINFO"))) << lines.at(2).toStdString();

    auto back = catalogueLog(QStringLiteral("back.ql-binary"));
    ASSERT_TRUE(back);
    // A second log of the same contest, so the lines are read by the rules that wrote them.
    ASSERT_TRUE(CabrilloImport::doCabrilloFileImport(*back, text));
    QStringList calls, infos;
    for (const PersistentQso& q : back->persistentQsos()) {
        calls << q.receivedExchange.call();
        infos << q.receivedExchange.info();
        EXPECT_EQ(q.sentExchange.call(), longOwn);
    }
    // The order is checked along with the calls: a shifted column or a dropped QSO would change
    // this list.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("K1AA"), longCall, QStringLiteral("W6CC")}));
    EXPECT_EQ(infos.last(), QStringLiteral("LONGINFO"));
}

} // namespace
