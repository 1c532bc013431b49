/*
 * Checks how a typed call becomes the list of similar calls shown beside an entry line. A check
 * gathers worked, spotted, history and database calls into a snapshot, searches it by containment
 * or by fuzzy cost, and delivers the cells through the event loop. Tests therefore start a check,
 * wait until the controller is idle and then process events before they read a pane. Some skip the
 * controller and hand a snapshot straight to PartialCheck. The Partials database is shared by the
 * whole process and has to be reset around each test.
 */
#include "entry/PartialCheckController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QTest>
#include <thread>

#include "entry/EntryTestSupport.h"
#include "entry/PartialCheck.h"
#include "ui/entry/PartialMatchesPane.h"
#include "entry/Partials.h"
#include "entry/QsoEntryController.h"
#include "log/LogTestSupport.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

const QChar kNbsp(0x00a0);

// Sources a test fills itself.
class ScriptedSources : public PartialCheckSources {
public:
    // The line argument is ignored below, so the run line and the other line see the same calls.
    QSet<QString> worked, spotted, history;
    QSet<QString> workedCalls(QsoEntryController*) const override { return worked; }
    QSet<QString> spottedCalls(QsoEntryController*) const override { return spotted; }
    CallSetPtr historyCalls() const override
    {
        // A new set is built on each request, so a test can change history between two checks.
        return std::make_shared<const CallSet>(history, CallSet::Layout::WithSearchText);
    }
};

// Pads to the 12 characters of a pane cell, so "(K1AR)" gets six no-break spaces. Longer text
// comes back uncut.
QString cell(const QString& s)
{
    QString out = s;
    while (out.size() < 12)
        out += kNbsp;
    return out;
}

// The cell of a call known only from the database, with blanks where the others have brackets. The
// leading blank takes one of the 12 places, so at most 11 characters of the call remain.
QString plain(const QString& call)
{
    return cell(QString(kNbsp) + call + kNbsp).left(12);
}

class PartialCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Partials outlives a single test, so whatever an earlier test loaded is dropped before
        // the countries are replaced.
        Partials::resetForTesting();
        Partials::setCountriesForTesting(&m_countries);
        m_controller.setSources(m_sources);
        m_run.setHost(&m_host);
        m_pounce.setHost(&m_host);
    }
    void TearDown() override
    {
        // A running check has to finish before the shared state is cleared. The countries pointer
        // is then set to null because m_countries is destroyed with the fixture.
        m_controller.waitForIdle();
        Partials::resetForTesting();
        Partials::setCountriesForTesting(nullptr);
    }
    void installDatabase(const QByteArray& calls)
    {
        QFile f(m_entry.profile.supportFolder() + "/" + Partials::databaseFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(calls);
        // Closing flushes the bytes, since Partials is asked for the set while f is still in
        // scope.
        f.close();
        ASSERT_TRUE(Partials::instance().scpCallsSet());
    }
    // Runs a check to its delivery.
    const PartialPaneContent& check(const QString& call, QsoEntryController* line = nullptr)
    {
        line = line ? line : &m_run;
        // The line's own record and the argument get the same call, as they would when an operator
        // types it.
        line->qso().receivedExchange.setCall(call);
        m_controller.doCheckPartials(call, line);
        settle();
        return m_controller.pane(line->radio());
    }
    // Waiting for the search alone is not enough, because the result reaches the pane through the
    // event loop. The second pass gives events queued by the first one's handlers their turn.
    void settle()
    {
        m_controller.waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Members are built in this order and destroyed in reverse, so the profile exists before the
    // controller and the lines and outlives them.
    EntryProfile m_entry;
    Countries m_countries;
    ScriptedHost m_host;
    // Shared with the controller, so calls a test adds after SetUp are still seen by the next
    // check.
    std::shared_ptr<ScriptedSources> m_sources = std::make_shared<ScriptedSources>();
    PartialCheckController m_controller;
    // The flag decides the pane: the line built with false fills pane 0, the one built with true
    // fills pane 1.
    QsoEntryController m_run{false};
    QsoEntryController m_pounce{true};
};

TEST_F(PartialCheckTest, ContainsPaneOrderFramesAndHighlight)
{
    installDatabase("K1AR\nK1ARX\nW1AW\nK1ABC\n");
    m_sources->worked = {"K1AR"};
    m_sources->history = {"K1ARZ"};
    m_run.isCallMatched = true;
    const PartialPaneContent& pane = check("K1AR");
    EXPECT_TRUE(m_run.isCallMatched); // highlighted with the modified flag NO
    ASSERT_GE(pane.cells.size(), 3);
    // The frame tells the source: round brackets for the log, square ones for history, blanks for
    // the database alone. K1AR is in both log and database, and the log's frame wins.
    EXPECT_EQ(pane.cells[0].text, cell("(K1AR)")); // the typed call, in the log, comes first
    EXPECT_EQ(pane.cells[1].text, cell("[K1ARZ]"));
    // Two cells make a row, so the second cell ends the line.
    EXPECT_TRUE(pane.cells[1].lineFeedAfter);
    EXPECT_EQ(pane.cells[2].text, plain("K1ARX"));
    EXPECT_EQ(pane.cells.size(), 3); // K1AR shows once; W1AW and K1ABC do not hold the text
    EXPECT_EQ(m_run.callFieldBackgroundColor(),
              TextAdornments::sharedTextAdornments().entryFieldHighlightBackgroundColor());
    for (const PartialPaneCell& c : pane.cells)
        EXPECT_EQ(c.text.size(), 12);
}

TEST_F(PartialCheckTest, ContainsPaneLayout)
{
    QByteArray calls;
    for (int i = 0; i < 20; ++i)
        calls += "DL" + QByteArray::number(i) + "QQ\n";
    calls += "ABCDEFGHIJKLMNO\n";
    installDatabase(calls);
    struct Case {
        const char* typed;
        QString text;
    };
    const Case cases[] = {
        {"HIJKL", QString(12, u' ') + plain("ABCDEFGHIJK")}, // one match: second column, cut to 11
        {"ZZZ", QString()},                                  // no match: empty pane
        {"DL?QQ", QString()},                                // checked below: whole calls, one character
    };
    for (const Case& c : cases) {
        if (QString(c.typed) == "DL?QQ")
            continue;
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(check(c.typed).plainText(), c.text);
    }
    const PartialPaneContent& wild = check("DL?QQ");
    // Ten calls match, DL0QQ to DL9QQ, but the pane holds no more than eight.
    EXPECT_EQ(wild.cells.size(), 8);
    for (const PartialPaneCell& c : wild.cells) {
        const QString call = c.text.trimmed().remove(kNbsp);
        EXPECT_EQ(call.size(), 5) << call.toStdString(); // DL0QQ..DL9QQ, never DL10QQ
    }
    const QString text = wild.plainText();
    // Eight cells in rows of two give four rows and so three line feeds, the first after 2 * 12 =
    // 24 characters.
    EXPECT_EQ(text.count('\n'), 3);
    EXPECT_EQ(text.indexOf('\n'), 24);
}

TEST_F(PartialCheckTest, TypedTextIsDataInPatternAndFilter)
{
    struct Case {
        const char* typed;
        const char* text;
        bool matches;
    };
    // Plain text matches anywhere in the call, ignoring case, and regular expression characters
    // stand for themselves. "?" takes exactly one character, and K?AR must cover the whole call,
    // so XK1AR fails. "*" takes any run, even an empty one, and alone does not tie the pattern to
    // the ends: K**R is found in XKRX.
    const Case cases[] = {
        {"K1A", "XK1AR", true},   {"k1a", "K1AR", true},   {"K?AR", "K1AR", true}, {"K?AR", "K12AR", false},
        {"K?AR", "XK1AR", false}, {"K1.R", "K1AR", false}, {"K1.R", "K1.R", true}, {"K1(A", "K1(A)", true},
        {"K*R", "K1AR", true},    {"K[1]A", "K1A", false}, {"K\\A", "K\\A", true}, {"K^1$", "K^1$X", true},
        {"k?ar", "K1AR", true},   {"K*AR", "XK1ARAR", true}, {"K*A?R", "K12AXR", true}, {"K1AR", "K1A", false},
        {"K?", "K", false},       {"**", "", true},       {"K**R", "XKRX", true}, {"K?*", "K", false},
        {"\u00e41A", "\u00c41AR", true}, {"K1AR", "K1ar/P", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartialCheck::ContainsPattern(QString::fromUtf8(c.typed)).matches(QString::fromUtf8(c.text)), c.matches)
            << c.typed << " " << c.text;

    // The filter is only set while this is on.
    UserDefaults::standard().setBool("AutomaticallySearch", true);
    for (const char* typed : {"K1%", "K_1", "O'BR", "K*R"}) {
        SCOPED_TRACE(typed);
        check(typed);
        EXPECT_EQ(m_controller.qsosFilter(), QString(typed));
        // The filter takes the text literally, wildcards included. K*R matches K1AR in the pane's
        // pattern but not here, where the call must contain the characters K*R themselves;
        // likewise % and _ must not act as SQL wildcards.
        EXPECT_TRUE(PartialCheckController::qsoCallPassesFilter(QString("X") + typed + "Y", typed));
        EXPECT_FALSE(PartialCheckController::qsoCallPassesFilter("K1AR", typed));
    }
}

TEST_F(PartialCheckTest, ShortCallsEmptyThePaneAndClearTheFilter)
{
    installDatabase("K1AR\nK1ABC\n");
    // Three characters are the minimum for a check. Going from K1A down to an empty call must
    // remove the old matches and the old filter, whether or not searching is on.
    for (bool search : {false, true}) {
        SCOPED_TRACE(search);
        UserDefaults::standard().setBool("AutomaticallySearch", search);
        ASSERT_FALSE(check("K1A").isEmpty());
        // A null filter means no filtering, which is what the setting's off state must leave
        // behind.
        EXPECT_EQ(m_controller.qsosFilter().isNull(), !search);
        for (const char* shortCall : {"K1", "K", ""}) {
            EXPECT_TRUE(check(shortCall).isEmpty());
            EXPECT_TRUE(m_controller.qsosFilter().isNull());
        }
    }
}

TEST_F(PartialCheckTest, DuringACommitNothingChanges)
{
    installDatabase("K1AR\nK1ABC\n");
    // The text is kept as a copy because check() returns a reference, which could not show a
    // change between two checks.
    const QString before = check("K1A").plainText();
    m_host.commiting = true;
    EXPECT_EQ(check("W1A").plainText(), before);
    // One character would normally empty the pane; during a commit even that is held back.
    EXPECT_EQ(check("W").plainText(), before);
}

TEST_F(PartialCheckTest, ACancelledCheckNeverPaints)
{
    installDatabase("K1AR\nW1AW\n");
    QStringList painted;
    QObject::connect(&m_controller, &PartialCheckController::paneChanged,
                     [&](int) { painted.append(m_controller.pane(0).plainText()); });
    m_run.qso().receivedExchange.setCall("K1A");
    m_controller.doCheckPartials("K1A", &m_run);
    // Starting a second check on the same line discards the result of the first, so paneChanged
    // fires once. The line's record still holds K1A here, which shows that the argument decides
    // what is searched.
    m_controller.doCheckPartials("W1A", &m_run); // before any delivery ran
    settle();
    ASSERT_EQ(painted.size(), 1);
    EXPECT_TRUE(painted[0].contains("W1AW"));
    // The two lines are independent.
    check("K1A", &m_pounce);
    EXPECT_TRUE(m_controller.pane(1).plainText().contains("K1AR"));
    EXPECT_TRUE(m_controller.pane(0).plainText().contains("W1AW"));
}

TEST_F(PartialCheckTest, SnapshotIsTakenOnTheMainThreadAndTheCheckReturnsAtOnce)
{
    installDatabase("K1AR\n");
    m_sources->worked = {"W1AW"};
    // The snapshot is what the search works on, so it has to hold everything needed from the line
    // and the sources.
    const PartialCheckSnapshot s = m_controller.snapshotFor("K1A", &m_run);
    EXPECT_EQ(s.database, Partials::scpCallsSet()); // a counted reference, not a copy
    EXPECT_EQ(s.workedCalls, QSet<QString>{"W1AW"});
    m_run.qso().receivedExchange.setCall("K1A");
    m_controller.doCheckPartials("K1A", &m_run);
    EXPECT_TRUE(m_controller.pane(0).isEmpty()); // nothing is delivered before the event loop runs
    settle();
    EXPECT_FALSE(m_controller.pane(0).isEmpty());
}

// ---------------------------------------------------------------- fuzzy

TEST_F(PartialCheckTest, FuzzyPanePlacesTheBestAtTheBottomRight)
{
    // Read at each check, so no new controller is needed.
    UserDefaults::standard().setBool("UseFuzzyCallMatching", true);
    m_run.qso().setModeKeepingReports("SSB"); // simple model
    installDatabase("K1ARX\nK1AB\nXYZ9Q\n");
    m_sources->worked = {"K1AR"};
    const PartialPaneContent& pane = check("K1AR");
    ASSERT_EQ(pane.cells.size(), 8);
    // cells in order: places 8, 4, 7, 3, 6, 2, 5, 1
    EXPECT_EQ(pane.cells[7].text, cell("(K1AR)"));
    // Bit i of a mask stands for character i of the cell. Bit 0 is the opening bracket, and bits 1
    // to 4 cover K1AR.
    EXPECT_EQ(pane.cells[7].backgroundMask, 0b11110);
    EXPECT_EQ(pane.cells[5].text.trimmed().remove(kNbsp), "K1ARX"); // distance 1
    EXPECT_EQ(pane.cells[3].text.trimmed().remove(kNbsp), "K1AB");  // 3 matched
    // Places without a match are filled with blank cells so that the best one stays at the bottom
    // right. XYZ9Q shares nothing with K1AR and is left out.
    for (int i : {0, 1, 2, 4, 6})
        EXPECT_EQ(pane.cells[i].text, QString(12, kNbsp)) << i;
    EXPECT_EQ(pane.cells[5].underlineMask, 0b11110); // K1AR of K1ARX, after the leading space
    EXPECT_TRUE(pane.cells[1].lineFeedAfter && pane.cells[3].lineFeedAfter && pane.cells[5].lineFeedAfter);

    // "UseFuzzyCallMatching" applies at the next keystroke.
    UserDefaults::standard().setBool("UseFuzzyCallMatching", false);
    EXPECT_EQ(check("K1AR").cells[0].text, cell("(K1AR)"));
    // The containment pane has no fillers: only K1AR and K1ARX hold the typed text.
    EXPECT_EQ(check("K1AR").cells.size(), 2);
}

TEST_F(PartialCheckTest, FuzzyLimitsAndSwitchedOffDatabase)
{
    UserDefaults::standard().setBool("UseFuzzyCallMatching", true);
    m_run.qso().setModeKeepingReports("SSB");
    installDatabase("K1ARX\nK1AB\nK1ARZ\n");
    m_sources->worked = {"K1AR", "K1ARQ"};
    m_sources->history = {"K1ARY"};

    // At limit 0 only a candidate with distance 0 remains, which is the identical call; K1ARQ at
    // distance 1 is already too far.
    UserDefaults::standard().setInteger("FuzzyMatchDistanceLimit", 0);
    QString text = check("K1AR").plainText().remove(kNbsp).remove('\n').trimmed();
    EXPECT_EQ(text, "(K1AR)");

    UserDefaults::standard().setInteger("FuzzyMatchDistanceLimit", 15);
    // With the limit wide again, a missing database call can only be due to this switch. Calls
    // from the log and history carry brackets, so a filled cell without one would have come from
    // the database.
    UserDefaults::standard().setBool("DoNotUseSCPDatabase", true);
    const PartialPaneContent& pane = check("K1AR");
    for (const PartialPaneCell& c : pane.cells) {
        const QString t = c.text.trimmed().remove(kNbsp);
        if (!t.isEmpty()) {
            EXPECT_TRUE(t.startsWith('(') || t.startsWith('[')) << t.toStdString();
        }
        EXPECT_FALSE(t.contains("K1ARX") || t.contains("K1ARZ") || t.contains("K1AB"));
    }
}

TEST_F(PartialCheckTest, CustomisedOrderThatKeepsNothingShowsEightEmptyPlaces)
{
    // The only candidate has no real character match, only a customised near pair.
    QFile pairs(m_entry.profile.supportFolder() + "/" + DruxFuzzyMatcher::pairFileName());
    ASSERT_TRUE(pairs.open(QIODevice::WriteOnly));
    // Each key names the candidate's character first: XYZ against ABC has a near pair at every
    // position and no equal character. The limit of 15 leaves room for such cheap pairs, so the
    // empty result comes from the missing real matches.
    pairs.write(R"({"X?A": 1, "Y?B": 1, "Z?C": 1})");
    pairs.close();
    PartialCheckSnapshot s;
    s.call = "ABC";
    s.workedCalls = {"XYZ"};
    FuzzySettings settings;
    settings.model = FuzzySettings::Model::Customized;
    settings.limit = 15;
    const QList<FuzzyMatch> list = PartialCheck::fuzzyMatches(s, settings);
    ASSERT_EQ(list.size(), 8);
    for (const FuzzyMatch& r : list)
        EXPECT_TRUE(r.isFiller());
}

TEST_F(PartialCheckTest, DatabaseSearchTextFindsWhatTheSetFinds)
{
    const QSet<QString> calls{"K1AR", "K1ARB", "k1zz/p", "W1AW/MM", "VE3XYZ", "DL1ABC", "AB", "CD", "9A1A"};
    const auto plain = std::make_shared<const CallSet>(calls);
    const auto searchable = std::make_shared<const CallSet>(calls, CallSet::Layout::WithSearchText);
    ASSERT_FALSE(plain->hasSearchText());
    ASSERT_TRUE(searchable->hasSearchText());
    // Both layouts must give the same calls in the same order, as the lists are compared, not
    // sets. The typed texts mix plain, wildcard, lower-case and unmatched input.
    for (const char* typed : {"1AR", "K1A", "?1AR", "K*P", "w1aw", "XYZ", "QQQ", "1A?", "BC", "9A1A", "*", "K1Z"}) {
        SCOPED_TRACE(typed);
        PartialCheckSnapshot s;
        s.call = typed;
        s.database = plain;
        QStringList expected, found;
        for (const FuzzyMatch& r : PartialCheck::containsMatches(s))
            expected << r.call;
        s.database = searchable;
        for (const FuzzyMatch& r : PartialCheck::containsMatches(s))
            found << r.call;
        EXPECT_EQ(found, expected);
    }
    // A call the text cannot stand for leaves the set to be visited as it is.
    const CallSet accented(QSet<QString>{"K1AR", QString::fromUtf8("\u00c41A")}, CallSet::Layout::WithSearchText);
    EXPECT_FALSE(accented.hasSearchText());
    PartialCheckSnapshot s;
    // Lower-case ä must still find the call with Ä when the set is visited call by call. This text
    // has two characters, so the minimum of three is not applied by containsMatches itself.
    s.call = QString::fromUtf8("\u00e41");
    s.database = std::make_shared<const CallSet>(accented);
    ASSERT_EQ(PartialCheck::containsMatches(s).size(), 1);
}

TEST_F(PartialCheckTest, StandardOrderGroupsByMatchedCountThenDistanceThenSource)
{
    PartialCheckSnapshot s;
    s.call = "K1AR";
    s.workedCalls = {"K1ARB"};
    s.historyCalls = std::make_shared<const CallSet>(CallSet{"K1ARA"});
    // K1ARB is also in the log, so it must appear once and count as a log call. K1AX matches three
    // characters and therefore sorts behind every call that matches four.
    s.database = std::make_shared<const CallSet>(CallSet{"K1ARC", "K1AX", "W1AW", "K1ARB"});
    FuzzySettings settings; // simple, limit 15
    const QList<FuzzyMatch> list = PartialCheck::fuzzyMatches(s, settings);
    QStringList calls;
    for (const FuzzyMatch& r : list)
        if (!r.isFiller())
            calls << r.call;
    // 4 matched, distance 1: log, history, database; then 3 matched
    ASSERT_GE(calls.size(), 4);
    EXPECT_EQ(calls.mid(0, 3), (QStringList{"K1ARB", "K1ARA", "K1ARC"}));
    EXPECT_EQ(calls.count("K1ARB"), 1);
    EXPECT_TRUE(list[0].isInLog && list[1].isInArchive && list[2].isInSCP);
}

// ---------------------------------------------------------------- with a log

struct LogCheckFixture : LogFixtureBase {};

TEST(PartialCheckWithLog, WorkedAndSpottedCallsOfTheLog)
{
    LogCheckFixture f;
    // This test does not use the PartialCheckTest fixture, so it resets the shared database
    // itself.
    Partials::resetForTesting();
    auto log = f.newLog();
    ASSERT_TRUE(log);
    f.logQso(*log, "W1AW");
    LogFixtureBase::settle();
    // Spots are added from another thread here. The join makes sure K1ZZ is in the set before the
    // check starts.
    std::thread spotter([&] { log->addCallToSpottedSet("K1ZZ"); });
    spotter.join();
    // No sources are set, so the controller reads the calls of the real log.
    PartialCheckController controller;
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    for (const char* typed : {"W1A", "K1Z"}) {
        run->qso().receivedExchange.setCall(typed);
        controller.doCheckPartials(typed, run);
        controller.waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // A spotted call gets the same round bracket as a worked one.
        EXPECT_TRUE(controller.pane(0).plainText().contains(QString("(") + typed)) << typed;
    }
    // The view is created after the last delivery, so it must take over the pane's current content
    // rather than wait for the next change.
    PartialMatchesPane view(&controller, 0);
    EXPECT_TRUE(view.toPlainText().contains("(K1Z"));
    Partials::resetForTesting();
}

} // namespace
