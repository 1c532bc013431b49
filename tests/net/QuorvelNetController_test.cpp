// Stations of the multi-operator network in one process, each with its real log: QSOs logged,
// changed and deleted at one reach the others by identifier; merges with their end rules; the
// peer table's marks on the fake clock; chat and the partner's call; band-map entries; and
// packets that break their schema, which change nothing.
#include "net/QuorvelNetStations.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>

#include "support/DiagnosticCapture.h"

using namespace QuorvelNetPackets;

namespace {
// Runs several stations in one process over an in-memory net and checks what the packets of one do
// at the others. An action at a station queues its packets, net.deliver() or net.deliverOne()
// hands them over, and net.sent lets a test read what went out. Some tests skip the net and give
// bytes straight to handlePacket(), so that one station can be judged by itself. Status periods,
// marks and time-outs follow profile.clock(), which the tests advance by hand. Stations have to be
// added and joined before an action at one can reach the rest.
const QString kMergeQuestion = QStringLiteral("Do you really want to Merge Logs?");
// answerAlways() picks the reply by the text of the question, so these two strings have to equal
// what the controller asks. In the tests below reply 0 is Yes and reply 1 is No.
const QString kReplaceQuestion = QStringLiteral("Replace the QSOs of this log with the merged log of QuorvelNet?");
} // namespace

class QuorvelNetFlow : public QuorvelNetStations {};

// Follows one QSO through add, change and delete, then compares the log hashes of the four
// stations. Each step delivers before it looks at the other logs.
TEST_F(QuorvelNetFlow, QsosLoggedChangedAndDeletedReachEveryStationByIdentifier)
{
    Station& a = add(QStringLiteral("A"));
    add(QStringLiteral("B"));
    add(QStringLiteral("C"));
    add(QStringLiteral("D"));
    joinAll();
    for (auto& s : stations)
        EXPECT_EQ(s->controller->link()->connectedPeers().size(), 3) << s->name.toStdString();

    logQso(a, QStringLiteral("K1ABC"));
    net.deliver();
    // Kept as a copy, because A's own entry is changed further down while the identifier is still
    // needed for the last comparison.
    const PersistentQso logged = a.log->persistentQsos().first();
    for (auto& s : stations) {
        ASSERT_EQ(s->log->qsoCount(), 1) << s->name.toStdString();
        const PersistentQso& held = s->log->persistentQsos().first();
        EXPECT_EQ(held.identifier, logged.identifier);
        EXPECT_EQ(held.flags, logged.flags);
        EXPECT_EQ(held.receivedExchange.call(), QStringLiteral("K1ABC"));
        // The station name travels with the QSO: every log shows A, where it was logged, and not
        // the station that holds the copy.
        EXPECT_EQ(held.stationName, QStringLiteral("A"));
    }

    // A change is found by its identifier.
    PersistentQso edited = logged;
    edited.receivedExchange.setCall(QStringLiteral("K1ABD"));
    QLError error;
    ASSERT_TRUE(a.log->changeQso(edited, true, &error));
    net.deliver();
    for (auto& s : stations)
        EXPECT_EQ(s->log->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1ABD"));

    // Three more, then the three deleted at A go everywhere.
    logQso(a, QStringLiteral("W9XYZ"), QStringLiteral("002"));
    logQso(a, QStringLiteral("JA1AA"), QStringLiteral("003"));
    logQso(a, QStringLiteral("DL1ZZ"), QStringLiteral("004"));
    net.deliver();
    for (auto& s : stations)
        ASSERT_EQ(s->log->qsoCount(), 4);
    // Row ids are read from A's log and used only there; the other stations have to find the same
    // three QSOs by identifier. Index 0 is left out, so the QSO changed above is the one that must
    // survive.
    QList<qint64> rows;
    for (int i = 1; i < 4; ++i)
        rows.append(a.log->persistentQsos().at(i).rowId);
    ASSERT_TRUE(a.log->deleteSelectedQsos(rows));
    net.deliver();
    settle();
    for (auto& s : stations) {
        ASSERT_EQ(s->log->qsoCount(), 1) << s->name.toStdString();
        EXPECT_EQ(s->log->persistentQsos().first().identifier, logged.identifier);
    }

    // An add received twice is stored once (the second updates the first).
    logQso(a, QStringLiteral("VK2XX"), QStringLiteral("005"));
    // The loop has no break, so the last add packet in net.sent wins. That is the one for VK2XX,
    // even if adds from earlier steps are still in the list.
    QByteArray addPacket;
    for (const InProcessNet::Sent& sent : std::as_const(net.sent))
        if (decode(sent.data).packet->tag == kAddQso)
            addPacket = sent.data;
    net.deliver();
    Station& b = *stations[1];
    // With the delivery just before, B gets the same bytes three times in all. Its log still ends
    // at 2 QSOs: the one left after the deletion and VK2XX.
    b.controller->handlePacket(addPacket);
    b.controller->handlePacket(addPacket);
    EXPECT_EQ(b.log->qsoCount(), 2);

    settle();
    for (auto& s : stations)
        EXPECT_EQ(s->log->hashOfQSOs(), a.log->hashOfQSOs()) << s->name.toStdString();
}

// Packets are handed straight to B, so whatever appears in net.sent afterwards is B's own answer
// to them.
TEST_F(QuorvelNetFlow, APeerAppliesWhatArrivesAndSendsItsStatusAfter)
{
    Station& a = add(QStringLiteral("A"));
    Station& b = add(QStringLiteral("B"));
    joinAll();
    // A change or deletion of a QSO B never held changes nothing there and is reported.
    DiagnosticCapture diagnostics;
    b->handlePacket(encodeQso(kChangeQso, qso(QStringLiteral("K1ABC"), profile.clock().now())));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("changePeerQso Failed to find QSO to change")));
    b->handlePacket(encodeQsos(kDeleteQsos, {qso(QStringLiteral("K1ABC"), profile.clock().now())}));
    EXPECT_EQ(b.log->qsoCount(), 0);

    // Tags 5, 6, 7 and 11 are each followed by a status to the peers.
    for (Tag tag : {kAddQso, kChangeQso}) {
        // Emptied in each round, so that last() cannot be a status left over from the packet
        // before.
        net.sent.clear();
        const TransientQso q = qso(QStringLiteral("W1AW"), profile.clock().now());
        b->handlePacket(encodeQso(tag, q));
        // Has to be an ASSERT: last() on an empty list is undefined, so the test must stop here if
        // nothing was sent.
        ASSERT_FALSE(net.sent.isEmpty()) << tag;
        EXPECT_EQ(decode(net.sent.last().data).packet->tag, kPeerInformation) << tag;
    }
    // An empty list is enough here: the status follows the packet even when there is no QSO to
    // delete.
    net.sent.clear();
    b->handlePacket(encodeQsos(kDeleteQsos, {}));
    EXPECT_EQ(decode(net.sent.last().data).packet->tag, kPeerInformation);
    profile.alerts().answerAlways(kReplaceQuestion, 1); // "No"
    // The operator's No stops the replacement but not the status that follows it.
    net.sent.clear();
    b->handlePacket(encodeQsos(kReplaceAllQsos, {}));
    EXPECT_EQ(decode(net.sent.last().data).packet->tag, kPeerInformation);
    (void)a;
}

// Gives the merge tests logs with a known overlap, so that each expected count can be worked out:
// 100 + 80 - 30 = 150 after a full merge.
class QuorvelNetMerge : public QuorvelNetStations {
protected:
    // A holds 100 QSOs, B 80 of which 30 are A's, C none.
    void fill()
    {
        Station& a = add(QStringLiteral("A"));
        Station& b = add(QStringLiteral("B"));
        add(QStringLiteral("C"));
        // Three hours back keeps each QSO in the past: A's last one lies 99 minutes after t0,
        // still 81 minutes before now.
        const QDateTime t0 = profile.clock().now().addSecs(-3 * 3600);
        // The digit is i % 10 and the last letter comes from i / 10, so no call repeats within a
        // list: i = 0 gives K0AAA, i = 37 gives K7AAD and i = 99 gives K9AAJ.
        QList<TransientQso> forA, forB;
        for (int i = 0; i < 100; ++i)
            forA.append(qso(QStringLiteral("K%1AA").arg(i % 10) + QChar(u'A' + i / 10), t0.addSecs(i * 60)));
        // These are copies of A's entries, not new QSOs with the same calls, so a merge can
        // recognise them as already held.
        for (int i = 0; i < 30; ++i)
            forB.append(forA.at(i));
        // B's own 50 lie on the half minute, between A's full minutes, so none shares a time with
        // a QSO of A: i = 0 is W0BBA at t0 + 30 s.
        for (int i = 0; i < 50; ++i)
            forB.append(qso(QStringLiteral("W%1BB").arg(i % 10) + QChar(u'A' + i / 10), t0.addSecs(i * 60 + 30)));
        // The logs are filled before the stations join, so they still differ when the merge
        // starts. A failed ASSERT returns from fill() only; the calling test goes on after it.
        ASSERT_EQ(a.log->mergeQsos(forA), 100);
        ASSERT_EQ(b.log->mergeQsos(forB), 80);
        joinAll();
        settle();
    }
    // Counts by file name over the whole test directory, so the result is the sum for all stations
    // and does not tell whose log was saved.
    int backups() const
    {
        return int(QDir(dir.path()).entryList({QStringLiteral("* backup *")}, QDir::Files).size());
    }
};

// Takes a merge through its whole course: A collects the replies, merges them into its own log and
// sends the result, and each peer then replaces its log. The QSO logged at B in between must not
// be lost by that replacement.
TEST_F(QuorvelNetMerge, YesMergesEveryLogAndEachPeerReplacesItsOwnAfterABackup)
{
    fill();
    Station& a = *stations[0];
    Station& b = *stations[1];
    Station& c = *stations[2];
    // Both answers are set before the merge starts, because the peers are asked in the middle of a
    // delivery, where the test cannot step in.
    profile.alerts().answerAlways(kMergeQuestion, 0);
    profile.alerts().answerAlways(kReplaceQuestion, 0);
    // Latches the signal: once it has reported true, the later false at the end of the merge
    // cannot clear it.
    bool indicatorRan = false;
    QObject::connect(a.controller.get(), &QuorvelNetController::mergeRunningChanged,
                     [&](bool running) { indicatorRan = indicatorRan || running; });
    a->mergeLogs();
    EXPECT_TRUE(a->mergeIsRunning());
    // One for each peer, B and C.
    EXPECT_EQ(a->mergeCount(), 2);
    // Deliver until A has sent the merged log; B then logs a QSO of its own before it arrives.
    auto replaceSent = [&] {
        for (const InProcessNet::Sent& s : std::as_const(net.sent))
            if (s.from == QStringLiteral("A") && decode(s.data).packet->tag == kReplaceAllQsos)
                return true;
        return false;
    };
    // Delivers one packet at a time to stop while the merged log is still on its way. An empty
    // queue ends the loop too, and the ASSERT after it tells the two outcomes apart.
    while (!replaceSent() && net.deliverOne()) {
    }
    ASSERT_TRUE(replaceSent());
    // A's 100 plus the 50 that only B had; B's other 30 were already there.
    EXPECT_EQ(a.log->qsoCount(), 150);
    EXPECT_FALSE(a->mergeIsRunning());
    EXPECT_TRUE(indicatorRan);
    logQso(b, QStringLiteral("JA9ZZ"), QStringLiteral("081"));
    // Taken now, because the replacement that follows rewrites B's log.
    const QUuid lateAtB = b.log->mostRecentQso()->identifier;
    // B's QSO also went to A and C as an ordinary add; what counts is that B keeps it.
    net.deliver();
    settle();

    EXPECT_TRUE(hasStatusLine(QStringLiteral("Merged 50 of 80 QSOs from B into 100 QSOs in 0.0 seconds")));
    // C held nothing, so its reply adds no merge line, although it still counts as a reply.
    EXPECT_FALSE(hasStatusLine(QStringLiteral("QSOs from C")));
    EXPECT_TRUE(hasStatusLine(QStringLiteral("Replacing peer logs with the A log")));
    EXPECT_TRUE(hasStatusLine(QStringLiteral("Did replace the B log")));
    EXPECT_TRUE(hasStatusLine(QStringLiteral("Did replace the C log")));
    // One backup for each log that was replaced, those of B and C. A merged into its own log and
    // was not replaced.
    EXPECT_EQ(backups(), 2);
    EXPECT_GE(indexOf(*b.log, lateAtB), 0);
    // The 150 merged QSOs plus JA9ZZ. The other two logs reach the same number through B's
    // ordinary add packet.
    EXPECT_EQ(b.log->qsoCount(), 151);
    EXPECT_EQ(c.log->qsoCount(), 151);
    EXPECT_EQ(a.log->qsoCount(), 151);
    EXPECT_EQ(b.log->hashOfQSOs(), a.log->hashOfQSOs());
    EXPECT_EQ(c.log->hashOfQSOs(), a.log->hashOfQSOs());
}

// Covers both places where an operator can refuse: at the station that starts the merge and at a
// peer that is offered the merged log.
TEST_F(QuorvelNetMerge, NoChangesNothing)
{
    fill();
    Station& a = *stations[0];
    Station& b = *stations[1];
    const quint64 hashA = a.log->hashOfQSOs(), hashB = b.log->hashOfQSOs();
    profile.alerts().answerAlways(kMergeQuestion, 1);
    // Drops the packets of the join, so that an empty list afterwards proves that a refused merge
    // sends nothing.
    net.sent.clear();
    a->mergeLogs();
    net.deliver();
    EXPECT_TRUE(net.sent.isEmpty());
    EXPECT_FALSE(a->mergeIsRunning());
    EXPECT_EQ(a.log->hashOfQSOs(), hashA);

    // A peer whose operator says no to the merged log keeps its own, with no backup.
    profile.alerts().answerAlways(kReplaceQuestion, 1);
    // The list holds a single QSO that B does not have, as B shares only A's first 30. Any
    // replacement would therefore show in B's hash.
    b->handlePacket(encodeQsos(kReplaceAllQsos, {a.log->persistentQsos().at(50).transientCopy()}));
    EXPECT_EQ(b.log->hashOfQSOs(), hashB);
    EXPECT_EQ(backups(), 0);
}

// Checks the ways a merge can end without a reply from each peer, and that it ends in every one of
// them instead of staying open.
TEST_F(QuorvelNetMerge, ALeavingPeerCountsAsAReplyAndASilentOneEndsAtTheTimeOut)
{
    fill();
    Station& a = *stations[0];
    Station& b = *stations[1];
    Station& c = *stations[2];
    profile.alerts().answerAlways(kReplaceQuestion, 0);
    // doMergeLogs() starts without the question that mergeLogs() puts first, so only the replace
    // question needs an answer here.
    a->doMergeLogs();
    ASSERT_TRUE(a->mergeIsRunning());
    // C leaves before it answers; B answers.
    net.dropQueuedFor(c.link);
    // The request to C was dropped from the queue, so its leave is the only thing A hears from it.
    // Together with B's reply that completes the merge.
    c->leaveQuorvelNet();
    net.deliver();
    EXPECT_FALSE(a->mergeIsRunning());
    EXPECT_TRUE(hasStatusLine(QStringLiteral("Replacing peer logs with the A log")));
    EXPECT_EQ(b.log->qsoCount(), 150);

    // B stays silent: the merge ends at the time-out setting, with a line naming it.
    UserDefaults::standard().setInteger(QuorvelNetController::mergeTimeoutKey(), 60);
    // Removes the lines of the first merge, so that those checked below belong to the second.
    StatusLog::shared().clear();
    a->doMergeLogs();
    ASSERT_TRUE(a->mergeIsRunning());
    // C has left, so B is the only peer A waits for. Without the request it cannot answer, and
    // only the clock can end the merge.
    net.dropQueuedFor(b.link);
    profile.clock().advance(59);
    EXPECT_TRUE(a->mergeIsRunning());
    // 59 + 1 reaches the 60 seconds of the setting exactly, which is already enough to end the
    // merge.
    profile.clock().advance(1);
    EXPECT_FALSE(a->mergeIsRunning());
    EXPECT_TRUE(hasStatusLine(QStringLiteral("No merge reply from B within 60 seconds")));

    // Alone: it says so and nothing runs.
    b->leaveQuorvelNet();
    // A learns of B's leave only through this delivery; before it, A would still count B as
    // connected.
    net.deliver();
    a->doMergeLogs();
    EXPECT_FALSE(a->mergeIsRunning());
    EXPECT_TRUE(hasStatusLine(QStringLiteral("No QuorvelNet station is connected")));

    // A reply nobody asked for is not merged.
    const int before = a.log->qsoCount();
    // A peer that belongs to no station here, sent while no merge is running.
    const QuorvelPeerID stranger{QUuid::createUuid(), QStringLiteral("X")};
    a->handlePacket(encodeQsos(kMergeReply, {qso(QStringLiteral("K9ZZZ"), profile.clock().now())}, &stranger));
    EXPECT_EQ(a.log->qsoCount(), before);
}

class QuorvelNetTable : public QuorvelNetStations {};

// Feeds statuses to A by hand and reads the peer table after each one. The order matters: the
// contest cases remove their row again, so that the hash part starts with A's own row alone.
TEST_F(QuorvelNetTable, MarksFollowContestsAndHashesOnTheClock)
{
    Station& a = add(QStringLiteral("A"));
    a->joinQuorvelNet();
    QuorvelNetPeerTable* table = a->peerTable();
    // Alone: one own row, unmarked.
    ASSERT_EQ(table->count(), 1);
    EXPECT_EQ(table->text(0, QuorvelNetPeerTable::NameColumn), QStringLiteral("A"));
    EXPECT_TRUE(table->mark(0).isEmpty());

    // Statuses of other stations are made from A's own, so they agree with it in everything but
    // the fields a case changes on purpose.
    PeerInformation own = *a->peerInformation();
    auto peer = [&](const QString& name) {
        PeerInformation p = own;
        p.peerHostName = name;
        p.timestamp = profile.clock().now();
        return p;
    };
    // Another contest name, start or end: the red mark and the tool tip naming both.
    struct Case {
        const char* name;
        std::function<void(PeerInformation&)> change;
    };
    const QList<Case> cases{
        {"name", [](PeerInformation& p) { p.contestName = QStringLiteral("ARRL DX CW"); }},
        {"start", [](PeerInformation& p) { p.contestStartTime = p.contestStartTime.addSecs(3600); }},
        {"end", [](PeerInformation& p) { p.contestEndTime = p.contestEndTime.addSecs(-3600); }},
    };
    // Each round starts from a fresh status, so only one of the three settings differs at a time.
    // The name stays the same and is looked up again in each round.
    for (const Case& c : cases) {
        PeerInformation p = peer(QStringLiteral("OtherContest"));
        c.change(p);
        a->handlePacket(encodePeerInformation(p));
        const int row = *table->rowOf(QStringLiteral("OtherContest"));
        EXPECT_EQ(table->mark(row), QStringLiteral("✖︎ ")) << c.name;
        EXPECT_EQ(table->text(row, 0), QStringLiteral("✖︎ OtherContest")) << c.name;
        EXPECT_EQ(table->data(table->index(row, 0), Qt::ForegroundRole).value<QColor>(),
                  QuorvelNetPeerTable::contestColor());
        EXPECT_TRUE(table->toolTip(row).startsWith(
            QStringLiteral("QuorvelNet client OtherContest has different contest settings than this instance:\n")))
            << c.name;
        // Names are padded to the longest one so that the colons line up: OtherContest has 12
        // characters, so A is followed by 11 spaces.
        EXPECT_TRUE(table->toolTip(row).contains(QStringLiteral("\nA           : ") + own.contestName))
            << table->toolTip(row).toStdString();
    }
    // The identifier is a new one that the table has never seen, yet the row goes: it is found by
    // its name.
    a->peerChangedToDisconnected({QUuid::createUuid(), QStringLiteral("OtherContest")});
    ASSERT_EQ(table->count(), 1);

    // Differing hashes: no mark until a status 10 s or more after the first mismatch.
    PeerInformation b = peer(QStringLiteral("B"));
    // Adding 1 gives a different hash for any value, even if the unsigned number wraps to 0.
    b.hashOfQSOs = own.hashOfQSOs + 1;
    a->handlePacket(encodePeerInformation(b));
    const int row = *table->rowOf(QStringLiteral("B"));
    EXPECT_TRUE(table->mark(row).isEmpty());
    // This leaves the mismatch 9.9 s old, just short of the limit. The mark is judged when a
    // status arrives, so one has to follow each step of the clock.
    profile.clock().advance(9.9);
    b.timestamp = profile.clock().now();
    a->handlePacket(encodePeerInformation(b));
    EXPECT_TRUE(table->mark(row).isEmpty());
    profile.clock().advance(0.1);
    b.timestamp = profile.clock().now();
    a->handlePacket(encodePeerInformation(b));
    EXPECT_EQ(table->mark(row), QStringLiteral("↓↑ "));
    EXPECT_EQ(table->toolTip(row), QStringLiteral("QSOs do not match. Consider a merge."));
    EXPECT_EQ(table->data(table->index(row, 1), Qt::ToolTipRole).toString(), QuorvelNetPeerTable::mismatchToolTip());
    // An equal hash clears it.
    b.hashOfQSOs = a.log->hashOfQSOs();
    b.timestamp = profile.clock().now();
    a->handlePacket(encodePeerInformation(b));
    EXPECT_TRUE(table->mark(row).isEmpty());
    // The start time of the mismatch goes with the mark, so a later mismatch has to last its own
    // 10 s.
    EXPECT_FALSE(table->previousQsoMismatchDate());

    // Run and pounce columns with the transmit focus.
    b.runTransmitFrequency = 14025000;
    b.runMode = QStringLiteral("CW");
    b.pounceTransmitFrequency = 7010500;
    b.pounceMode = QStringLiteral("CW");
    // Focus 0 puts the tick on the run column and 1 on the pounce column. Frequencies are in hertz
    // and grouped by thousands, so 7010500 reads 7.010.500.
    b.transmitFocus = 0;
    a->handlePacket(encodePeerInformation(b));
    EXPECT_EQ(table->text(row, QuorvelNetPeerTable::RunColumn), QStringLiteral("✔ 14.025.000 CW"));
    EXPECT_EQ(table->text(row, QuorvelNetPeerTable::PounceColumn), QStringLiteral("7.010.500 CW"));
    b.transmitFocus = 1;
    a->handlePacket(encodePeerInformation(b));
    EXPECT_EQ(table->text(row, QuorvelNetPeerTable::RunColumn), QStringLiteral("14.025.000 CW"));
    EXPECT_EQ(table->text(row, QuorvelNetPeerTable::PounceColumn), QStringLiteral("✔ 7.010.500 CW"));

    // The frequency for passing: the selected row, else the first, else none.
    EXPECT_EQ(a->frequencyForPassing(), own.runTransmitFrequency);
    // Until now the first row, A's own, supplied the frequency. With B's row selected it is B's
    // run frequency, although B's focus is on the pounce column.
    a->setSelectedRow(row);
    EXPECT_EQ(a->frequencyForPassing(), 14025000u);
    // Leaving empties the table including the own row, so there is no first row left to fall back
    // on.
    a->leaveQuorvelNet();
    EXPECT_EQ(table->count(), 0);
    EXPECT_FALSE(a->frequencyForPassing());
}

// Measures the status period from the join, then checks which kinds of leaving and returning stop
// and start it.
TEST_F(QuorvelNetTable, StatusGoesOutEveryFiveSecondsWhileJoined)
{
    Station& a = add(QStringLiteral("A"));
    Station& b = add(QStringLiteral("B"));
    joinAll();
    auto statusesFrom = [&](const QString& name) {
        int n = 0;
        // The comparison yields a bool that is added as 0 or 1; packets of other senders are not
        // decoded at all.
        for (const InProcessNet::Sent& s : std::as_const(net.sent))
            n += s.from == name && decode(s.data).packet->tag == kPeerInformation;
        return n;
    };
    // Drops the statuses sent while joining, so the counts below come from the clock alone: none
    // after 4.9 s, one at 5 s, two at 10 s.
    net.sent.clear();
    profile.clock().advance(4.9);
    EXPECT_EQ(statusesFrom(QStringLiteral("A")), 0);
    profile.clock().advance(0.1);
    EXPECT_EQ(statusesFrom(QStringLiteral("A")), 1);
    profile.clock().advance(5);
    EXPECT_EQ(statusesFrom(QStringLiteral("A")), 2);
    net.deliver();
    ASSERT_TRUE(b->peerTable()->rowOf(QStringLiteral("A")));
    ASSERT_EQ(b->peerTable()->count(), 2);
    // Sleep leaves but stays connected; wake joins again. A user's leave sends nothing more.
    a->sleep();
    EXPECT_TRUE(a->isConnected());
    EXPECT_FALSE(a->isJoined());
    // B removes the row only once A's leave has been delivered to it.
    net.deliver();
    EXPECT_FALSE(b->peerTable()->rowOf(QStringLiteral("A")));
    a->awake();
    EXPECT_TRUE(a->isJoined());
    EXPECT_EQ(a->activeButtonTitle(), QStringLiteral("Leave QuorvelNet"));
    a->leaveQuorvelNet();
    EXPECT_EQ(a->activeButtonTitle(), QStringLiteral("Join QuorvelNet"));
    // The leave is also written to the settings, not just held in the controller.
    EXPECT_FALSE(UserDefaults::standard().boolean(QuorvelNetController::joinedKey()));
    net.sent.clear();
    // Four status periods pass, so a timer still running would show.
    profile.clock().advance(20);
    EXPECT_EQ(statusesFrom(QStringLiteral("A")), 0);
}

class QuorvelNetChat : public QuorvelNetStations {};

TEST_F(QuorvelNetChat, LinesReachEveryStationStandOutAndStayPlainText)
{
    Station& a = add(QStringLiteral("A"));
    Station& b = add(QStringLiteral("B"));
    Station& c = add(QStringLiteral("C"));
    joinAll();
    // Sets a known time of day before the first line, because the time is part of the text that is
    // compared.
    profile.clock().setNow(QDateTime(QDate(2026, 5, 30), QTime(12, 34, 56), QTimeZone::utc()));
    a->sendGabMessage(QStringLiteral("hello"));
    net.deliver();
    // Includes A: the sender shows its own line in the same form as the others.
    for (auto& s : stations) {
        ASSERT_EQ(s->controller->gabLines().size(), 1);
        EXPECT_EQ(s->controller->gabLines().first(), QStringLiteral("12:34:56 A: hello"));
        EXPECT_TRUE(s->controller->lastGabLineHighlighted());
    }
    // The highlight lasts 30 s: still there after 29, gone one second later.
    profile.clock().advance(29);
    EXPECT_TRUE(b->lastGabLineHighlighted());
    profile.clock().advance(1);
    EXPECT_FALSE(b->lastGabLineHighlighted());
    b->sendGabMessage(QStringLiteral("<b>x</b>"));
    net.deliver();
    // The time is 12:34:56 plus the 30 s from above, and the markup arrives as the characters that
    // were typed.
    EXPECT_EQ(c->gabLines().last(), QStringLiteral("12:35:26 B: <b>x</b>"));
    // The next line ends the last one's highlight at once, and a local line is not sent.
    c->doSetGabMessage(QStringLiteral("note"), false);
    EXPECT_EQ(c->gabLines().last(), QStringLiteral("12:35:26 C: (note)"));
    net.deliver();
    // Only hello and B's line; C's note never left C.
    EXPECT_EQ(a->gabLines().size(), 2);
    a->leaveQuorvelNet();
    EXPECT_TRUE(a->gabLines().isEmpty());
    EXPECT_TRUE(a->messages().isEmpty());
}

TEST_F(QuorvelNetChat, ThePartnersRunCallArrivesOnlyInPartnerMode)
{
    Station& a = add(QStringLiteral("A"));
    Station& b = add(QStringLiteral("B"));
    joinAll();
    // Both stations read the same settings in this process, so the switch applies to sender and
    // receiver at once.
    UserDefaults::standard().setBool(QuorvelNetController::partnerModeKey(), false);
    a->broadcastPartnerPrompt(QStringLiteral("K1ABC"));
    net.deliver();
    EXPECT_TRUE(b.log->partnerPrompt().isEmpty());
    UserDefaults::standard().setBool(QuorvelNetController::partnerModeKey(), true);
    QString heard;
    QObject::connect(b.controller.get(), &QuorvelNetController::partnerPromptReceived,
                     [&](const QString& call) { heard = call; });
    a->broadcastPartnerPrompt(QStringLiteral("K1ABC"));
    net.deliver();
    EXPECT_EQ(b.log->partnerPrompt(), QStringLiteral("K1ABC"));
    EXPECT_EQ(heard, QStringLiteral("K1ABC"));
    // A prompt that is no call is dropped.
    b->handlePacket(QCborValue(QCborArray{kPartnerPrompt, QStringLiteral("DROP TABLE")}).toCbor());
    // The earlier call stays in place; a refused prompt does not empty it.
    EXPECT_EQ(b.log->partnerPrompt(), QStringLiteral("K1ABC"));
}

TEST_F(QuorvelNetChat, BandMapEntriesTravelWithoutTheirBearing)
{
    Station& a = add(QStringLiteral("A"));
    Station& b = add(QStringLiteral("B"));
    joinAll();
    // One list for each signal, so an entry reported under the wrong kind of change shows up as a
    // wrong size.
    QList<Activity> added, changed, deleted;
    QObject::connect(b.controller.get(), &QuorvelNetController::activityAdded, [&](const Activity& x) { added.append(x); });
    QObject::connect(b.controller.get(), &QuorvelNetController::activityChanged,
                     [&](const Activity& x) { changed.append(x); });
    QObject::connect(b.controller.get(), &QuorvelNetController::activityDeleted,
                     [&](const Activity& x) { deleted.append(x); });
    Activity spot(qso(QStringLiteral("DL1ABC"), profile.clock().now()));
    spot.sourceCall = QStringLiteral("K1ZZ");
    spot.info = QStringLiteral("CQ");
    spot.signalLevel = 20;
    spot.spottedByMe = true;
    // Set on purpose, so that its absence at B shows that it was left out on the way and not
    // merely never given.
    spot.bearing = 45;
    a->broadcastAddActivity(spot);
    a->broadcastChangeActivity(spot);
    a->broadcastDeleteActivity(spot);
    net.deliver();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().receivedExchange.call(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(added.first().sourceCall, spot.sourceCall);
    EXPECT_EQ(added.first().info, spot.info);
    EXPECT_EQ(added.first().signalLevel, spot.signalLevel);
    EXPECT_TRUE(added.first().spottedByMe);
    EXPECT_FALSE(added.first().bearing);
    EXPECT_EQ(added.first().band(), spot.band());
    ASSERT_EQ(changed.size(), 1);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().receivedExchange.call(), QStringLiteral("DL1ABC"));
}

class QuorvelNetBadInput : public QuorvelNetStations {};

// Each packet goes to a log with one known QSO, and both count and hash must stay as they were.
// The count alone would miss a change to that QSO.
TEST_F(QuorvelNetBadInput, BadPacketsChangeNothingAndSayWhy)
{
    Station& a = add(QStringLiteral("A"));
    a->joinQuorvelNet();
    const TransientQso held = qso(QStringLiteral("K1ABC"), profile.clock().now());
    QLError error;
    ASSERT_TRUE(a.log->addPeerQso(held, &error));
    const quint64 hash = a.log->hashOfQSOs();

    // Starts from the QSO the log really holds, and insert() replaces the value of a key already
    // there. Only the type of flags is wrong, so a packet let through would hit the held QSO.
    QCborMap flagsAsText = held.toCbor();
    flagsAsText.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
    flagsAsText.insert(QStringLiteral("flags"), QStringLiteral("7"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* line; // expected in the system log; null: nothing
    };
    const QList<Case> cases{
        {"not CBOR", QByteArray("\x9f\xff\xff", 3), "handlePacket "},
        {"a root of one element", QCborValue(QCborArray{5}).toCbor(), "handlePacket malformed packet"},
        {"a text root", QCborValue(QStringLiteral("x")).toCbor(), "handlePacket malformed packet"},
        {"tag 12", QCborValue(QCborArray{12, QStringLiteral("x")}).toCbor(), nullptr},
        {"flags as text", QCborValue(QCborArray{kChangeQso, flagsAsText}).toCbor(), "handlePacket "},
        {"100,001 QSOs", [&] {
             QCborArray list; // the count is judged before any QSO is read
             for (int i = 0; i < kMaxQsos + 1; ++i)
                 list.append(0);
             return QCborValue(QCborArray{kDeleteQsos, list}).toCbor();
         }(),
         "handlePacket the list holds more than 100000 QSOs"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a line reported for one packet cannot satisfy the check of
        // the next.
        DiagnosticCapture diagnostics;
        a->handlePacket(c.bytes);
        EXPECT_EQ(a.log->qsoCount(), 1) << c.name;
        EXPECT_EQ(a.log->hashOfQSOs(), hash) << c.name;
        // With no expected line the capture must be empty: an unknown tag is passed over silently,
        // without even a warning.
        if (c.line)
            EXPECT_TRUE(diagnostics.contains(QString::fromUtf8(c.line))) << c.name;
        else
            EXPECT_TRUE(diagnostics.captured().isEmpty()) << c.name;
    }
}
