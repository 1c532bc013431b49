// The log's entry actions on a real SQLite log: deleting the station's last QSO, spots,
// the partner's call, copying and moving entries, relearning the exchange history.
#include <gtest/gtest.h>

#include "entry/EntryTestSupport.h"
#include "entry/ExchangeArchiver.h"
#include "entry/RecordingMessageSender.h"
#include "LogTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/Positions.h"

namespace {
// Fixture with a fresh log and recorders in place of the message, radio and band activity
// services. The recorders are shared with EntryServices, so a test can set their state and read
// which calls reached them. Spots announced by the position are collected as text in spots.
struct EntryActions : ::testing::Test, LogFixtureBase {
    LogSession log;
    std::shared_ptr<RecordingMessageSender> messages = std::make_shared<RecordingMessageSender>();
    std::shared_ptr<RecordingRadios> radios = std::make_shared<RecordingRadios>();
    std::shared_ptr<RecordingBandActivity> activity = std::make_shared<RecordingBandActivity>();
    QObject owner;
    QStringList spots;

    void SetUp() override
    {
        // The services are shared by the whole process, so they are reset before the recorders go
        // in and again in TearDown; otherwise one test's recorders would reach the next.
        EntryServices::shared().reset();
        EntryServices::shared().messages = messages;
        EntryServices::shared().radios = radios;
        EntryServices::shared().bandActivity = activity;
        log = newLog();
        ASSERT_TRUE(log);
        NotificationCenter::defaultCenter().addObserver(
            &owner, QStringLiteral("DidAnnounceActivityNotification"), [this](const Notification& n) {
                EXPECT_EQ(n.object, positionOf(log));
                spots << n.userInfo.value("message").toString();
            });
    }
    void TearDown() override
    {
        // The observer goes first because its callback reads log, which is released on the next
        // line. A test that adds observers under the same owner relies on this removal too.
        NotificationCenter::defaultCenter().removeObserver(&owner);
        log.reset();
        settle();
        EntryServices::shared().reset();
    }
    QsoEntryController* run() const { return positionOf(log)->entryControllerForRun(); }
    QsoEntryController* pounce() const { return positionOf(log)->entryControllerForPounce(); }
    // Gives station:call for each QSO in log order, so one comparison checks both what remains and
    // who logged it.
    QStringList callsOf(const QList<PersistentQso>& qsos) const
    {
        QStringList out;
        for (const PersistentQso& q : qsos)
            out << q.stationName + u':' + q.receivedExchange.call();
        return out;
    }
};
} // namespace

// The station names contain characters that SQLite patterns treat as wildcards. Were OP* or OP%
// matched as a pattern, it would also cover OP1, whose K1G is the latest QSO of all, and the wrong
// station would lose a QSO.
TEST_F(EntryActions, DeleteLastQsoTakesOnlyThisStationsLatestByExactName)
{
    const QDateTime t0 = profile.clock().now();
    const struct {
        const char* station;
        const char* call;
        int second;
    } logged[] = {
        {"OP*", "K1A", 0}, {"OP1", "K1B", 1},  {"OP*", "K1C", 2}, {"OP*", "K1D", 2},
        {"OP%", "K1E", 3}, {"OP_1", "K1F", 4}, {"OP1", "K1G", 5},
    };
    for (const auto& l : logged) {
        // The fixture logs under the current station name and clock time, so both are set before
        // each QSO.
        station = QLatin1String(l.station);
        profile.clock().setNow(t0.addSecs(l.second));
        logQso(*log, QLatin1String(l.call));
    }
    ASSERT_EQ(log->qsoCount(), 7);
    ASSERT_TRUE(log->isWorkedCall("K1D"));
    int saves = 0;
    // Counts the saves of this log object only; the log reopened below is a new object without
    // this connection.
    QObject::connect(log.get(), &Log::documentSaved, [&] { ++saves; });

    station = QStringLiteral("OP*");
    EXPECT_TRUE(positionOf(log)->deleteLastQso());
    // K1C and K1D share their time: the later row goes.
    EXPECT_EQ(callsOf(log->persistentQsos()),
              (QStringList{"OP*:K1A", "OP1:K1B", "OP*:K1C", "OP%:K1E", "OP_1:K1F", "OP1:K1G"}));
    ASSERT_EQ(peers->deleted.size(), 1);
    EXPECT_EQ(peers->deleted[0].receivedExchange.call(), QStringLiteral("K1D"));
    EXPECT_EQ(peers->deleted[0].stationName, QStringLiteral("OP*"));
    EXPECT_GE(saves, 1);
    EXPECT_FALSE(log->isWorkedCall("K1D")) << "the deleted QSO no longer counts as a dupe";

    // Reopened from the file: the deletion was stored.
    const QString file = log->filePath();
    // Closed and released before the file is opened again, so the count of 6 comes from the file
    // and not from memory.
    log->close();
    log.reset();
    QLError error;
    log = Log::openFile(file, env(), &error);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->qsoCount(), 6);

    // "OP%" and "OP_1" are names, not patterns.
    station = QStringLiteral("OP%");
    EXPECT_TRUE(positionOf(log)->deleteLastQso());
    EXPECT_EQ(callsOf(log->persistentQsos()),
              (QStringList{"OP*:K1A", "OP1:K1B", "OP*:K1C", "OP_1:K1F", "OP1:K1G"}));

    // No QSO of this station: nothing happens.
    station = QStringLiteral("NOBODY");
    // The deletions above were recorded here, so the list is emptied to show that a failed delete
    // tells the peers nothing.
    peers->deleted.clear();
    EXPECT_FALSE(positionOf(log)->deleteLastQso());
    EXPECT_EQ(log->qsoCount(), 5);
    EXPECT_TRUE(peers->deleted.isEmpty());

    // Partner mode: the log's latest, whoever logged it.
    UserDefaults::standard().setBool("PartnerMode", true);
    // The station is still NOBODY, which has no QSO of its own; OP1's K1G goes because it is the
    // latest.
    EXPECT_TRUE(positionOf(log)->deleteLastQso());
    EXPECT_EQ(callsOf(log->persistentQsos()), (QStringList{"OP*:K1A", "OP1:K1B", "OP*:K1C", "OP_1:K1F"}));
}

TEST_F(EntryActions, SpotTextsForTheCluster)
{
    // Fills the run line for one spot. The radio data goes through a copy of the line's QSO and
    // back in by copyRadio, while the info is written to the line's own QSO afterwards.
    auto setLine = [&](const QString& call, quint64 rx, quint64 tx, const QString& mode,
                       const QString& info) {
        run()->wipe();
        run()->changeCallFieldContent(call);
        TransientQso q = run()->qso();
        q.mainReceiveFrequency = rx;
        q.setTransmitFrequency(tx);
        q.setModeKeepingReports(mode);
        run()->copyRadio(q);
        run()->qso().receivedExchange.setInfo(info);
    };
    // Receive and transmit frequency differ, so the spot names the first and adds the second after
    // QSX. Frequencies are in Hz and appear in kHz with two decimals: 7,025,500 becomes 7025.50.
    // With equal frequencies QSX is left out.
    setLine("W1AW", 14'025'000, 14'030'000, "CW", {});
    positionOf(log)->announceSpot();
    setLine("W1AW", 7'025'500, 7'025'500, "SSB", {});
    positionOf(log)->announceSpot();
    EXPECT_EQ(spots, (QStringList{"DX W1AW 14025.00 CW QSX 14030.00", "DX W1AW 7025.50 SSB"}));

    spots.clear();
    setLine("QQQ", 14'025'000, 14'025'000, "CW", {});
    positionOf(log)->announceSpot();
    EXPECT_TRUE(spots.isEmpty()) << "an invalid call is not spotted";

    // A rover contest gives the info in place of the mode; control characters never pass.
    rulesTemplate->rovers = true;
    // The rules are replaced under the same name so that the log takes up the changed template.
    log->replaceContestRules(rulesTemplate->name);
    // The line break and tab are dropped, not turned into spaces, so EM12 and DX run together and
    // the text stays one line with one spot.
    setLine("W1AW", 14'025'000, 14'025'000, "CW", QStringLiteral("EM12\r\nDX K1X 1.00\t"));
    positionOf(log)->announceSpot();
    ASSERT_EQ(spots.size(), 1);
    EXPECT_EQ(spots[0], QStringLiteral("DX W1AW 14025.00 EM12DX K1X 1.00"));

    // An empty line spots the log's latest QSO.
    spots.clear();
    rulesTemplate->rovers = false;
    log->replaceContestRules(rulesTemplate->name);
    logQso(*log, "K1ABC", 20);
    run()->wipe();
    positionOf(log)->announceSpot();
    ASSERT_EQ(spots.size(), 1);
    // Only the start is compared, since the test does not set the exact frequency of the logged
    // QSO.
    EXPECT_TRUE(spots[0].startsWith("DX K1ABC ")) << spots[0].toStdString();
}

// A comma at the end of the call field decides. After W1AW, the partner's call is appended and
// W1AW stays the call being worked; without the comma the partner's call replaces whatever was
// typed, as with W1A.
TEST_F(EntryActions, PartnerCallIsStackedOrReplacesTheField)
{
    log->setPartnerPrompt(QStringLiteral("K1ABC"));
    run()->changeCallFieldContent(QStringLiteral("W1AW,"));
    positionOf(log)->grabPartnerCall();
    EXPECT_EQ(run()->callFieldContent(), QStringLiteral("W1AW,")) << "only in partner mode";

    UserDefaults::standard().setBool("PartnerMode", true);
    int roads = 0;
    NotificationCenter::defaultCenter().addObserver(
        &owner, QStringLiteral("CallFieldDidChangeNotification"),
        [&](const Notification& n) { roads += n.object ? 0 : 1; });
    positionOf(log)->grabPartnerCall();
    EXPECT_EQ(run()->callFieldContent(), QStringLiteral("W1AW,K1ABC"));
    EXPECT_EQ(run()->hisCall(), QStringLiteral("W1AW"));
    EXPECT_EQ(roads, 1);
    run()->changeCallFieldContent(QStringLiteral("W1A"));
    positionOf(log)->grabPartnerCall();
    EXPECT_EQ(run()->callFieldContent(), QStringLiteral("K1ABC"));
    EXPECT_EQ(run()->hisCall(), QStringLiteral("K1ABC"));
}

TEST_F(EntryActions, CopyMoveAndStealBetweenTheLines)
{
    UserDefaults::standard().setInteger("RadioConfiguration", 1);
    // Receive and transmit frequency differ on purpose, so a copy that mixed them up would show.
    TransientQso radioData = pounce()->qso();
    radioData.mainReceiveFrequency = 21'010'000;
    radioData.setTransmitFrequency(21'012'000);
    radioData.setModeKeepingReports(QStringLiteral("CW"));
    pounce()->copyRadio(radioData);
    pounce()->changeCallFieldContent(QStringLiteral("DL1ABC"));
    pounce()->qso().receivedExchange.setZone(QStringLiteral("14"));

    positionOf(log)->copyPounceToRun();
    EXPECT_EQ(run()->qso().mainReceiveFrequency, 21'010'000u);
    EXPECT_EQ(run()->qso().transmitFrequency(), 21'012'000u);
    EXPECT_EQ(run()->hisCall(), QString()) << "only the radio data";

    // Focus 0 is the run line and 1 the pounce line. Stealing needs the transmit focus on pounce,
    // so at this point both lines must stay as they are.
    positionOf(log)->stealFrequency();
    EXPECT_EQ(pounce()->hisCall(), QStringLiteral("DL1ABC")) << "transmit focus on run: nothing";

    positionOf(log)->setTransmitFocus(1);
    positionOf(log)->changeKeyboardFocusToPounce();
    // Now the call and the received exchange move to run, pounce is emptied, and both keyboard and
    // transmit focus go back to run.
    positionOf(log)->stealFrequency();
    EXPECT_EQ(run()->hisCall(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(run()->qso().receivedExchange.zone(), QStringLiteral("14"));
    EXPECT_EQ(pounce()->hisCall(), QString());
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 0);
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);

    // The moves take the call away from the source line, unlike copyPounceToRun. The field text
    // has to move along with the parsed call, or the two would disagree.
    positionOf(log)->moveCallFromRunToPounce();
    EXPECT_EQ(run()->hisCall(), QString());
    EXPECT_EQ(pounce()->hisCall(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(pounce()->callFieldContent(), QStringLiteral("DL1ABC"));

    positionOf(log)->moveQsoFromPounceToRun();
    EXPECT_EQ(run()->hisCall(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(pounce()->hisCall(), QString());
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);

    // The CQ shows up as a recorded sendMessage with number 1; only the last call is checked, so
    // earlier messages do not matter.
    positionOf(log)->copyPounceToRunAndCQ();
    EXPECT_EQ(messages->calls.last(), QStringLiteral("sendMessage 1"));
}

TEST_F(EntryActions, ClearingRemovesNearbyActivityAndRefusedQtcCallsAreKept)
{
    // This frequency returns in the recorded clear 20 14025000, as the receive frequency after the
    // band.
    radios->states[2].mainReceiveFrequency = 14'025'000;
    run()->changeCallFieldContent(QStringLiteral("W1AW"));
    // The refusal is noted while the call is still in the line; clearing empties it.
    positionOf(log)->callRefusedQtc();
    EXPECT_TRUE(log->refusedQtcCallSet().contains("W1AW"));
    positionOf(log)->clearFocusedQsoEntry();
    EXPECT_EQ(activity->calls, QStringList{"clear 20 14025000"});
    EXPECT_EQ(run()->hisCall(), QString());

    activity->calls.clear();
    UserDefaults::standard().setBool("ClearCreatesActivity", true);
    // With removal off and creation on, exactly one call is expected: the cleared call becomes an
    // activity and no clear request goes out.
    UserDefaults::standard().setBool("ClearRemovesNearbyActivities", false);
    run()->changeCallFieldContent(QStringLiteral("K1ABC"));
    positionOf(log)->clearFocusedQsoEntry();
    ASSERT_EQ(activity->calls.size(), 1);
    EXPECT_TRUE(activity->calls[0].startsWith("create K1ABC ")) << activity->calls[0].toStdString();
}

TEST_F(EntryActions, RelearningGivesEveryStoredQsoToTheHistoryAndSaves)
{
    // The history is one object for the whole process, so it may already hold calls when this test
    // starts.
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    history.possiblyLoadDatabase();
    rulesTemplate->entryTags = {0, 1};
    log->replaceContestRules(rulesTemplate->name);
    logQso(*log, "DL1ABC", 20, "CW", {}, "14");
    logQso(*log, "JA1XYZ", 20, "CW", {}, "25");
    ASSERT_EQ(log->qsoCount(), 2);
    ASSERT_EQ(log->persistentQsos()[0].receivedExchange.zone(), QStringLiteral("14"));
    // Logging may already have taught the history these calls. It is saved, its file removed and
    // the database loaded again, so that it is empty before relearning.
    ASSERT_TRUE(history.saveDatabase());
    QFile::remove(history.databasePath());
    history.possiblyLoadDatabase(); // forgets everything: the file is gone
    // Without this check the test could pass on calls the history had never forgotten.
    ASSERT_FALSE(history.hasCall("DL1ABC"));
    positionOf(log)->updateExchangeArchive();
    EXPECT_TRUE(history.hasCall("DL1ABC"));
    EXPECT_TRUE(history.hasCall("JA1XYZ"));
    // The file was removed above, so its presence together with a history that is not dirty shows
    // that relearning also saved.
    EXPECT_TRUE(QFile::exists(history.databasePath()));
    EXPECT_FALSE(history.isDirty());
}
