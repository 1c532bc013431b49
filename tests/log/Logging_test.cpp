/*
 * Logs QSOs through the run entry of a real Log with adjustable test rules and checks what each
 * attempt leaves behind. An entry is filled in, handed to its position for logging, and either
 * refused, rolled back or stored; the tests then compare the stored QSOs, the serial counter, the
 * worked sets, the entry itself and what the peers were told. Two static text helpers of Log, for
 * county lines and generated notes, are tested with plain tables. Last comes the copy of the
 * worked calls that is published for other threads.
 */
#include <gtest/gtest.h>
#include <QSet>

#include "LogTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "support/AlertRecorder.h"
#include "support/Positions.h"

namespace {

class LoggingTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { log = newLog(); }
    // Runs while the log member still exists, as members are destroyed after TearDown().
    void TearDown() override { settle(); }
    LogSession log;
};

TEST_F(LoggingTest, RefusalsStoreNothingAndTakeNoSerial)
{
    // One refusal per row: what is typed, which setting is switched on (null for none), and the
    // status text and colour the operator then sees.
    struct Case {
        const char* name;
        QString call;
        const char* setting;
        QString status;
        bool red;
    } cases[] = {
        {"disabled", "K1ABC", "RefuseToLogAnyQSOs", "✦ Logging is disabled ✦", false},
        {"empty call", "", nullptr, "✦ Will not log invalid call ✦", true},
        {"question mark", "K1?BC", nullptr, "✦ Will not log invalid call ✦", true},
        {"incomplete", "K1ABC", "refuseCommitOnIncompleteQso", "✦ Will not log incomplete QSO ✦", true},
    };
    log->contestRules();
    for (const Case& c : cases) {
        rulesTemplate->requireInfo = true;
        // The template is changed first and the rules replaced afterwards, so that the log judges
        // by rules that require the information.
        log->replaceContestRules(rulesTemplate->name);
        // Both settings are cleared before a row switches on its own. Otherwise the first row's
        // ban on logging would still hold in the second, which expects a different status text.
        for (const char* key : {"RefuseToLogAnyQSOs", "refuseCommitOnIncompleteQso"})
            UserDefaults::standard().setBool(QString::fromLatin1(key), false);
        if (c.setting)
            UserDefaults::standard().setBool(QString::fromLatin1(c.setting), true);
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(c.call);
        positionOf(log)->logQsoForController(e);
        EXPECT_EQ(log->qsoCount(), 0) << c.name;
        // The same log serves the whole table, so a serial taken by one refusal would show up here
        // as 2 and fail the later rows as well.
        EXPECT_EQ(log->summary().nextSerialNumber, 1) << c.name;
        EXPECT_EQ(e->statusText(), c.status) << c.name;
        EXPECT_EQ(e->statusIsRed(), c.red) << c.name;
        EXPECT_FALSE(log->commitingQso()) << c.name;
        // The typed call stays in the entry, so the operator can correct it instead of typing it
        // again.
        EXPECT_EQ(e->qso().receivedExchange.call(), c.call.toUpper()) << c.name;
    }
    // Incomplete is logged (and later judged) when the setting is off.
    UserDefaults::standard().setBool(QStringLiteral("refuseCommitOnIncompleteQso"), false);
    logQso(*log, QStringLiteral("K1ABC"));
    EXPECT_EQ(log->qsoCount(), 1);
}

TEST_F(LoggingTest, EmptySentSerialTakesTheNextNumberATypedOneDoesNot)
{
    logQso(*log, QStringLiteral("K1ABC"));
    // An empty serial is filled from the counter: the QSO gets 1 and the counter moves on to 2.
    EXPECT_EQ(log->persistentQsos().last().sentExchange.serial(), QStringLiteral("1"));
    EXPECT_EQ(log->summary().nextSerialNumber, 2);
    EXPECT_EQ(log->previousRunSentSerial(), QStringLiteral("1"));
    EXPECT_TRUE(positionOf(log)->entryControllerForRun()->qso().sentExchange.serial().isEmpty());
    EXPECT_TRUE(positionOf(log)->entryControllerForRun()->qso().receivedExchange.call().isEmpty()) << "entry wiped";

    positionOf(log)->entryControllerForRun()->qso().sentExchange.setSerial(QStringLiteral("77"));
    logQso(*log, QStringLiteral("K2ABC"));
    EXPECT_EQ(log->persistentQsos().last().sentExchange.serial(), QStringLiteral("77"));
    // The typed 77 is stored as it is and the counter stays at 2, so the next QSO with an empty
    // serial would get 2, not 78.
    EXPECT_EQ(log->summary().nextSerialNumber, 2);

    // The stored QSO carries station, operator and time; the peers get it with its identifier.
    const PersistentQso& q = log->persistentQsos().last();
    EXPECT_EQ(q.stationName, station);
    EXPECT_EQ(q.operatorCall, QStringLiteral("N0OP"));
    ASSERT_EQ(peers->added.size(), 2);
    EXPECT_EQ(peers->added.last().identifier, q.identifier);
}

// Two sent counties and three received ones make 2 x 3 = 6 records from a single Enter, with the
// sent county as the outer loop. The short parts are completed first: BEN becomes ORBEN and SPO
// becomes WASPO.
TEST_F(LoggingTest, CountyLinesLogOneQsoPerPairWithOneSerialAndTime)
{
    rulesTemplate->counties = true;
    log->replaceContestRules(rulesTemplate->name);
    Exchange sent;
    sent.setInfo(QStringLiteral("ORLIN/BEN"));
    QLError e;
    ASSERT_TRUE(log->setCategorySentExchange(sent, &e));
    logQso(*log, QStringLiteral("W7XYZ"), 40, QStringLiteral("CW"), QStringLiteral("WAKIT/SPO/ORUMA"), {},
           QStringLiteral("own words"));

    const QList<PersistentQso> qsos = log->persistentQsos();
    ASSERT_EQ(qsos.size(), 6);
    QSet<QUuid> ids;
    QStringList pairs;
    for (const PersistentQso& q : qsos) {
        ids.insert(q.identifier);
        EXPECT_EQ(q.sentExchange.serial(), QStringLiteral("1"));
        EXPECT_EQ(q.timeStamp, qsos.first().timeStamp);
        EXPECT_TRUE(q.notes.isEmpty());
        pairs.append(q.sentExchange.info() + u'>' + q.receivedExchange.info());
    }
    // Sharing a serial and a time does not make the records one: each has its own identifier, so
    // the set keeps six.
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(pairs, (QStringList{"ORLIN>WAKIT", "ORLIN>WASPO", "ORLIN>ORUMA", "ORBEN>WAKIT", "ORBEN>WASPO",
                                  "ORBEN>ORUMA"}));
    // Six records took one serial between them, so the counter goes from 1 to 2 and not to 7.
    EXPECT_EQ(log->summary().nextSerialNumber, 2);
    ASSERT_EQ(peers->added.size(), 6);
    QList<quint64> counts;
    // For each sent county the peers are told a total of 3 and how many records are still to come:
    // 2, 1, 0 for ORLIN, then 2, 1, 0 again for ORBEN.
    for (const auto& [total, additional] : peers->addedCounts) {
        EXPECT_EQ(total, 3u);
        counts.append(additional);
    }
    EXPECT_EQ(counts, (QList<quint64>{2, 1, 0, 2, 1, 0}));
    EXPECT_EQ(log->workedSets().uniqueQso.size(), 6) << "every record counts";

    // Each record counts before the next is judged: a county named twice is a dupe once both
    // straddled counties have worked it.
    logQso(*log, QStringLiteral("K7ABC"), 40, QStringLiteral("CW"), QStringLiteral("WAKIT/WAKIT"));
    QList<bool> dupes;
    // mid(6) skips the records of the first contact. The four left are ORLIN>WAKIT twice, then
    // ORBEN>WAKIT twice.
    for (const PersistentQso& q : log->persistentQsos().mid(6))
        dupes.append(q.isDuplicateQso());
    EXPECT_EQ(dupes, (QList<bool>{false, false, false, true}));
    // Four more records add just two entries to the unique QSOs, taking them from 6 to 8.
    EXPECT_EQ(log->workedSets().uniqueQso.size(), 8);
}

// A three-letter part takes the two leading letters of the five-letter code in front of it, so
// ORLIN/BEN gives ORBEN, while the full code WAKLI stays as it is. WASME is one of the exceptions,
// so KIT is left alone, and LIN/BEN has no full code to borrow from. Empty input gives a list
// holding one empty string, so a loop over the result still runs once.
TEST(CountyLineExpansion, PrefixesThreeLetterCountiesExceptAfterTheSixCodes)
{
    const struct {
        QString in;
        QStringList out;
    } cases[] = {
        {"ORLIN/BEN/WAKLI", {"ORLIN", "ORBEN", "WAKLI"}},
        {"WASME/KIT", {"WASME", "KIT"}},
        {"ORLIN", {"ORLIN"}},
        {"", {""}},
        {"LIN/BEN", {"LIN", "BEN"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::expand7qpStraddlers(c.in), c.out) << c.in.toStdString();
}

// The generated note is the part between « and » at the very start. New text is trimmed and
// replaces it or goes in front of the operator's words; empty text removes it. A pair of marks
// further along belongs to the operator and stays.
TEST(GeneratedNote, ReplacesOnlyALeadingNote)
{
    const struct {
        QString notes, text, out;
    } cases[] = {
        {"«100 km»QRM", "120 km", "«120 km»QRM"}, {"«K United States»QRM", "", "QRM"},
        {"QSX 14025", "14", "«14»QSX 14025"},     {"", " 5 km ", "«5 km»"},
        {"QRM «x» later", "", "QRM «x» later"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::setGeneratedNote(c.notes, c.text), c.out) << c.notes.toStdString();
}

TEST_F(LoggingTest, AFailingCommitStoresNothingAndTheNextEnterLogs)
{
    logQso(*log, QStringLiteral("K1ABC"));
    // A copy, not a reference, so that it still shows the state before the failed attempt.
    const WorkedSets before = log->workedSets();
    const quint64 hash = log->hashOfQSOs();
    // Fails one commit only; the second attempt below succeeds without the switch being reset.
    log->store().setFailNextCommitForTesting(true);
    QsoEntryController* e = positionOf(log)->entryControllerForRun();
    e->qso().receivedExchange.setCall(QStringLiteral("K2XYZ"));
    positionOf(log)->logQsoForController(e);

    EXPECT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->hashOfQSOs(), hash);
    EXPECT_EQ(log->summary().nextSerialNumber, 2);
    EXPECT_EQ(e->qso().receivedExchange.call(), QStringLiteral("K2XYZ"));
    // The serial must not stay behind in the entry: it would count as typed on the next attempt,
    // and the counter would not move on.
    EXPECT_TRUE(e->qso().sentExchange.serial().isEmpty());
    EXPECT_EQ(log->workedSets().workedCalls, before.workedCalls);
    EXPECT_EQ(log->workedSets().uniqueQso, before.uniqueQso);
    EXPECT_EQ(peers->added.size(), 1) << "peers hear only of committed QSOs";
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_FALSE(profile.alerts().errors.first().recoverySuggestion.isEmpty());
    settle();
    EXPECT_TRUE(StatusLog::shared().text().contains(profile.alerts().errors.first().description));
    EXPECT_EQ(log->store().count(QStringLiteral("PersistentQso")), 1);

    // The same entry is sent again untouched. It gets serial 2, the number the failed attempt gave
    // back.
    positionOf(log)->logQsoForController(e);
    EXPECT_EQ(log->qsoCount(), 2);
    EXPECT_EQ(log->persistentQsos().last().sentExchange.serial(), QStringLiteral("2"));
    EXPECT_TRUE(log->workedSets().workedCalls.contains(QStringLiteral("K2XYZ")));
}

TEST_F(LoggingTest, GridQsosAnnounceThemselves)
{
    int posts = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("DidLogQsoWithGrid"),
                                                    [&](const Notification&) { posts++; });
    logQso(*log, QStringLiteral("K1ABC"));
    // Set ahead of logQso(), which fills in the rest and logs at once. The first QSO had no grid,
    // so just this one is announced.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setGrid(QStringLiteral("FN31"));
    logQso(*log, QStringLiteral("K2ABC"));
    EXPECT_EQ(posts, 1);
}

} // namespace

// Other threads read the worked calls from the published copy, which keeps the calls as they
// were last published whole and those worked since: a call is seen there as soon as its QSO is
// logged, through every republishing, and a copy taken before a QSO never sees its call.
TEST_F(LoggingTest, EveryCallLoggedIsSeenByOtherThreadsAndNoEarlierCopySeesIt)
{
    // Asks the published sets through hasWorkedCall(), so it does not matter whether a call is
    // among the recent ones or in the whole set.
    auto seenBy = [](const FlagContext& c, const QString& call) { return c.sets.hasWorkedCall(call); };
    QStringList calls;
    for (int i = 0; i < 150; ++i) {
        const QString call = QStringLiteral("K%1AB").arg(i);
        // Holding the pointer keeps this copy alive while the log publishes newer ones, so it can
        // be checked after the QSO.
        const std::shared_ptr<const FlagContext> before = log->publishedContext();
        logQso(*log, call);
        EXPECT_TRUE(log->isWorkedCall(call)) << call.toStdString();
        EXPECT_FALSE(seenBy(*before, call)) << call.toStdString();
        calls.append(call);
    }
    const std::shared_ptr<const FlagContext> published = log->publishedContext();
    for (const QString& call : std::as_const(calls)) {
        EXPECT_TRUE(seenBy(*published, call)) << call.toStdString();
        EXPECT_TRUE(log->workedSets().workedCalls.contains(call));
    }
    // The loop stopped at K149AB; a lookup that answered yes to everything would fail here.
    EXPECT_FALSE(log->isWorkedCall(QStringLiteral("K150AB")));
    // After the sets are rebuilt the calls are published whole.
    log->rescoreLog();
    EXPECT_TRUE(log->publishedContext()->sets.recentCalls.isEmpty());
    EXPECT_EQ(log->publishedContext()->sets.workedCalls, log->workedSets().workedCalls);
    for (const QString& call : std::as_const(calls))
        EXPECT_TRUE(log->isWorkedCall(call)) << call.toStdString();
}
