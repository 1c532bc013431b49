// The live-score documents of a log: the score distributor's (short and full breakdown), the
// first scoreboard service's and the one-QSO contactinfo record, read from real logs and the
// real score engine, against golden files written by hand from the services' layout.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "contest/kit/ContestKit.h"
#include "log/LogExportFile.h"
#include "log/LogScoreXml.h"
#include "log/TimeTracker.h"
#include "platform/AppInfo.h"
#include "support/DiagnosticCapture.h"
#include "ExportTestSupport.h"

namespace {

// Compares with a golden file; on a difference the document is kept beside the build for a look.
::testing::AssertionResult sameAsGolden(const QString& actual, const QString& expected, const char* name)
{
    // The whole text is compared, so the order of elements, the spacing and the line ends all
    // count.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Named after the golden, for example "scoreboard.xml.actual", in the working directory. If
    // the file cannot be opened, the failure message below still holds the document.
    QFile out(QStringLiteral("%1.actual").arg(QString::fromLatin1(name)));
    if (out.open(QIODevice::WriteOnly))
        out.write(actual.toUtf8());
    return ::testing::AssertionFailure() << name << " differs; got:\n" << actual.toStdString();
}

// The golden files hold a mark in place of the version, so they need no change when the program's
// version does. The version is escaped as it would be in a document.
QString withVersion(QString golden)
{
    return golden.replace(QStringLiteral("@VERSION@"), LogScoreXml::xmlEscaped(AppInfo::versionString()));
}

// The document without its "xml=" form prefix.
QString xmlOf(const QString& document)
{
    return document.startsWith(QStringLiteral("xml=")) ? document.mid(4) : document;
}

// Every element's text and every attribute, in document order, as "name=text" / "@attr=value".
QStringList readBack(const QString& xml)
{
    // The reader resolves entities, so "<call>W1AW&amp;</call>" comes back as "call=W1AW&". An
    // element without text gives no entry, and white space between elements is left out.
    QStringList values;
    QXmlStreamReader r(xml);
    QString name;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Kept until the next start element, so text is filed under the element opened last.
            // That fits documents whose text sits in elements without children.
            name = r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                values << QStringLiteral("@%1=%2").arg(a.name().toString(), a.value().toString());
        } else if (r.isCharacters() && !r.isWhitespace()) {
            values << name + u'=' + r.text().toString();
        }
    }
    // A malformed document also ends the loop; the values read so far are returned, and this check
    // makes the test fail.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << "\n" << xml.toStdString();
    return values;
}

// Tests build a log, replace its contents in one step and compare the generated documents with
// goldens or with single lines. Those on catalogue contests first check that the country file was
// loaded; those on the test rules do without it.
class ScoreXmlTest : public ::testing::Test, public ExportFixture {
protected:
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};

    // All times fall on 12 December 2026 in UTC, the day on which the events of these logs begin.
    static QDateTime at(int hour, int minute, int second = 0)
    {
        return QDateTime(QDate(2026, 12, 12), QTime(hour, minute, second), QTimeZone::utc());
    }

    // The band is not given but follows from the frequency in Hz. The station name is the same for
    // all contacts and comes back in the contactinfo record.
    static PersistentQso contact(const QDateTime& t, quint64 hz, const QString& mode, const QString& call,
                                 const QString& zone)
    {
        PersistentQso q = qso(t, hz, mode, call, QString(), QStringLiteral("Station A"));
        q.sentExchange.setCall(QStringLiteral("W1AW"));
        q.receivedExchange.setZone(zone);
        return q;
    }

    // The values are taken by position: operator, mode, power, band, transmitter, assisted and
    // station. The list must hold all seven, as at() does not allow an index past the end.
    static void setCategory(LogContents& c, QStringList values)
    {
        c.category.operatorType = values.at(0);
        c.category.mode = values.at(1);
        c.category.power = values.at(2);
        c.category.band = values.at(3);
        c.category.transmitter = values.at(4);
        c.category.assisted = values.at(5);
        c.category.station = values.at(6);
        c.category.sentExchange.setCall(QStringLiteral("W1AW"));
    }

    // A log of the test rules over 160, 60, 40, 70 cm and 23 cm in seven modes with country,
    // other and zone multipliers: nine QSOs, one in each place the tables must show.
    LogSession breakdownLog()
    {
        // Band numbers are not all wavelengths in metres: 70 is the band of the 432.1 MHz QSO and
        // 1200 that of the 1296.1 MHz one. The template is changed before the log is made from it.
        rulesTemplate->bands = {160, 60, 40, 70, 1200};
        rulesTemplate->modes = {"CW", "SSB", "FM", "FSK", "PSK", "Data", "NS"};
        rulesTemplate->kinds = {"Country", "Other", "Zone"};
        auto log = newLog(QStringLiteral("breakdown.ql-binary"));
        // The parts not under test are copied from the log itself, because replacing the contents
        // sets them all together.
        LogContents c;
        c.category = log->category();
        setCategory(c, {"Multi-Op", "Mixed", "Low", "All", "Two", "Assisted", "Portable"});
        c.event = log->contestEvent();
        c.event.startDate = at(0, 0);
        c.event.duration = 48 * 3600;
        c.me = log->me();
        c.summary = log->summary();
        c.operators = {{QStringLiteral("W1AW")}};
        // Each mode of the rules occurs at least once, with CW on three bands, so the sums by band
        // and by mode differ and a mix-up between them would show.
        c.qsos = {contact(at(0, 1), 1830000, "CW", "K1AA", "5"),      contact(at(0, 2), 1840000, "SSB", "K2BB", "5"),
                  contact(at(0, 3), 5357000, "CW", "N1AA", "5"),      contact(at(0, 4), 7025000, "CW", "DL1AA", "14"),
                  contact(at(0, 5), 7040000, "FSK", "DL2BB", "14"),   contact(at(0, 6), 7041000, "PSK", "G3AA", "14"),
                  contact(at(0, 7), 7042000, "NS", "F5AA", "14"),     contact(at(0, 8), 432100000, "FM", "K1CC", "5"),
                  contact(at(0, 9), 1296100000, "Data", "JA1AA", "25")};
        replace(*log, c);
        // The clock is moved before the tracker updates, since the on time is worked out from the
        // current time.
        profile.clock().setNow(at(6, 0));
        log->timeTracker().doUpdate();
        return log;
    }
};

// With no QSOs in the log, the golden pins the header, category, operators and on time, along with
// a breakdown without contacts.
TEST_F(ScoreXmlTest, ShortDocumentOfAnEmptyCatalogueLogMatchesItsGolden)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    auto log = catalogueLog(QStringLiteral("cqww.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    LogContents c;
    c.category = log->category();
    setCategory(c, {"Single-Op", "CW", "High", "All", "One", "Non-Assisted", "Fixed"});
    c.event = event48h(*log);
    c.me = log->me();
    c.summary = log->summary();
    // Written in the log's order, not sorted.
    c.operators = {{QStringLiteral("N2XYZ")}, {QStringLiteral("K1ABC")}};
    replace(*log, c);
    // 5 h 7 min 59 s on: the minutes are cut, not rounded.
    profile.clock().setNow(at(5, 7, 59));
    log->timeTracker().doUpdate();
    // That is 18479 s, or 307 full minutes and 59 s, so the document must say 7 minutes and not 8.
    // Checking the tracker first tells a wrong time from a wrong way of writing it.
    ASSERT_EQ(qint64(log->timeTracker().onTime()), 5 * 3600 + 7 * 60 + 59);

    // The last argument chooses the breakdown: false writes the totals alone, true the bands and
    // modes as well.
    EXPECT_TRUE(sameAsGolden(LogScoreXml::distributeScoreXmlWithBreakdown(*log, false),
                             withVersion(golden(QStringLiteral("score_distributor_short.xml"))),
                             "score_distributor_short.xml"));
}

// Checks the document against the score engine's own tables instead of a golden file, so the two
// must agree on the same log.
TEST_F(ScoreXmlTest, ShortBreakdownWritesTheTotalsOfARealContestLog)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    auto log = catalogueLog(QStringLiteral("cqww.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    LogContents c;
    c.category = log->category();
    setCategory(c, {"Single-Op", "CW", "High", "All", "One", "Non-Assisted", "Fixed"});
    c.event = event48h(*log);
    c.me = log->me();
    c.summary = log->summary();
    c.operators = {{QStringLiteral("W1AW")}};
    c.qsos = {contact(at(0, 1), 14025000, "CW", "DL1ABC", "14"), contact(at(0, 2), 14026000, "CW", "JA1ABC", "25"),
              contact(at(0, 3), 7025000, "CW", "DL2ABC", "14")};
    replace(*log, c);
    // Read from the engine before the document is built; the multiplier numbers expected below
    // come from these tables and not from the test.
    const auto t = log->score()->tables();
    const QString doc = LogScoreXml::distributeScoreXmlWithBreakdown(*log, false);
    // One string for the whole block, so the order of its lines and the absence of others between
    // them are checked too. The QSO count is the three contacts above.
    const QString expected = QStringLiteral("<breakdown>\n<qso band='total' mode='ALL'>3</qso>\n"
                                            "<mult band='total' mode='ALL' type='country'>%1</mult>\n"
                                            "<mult band='total' mode='ALL' type='zone'>%2</mult>\n</breakdown>\n")
                                 .arg(t->mults["ALL"]["ALL"]["Country"])
                                 .arg(t->mults["ALL"]["ALL"]["Zone"]);
    EXPECT_TRUE(doc.contains(expected)) << doc.toStdString();
    // The real engine counts DL and JA on 20 m and DL again on 40 m.
    EXPECT_EQ(t->mults["ALL"]["ALL"]["Country"], 3);
    EXPECT_TRUE(doc.contains(QStringLiteral("<score>%1</score>\n").arg(log->score()->totalScore())));
    // Without this, a document and an engine that both said 0 would pass the comparison above.
    EXPECT_GT(log->score()->totalScore(), 0u);
}

// One log serves both services, so the goldens also show where the two name or group the same QSOs
// differently.
TEST_F(ScoreXmlTest, FullBreakdownAndScoreboardDocumentMatchTheirGoldens)
{
    auto log = breakdownLog();
    ASSERT_TRUE(log);
    // Opened before the first document is built, because the message about the unknown mode is
    // written during the building.
    DiagnosticCapture diagnostics;
    EXPECT_TRUE(sameAsGolden(LogScoreXml::distributeScoreXmlWithBreakdown(*log, true),
                             withVersion(golden(QStringLiteral("score_distributor_full.xml"))),
                             "score_distributor_full.xml"));
    // "NS" has no name in the breakdown: written empty, with a diagnostic naming the mode.
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("modeForQsoModeName No mapping for qsoModeName NS")));

    // Every scoreboard line is written, zeros too; FM is not phone there, RTTY sums FSK, PSK
    // and Data, and the bands are written as their numbers.
    EXPECT_TRUE(sameAsGolden(LogScoreXml::scoreXml(*log), withVersion(golden(QStringLiteral("scoreboard.xml"))),
                             "scoreboard.xml"));
}

// Checks the lookups one by one, including inputs without a name, which the golden files cover
// only in part.
TEST_F(ScoreXmlTest, NameTables)
{
    struct Band {
        quint64 band;
        const char* name;
    };
    // Lower bands are plain numbers, 6, 4 and 2 m carry an "M", and the highest ones are given in
    // GHz: 3300 becomes "3.4G" and 5650 "5.7G". Band 60 and the unknown band 0 have no name and
    // give an empty string.
    for (const Band& b : {Band{160, "160"}, Band{80, "80"}, Band{60, ""}, Band{30, "30"}, Band{6, "6M"}, Band{4, "4M"},
                          Band{2, "2M"}, Band{222, "222"}, Band{70, "432"}, Band{902, "902"}, Band{1200, "1.2G"},
                          Band{2300, "2.3G"}, Band{3300, "3.4G"}, Band{5650, "5.7G"}, Band{0, ""}}) {
        EXPECT_EQ(LogScoreXml::bandForBandNumber(b.band), QString::fromLatin1(b.name)) << b.band;
    }
    DiagnosticCapture diagnostics;
    // SSB and FM share "PH", and FSK and PSK share "RTTY", while Data has a name of its own here.
    const QList<QPair<QString, QString>> modes = {{"CW", "CW"},    {"SSB", "PH"},  {"FM", "PH"}, {"FSK", "RTTY"},
                                                  {"PSK", "RTTY"}, {"Data", "DIG"}, {"NS", ""}};
    for (const auto& m : modes)
        EXPECT_EQ(LogScoreXml::modeForQsoModeName(m.first), m.second) << m.first.toStdString();
    // Of the seven modes NS alone lacks a name, so exactly one message may appear.
    EXPECT_EQ(diagnostics.count(QStringLiteral("No mapping for qsoModeName")), 1);

    // The first name of each pair is the distributor's, the second the scoreboard's. The
    // distributor writes both "Other" and "Region" as "state", while the scoreboard keeps them
    // apart.
    const QList<QPair<QString, QPair<QString, QString>>> kinds = {
        {"Country", {"country", "country"}}, {"Grid", {"gridsquare", "locator"}}, {"Other", {"state", "other"}},
        {"Prefix", {"wpxprefix", "prefix"}}, {"Region", {"state", "region"}},     {"Zone", {"zone", "zone"}}};
    for (const auto& k : kinds) {
        // Called without contest rules, "Other" falls back to "state"; the next test covers the
        // contest that changes this.
        EXPECT_EQ(LogScoreXml::multTypeForMultTypeName(k.first, nullptr), k.second.first);
        EXPECT_EQ(LogScoreXml::scoreboardMultTypeForMultTypeName(k.first), k.second.second);
    }
}

// The distributor's name for "Other" depends on the contest, so it must be worked out anew from
// the rules of the log at hand.
TEST_F(ScoreXmlTest, OtherIsHqForAnIaruLogAndStateForTheNextLogOfTheRun)
{
    // Rules under the catalogue's contest names, so the Cabrillo name comes from the real
    // contest information.
    rulesTemplate->kinds = {"Other"};
    struct Case {
        const char* contest;
        const char* other;
    };
    int n = 0;
    // The IARU contest comes first and again last, so a name remembered from the previous log
    // would fail whichever way the change goes.
    for (const Case& c : {Case{"IARU HF Championship", "hq"}, Case{"CQ World Wide DX Contest CW", "state"},
                          Case{"IARU HF Championship", "hq"}}) {
        SCOPED_TRACE(c.contest);
        // Changed before the new log is made, as the log takes its rules from this template.
        rulesTemplate->name = QString::fromLatin1(c.contest);
        auto log = newLog(QStringLiteral("log%1.ql-binary").arg(++n));
        ASSERT_TRUE(log);
        ASSERT_TRUE(log->contestRules());
        // The lookup is checked on its own first, then through a whole document, so a failure
        // shows which of the two is wrong.
        EXPECT_EQ(LogScoreXml::multTypeForMultTypeName(QStringLiteral("Other"), log->contestRules()).toStdString(),
                  c.other);
        // One QSO gives one "Other" multiplier, the 1 in the expected line.
        logQso(*log, QStringLiteral("DL1AA"));
        // Lets the logged QSO reach the score before the document is built from it.
        settle();
        const QString line = QStringLiteral("<mult band='total' mode='ALL' type='%1'>1</mult>\n")
                                 .arg(QString::fromLatin1(c.other));
        const QString doc = LogScoreXml::distributeScoreXmlWithBreakdown(*log, false);
        EXPECT_TRUE(doc.contains(line)) << doc.toStdString();
        log->close();
    }
}

// A generic contest has no event name of its own to post, so the file name without its extension
// takes that place.
TEST_F(ScoreXmlTest, ScoreboardContestOfAGenericLogIsItsFileName)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    auto log = catalogueLog(QStringLiteral("Field test.ql-binary"), QStringLiteral("Generic Info Contest"));
    ASSERT_TRUE(log);
    EXPECT_TRUE(LogScoreXml::scoreXml(*log).contains(QStringLiteral("\n<contest>Field test</contest>\n")));
    // A generic log without a file has no name to post under: no document.
    LogEnvironment e = env();
    // This log is built directly and not through catalogueLog, so it needs the catalogue named as
    // the source of its rules.
    e.rulesFactory = &LogContestRules::fromCatalogue;
    Log untitled(e);
    untitled.replaceContestRules(QStringLiteral("Generic Info Contest"));
    ASSERT_TRUE(untitled.contestRules());
    // The display name does exist, which shows that the empty document below is a decision and not
    // the result of a missing text.
    EXPECT_EQ(LogExportFile::displayName(untitled), QStringLiteral("Untitled"));
    // An empty string tells the caller that there is nothing to post.
    EXPECT_EQ(LogScoreXml::scoreXml(untitled), QString());
}

// Compares the record as one literal, so the order of the elements, their formats and the absence
// of line breaks are all fixed by the test.
TEST_F(ScoreXmlTest, ContactInfoIsOneLineInTheServicesOrder)
{
    auto log = breakdownLog();
    ASSERT_TRUE(log);
    PersistentQso q = log->persistentQsos().at(3); // DL1AA on 40 m CW
    // This changes a copy and not the log. The receive frequency is 100 Hz above the transmit
    // frequency, so swapped fields would show.
    q.mainReceiveFrequency = 7025100;
    q.notes = QStringLiteral("loud");
    // The identifier is not fixed by the test, so it is read from the QSO and put into the
    // expected text in the same form without braces.
    const QString id = q.identifier.toString(QUuid::WithoutBraces);
    struct Case {
        bool practice;
        const char* word;
    };
    for (const Case& c : {Case{false, "off"}, Case{true, "on"}}) {
        // Switched on for the one call and off again before the comparison, so a failure cannot
        // leave the simulator on for later tests.
        Practice::sharedPractice().setEnabled(c.practice);
        const QString record = LogScoreXml::QSORecorderReportForQso(*log, q);
        Practice::sharedPractice().setEnabled(false);
        // The start date is the event's and the timestamp the QSO's, 00:04. Frequencies stay in
        // Hz, and the station name appears under two elements.
        EXPECT_EQ(record,
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><contactinfo><app>QuorvelLogger</app>"
                                 "<contestname>Test Contest</contestname><practice>%1</practice>"
                                 "<contestnr>0</contestnr><startdate>2026-12-12 00:00:00</startdate>"
                                 "<timestamp>2026-12-12 00:04:00</timestamp><mycall>W1AW</mycall><band>40</band>"
                                 "<rxfreq>7025100</rxfreq><txfreq>7025000</txfreq><mode>CW</mode><call>DL1AA</call>"
                                 "<stationPrefix>W1AW</stationPrefix><comment>loud</comment><radionr>0</radionr>"
                                 "<NetworkedCompNr>0</NetworkedCompNr><NetBiosName>Station A</NetBiosName>"
                                 "<StationName>Station A</StationName><ID>%2</ID></contactinfo>")
                      .arg(QString::fromLatin1(c.word), id));
    }
}

// Values holding the five XML specials are written as entities, and an XML reader gets the
// original values back from every document.
TEST_F(ScoreXmlTest, SpecialCharactersInValuesAreEscapedInEveryDocument)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    // Holds all five special characters and a closing tag. Written unescaped, it would end the
    // station element early and add an operator named EVIL.
    const QString nasty = QStringLiteral("<X> \"q\" 'a' & </station><opcall>EVIL</opcall>");
    // The file name carries special characters too, because a generic log's scoreboard contest is
    // taken from it.
    auto generic = catalogueLog(QStringLiteral("R&D <test>.ql-binary"), QStringLiteral("Generic Info Contest"));
    ASSERT_TRUE(generic);
    LogContents c;
    c.category = generic->category();
    // The power is written as an attribute, where a bare quote could end the value. It comes back
    // in capitals as HIGH"X.
    setCategory(c, {"Single-Op", "CW", "High\"x", "All", "One", "Non-Assisted", nasty});
    c.category.sentExchange.setCall(QStringLiteral("W1AW&"));
    c.event = event48h(*generic);
    c.me = generic->me();
    c.summary = generic->summary();
    c.operators = {{QStringLiteral("A&B")}, {QStringLiteral("'C'")}};
    c.qsos = {contact(at(0, 1), 14025000, "CW", "DL1ABC", "14")};
    // Unescaped, these notes would close the comment and add a second ID to the record.
    c.qsos[0].notes = QStringLiteral("a</comment><ID>x</ID>");
    c.qsos[0].stationName = QStringLiteral("<X>");
    replace(*generic, c);

    // The form prefix has to go first, as an XML reader would reject text before the document.
    const QStringList distributor = readBack(xmlOf(LogScoreXml::distributeScoreXmlWithBreakdown(*generic, true)));
    EXPECT_TRUE(distributor.contains(QStringLiteral("call=W1AW&")));
    EXPECT_TRUE(distributor.contains(QStringLiteral("@power=HIGH\"X")));
    // Compares the whole list, so an added operator would fail. The station text holds "<opcall>"
    // but not "opcall=", and the filter passes over it.
    EXPECT_EQ(distributor.filter(QStringLiteral("opcall=")),
              (QStringList{QStringLiteral("opcall=A&B"), QStringLiteral("opcall='C'")}));
    EXPECT_TRUE(distributor.contains(QStringLiteral("station=") + nasty));

    const QStringList scoreboard = readBack(xmlOf(LogScoreXml::scoreXml(*generic)));
    EXPECT_TRUE(scoreboard.contains(QStringLiteral("contest=R&D <test>"))) << scoreboard.join(u'\n').toStdString();
    EXPECT_TRUE(scoreboard.contains(QStringLiteral("call=W1AW&")));

    const QString record = LogScoreXml::QSORecorderReportForQso(*generic, generic->persistentQsos().at(0));
    // The record must stay on one line even when its values hold markup.
    EXPECT_FALSE(record.contains(u'\n'));
    const QStringList contact = readBack(record);
    EXPECT_TRUE(contact.contains(QStringLiteral("comment=a</comment><ID>x</ID>")));
    EXPECT_TRUE(contact.contains(QStringLiteral("StationName=<X>")));
    // Anchored to the start, so the count covers elements named ID and not text inside other
    // values; the one from the notes must not be among them.
    EXPECT_EQ(contact.filter(QRegularExpression(QStringLiteral("^ID="))).size(), 1);

    struct Escape {
        const char* in;
        const char* out;
    };
    // Text that already looks escaped is escaped again: "&amp;" becomes "&amp;amp;", so a reader
    // gets back the very characters that went in.
    for (const Escape& e : {Escape{"A&B", "A&amp;B"}, Escape{"<X>", "&lt;X&gt;"}, Escape{"\"'", "&quot;&apos;"},
                            Escape{"plain", "plain"}, Escape{"&amp;", "&amp;amp;"}})
        EXPECT_EQ(LogScoreXml::xmlEscaped(QString::fromLatin1(e.in)), QString::fromLatin1(e.out));
}

// The two services treat missing entries differently: the scoreboard gets lines with 0, the
// distributor's full breakdown gets no lines at all.
TEST_F(ScoreXmlTest, MissingScoreEntriesAreWrittenAsZero)
{
    // A log whose score has never been counted: the tables hold nothing for its bands.
    rulesTemplate->kinds = {"Zone"};
    auto log = newLog(QStringLiteral("empty.ql-binary"));
    ASSERT_TRUE(log);
    const QString board = LogScoreXml::scoreXml(*log);
    // The scoreboard's attributes are written with spaces around "=", unlike the distributor's.
    // The total comes first, then the bands and modes in turn.
    EXPECT_TRUE(board.contains(QStringLiteral("<qso band = 'total' mode = 'ALL'>0</qso>\n"
                                              "<mult band = 'total' mode = 'ALL' type = 'zone'>0</mult>\n"
                                              "<qso band = '80' mode = 'CW'>0</qso>\n")))
        << board.toStdString();
    EXPECT_TRUE(board.contains(QStringLiteral("<score>0</score>\n")));
    // Even with the full breakdown asked for, the element is written with nothing inside it and is
    // not left out.
    const QString full = LogScoreXml::distributeScoreXmlWithBreakdown(*log, true);
    EXPECT_TRUE(full.contains(QStringLiteral("<breakdown>\n</breakdown>\n"))) << full.toStdString();
}

} // namespace
