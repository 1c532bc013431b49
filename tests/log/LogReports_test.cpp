/*
 * Builds logs with known QSOs, lets the log rescore them, and checks the HTML documents made from
 * them: the statistics report, the QSO points breakdown and the per-band logs. A test sets up the
 * rules template first, then creates the log through logWith or catalogueLog with fill, then calls
 * ReportBuilder for the text or a LogReports function for the whole command with its panels and
 * alerts. The documents are taken apart by section, rows and snippets, so that expectations are
 * written as cell texts. Some tests compare with golden files instead, and one loads the written
 * files in a real browser.
 */
#include <gtest/gtest.h>

#include "platform/FolderChoice.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include "ExportTestSupport.h"
#include "contest/ContestRulesBase.h"
#include "log/CheckSheet.h"
#include "log/LogReports.h"
#include "log/Score.h"
#include "platform/AppInfo.h"
#include "../contest/kit/ContestKit.h"

using LogReports::QsoList;
using LogReports::ReportBuilder;

namespace {

// Rules of the WAE contest as far as the report asks (the contest's own class is built apart).
class WaeRules : public TestRules {
    QL_RULES_CLASS(WaeRules)
public:
    // The title block's QTC row is expected for rules that answer true here; the rest of the
    // behaviour is inherited from TestRules.
    bool isWAEDC() const override { return true; }

protected:
    using TestRules::TestRules;
};

// Logs of the configurable test rules (and of real catalogue contests) built through the log's
// own calls and rescored, so the time tracker, check sheets and score are replayed for real.
class LogReportsTest : public ::testing::Test, public ExportFixture {
protected:
    // Builds one QSO on the frequency that stands for the band. The defaults give operator K1ABC,
    // CW and station "a", so a test names only what it is about. Run or pounce, SO2R and radio are
    // passed as flags, not worked out from other QSOs.
    static PersistentQso at(const QDateTime& t, uint band, const QString& call, const QString& op = QStringLiteral("K1ABC"),
                            quint32 flags = 0, const QString& mode = QStringLiteral("CW"),
                            const QString& station = QStringLiteral("a"))
    {
        PersistentQso q = qso(t, frequencyForBand(band), mode, call, QString(), station);
        q.operatorCall = op;
        q.flags = flags;
        return q;
    }

    // Creates the log and fills it in one step. If the log can't be created the empty session is
    // returned unfilled, which is why callers check it with ASSERT_TRUE before using it. The
    // default period is 48 hours from 00:00 on the 12th, so a QSO on the 11th or after the 14th
    // begins lies outside it.
    LogSession logWith(const QList<PersistentQso>& qsos, double hours = 48,
                                 const QString& categoryMode = QStringLiteral("CW"),
                                 const QString& name = QStringLiteral("test.ql-binary"),
                                 const QDateTime& start = utc(12, 0, 0))
    {
        auto log = newLog(name);
        if (!log)
            return log;
        fill(*log, qsos, hours, categoryMode, start);
        return log;
    }

    static void fill(Log& log, const QList<PersistentQso>& qsos, double hours, const QString& categoryMode,
                     const QDateTime& start = utc(12, 0, 0))
    {
        // The present category, event, own-station data and summary are copied first and then
        // changed, so whatever isn't set here stays as the log had it. The sent call is always
        // W3HQ, which the title checks rely on, and the duration is stored in seconds: 48 hours
        // become 172800.
        LogContents c;
        c.category = log.category();
        c.category.mode = categoryMode;
        c.category.sentExchange.setCall(QStringLiteral("W3HQ"));
        c.event = log.contestEvent();
        c.event.startDate = start;
        c.event.duration = hours * 3600;
        c.me = log.me();
        c.summary = log.summary();
        c.qsos = qsos;
        replace(log, c);
    }

    // The part of a document from a section's title to the next section or divider.
    static QString section(const QString& doc, const QString& title, qsizetype from = 0)
    {
        // An unknown title gives an empty string, so rows and snippets return empty lists and the
        // size checks of the caller fail instead of reading another section.
        const qsizetype t = doc.indexOf(title, from);
        if (t < 0)
            return {};
        // The container's opening tag stands before the title, so it is searched for backwards
        // from there. Without one, the section starts at the title itself.
        qsizetype begin = doc.lastIndexOf(QStringLiteral("<div class=\"reportcontainer\">"), t);
        if (begin < 0)
            begin = t;
        qsizetype end = doc.size();
        for (const QString& next : {QStringLiteral("<div class=\"reportcontainer\">"), QStringLiteral("<div class=\"divider\">"),
                                    QStringLiteral("</body>")}) {
            // The search starts at the title, behind the section's own opening tag, which would
            // otherwise be taken for its end. The nearest of the three markers wins; if none is
            // found, the section runs to the end of the document.
            const qsizetype n = doc.indexOf(next, t);
            if (n >= 0)
                end = std::min(end, n);
        }
        return doc.mid(begin, end - begin);
    }
    // The text of every cell, row by row (markup inside cells dropped).
    static QList<QStringList> rows(const QString& html)
    {
        // Both patterns match as little as possible, so one match covers one row or cell, and they
        // let the dot match line breaks, so a row spread over several lines is still found.
        static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression cell(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        QList<QStringList> out;
        for (auto r = row.globalMatch(html); r.hasNext();) {
            QStringList cells;
            const QString inner = r.next().captured(1);
            // Tags are removed but entities are kept, so a cell holding "&amp;" is returned as
            // "&amp;". Expected values with special characters must therefore be escaped as well.
            for (auto c = cell.globalMatch(inner); c.hasNext();)
                cells << c.next().captured(1).remove(tag);
            out << cells;
        }
        return out;
    }
    // Unlike rows, this leaves the markup inside a snippet as it is; CallStatistics depends on
    // that when it checks for "<br>" and the line breaks of the call list.
    static QStringList snippets(const QString& html)
    {
        static const QRegularExpression s(QStringLiteral("<div class=\"stat-snippet\"><span>(.*?)</span></div>"),
                                          QRegularExpression::DotMatchesEverythingOption);
        QStringList out;
        for (auto m = s.globalMatch(html); m.hasNext();)
            out << m.next().captured(1);
        return out;
    }
    static QString report(Log& log) { return ReportBuilder(log).statisticsReport(); }
    // A QSO with the CQ zone of its call in the received exchange.
    static PersistentQso zoned(PersistentQso q, int zone)
    {
        q.receivedExchange.setZone(QString::number(zone));
        return q;
    }
    // Texts of a log that must never become markup, and plain ones of the same length.
    static QString hostileText() { return QStringLiteral("<img src=x onerror=\"a&b\"><script>x</script>"); }
    // Each character that is neither letter nor digit is replaced by one X, so "<img src=x"
    // becomes "XimgXsrcXx". Equal length and equal letters keep the two logs comparable, and any
    // difference in tags must come from the special characters.
    static QString plainText()
    {
        QString p = hostileText();
        for (QChar& c : p)
            if (!c.isLetterOrNumber())
                c = u'X';
        return p;
    }
    // Contest name, calls, names, notes, operators, stations, region codes and names all hold v.
    LogSession hostileLog(const QString& v, const QString& file)
    {
        rulesTemplate->name = QStringLiteral("Contest ") + v;
        rulesTemplate->kinds = {QStringLiteral("Country"), QStringLiteral("Region")};
        rulesTemplate->regionCodes = {v};
        QList<PersistentQso> qsos;
        for (int i = 0; i < 3; ++i) {
            // The index at the end of the call makes three different calls, so none is a dupe. Two
            // QSOs are on 40 m and the last is on 20 m, which gives the 40 m band file two rows
            // and lets the band change section appear, as that section is left out for a contest
            // with one band.
            PersistentQso q = at(utc(12, 0, 1 + i), i == 2 ? 20 : 40, v + QString::number(i), v, 0, QStringLiteral("CW"), v);
            q.receivedExchange.setInfo(v);
            q.receivedExchange.setName(v);
            q.notes = v;
            qsos << q;
        }
        return logWith(qsos, 48, QStringLiteral("CW"), file);
    }
    // Changes the template that the fixture's test rules are made from. The tests call it before
    // they create the log concerned.
    void setRules(const QStringList& modes, const QStringList& kinds, const QList<uint>& bands = {80, 40, 20})
    {
        rulesTemplate->modes = modes;
        rulesTemplate->kinds = kinds;
        rulesTemplate->bands = bands;
    }
};

// ---- frame ----------------------------------------------------------------------------------------

TEST_F(LogReportsTest, HeadAndStyleSheetMatchTheGoldenFile)
{
    const QString expected = golden(QStringLiteral("report_head.html"));
    // An empty golden text would make the comparison meaningless, so the test ends here.
    ASSERT_FALSE(expected.isEmpty());
    QString head;
    ReportBuilder::addHead(head, QStringLiteral("QuorvelLogger Statistic Report"));
    EXPECT_EQ(head, expected);
    // The space before the line break belongs to the expected output. An editor that trims
    // trailing spaces in the golden file or in the style sheet would break the match.
    EXPECT_TRUE(head.contains(QStringLiteral(".centertext { text-align:center; } \n")));
}

TEST_F(LogReportsTest, TitleBlockOfARealContestAndTheQtcRowForWaeOnly)
{
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    // Without the country data the test is skipped, not failed; the macro returns from the test at
    // once.
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    // The catalogue's CQ WW; WAE rules (a stand-in that says it is WAE) add the QTC row.
    LogEnvironment wae = env();
    // The copied environment differs from the fixture's only in its rules factory, so the
    // fixture's own environment still makes the ordinary test rules.
    wae.rulesFactory = [](RulesLogContext* context, const QString& name) -> std::shared_ptr<ContestRulesBase> {
        TestRulesSettings settings;
        settings.name = name;
        settings.kinds = {QStringLiteral("Country")};
        return TestRules::make<WaeRules>(context, settings);
    };
    struct Case {
        QString contest;
        bool qtcs;
    };
    for (const Case& c : {Case{QStringLiteral("CQ World Wide DX Contest CW"), false}, Case{QStringLiteral("WAE"), true}}) {
        SCOPED_TRACE(c.contest.toStdString());
        QTemporaryDir folder;
        QLError error;
        // The WAE log must be created with the changed environment, while the other contest takes
        // its rules from the catalogue. Both use the same file name, which is possible because
        // each turn of the loop has its own folder.
        auto log = c.qtcs ? Log::createNew(folder.filePath(QStringLiteral("Field test.ql-binary")), c.contest, wae, &error)
                          : catalogueLog(QStringLiteral("Field test.ql-binary"), c.contest);
        ASSERT_TRUE(log);
        const QDateTime start(QDate(2024, 11, 23), QTime(0, 0), QTimeZone::utc());
        fill(*log, {zoned(at(start.addSecs(60), 20, QStringLiteral("DL1AA")), 14),
                    zoned(at(start.addSecs(120), 40, QStringLiteral("JA1BB")), 25)},
             48, QStringLiteral("CW"), start);
        const QString doc = report(*log);
        const QList<QStringList> info = rows(section(doc, QStringLiteral("contestinfo")));
        QHash<QString, QString> values;
        // Rows with two cells are read as a label and its value; rows of another width are passed
        // over.
        for (const QStringList& r : info)
            if (r.size() == 2)
                values.insert(r[0], r[1]);
        // The report gives the file name without its ".ql-binary" suffix.
        EXPECT_EQ(values.value(QStringLiteral("Log File Name:")), QStringLiteral("Field test"));
        // The system name may hold characters that HTML escapes, and rows keeps entities, so the
        // expected text goes through the same escaping.
        EXPECT_EQ(values.value(QStringLiteral("Created By:")),
                  ChecksheetController::escapeHtml(QStringLiteral("QuorvelLogger %1 on %2")
                                                       .arg(AppInfo::versionString(), QSysInfo::prettyProductName())));
        EXPECT_EQ(values.value(QStringLiteral("Contest Start:")), QStringLiteral("2024-11-23 0000Z"));
        EXPECT_EQ(values.value(QStringLiteral("Duration:")), QStringLiteral("48 hours"));
        EXPECT_EQ(values.value(QStringLiteral("Call:")), QStringLiteral("W3HQ"));
        EXPECT_EQ(values.value(QStringLiteral("Score:")), ChecksheetController::escapeHtml(log->score()->scoreString()));
        // The row must be missing for the other contest, not just be zero. The WAE log holds two
        // QSOs and no QTC, so its value is 0.
        EXPECT_EQ(values.contains(QStringLiteral("QTCs:")), c.qtcs);
        if (c.qtcs) {
            EXPECT_EQ(values.value(QStringLiteral("QTCs:")), QStringLiteral("0"));
        }
        EXPECT_TRUE(doc.contains(QStringLiteral("<span class=\"contesttitle\">") +
                                 ChecksheetController::escapeHtml(log->contestRules()->contestName())));
    }
}

TEST_F(LogReportsTest, SectionsComeInOrderWithDividersAndZoneTablesLast)
{
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    auto log = catalogueLog(QStringLiteral("ww.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    fill(*log, {zoned(at(utc(12, 0, 1), 20, QStringLiteral("DL1AA")), 14), zoned(at(utc(12, 0, 3), 40, QStringLiteral("JA1BB")), 25)}, 48,
         QStringLiteral("CW"));
    const QString doc = report(*log);
    ASSERT_FALSE(doc.isEmpty());
    const QString divider = QStringLiteral("<div class=\"divider\"></div>");
    // Each text is looked up at its first occurrence in the document, so the headings have to be
    // specific enough not to turn up earlier. K1ABC is the default operator of the test QSOs,
    // which is why that call is in the title.
    const QStringList order = {QStringLiteral("<body>"),
                               QStringLiteral("<span class=\"contesttitle\">"),
                               QStringLiteral("Score Breakdown"),
                               QStringLiteral("Continent Breakdown"),
                               QStringLiteral("Off Periods (Minimum = "),
                               QStringLiteral("Run QSOs Rate Summary"),
                               QStringLiteral("Best One Minute Rates for K1ABC"),
                               QStringLiteral("Band Changes by Station"),
                               QStringLiteral("CW Country Multipliers"),
                               QStringLiteral("CW Zone Multipliers"),
                               QStringLiteral("Call Sign Statistics"),
                               QStringLiteral("</body>")};
    qsizetype previous = -1;
    for (int i = 0; i < order.size(); ++i) {
        const qsizetype found = doc.indexOf(order[i]);
        // A missing heading gives -1, which is not greater than previous even in the first step,
        // where previous is also -1. One check thus covers both presence and order.
        ASSERT_GT(found, previous) << order[i].toStdString();
        // One divider between consecutive sections, none between the zone table and the calls.
        if (i >= 2 && i + 1 < order.size()) {
            // Counting starts with the score breakdown, whose predecessor is the title block, and
            // stops before the closing body tag, which is checked on its own below.
            const qsizetype dividers = doc.mid(previous, found - previous).count(divider);
            EXPECT_EQ(dividers, order[i] == u"Call Sign Statistics" ? 0 : 1) << order[i].toStdString();
        }
        previous = found;
    }
    EXPECT_TRUE(doc.endsWith(divider + QStringLiteral("\n</body>\n</html>\n")));
    // The head here must equal the same golden file as in the test of addHead, so a change to the
    // style sheet needs one new file for both.
    EXPECT_TRUE(doc.startsWith(golden(QStringLiteral("report_head.html")) + QStringLiteral("<body>")));
}

// A one-hour sprint on 40 m and 20 m, CW, zone multipliers, continents from the real country
// file, reported after the contest: every section of the document against a file written by hand.
// Off from 00:05 to 00:17 and from the last QSO (00:28:20) to the end; one dupe; one pounce QSO.
TEST_F(LogReportsTest, ShortReportMatchesTheGoldenFile)
{
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    // The clock is set to 06:00, five hours after the one-hour contest has ended, so the stretch
    // from the last QSO to the end counts as off time.
    profile.clock().setNow(utc(12, 6, 0));
    setRules({QStringLiteral("CW")}, {QStringLiteral("Zone")}, {40, 20});
    rulesTemplate->name = QStringLiteral("Golden Sprint");
    const QDateTime start = utc(12, 0, 0);
    // Times are given in seconds after the start: 30 is 00:00:30 and 1700 is 00:28:20.
    auto q = [&start](int seconds, uint band, const char* call, int zone, quint32 flags = 0) {
        return zoned(at(start.addSecs(seconds), band, QLatin1String(call), QStringLiteral("K1ABC"), flags), zone);
    };
    // K1AA at 300 s repeats the QSO of 240 s on 20 m and is the dupe; the one at 30 s was on 40 m.
    // From 300 to 1020 s there are 12 minutes without a QSO, which is an off period. The 500 s
    // from 1200 to 1700 are only 8 minutes 20 seconds and are not one.
    auto log = logWith({q(30, 40, "K1AA", 5), q(120, 40, "DL1BB", 14), q(180, 20, "JA1CC", 25, QsoFlag::Pounce),
                        q(240, 20, "K1AA", 5), q(300, 20, "K1AA", 5), q(1020, 40, "F5DD", 14),
                        q(1200, 20, "DL1BB", 14), q(1700, 20, "K3EE", 5)},
                       1, QStringLiteral("CW"), QStringLiteral("Short test.ql-binary"), start);
    ASSERT_TRUE(log);
    // Four counted CQs give the report a CQ count other than zero to show.
    for (int i = 0; i < 4; ++i)
        log->bumpCQCount();
    QString expected = golden(QStringLiteral("report_short.html"));
    ASSERT_FALSE(expected.isEmpty());
    // "Created By" names this build and this system, as in the title-block test.
    expected.replace(QStringLiteral("@VERSION@"), ChecksheetController::escapeHtml(AppInfo::versionString()))
        .replace(QStringLiteral("@SYSTEM@"), ChecksheetController::escapeHtml(QSysInfo::prettyProductName()));
    const QString doc = report(*log);
    // Comparing line by line gives a readable failure: up to ten differing lines are printed with
    // their numbers. The loop ends with the shorter text, so the line count and the whole text are
    // compared after it to catch missing or extra lines.
    const QStringList got = doc.split(u'\n'), want = expected.split(u'\n');
    int shown = 0;
    for (qsizetype i = 0; i < std::min(got.size(), want.size()) && shown < 10; ++i)
        if (got[i] != want[i]) {
            ADD_FAILURE() << "line " << i + 1 << "\n got: " << got[i].toStdString()
                          << "\nwant: " << want[i].toStdString();
            ++shown;
        }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(doc == expected);
}

TEST_F(LogReportsTest, MultiplierTablesRunOncePerModeInTheCategoryModesName)
{
    struct Case {
        QString categoryMode;
        QStringList titles; // in order
        QString absent;
    };
    // Mixed gives a set of tables for each mode of the rules, CW before SSB, and within a mode one
    // table per multiplier kind. A category with one mode gives a single set. RTTY is titled FSK,
    // although the rules list only CW and SSB.
    const QList<Case> cases = {
        {QStringLiteral("Mixed"),
         {"CW Country Multipliers", "CW Region Multipliers", "SSB Country Multipliers", "SSB Region Multipliers"},
         QStringLiteral("FSK")},
        {QStringLiteral("RTTY"), {"FSK Country Multipliers", "FSK Region Multipliers"}, QStringLiteral("CW Country")},
        {QStringLiteral("SSB"), {"SSB Country Multipliers", "SSB Region Multipliers"}, QStringLiteral("CW Country")},
    };
    setRules({QStringLiteral("CW"), QStringLiteral("SSB")}, {QStringLiteral("Country"), QStringLiteral("Region")});
    rulesTemplate->regionCodes = {QStringLiteral("MA")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.categoryMode.toStdString());
        // The QSO is a CW one in every case, so the SSB and FSK titles can only come from the
        // category.
        PersistentQso q = at(utc(12, 1, 0), 40, QStringLiteral("K1AA"));
        q.receivedExchange.setInfo(QStringLiteral("MA"));
        auto log = logWith({q}, 48, c.categoryMode,
                           c.categoryMode + QStringLiteral(".ql-binary"));
        ASSERT_TRUE(log);
        const QString doc = report(*log);
        qsizetype previous = -1;
        for (const QString& t : c.titles) {
            const qsizetype found = doc.indexOf(t);
            EXPECT_GT(found, previous) << t.toStdString();
            previous = found;
        }
        EXPECT_FALSE(doc.contains(c.absent));
        // Without zone multipliers the last table is followed by a divider.
        const qsizetype calls = doc.indexOf(QStringLiteral("Call Sign Statistics"));
        // After the loop, previous is the position of the last multiplier table. This is the
        // counterpart to the contest with zones, where no divider stands between the zone table
        // and the call statistics.
        EXPECT_TRUE(doc.mid(previous, calls - previous).contains(QStringLiteral("<div class=\"divider\"></div>")));
    }
}

TEST_F(LogReportsTest, RowLengthFollowsTheContestDuration)
{
    // Hours and the expected row length in seconds. The pairs stand on both sides of each limit:
    // up to 2 hours gives 5-minute rows, up to 4 gives 10, up to 12 gives 15, up to 24 gives 30,
    // and longer contests give hourly rows.
    const QList<std::pair<double, double>> cases = {{1, 300}, {2, 300}, {3, 600}, {4, 600}, {5 + 10 / 60.0, 900},
                                                    {12, 900}, {13, 1800}, {24, 1800}, {25, 3600}, {48, 3600}};
    auto log = logWith({at(utc(12, 0, 1), 40, QStringLiteral("K1AA"))});
    ASSERT_TRUE(log);
    for (const auto& [hours, seconds] : cases) {
        ContestEvent e = log->contestEvent();
        e.duration = hours * 3600;
        QLError error;
        ASSERT_TRUE(log->setContestEvent(e, &error));
        // A new builder is made after every change of the event, so no value worked out for the
        // previous duration can be reused.
        EXPECT_EQ(ReportBuilder(*log).tableRowDuration(), seconds) << hours;
    }
}

TEST_F(LogReportsTest, ALogWithoutGoodQsosShowsTheAlertAndOpensNoPanel)
{
    // A dupe of the first QSO and a QSO outside the contest period (suspect); the first one is
    // itself outside the period as well.
    auto log = logWith({at(utc(11, 23, 0), 40, QStringLiteral("K1AA")), at(utc(14, 1, 0), 40, QStringLiteral("K1AA")),
                        at(utc(14, 2, 0), 20, QStringLiteral("K2BB"))});
    ASSERT_TRUE(log);
    // Checks the premise of the test: if one QSO were good, the report would be written and the
    // alert would not come.
    for (const PersistentQso& q : log->persistentQsos())
        ASSERT_TRUE(q.isDuplicateQso() || q.isSuspectQso());
    bool opened = false;
    // The lambda returns the result of its assignment, so it reports success and at the same time
    // records that it was called.
    EXPECT_FALSE(LogReports::writeReport(*log, [&opened](const QUrl&) { return opened = true; }));
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts[0].messageText, QStringLiteral("The log has no valid QSOs."));
    EXPECT_EQ(profile.alerts().alerts[0].informativeText,
              QStringLiteral("Check that you have addressed QSOs with checkmarks in the SQ column."));
    // The log is checked before the save panel is shown, so the user is not asked for a file that
    // would never be written.
    EXPECT_TRUE(profile.alerts().fileChoices.isEmpty());
    EXPECT_FALSE(opened);
}

// ---- score and continents ------------------------------------------------------------------------

TEST_F(LogReportsTest, ScoreBreakdownColumnsFollowModesAndMultiplierKinds)
{
    struct Case {
        QStringList modes, kinds, headings;
    };
    // With one mode there are no per-mode columns; with two, Q- and QP- columns follow the QSO and
    // point totals. A single multiplier kind replaces the Mults column, two kinds follow it, and
    // without kinds Mults stands alone.
    const QList<Case> cases = {
        {{"CW"}, {"Zone"}, {"Band", "QSOs", "Points", "Zone", "Dupes", "Suspects"}},
        {{"CW", "SSB"},
         {"Country", "Zone"},
         {"Band", "QSOs", "Q-CW", "Q-SSB", "Points", "QP-CW", "QP-SSB", "Mults", "Country", "Zone", "Dupes",
          "Suspects"}},
        {{"CW"}, {}, {"Band", "QSOs", "Points", "Mults", "Dupes", "Suspects"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headings.join(u',').toStdString());
        setRules(c.modes, c.kinds);
        rulesTemplate->name = QStringLiteral("Test Contest %1").arg(n);
        auto log = logWith({zoned(at(utc(12, 0, 1), 40, QStringLiteral("K1AA")), 5),
                            zoned(at(utc(12, 0, 2), 40, QStringLiteral("K1AA")), 5),
                            zoned(at(utc(12, 0, 3), 20, QStringLiteral("K2BB"), QStringLiteral("K1ABC"), 0,
                                     QStringLiteral("SSB")),
                                  5)},
                           48, QStringLiteral("CW"), QStringLiteral("s%1.ql-binary").arg(n++));
        ASSERT_TRUE(log);
        const QString s = section(report(*log), QStringLiteral("Score Breakdown"));
        const QList<QStringList> r = rows(s);
        // Six rows are the least possible: the title, the headings, three bands and the total.
        ASSERT_GE(r.size(), 6);
        EXPECT_TRUE(s.contains(QStringLiteral("<th colspan=\"%1\">Score Breakdown</th>").arg(c.headings.size())));
        // Row 0 is the title that spans the table, so the headings are row 1 and the bands start
        // at row 2.
        EXPECT_EQ(r[1], c.headings);
        // 80, 40, 20 and the total row, all as wide as the headings.
        EXPECT_EQ(r[2][0], QStringLiteral("80m"));
        EXPECT_EQ(r[3][0], QStringLiteral("40m"));
        EXPECT_EQ(r.last()[0], QStringLiteral("ALL"));
        for (int i = 2; i < r.size(); ++i)
            EXPECT_EQ(r[i].size(), c.headings.size());
        // The engine's counts: a dupe on 40 m, one QSO on 40 m and one on 20 m.
        const std::shared_ptr<const ScoreTables> t = log->score()->tables();
        // The total is compared with the score engine's own table, so this checks that the report
        // passes the number on and not how QSOs are counted.
        EXPECT_EQ(r.last()[1], QString::number(t->qsos.value(QStringLiteral("ALL")).value(QStringLiteral("ALL"))));
        // The column is found by its heading because its position differs between the three cases.
        EXPECT_EQ(r[3][c.headings.indexOf(QStringLiteral("Dupes"))], QStringLiteral("1"));
        EXPECT_TRUE(s.contains(QStringLiteral("<tfoot class=\"footer\"><tr class=\"total\"><td class=\"cat-marker\">ALL</td>")));
    }
}

TEST_F(LogReportsTest, ContinentRowsFromTheRealCountryFile)
{
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    auto log = catalogueLog(QStringLiteral("ww.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    // EU twice (20 m, 40 m), NA once, AS once.
    fill(*log,
         {zoned(at(utc(12, 0, 1), 20, QStringLiteral("DL1AA")), 14), zoned(at(utc(12, 0, 2), 40, QStringLiteral("F5BB")), 14),
          zoned(at(utc(12, 0, 3), 20, QStringLiteral("K1AA")), 5), zoned(at(utc(12, 0, 4), 15, QStringLiteral("JA1CC")), 25)},
         48, QStringLiteral("CW"));
    const QsoList good = ReportBuilder(*log).goodQsos();
    // The percentages below are shares of these four QSOs, so the number is settled first: one QSO
    // is 25.0 and two are 50.0.
    ASSERT_EQ(good.size(), 4u);
    const QString s = section(report(*log), QStringLiteral("Continent Breakdown"));
    const QList<QStringList> r = rows(s);
    // The title, the headings and six continents. A continent without QSOs keeps its row, as South
    // America shows.
    ASSERT_EQ(r.size(), 8);
    EXPECT_EQ(r[1], (QStringList{"Continent", "160m", "80m", "40m", "20m", "15m", "10m", "Total", "Percent"}));
    const QStringList names = {"North America", "South America", "Europe", "Asia", "Africa", "Oceania"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r[i + 2][0], names[i]);
    EXPECT_EQ(r[2], (QStringList{"North America", "0", "0", "0", "1", "0", "0", "1", "25.0"}));
    EXPECT_EQ(r[3], (QStringList{"South America", "0", "0", "0", "0", "0", "0", "0", "0.0"}));
    EXPECT_EQ(r[4], (QStringList{"Europe", "0", "0", "1", "1", "0", "0", "2", "50.0"}));
    EXPECT_EQ(r[5], (QStringList{"Asia", "0", "0", "0", "0", "1", "0", "1", "25.0"}));
    EXPECT_TRUE(s.contains(QStringLiteral("<th colspan=\"9\">Continent Breakdown</th>")));
}

TEST_F(LogReportsTest, ContinentPercentIsTakenOverAllGoodQsos)
{
    // The test rules know no continent: every row is zero while the QSOs are good.
    auto log = logWith({at(utc(12, 0, 1), 40, QStringLiteral("K1AA"))});
    ASSERT_TRUE(log);
    const QList<QStringList> r = rows(section(report(*log), QStringLiteral("Continent Breakdown")));
    ASSERT_EQ(r.size(), 8);
    // The cells after the name are three bands, the total and the percentage. One good QSO is in
    // the log, so the share is 0 of 1 and prints as 0.0.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(r[i].mid(1), (QStringList{"0", "0", "0", "0", "0.0"}));
}

// ---- rate sheets --------------------------------------------------------------------------------------

TEST_F(LogReportsTest, RateSheetRowsSlicesAndTotals)
{
    struct Case {
        double hours;
        int rows;
        QString lastLabel;
    };
    // The number of rows is the duration divided by the row length, with a partial row dropped. 5
    // hours 10 minutes are 310 minutes, or 20 full rows of 15 minutes, the last one starting at
    // 04:45; the 10 minutes from 05:00 have no row.
    const QList<Case> cases = {{48, 48, "2300"}, {4, 24, "0350"}, {5 + 10 / 60.0, 20, "0445"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        // 40 m at the start, 20 m exactly at the end of the first row, one QSO in the last
        // 10 minutes of a 5 h 10 min contest (in no row).
        const qint64 row = qint64(c.hours <= 4 ? 600 : c.hours <= 12 ? 900 : 3600);
        const QDateTime start = utc(12, 0, 0);
        QList<PersistentQso> qsos = {at(start, 40, QStringLiteral("K1AA")), at(start.addSecs(row), 20, QStringLiteral("K2BB"))};
        if (c.rows == 20)
            qsos << at(start.addSecs(5 * 3600 + 5 * 60), 40, QStringLiteral("K3CC"));
        auto log = logWith(qsos, c.hours, QStringLiteral("CW"), QStringLiteral("r%1.ql-binary").arg(n++));
        ASSERT_TRUE(log);
        const QString s = section(report(*log), QStringLiteral("Run QSOs Rate Summary"));
        const QList<QStringList> r = rows(s);
        // Two heading rows, the time rows and three footer rows.
        ASSERT_EQ(r.size(), 2 + c.rows + 3);
        EXPECT_EQ(r[1], (QStringList{"HHMM", "80m", "40m", "20m", "QSOs", "\u2211QSOs", "On Time", "Rate", "Mults"}));
        EXPECT_EQ(r[2].mid(0, 6), (QStringList{"0000", "0", "1", "0", "1", "1"}));
        // The second QSO falls exactly on the boundary and belongs to the row that starts there,
        // so a row includes its start and excludes its end. The running total goes from 1 to 2.
        EXPECT_EQ(r[3].mid(0, 6), (QStringList{c.hours <= 4 ? "0010" : c.hours <= 12 ? "0015" : "0100", "0", "0", "1", "1", "2"}));
        EXPECT_EQ(r[2 + c.rows - 1][0], c.lastLabel);
        const QStringList foot = r[2 + c.rows];
        // In the 5 h 10 min case the band cells add up to 2 while the last number is 3: the band
        // totals leave out the QSO at 05:05, which lies in no row, but the overall count includes
        // it.
        EXPECT_EQ(foot.mid(0, 6), (QStringList{"QSOs", "0", "1", "1", "-", QString::number(qsos.size())}));
        // The first time row is white and grey rows have to occur too, which pins the two colours
        // of the striped table.
        EXPECT_TRUE(s.contains(QStringLiteral("<tr bgcolor=\"#ffffff\"><td class=\"cat-marker\">0000</td>")));
        EXPECT_TRUE(s.contains(QStringLiteral("<tr bgcolor=\"#e0e0e0\">")));
    }
}

TEST_F(LogReportsTest, RateSheetsChosenByRadioAndRunOrPounce)
{
    using namespace QsoFlag;
    struct Case {
        QList<quint32> flags;
        QStringList titles;
    };
    const QString total = QStringLiteral("Total QSOs Rate Summary");
    // The expected titles come in two groups. QSOs flagged SO2R give sheets per radio, then run,
    // pounce and total sheets. The others give the sheets with the CQ count, where the total comes
    // first and is left out if there are only run QSOs. In the last case the SO2R group ends with
    // a total and the other group begins with one, so the title appears twice in a row.
    const QList<Case> cases = {
        {{0, Pounce}, {total, "Run QSOs Rate Summary (CQ Count = 57)", "Pounce QSOs Rate Summary"}},
        {{0, 0}, {"Run QSOs Rate Summary (CQ Count = 57)"}},
        {{SO2R, SO2R | Radio2 | Pounce, 0},
         {"Radio 1 Run Rate Summary", "Radio 2 Pounce Rate Summary", "Run QSOs Rate Summary",
          "Pounce QSOs Rate Summary", total, "Run QSOs Rate Summary (CQ Count = 57)"}},
        {{SO2R, 0, Pounce},
         {"Radio 1 Run Rate Summary", "Run QSOs Rate Summary", total, total, "Run QSOs Rate Summary (CQ Count = 57)",
          "Pounce QSOs Rate Summary"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles.join(u'|').toStdString());
        QList<PersistentQso> qsos;
        for (int i = 0; i < c.flags.size(); ++i)
            qsos << at(utc(12, 0, i + 1), 40, QStringLiteral("K%1AA").arg(i), QStringLiteral("K1ABC"), c.flags[i]);
        auto log = logWith(qsos, 48, QStringLiteral("CW"), QStringLiteral("c%1.ql-binary").arg(n++));
        ASSERT_TRUE(log);
        // Set on the score directly, without 57 separate CQs, and only after the log was filled
        // and scored.
        log->score()->setCqCount(57);
        const QString doc = report(*log);
        // The class name and the nine columns (time, three bands and five figures) keep other
        // tables of the report out of the match.
        static const QRegularExpression sheetTitle(
            QStringLiteral("<table class=\"ratesheet\">\n<thead class=\"header\">\n<tr><th colspan=\"9\">([^<]*)</th>"));
        QStringList titles;
        for (auto m = sheetTitle.globalMatch(doc); m.hasNext();)
            titles << m.next().captured(1);
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(LogReportsTest, OnTimesPerBandSplitEveryGapBetweenTheBandsAroundIt)
{
    struct Case {
        const char* name;
        QList<PersistentQso> qsos;
        // Seconds of operating time by band. A band without time has no entry at all, so an
        // unexpected zero entry would fail the comparison.
        QHash<quint64, double> expected;
    };
    const QDateTime t = utc(12, 1, 0);
    // The time between two QSOs is divided equally between the bands before and after it: 240 s on
    // 20 m and then 40 m give 120 s each. A gap of zero is counted as 30 s, hence 15 and 15. One
    // QSO alone has no gap and so no time.
    const QList<Case> cases = {
        {"same instant", {at(t, 40, "K1AA"), at(t, 20, "K2BB")}, {{40, 15}, {20, 15}}},
        {"four minutes", {at(t, 20, "K1AA"), at(t.addSecs(240), 40, "K2BB")}, {{20, 120}, {40, 120}}},
        {"single QSO", {at(t, 20, "K1AA")}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = logWith(c.qsos, 48, QStringLiteral("CW"), QStringLiteral("o%1.ql-binary").arg(n++));
        ASSERT_TRUE(log);
        ReportBuilder builder(*log);
        EXPECT_EQ(builder.onTimesPerBand(builder.goodQsos()), c.expected);
    }
}

TEST_F(LogReportsTest, OffPeriodsCutTheOnTimesAndAQsoInsideOneAddsNothing)
{
    // Off from the event start to the first QSO (60 minutes) and from 01:02 to 01:30.
    auto log = logWith({at(utc(12, 1, 0), 20, "K1AA"), at(utc(12, 1, 2), 40, "K2BB"), at(utc(12, 1, 30), 40, "K3CC")});
    ASSERT_TRUE(log);
    const QList<OffPeriodData> off = log->timeTracker().offPeriodsData();
    // At least two are required, since the entries 0 and 1 are read next; further periods may
    // follow the last QSO.
    ASSERT_GE(off.size(), 2);
    EXPECT_EQ(off[0].begin, utc(12, 0, 0));
    EXPECT_EQ(off[1].begin, utc(12, 1, 2));
    EXPECT_EQ(off[1].end, utc(12, 1, 30));
    ReportBuilder builder(*log);
    const QsoList good = builder.goodQsos();
    // 120 s between the first two; the third QSO comes at the off period's end: a 30 s gap.
    const QHash<quint64, double> expected = {{20, 60}, {40, 60 + 30}};
    EXPECT_EQ(builder.onTimesPerBand(good), expected);
    // The copy is moved to 01:10, inside the off period, and to 80 m, a band no other QSO uses.
    // Any time credited to it would show up as a new entry. It is passed between the second and
    // third QSO so that the list stays in time order.
    PersistentQso within = *good[1];
    within.timeStamp = utc(12, 1, 10);
    within.setTransmitFrequency(frequencyForBand(80));
    EXPECT_EQ(builder.onTimesPerBand({good[0], good[1], &within, good[2]}), expected);
}

// ---- best rates --------------------------------------------------------------------------------------

TEST_F(LogReportsTest, BestRatesOfTwentyFiveQsosInTenMinutes)
{
    QList<PersistentQso> qsos;
    const QDateTime first = utc(12, 3, 0).addSecs(20); // 03:00:20
    // The last of the 25 QSOs comes 480 s after the first, at 03:08:20, so all of them fit into
    // the ten minutes from 03:00.
    for (int i = 0; i < 25; ++i)
        qsos << at(first.addSecs(i * 20), 40, QStringLiteral("K%1AA").arg(i));
    auto log = logWith(qsos);
    ASSERT_TRUE(log);
    const QString doc = report(*log);
    const QString block = doc.mid(doc.indexOf(QStringLiteral("Best One Minute Rates for K1ABC")));
    const QStringList lines = snippets(section(doc, QStringLiteral("Best One Minute Rates for K1ABC")));
    // Rates are scaled up to an hour: 25 QSOs in 10 minutes are 25 × 6 = 150, in 30 minutes 25 × 2
    // = 50, and in 60 minutes 25. The start is given as the whole minute, without the 20 seconds.
    EXPECT_TRUE(lines.contains(QStringLiteral("The best 10 minute rate was 150/hour beginning at 2026-12-12 0300")));
    EXPECT_TRUE(lines.contains(QStringLiteral("The best 30 minute rate was 50/hour beginning at 2026-12-12 0300")));
    EXPECT_TRUE(lines.contains(QStringLiteral("The best 60 minute rate was 25/hour beginning at 2026-12-12 0300")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total QSOs: 25")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Pounce QSOs: 0")));
    // From 03:00:20 every 20 s: two minutes with 2 QSOs and seven with 3; 48 h and the minute
    // that begins at the end, less those 9, less the tracker's off time.
    const QList<QStringList> r = rows(section(doc, QStringLiteral("Best One Minute Rates for K1ABC")));
    // Minutes 03:00 and 03:08 hold 2 QSOs each and the seven between them hold 3, which makes 2 +
    // 21 + 2 = 25. The lines rise by QSOs per minute, and minutes without a QSO are given in a
    // snippet, not in the table.
    EXPECT_EQ(r.mid(1), (QList<QStringList>{{"2 QSOs/minute", "2 times"}, {"3 QSOs/minute", "7 times"}}));
    // 48 hours are 2880 minutes, plus the one that starts at the end, less the 9 with QSOs: 2872,
    // from which the off time is taken in whole minutes.
    const qint64 empty = 48 * 60 + 1 - 9 - qint64(log->timeTracker().offTime() / 60);
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of one-minute intervals with no QSOs: %1").arg(empty)));
}

TEST_F(LogReportsTest, BestRatesBlocksPerOperatorAndForAll)
{
    // K1ABC: two QSOs and a dupe; "n2xyz" and "N2XYZ" are one operator here; "K?ABC" matches
    // no other call.
    auto log = logWith({at(utc(12, 0, 10), 40, "K1AA", "K1ABC"), at(utc(12, 0, 20), 40, "K1AA", "K1ABC"),
                        at(utc(12, 0, 30), 20, "K2BB", "K1ABC", QsoFlag::Pounce | QsoFlag::CountryMultiplier),
                        at(utc(12, 1, 0), 20, "K3CC", "n2xyz"), at(utc(12, 2, 0), 20, "K4DD", "N2XYZ"),
                        at(utc(12, 3, 0), 20, "K5EE", "K?ABC")});
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->persistentQsos()[1].isDuplicateQso());
    // The content of message 0 is what appears as the number of CQs in the operator's block below.
    ASSERT_TRUE(log->setMessageContent(0, QStringLiteral("12")));
    const QString doc = report(*log);
    static const QRegularExpression blockTitle(QStringLiteral("<th colspan=\"2\">(Best One Minute Rates for [^<]*)</th>"));
    QStringList titles;
    for (auto m = blockTitle.globalMatch(doc); m.hasNext();)
        titles << m.next().captured(1);
    // Three operators and the block for all of them. Five titles would mean that the two spellings
    // of N2XYZ had been kept apart.
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles.last(), QStringLiteral("Best One Minute Rates for All Operators"));
    EXPECT_TRUE(titles.contains(QStringLiteral("Best One Minute Rates for K?ABC")));

    const QString k1abc = section(doc, QStringLiteral("Best One Minute Rates for K1ABC"));
    // The dupe counts in the histogram (three minutes with a QSO) but not in the total.
    EXPECT_EQ(rows(k1abc).mid(1), (QList<QStringList>{{"1 QSOs/minute", "3 times"}}));
    const QStringList lines = snippets(k1abc);
    EXPECT_TRUE(lines.contains(QStringLiteral("Total QSOs: 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of CQs: 12")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Pounce QSOs: 1")));
    // One of this operator's QSOs is flagged as a country multiplier and none as a zone
    // multiplier, so no line for zones may appear.
    EXPECT_FALSE(lines.filter(QStringLiteral("Zone multipliers")).size());
    const QString wild = section(doc, QStringLiteral("Best One Minute Rates for K?ABC"));
    // If the question mark stood for any character, the QSOs of K1ABC would be counted here too
    // and the total would be higher than 1.
    EXPECT_TRUE(snippets(wild).contains(QStringLiteral("Total QSOs: 1")));
    // Either spelling of the operator is accepted in the title; what matters is that one block
    // holds both QSOs.
    const QString n2 = titles.contains(QStringLiteral("Best One Minute Rates for N2XYZ"))
                           ? section(doc, QStringLiteral("Best One Minute Rates for N2XYZ"))
                           : section(doc, QStringLiteral("Best One Minute Rates for n2xyz"));
    EXPECT_TRUE(snippets(n2).contains(QStringLiteral("Total QSOs: 2")));
    const QString all = section(doc, QStringLiteral("Best One Minute Rates for All Operators"));
    // The block for all operators has the minute table but no total line. Its six minutes are the
    // three of K1ABC, with the dupe, and one for each of the other three QSOs.
    EXPECT_TRUE(snippets(all).filter(QStringLiteral("Total QSOs")).isEmpty());
    EXPECT_EQ(rows(all).mid(1), (QList<QStringList>{{"1 QSOs/minute", "6 times"}}));
}

TEST_F(LogReportsTest, OperatorsMatchWithoutCaseOrDiacriticsAndWithoutWildcards)
{
    struct Case {
        QString a, b;
        bool same;
    };
    // Two calls are the same operator when their keys are equal. Ä and Å lose their marks, while Ø
    // stands on both sides of its pair, because Unicode does not split it into O and a mark. The
    // last case shows that the start of a call is not enough for a match.
    const QList<Case> cases = {{"K1ABC", "k1abc", true},  {"DL1ÄB", "dl1ab", true}, {"OZ1ÅØ", "oz1aø", true},
                               {"K?ABC", "K1ABC", false}, {"K*", "K1ABC", false},  {"K1AB", "K1ABC", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ReportBuilder::operatorKey(c.a) == ReportBuilder::operatorKey(c.b), c.same)
            << c.a.toStdString() << " " << c.b.toStdString();
}

TEST_F(LogReportsTest, BestRatesWithAStartAfterTheLastQsoAndAtTheContestEnd)
{
    // The event starts after every QSO: the two lines only.
    auto late = logWith({at(utc(12, 0, 10), 40, "K1AA")}, 48, QStringLiteral("CW"), QStringLiteral("late.ql-binary"),
                        utc(13, 0, 0));
    ASSERT_TRUE(late);
    QString doc;
    ReportBuilder(*late).addBestRatesForOperator(doc, QStringLiteral("K1ABC"), {});
    EXPECT_EQ(snippets(doc), (QStringList{"No QSOs found in the contest period.",
                                           "Check the Start Date and Contest Duration in Time Tracker."}));
    EXPECT_FALSE(doc.contains(QStringLiteral("<table")));

    // A QSO in the minute that begins at the end of a 2-hour contest is examined.
    auto atEnd = logWith({at(utc(12, 2, 0).addSecs(30), 40, "K1AA")}, 2, QStringLiteral("CW"),
                         QStringLiteral("end.ql-binary"));
    ASSERT_TRUE(atEnd);
    QString end;
    ReportBuilder(*atEnd).addBestRatesForOperator(end, QStringLiteral("K1ABC"), {});
    EXPECT_TRUE(snippets(end).contains(QStringLiteral("The best 10 minute rate was 6/hour beginning at 2026-12-12 0200")));
}

// ---- off periods, band changes, calls ------------------------------------------------------------

TEST_F(LogReportsTest, OffPeriodsTable)
{
    auto none = logWith({at(utc(12, 0, 0), 40, "K1AA")}, 48, QStringLiteral("CW"), QStringLiteral("n.ql-binary"));
    ASSERT_TRUE(none);
    // Makes sure that the tracker has found no off period, so the empty table body below is the
    // right answer and not a lost row.
    ASSERT_TRUE(none->timeTracker().offPeriodsData().isEmpty());
    QString a;
    ReportBuilder(*none).addOffPeriods(a);
    // The table keeps its heading and its footer with the on-time lines even when it has no rows.
    EXPECT_TRUE(a.contains(QStringLiteral("<tbody>\n</tbody>")));
    EXPECT_TRUE(a.contains(QStringLiteral("<th colspan=\"3\">Off Periods (Minimum = 10 minutes)</th>")));
    EXPECT_TRUE(a.contains(QStringLiteral("<tfoot class=\"footer\">\n<tr><td colspan=\"3\">Total On Time = ")));
    EXPECT_TRUE(a.contains(QStringLiteral("<tr><td colspan=\"3\">Maximum On Time = ")));

    auto gap = logWith({at(utc(12, 0, 0), 40, "K1AA"), at(utc(12, 1, 15), 40, "K2BB")}, 48, QStringLiteral("CW"),
                       QStringLiteral("g.ql-binary"));
    ASSERT_TRUE(gap);
    QString b;
    ReportBuilder(*gap).addOffPeriods(b);
    // From 00:00 to 01:15 are 75 minutes. The number is padded with blanks to four characters, and
    // the blanks are part of the cell.
    EXPECT_TRUE(b.contains(QStringLiteral("<tr><td>2026-12-12 0000</td><td>2026-12-12 0115</td><td class=\"num\">  75</td></tr>")))
        << b.toStdString();
}

// A new user's first QSOs, with the own call only in the "MyCall" setting, reported by the menu
// command: "Call:" gives the call the Cabrillo file
// would, the off-period table's total on time is the hours the rate sheet gives, and the
// impossible zone counts as a suspect.
TEST_F(LogReportsTest, ReportOfANewUsersFirstQsosGivesTheCallHoursAndSuspects)
{
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K9ZZ"));
    auto log = catalogueLog(QStringLiteral("first.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    // The contents are put together here and not with fill, because fill would set the sent call
    // to W3HQ. With an empty sent call, only the MyCall setting can supply the K9ZZ expected
    // below.
    LogContents c;
    c.category = log->category();
    c.category.mode = QStringLiteral("CW");
    c.category.sentExchange.setCall(QString());
    c.event = log->contestEvent();
    c.event.startDate = utc(10, 0, 0);
    c.event.duration = 48 * 3600;
    c.me = log->me();
    c.summary = log->summary();
    // Twenty QSOs over 47 minutes; the eleventh has zone 55.
    // Stations of zone 14, so that only the impossible zone makes a suspect.
    const QStringList calls = {"DL1AA", "G3CC", "F5DD", "EA3FF", "PA3II", "ON4JJ", "SM5HH", "LA1AA", "OZ1BB", "HB9CC",
                               "LX1DD", "EI2EE", "GM3FF", "GW4GG", "GI5HH", "CT1II", "DK1JJ", "DJ2KK", "M0LL", "F6MM"};
    for (int i = 0; i < calls.size(); ++i) {
        // Twenty QSOs have 19 gaps, so each is i × 2820 / 19 seconds after 14:00: the second after
        // 148 s and the last after exactly 47 minutes. No gap comes near ten minutes, so no off
        // period splits the series.
        PersistentQso q = at(utc(10, 14, 0).addSecs(qint64(i) * 47 * 60 / 19), 20, calls.at(i));
        // Index 10 is LX1DD. CQ zones run from 1 to 40, so 55 cannot be valid.
        q.receivedExchange.setZone(i == 10 ? QStringLiteral("55") : QStringLiteral("14"));
        c.qsos << q;
    }
    replace(*log, c);
    settle();

    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("Statistics Report.html"));
    profile.alerts().answerNextFile(file);
    // Goes through the whole command and reads the file back, so the checks apply to what is
    // stored on disk.
    ASSERT_TRUE(LogReports::writeReport(*log, [](const QUrl&) { return true; }));
    const QString doc = QString::fromUtf8(readBytes(file));
    ASSERT_FALSE(doc.isEmpty());

    QHash<QString, QString> info;
    for (const QStringList& r : rows(section(doc, QStringLiteral("contestinfo"))))
        if (r.size() == 2)
            info.insert(r[0], r[1]);
    EXPECT_EQ(info.value(QStringLiteral("Call:")), QStringLiteral("K9ZZ"));

    // The rate sheet's hours (the last cell of its "Hours" row) and the total on time.
    QString hours;
    // value(0) gives an empty string for a row without cells, where indexing would be out of
    // range.
    for (const QStringList& r : rows(section(doc, QStringLiteral("Run QSOs Rate Summary"))))
        if (r.value(0) == u"Hours")
            hours = r.last();
    // 47 minutes are 0.78 hours, printed as 0.8. The next check uses this very text, so the rate
    // sheet and the off-period table have to round in the same way.
    EXPECT_EQ(hours, QStringLiteral("0.8"));
    EXPECT_TRUE(doc.contains(QStringLiteral("Total On Time = %1 hours").arg(hours))) << hours.toStdString();

    // The score breakdown's total row, ALL, ends with the suspect count.
    QStringList total;
    for (const QStringList& r : rows(section(doc, QStringLiteral("Score Breakdown"))))
        if (r.value(0) == u"ALL")
            total = r;
    ASSERT_FALSE(total.isEmpty());
    EXPECT_EQ(total.last(), QStringLiteral("1"));
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QString());
}

TEST_F(LogReportsTest, BandChangesPerStationAndRadio)
{
    const QString cw = QStringLiteral("CW"), ssb = QStringLiteral("SSB");
    // Row 0000: station a works 20 CW, 20 CW, 40 CW, 40 SSB: two changes; b's first QSO only
    // sets its key. Row 0100 holds a's lone 20 m QSO, not looked at: the change to 20 m counts
    // in row 0200, the next with at least two QSOs.
    auto log = logWith({at(utc(12, 0, 1), 20, "K1AA", "K1ABC", 0, cw, "a"), at(utc(12, 0, 2), 20, "K2AA", "K1ABC", 0, cw, "a"),
                        at(utc(12, 0, 3), 40, "K3AA", "K1ABC", 0, cw, "a"), at(utc(12, 0, 4), 40, "K4AA", "K1ABC", 0, ssb, "a"),
                        at(utc(12, 0, 5), 80, "K5AA", "K1ABC", 0, cw, "b"), at(utc(12, 1, 30), 20, "K6AA", "K1ABC", 0, cw, "a"),
                        at(utc(12, 2, 10), 20, "K7AA", "K1ABC", 0, cw, "a"), at(utc(12, 2, 20), 20, "K8AA", "K1ABC", 0, cw, "a"),
                        at(utc(12, 2, 30), 80, "K9AA", "K1ABC", 0, cw, "b")});
    ASSERT_TRUE(log);
    const QString s = section(report(*log), QStringLiteral("Band Changes by Station"));
    const QList<QStringList> r = rows(s);
    // Title and headings, 48 hourly rows and the totals. Rows without QSOs are printed as well.
    ASSERT_EQ(r.size(), 2 + 48 + 1);
    EXPECT_TRUE(s.contains(QStringLiteral("<th colspan=\"4\">Band Changes by Station</th>")));
    EXPECT_EQ(r[1], (QStringList{"HHMM", "a", "b", "All"}));
    // A change of mode on the same band counts like a change of band: 20 CW to 40 CW is one and 40
    // CW to 40 SSB the other. The two blanks before the time belong to the cell.
    EXPECT_EQ(r[2], (QStringList{"  0000", "2", "0", "2"}));
    EXPECT_EQ(r[3], (QStringList{"  0100", "0", "0", "0"}));
    // Station a was last counted on 40 m SSB in row 0000, and its QSOs at 02:10 and 02:20 are on
    // 20 m, which is one change. Station b stays on 80 m.
    EXPECT_EQ(r[4], (QStringList{"  0200", "1", "0", "1"}));
    EXPECT_EQ(r.last(), (QStringList{"Totals", "3", "0", "3"}));

    // A second radio anywhere gives every station two columns.
    auto two = logWith({at(utc(12, 0, 1), 20, "K1AA", "K1ABC", 0, cw, "a"), at(utc(12, 0, 2), 40, "K2AA", "K1ABC", 0, cw, "a"),
                        at(utc(12, 0, 3), 20, "K3AA", "K1ABC", QsoFlag::SO2R | QsoFlag::Radio2, cw, "a"),
                        at(utc(12, 0, 4), 40, "K4AA", "K1ABC", QsoFlag::SO2R | QsoFlag::Radio2, cw, "a"),
                        at(utc(12, 0, 5), 80, "K5AA", "K1ABC", 0, cw, "b")},
                       48, cw, QStringLiteral("two.ql-binary"));
    ASSERT_TRUE(two);
    const QList<QStringList> t = rows(section(report(*two), QStringLiteral("Band Changes by Station")));
    ASSERT_GE(t.size(), 3);
    // The columns are the same for each station, so b gets one for radio 2 although it has no QSO
    // there.
    EXPECT_EQ(t[1], (QStringList{"HHMM", "a/Radio 1", "a/Radio 2", "b/Radio 1", "b/Radio 2", "All"}));
    // Each radio of station a goes from 20 m to 40 m once. If they were not kept apart, the
    // sequence 20, 40, 20, 40 would give three changes.
    EXPECT_EQ(t[2], (QStringList{"  0000", "1", "1", "0", "0", "2"}));

    // One band: no section, the dividers stay.
    setRules({cw}, {}, {40});
    rulesTemplate->name = QStringLiteral("One Band");
    auto one = logWith({at(utc(12, 0, 1), 40, "K1AA"), at(utc(12, 0, 2), 40, "K2BB")}, 48, cw, QStringLiteral("one.ql-binary"));
    ASSERT_TRUE(one);
    const QString doc = report(*one);
    EXPECT_FALSE(doc.contains(QStringLiteral("Band Changes")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<div class=\"divider\"></div>\n<div class=\"divider\"></div>")));
}

TEST_F(LogReportsTest, CallStatistics)
{
    QList<PersistentQso> qsos;
    int minute = 0;
    // Adds the given number of QSOs with one call, a minute apart and each on the next band,
    // starting from firstBand and wrapping round. With three bands, up to three repeats are on
    // different bands and so are no dupes. The minute counter is shared between calls and has to
    // be set back when a new list is started.
    auto add = [&](const QString& call, int times, uint firstBand = 80) {
        const QList<uint> bands = {80, 40, 20};
        for (int i = 0; i < times; ++i)
            qsos << at(utc(12, 0, 0).addSecs(60 * ++minute), bands[(bands.indexOf(firstBand) + i) % 3], call);
    };
    // Without rovers: top count 2 lists those calls in order; all counts 1: no line.
    add("K2BB", 2);
    add("AA1AA", 2);
    add("W1ABCDEFGHIJKL", 1);
    add("K1", 1);
    auto log = logWith(qsos);
    ASSERT_TRUE(log);
    const QString s = section(report(*log), QStringLiteral("Call Sign Statistics"));
    // K2BB has 4 characters and AA1AA has 5. The 2 characters of K1 and the 14 of W1ABCDEFGHIJKL
    // get no line in the length table, yet both calls are counted among the 4 different ones.
    EXPECT_EQ(rows(s).mid(1), (QList<QStringList>{{"Length", "Count"}, {"4", "1"}, {"5", "1"}}));
    // AA1AA was added after K2BB but comes first, so the list is sorted by call and not by time.
    EXPECT_EQ(snippets(s), (QStringList{"4 different calls were worked",
                                        "These 2 calls were worked 2 times:<br>(\n    AA1AA,\n    K2BB\n)"}));
    auto once = logWith({at(utc(12, 0, 1), 40, "K1AA"), at(utc(12, 0, 2), 40, "K2BB")}, 48, QStringLiteral("CW"),
                        QStringLiteral("once.ql-binary"));
    ASSERT_TRUE(once);
    // Here the highest count is 1. A list of calls worked once would name the whole log, so it is
    // left out.
    EXPECT_EQ(snippets(section(report(*once), QStringLiteral("Call Sign Statistics"))),
              QStringList{"2 different calls were worked"});

    // A rover contest: at least eleven calls, then those worked as often as the most, plus one.
    rulesTemplate->rovers = true;
    rulesTemplate->name = QStringLiteral("Rovers");
    qsos.clear();
    minute = 0;
    add("K0MAX", 3);
    add("K0TOO", 3);
    for (int i = 0; i < 14; ++i)
        add(QStringLiteral("K%1X").arg(QChar(u'A' + i)), 1);
    auto rovers = logWith(qsos, 48, QStringLiteral("CW"), QStringLiteral("rov.ql-binary"));
    ASSERT_TRUE(rovers);
    const QStringList lines = snippets(section(report(*rovers), QStringLiteral("Call Sign Statistics")));
    // One line for the number of different calls and eleven for calls, although 16 calls are in
    // the log.
    ASSERT_EQ(lines.size(), 1 + 11);
    EXPECT_EQ(lines[1], QStringLiteral("K0MAX was worked 3 times"));
    EXPECT_EQ(lines[2], QStringLiteral("K0TOO was worked 3 times"));
    // After the two calls worked three times, nine places are left for those worked once, in order
    // from KAX to KIX. The five from KJX on are cut.
    EXPECT_EQ(lines[11], QStringLiteral("KIX was worked 1 times"));
}

// ---- QSO-points breakdown ---------------------------------------------------------------------------

TEST_F(LogReportsTest, QsoPointsBreakdownRatesAndTotals)
{
    // K0NO gets -1 point, to show how a negative value is treated; the five calls set next give 3
    // points each.
    rulesTemplate->pointsByCall = {{QStringLiteral("K0NO"), -1}};
    for (const char* c : {"K1AA", "K2AA", "K3AA", "K4AA", "K5AA"})
        rulesTemplate->pointsByCall.insert(QString::fromLatin1(c), 3);
    QList<PersistentQso> qsos;
    for (int i = 0; i < 5; ++i)
        qsos << at(utc(12, 0, 1 + i), 40, QStringLiteral("K%1AA").arg(i + 1), QStringLiteral("K1ABC"));
    qsos << at(utc(12, 0, 15), 20, "K0NO", "K1ABC");
    qsos << at(utc(12, 0, 21), 20, "K9XX", "k1abc"); // another operator with one QSO
    qsos << at(utc(12, 0, 22), 40, "K8XX", "");     // no operator
    auto log = logWith(qsos, 4); // 10-minute rows
    ASSERT_TRUE(log);
    const QString doc = ReportBuilder(*log).qsoPointsBreakdown();
    EXPECT_TRUE(doc.contains(QStringLiteral("<title>W3HQ QSO Points Breakdown</title>")));
    // K1ABC is the only operator with a table. The lower-case k1abc is not merged with it here,
    // unlike in the best-rates blocks, and neither its single QSO nor the one without an operator
    // gets a table.
    EXPECT_EQ(doc.count(QStringLiteral("Operator = ")), 1);
    const QString s = section(doc, QStringLiteral("Operator = K1ABC"));
    // The 14 columns are the time, three figures for each of the three bands and for All, and
    // Mults.
    EXPECT_TRUE(s.contains(QStringLiteral("<th colspan=\"14\">Operator = K1ABC</th>")));
    const QList<QStringList> r = rows(s);
    // Three heading rows, 24 rows of ten minutes and three footer rows, so the time rows start at
    // index 3 and the footer at 27.
    ASSERT_EQ(r.size(), 3 + 24 + 3);
    EXPECT_EQ(r[1], (QStringList{"HHMM", "80m", "40m", "20m", "All", "Mults"}));
    // 0000: 5 QSOs worth 15 points on 40 m in a 10-minute row. 0010: K0NO, -1 points → 0.
    EXPECT_EQ(r[3].mid(0, 10), (QStringList{"0000", "0", "0", "0", "30.0", "90.0", "3.00", "0", "0", "0"}));
    EXPECT_EQ(r[3].mid(10, 3), (QStringList{"30.0", "90.0", "3.00"}));
    // One QSO in ten minutes is a rate of 6.0. Its -1 point is shown as 0, and the points per QSO
    // are 0.00.
    EXPECT_EQ(r[4].mid(0, 10), (QStringList{"0010", "0", "0", "0", "0", "0", "0", "6.0", "0", "0.00"}));
    EXPECT_EQ(r[27].mid(0, 1), QStringList{"Total"});
    // The totals are plain counts and not rates. For All there are 6 QSOs and still 15 points, as
    // K0NO takes nothing away, and 15 / 6 is 2.50.
    EXPECT_EQ(r[27].mid(4, 3), (QStringList{"5", "15", "3.00"}));
    EXPECT_EQ(r[27].mid(10, 3), (QStringList{"6", "15", "2.50"}));

    // One-hour rows: the cells equal the counts.
    auto hourly = logWith(qsos, 48, QStringLiteral("CW"), QStringLiteral("h.ql-binary"));
    ASSERT_TRUE(hourly);
    const QList<QStringList> h = rows(section(ReportBuilder(*hourly).qsoPointsBreakdown(), QStringLiteral("Operator = K1ABC")));
    // The factor is 1 for hourly rows, so 5 QSOs and 15 points stay as they are.
    EXPECT_EQ(h[3].mid(4, 3), (QStringList{"5.0", "15.0", "3.00"}));
}

TEST_F(LogReportsTest, QsoPointsBreakdownWithoutANonDuplicateQsoShowsTheAlertAndWritesNothing)
{
    auto log = logWith({});
    ASSERT_TRUE(log);
    // Building the text raises no alert of its own: after this call and the command below there is
    // exactly one.
    EXPECT_TRUE(ReportBuilder(*log).qsoPointsBreakdown().isEmpty());
    bool opened = false;
    EXPECT_FALSE(LogReports::createRateBreakdown(*log, [&opened](const QUrl&) { return opened = true; }));
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts[0].messageText, QStringLiteral("The log has no valid QSOs."));
    EXPECT_TRUE(profile.alerts().fileChoices.isEmpty());
    EXPECT_FALSE(opened);
}

// ---- per-band logs ------------------------------------------------------------------------------------

TEST_F(LogReportsTest, PerBandLogFilesOfARealContest)
{
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    if (!countries.loaded())
        GTEST_SKIP() << "no shared cty.dat";
    auto log = catalogueLog(QStringLiteral("ww.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    PersistentQso first = at(utc(12, 0, 1), 40, QStringLiteral("DL1AA"));
    first.setTransmitFrequency(7025500);
    first.receivedExchange.setInfo(QStringLiteral("14"));
    first.receivedExchange.setZone(QStringLiteral("14"));
    // The copy needs an identifier of its own to be a second QSO. It is one minute later with the
    // same call, band and mode, so the rescoring marks it as a dupe.
    PersistentQso dupe = first;
    dupe.identifier = QUuid::createUuid();
    dupe.timeStamp = utc(12, 0, 2);
    PersistentQso twenty = at(utc(12, 3, 4).addSecs(5), 20, QStringLiteral("JA1BB"), QStringLiteral("K1ABC"),
                              QsoFlag::SO2R | QsoFlag::Radio2 | QsoFlag::Pounce);
    twenty.receivedExchange.setZone(QStringLiteral("25"));
    twenty.receivedExchange.setInfo(QStringLiteral("25"));
    fill(*log, {first, dupe, twenty}, 48, QStringLiteral("CW"));
    ASSERT_TRUE(log->persistentQsos()[1].isDuplicateQso());

    QTemporaryDir out;
    // The second run meets the files of the first. It has to succeed and leave the same two names,
    // so existing files are replaced and not numbered.
    for (int run = 0; run < 2; ++run) {
        profile.alerts().answerNextFile(out.path());
        EXPECT_TRUE(LogReports::generateCTLogReports(*log));
    }
    EXPECT_TRUE(FolderChoice::isFolderChoice(profile.alerts().fileChoices.last()));
    // Files are made only for bands with QSOs, and each name is the log's base name, a space and
    // the band.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), (QStringList{"ww 20m.html", "ww 40m.html"}));
    const QString forty = QString::fromUtf8(readBytes(QDir(out.path()).filePath(QStringLiteral("ww 40m.html"))));
    EXPECT_TRUE(forty.contains(QStringLiteral("<title>QuorvelLogger 40m Log</title>")));
    const QList<QStringList> r = rows(forty);
    // The count row, the headings and two QSOs. The dupe is listed and is included in the count of
    // 2.
    ASSERT_EQ(r.size(), 1 + 1 + 2);
    EXPECT_EQ(r[0], (QStringList{"QSO Count:", "2"}));
    EXPECT_EQ(r[1], (QStringList{"UTC", "kHz", "Call", "RST", "Exchange", "Points", "Country", "Zone", "Operator",
                                 "Station", "SO2R", "Radio", "Mode"}));
    // The date holds non-breaking hyphens and a non-breaking space, so a browser cannot wrap it
    // within a narrow column. Ordinary characters would look alike but fail here.
    EXPECT_EQ(r[2][0], QStringLiteral("2026\u201112\u201112\u00a000:01:00"));
    // 7025500 Hz is shown in kHz with three decimals, padded on the left to nine characters.
    EXPECT_EQ(r[2][1], QStringLiteral(" 7025.500"));
    EXPECT_EQ(r[2][2], QStringLiteral("DL1AA"));
    EXPECT_EQ(r[2][5], QString::number(log->contestRules()->qsoPoints(log->persistentQsos()[0])));
    EXPECT_EQ(r[2][6], QStringLiteral("DL"));
    // This row is the dupe: it scores 0 points, and its country cell is empty because it adds no
    // multiplier.
    EXPECT_EQ(r[3][5], QStringLiteral("0"));
    EXPECT_EQ(r[3][6], QString());
    // Without flags a QSO is shown as one transmitter, radio 1 and run.
    EXPECT_EQ(r[3].mid(8), (QStringList{"K1ABC", "a", "1T", "R1", "Run"}));
    const QString twentyDoc = QString::fromUtf8(readBytes(QDir(out.path()).filePath(QStringLiteral("ww 20m.html"))));
    // The same columns with the three flags set: two transmitters, radio 2 and pounce.
    EXPECT_EQ(rows(twentyDoc)[2].mid(8), (QStringList{"K1ABC", "a", "2T", "R2", "Pounce"}));
    EXPECT_TRUE(twentyDoc.contains(QStringLiteral("<span class=\"contesttitle\">W3HQ CQ World Wide DX Contest CW</span>")));
}

TEST_F(LogReportsTest, PerBandLogMatchesTheGoldenFile)
{
    setRules({QStringLiteral("CW")}, {});
    rulesTemplate->name = QStringLiteral("Golden Test");
    rulesTemplate->pointsByCall = {{QStringLiteral("K1AA"), 2}};
    PersistentQso a = at(utc(12, 0, 0).addSecs(5), 40, QStringLiteral("K1AA"));
    a.setTransmitFrequency(7025500);
    a.receivedExchange.setInfo(QStringLiteral("MA"));
    // The same call on the same band 55 seconds later, so the golden file also covers a dupe, here
    // with a second operator, all three flags and a different report.
    PersistentQso b = at(utc(12, 0, 1), 40, QStringLiteral("K1AA"), QStringLiteral("N2XYZ"),
                         QsoFlag::SO2R | QsoFlag::Radio2 | QsoFlag::Pounce);
    b.receivedExchange.setReport(QStringLiteral("579"));
    b.receivedExchange.setInfo(QStringLiteral("MA"));
    auto log = logWith({a, b}, 48, QStringLiteral("CW"), QStringLiteral("golden.ql-binary"));
    ASSERT_TRUE(log);
    const QString expected = golden(QStringLiteral("report_band.html"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(ReportBuilder(*log).perBandLog(40), expected);
    // A band without QSOs gives an empty text and not a page with an empty table.
    EXPECT_TRUE(ReportBuilder(*log).perBandLog(20).isEmpty());
}

// ---- escaping -----------------------------------------------------------------------------------

TEST_F(LogReportsTest, LogTextAppearsEscapedInEveryDocument)
{
    const QString hostile = hostileText();
    const QString plain = plainText();
    // Both base names have eight characters, and the second is the first with its special
    // characters replaced, so the two reports differ in nothing but the text put into them.
    auto bad = hostileLog(hostile, QStringLiteral("bad<b>&\".ql-binary"));
    auto good = hostileLog(plain, QStringLiteral("badXbX__.ql-binary"));
    ASSERT_TRUE(bad && good);
    const QString escaped = ChecksheetController::escapeHtml(hostile);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Collects whatever looks like a tag, in order. A "<" from the log that was not escaped would
    // add an entry or change one.
    auto tags = [](const QString& doc) {
        QStringList out;
        for (auto m = tag.globalMatch(doc); m.hasNext();)
            out << m.next().captured(0);
        return out;
    };
    struct Doc {
        const char* name;
        std::function<QString(Log&)> make;
    };
    // The 40 m band is used for the band document because two of the three QSOs are on it.
    const QList<Doc> docs = {
        {"statistics", [](Log& l) { return ReportBuilder(l).statisticsReport(); }},
        {"points", [](Log& l) { return ReportBuilder(l).qsoPointsBreakdown(); }},
        {"band", [](Log& l) { return ReportBuilder(l).perBandLog(40); }},
    };
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.name);
        const QString h = d.make(*bad);
        const QString p = d.make(*good);
        ASSERT_FALSE(h.isEmpty());
        EXPECT_FALSE(h.contains(QStringLiteral("<script")));
        EXPECT_FALSE(h.contains(QStringLiteral("<b>")));
        EXPECT_FALSE(h.contains(QStringLiteral("<img")));
        EXPECT_TRUE(h.contains(escaped));
        // Equal lists of tags show that the special characters changed nothing in the structure.
        // The next check shows that the text was not lost either: it is escaped in as many places
        // as the plain one appears.
        EXPECT_EQ(tags(h), tags(p));
        EXPECT_EQ(h.count(escaped), p.count(plain));
    }
    const QString stats = ReportBuilder(*bad).statisticsReport();
    EXPECT_TRUE(stats.contains(QStringLiteral("<span class=\"contestdescription\">bad&lt;b&gt;&amp;&quot;</span>")));
    EXPECT_TRUE(stats.contains(QStringLiteral("Best One Minute Rates for ") + escaped));
}

// ---- the operator's browser ---------------------------------------------------------------------------

// Debian's chromium, headless, opens the written hostile report and a band file as file://
// addresses; the DOM it builds holds the sections and no element made from log text.
TEST_F(LogReportsTest, ChromiumShowsTheHostileReportAsText)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Without the browser this test fails and is not skipped, in contrast to the tests that need
    // the country file.
    ASSERT_FALSE(chromium.isEmpty()) << "scripts/setup.sh installs chromium";
    auto log = hostileLog(hostileText(), QStringLiteral("browser.ql-binary"));
    ASSERT_TRUE(log);
    QTemporaryDir out;
    const QString reportPath = out.filePath(QStringLiteral("Statistics Report.html"));
    profile.alerts().answerNextFile(reportPath);
    QUrl opened;
    ASSERT_TRUE(LogReports::writeReport(*log, [&opened](const QUrl& u) {
        opened = u;
        return true;
    }));
    // The opener must receive the file address of the chosen path, as this very address is loaded
    // in the browser below.
    ASSERT_EQ(opened, QUrl::fromLocalFile(reportPath));
    profile.alerts().answerNextFile(out.path());
    ASSERT_TRUE(LogReports::generateCTLogReports(*log));
    const QString bandPath = out.filePath(QStringLiteral("browser 40m.html"));
    ASSERT_TRUE(QFileInfo(bandPath).isFile());

    // The browser gets a new profile folder that is removed with the test, so it neither uses nor
    // changes the settings of the user who runs it.
    QTemporaryDir profileDir;
    // Runs the browser once and returns what it printed. The checks are EXPECT and not ASSERT,
    // because ASSERT can only be used where the function returns nothing.
    auto run = [&](const QStringList& extra, const QUrl& url) {
        QProcess p;
        QStringList args = {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                            QStringLiteral("--user-data-dir=") + profileDir.path()};
        // The file name contains a space, and full encoding passes it on as %20. The address comes
        // last, after the options.
        args << extra << url.toString(QUrl::FullyEncoded);
        p.start(chromium, args);
        EXPECT_TRUE(p.waitForStarted(30000)) << "chromium did not start";
        EXPECT_TRUE(p.waitForFinished(120000)) << "chromium did not finish";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString dom = run({QStringLiteral("--dump-dom")}, opened);
    for (const QString& title : {QStringLiteral("Score Breakdown"), QStringLiteral("Continent Breakdown"),
                                 QStringLiteral("Off Periods (Minimum = 10 minutes)"),
                                 QStringLiteral("Run QSOs Rate Summary"), QStringLiteral("\u2211QSOs"),
                                 QStringLiteral("Band Changes by Station"), QStringLiteral("Call Sign Statistics"),
                                 QStringLiteral("Best One Minute Rates for ")})
        EXPECT_TRUE(dom.contains(title)) << title.toStdString();
    // The browser has parsed the page and written its elements out again, so a tag found here
    // would be a real element. Since no script element is expected at all, the report cannot have
    // one of its own.
    EXPECT_FALSE(dom.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(dom.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
    EXPECT_TRUE(dom.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));

    const QString band = run({QStringLiteral("--dump-dom")}, QUrl::fromLocalFile(bandPath));
    // Browsers write a non-breaking space as &nbsp; when they turn a page back into HTML, so both
    // forms are accepted.
    EXPECT_TRUE(band.contains(QStringLiteral("2026\u201112\u201112\u00a000:01:00")) ||
                band.contains(QStringLiteral("2026\u201112\u201112&nbsp;00:01:00")));
    EXPECT_FALSE(band.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(band.contains(QStringLiteral("<img"), Qt::CaseInsensitive));

    // A picture of the report for the build's artifacts.
    QDir().mkpath(QStringLiteral(QL_ARTIFACT_DIR));
    const QString png = QDir(QStringLiteral(QL_ARTIFACT_DIR)).filePath(QStringLiteral("statistics_report.png"));
    // A picture left by an earlier run would satisfy the size check below, so it is removed first.
    QFile::remove(png);
    run({QStringLiteral("--screenshot=") + png, QStringLiteral("--window-size=1280,2400"),
         QStringLiteral("--hide-scrollbars")},
        opened);
    EXPECT_GT(QFileInfo(png).size(), 0);
}

// ---- commands and bad input ---------------------------------------------------------------------

TEST_F(LogReportsTest, CommandsWriteOpenAndReportFailures)
{
    auto log = logWith({at(utc(12, 0, 1), 40, "K1AA"), at(utc(12, 0, 2), 20, "K2BB")}, 48, QStringLiteral("CW"),
                       QStringLiteral("Field test.ql-binary"));
    ASSERT_TRUE(log);
    QTemporaryDir out;
    QList<QUrl> opened;
    auto opener = [&opened](const QUrl& u) {
        opened << u;
        return true;
    };
    struct Case {
        const char* name;
        std::function<bool()> run;
        QString proposed;
    };
    const QList<Case> commands = {
        {"statistics", [&] { return LogReports::writeReport(*log, opener); }, QStringLiteral("Statistics Report")},
        {"points", [&] { return LogReports::createRateBreakdown(*log, opener); }, QStringLiteral("QSO Points Breakdown")},
    };
    for (const Case& c : commands) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // Cancelled: nothing written, nothing opened.
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(opened.isEmpty());
        const FileChoice choice = profile.alerts().fileChoices.last();
        EXPECT_EQ(choice.kind, FileChoice::Kind::Save);
        EXPECT_EQ(choice.proposedName, c.proposed);
        EXPECT_EQ(choice.allowedSuffixes, QStringList{"html"});
        // Written and opened.
        const QString path = out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".html"));
        profile.alerts().answerNextFile(path);
        EXPECT_TRUE(c.run());
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        EXPECT_TRUE(readBytes(path).startsWith("<!doctype html>\n"));
        // A failed write: an alert, nothing opened.
        opened.clear();
        // The folder does not exist, so the file cannot be created.
        profile.alerts().answerNextFile(out.filePath(QStringLiteral("missing/folder/x.html")));
        // The number is taken before the run, as failures of the previous command are still in the
        // list; exactly one may be added.
        const qsizetype errors = profile.alerts().errors.size();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(profile.alerts().errors.size(), errors + 1);
        EXPECT_TRUE(opened.isEmpty());
    }
    // Failed writes are recorded as errors. The other list is for messages such as "no valid QSOs"
    // and must stay empty.
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);

    // Per-band files: cancelled writes nothing; a band whose file cannot be written is named in
    // one alert and the other band is still written.
    EXPECT_FALSE(LogReports::generateCTLogReports(*log));
    QTemporaryDir folder;
    // A folder with the name of the 40 m file is in the way, so that file cannot be written while
    // the one for 20 m can.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Field test 40m.html")));
    profile.alerts().answerNextFile(folder.path());
    const qsizetype errors = profile.alerts().errors.size();
    // The result is false as soon as one band fails, even though the other file is there.
    EXPECT_FALSE(LogReports::generateCTLogReports(*log));
    ASSERT_EQ(profile.alerts().errors.size(), errors + 1);
    EXPECT_TRUE(profile.alerts().errors.last().recoverySuggestion.contains(QStringLiteral("Field test 40m.html")));
    EXPECT_TRUE(QFileInfo(QDir(folder.path()).filePath(QStringLiteral("Field test 20m.html"))).isFile());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"Field test 20m.html"});
}

} // namespace
