// What the multi-operator network changes in a real log: a peer's QSO with its rover mark and
// operator, the save that follows it, changes and deletions by identifier (always rescored),
// a merged log applied by identifier after a backup, and a QSO hash that does not depend on
// how a log came to order QSOs of the same second.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "contest/kit/KitChecks.h"
#include "log/CurrentLogActions.h"
#include "log/LogContestRules.h"
#include "log/LogTestSupport.h"
#include "log/Score.h"
#include "support/DiagnosticCapture.h"

namespace {
class LogNetworkTest : public ::testing::Test, public LogFixtureBase {
protected:
    TransientQso peerQso(const QString& call, int second = 0, quint32 flags = 0)
    {
        TransientQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(11, 0, second), QTimeZone::utc());
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.setTransmitFrequency(7025000);
        q.mainReceiveFrequency = 7025000;
        q.receivedExchange.setCall(call);
        q.operatorCall = QStringLiteral("N0OP");
        q.stationName = QStringLiteral("Station B");
        q.flags = flags;
        return q;
    }
    static int savesOf(Log& log, const std::function<void()>& change)
    {
        int saves = 0;
        QMetaObject::Connection c = QObject::connect(&log, &Log::documentSaved, [&] { ++saves; });
        change();
        QObject::disconnect(c);
        return saves;
    }
};
} // namespace

TEST_F(LogNetworkTest, ARoverQsoMarksItsCallOnlyAndAnUnknownOperatorJoinsTheLog)
{
    LogSession log = newLog();
    QLError error;
    ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K1ABC"), 1), &error));
    ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K1ABCD"), 2), &error));
    ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("k1abc"), 3), &error));
    TransientQso rover = peerQso(QStringLiteral("K1ABC"), 4);
    rover.setIsRover(true);
    ASSERT_TRUE(log->addPeerQso(rover, &error));
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_EQ(q.isRover(), q.receivedExchange.call().compare(QStringLiteral("K1ABC"), Qt::CaseInsensitive) == 0)
            << q.receivedExchange.call().toStdString();
    EXPECT_TRUE(log->workedSets().roverCalls.contains(QStringLiteral("K1ABC")));
    // The marks are in the file too.
    const QString file = log->filePath();
    log.reset();
    LogSession reopened = Log::openFile(file, env(), &error);
    ASSERT_TRUE(reopened);
    int marked = 0;
    for (const PersistentQso& q : reopened->persistentQsos())
        marked += q.isRover();
    EXPECT_EQ(marked, 3);

    // An operator the log does not know joins its operators and the menu is rebuilt.
    QStringList menus;
    CurrentLogActions::setProgramLinks({[&] { return reopened.get(); }, [&](Log* l) {
                                            for (const Operator& o : l->operators())
                                                menus.append(o.call);
                                        }});
    TransientQso byNewOperator = peerQso(QStringLiteral("W9XYZ"), 5);
    byNewOperator.operatorCall = QStringLiteral("K9OP");
    ASSERT_TRUE(reopened->addPeerQso(byNewOperator, &error));
    CurrentLogActions::setProgramLinks({});
    bool found = false;
    for (const Operator& o : reopened->operators())
        found = found || o.call == QStringLiteral("K9OP");
    EXPECT_TRUE(found);
    EXPECT_TRUE(menus.contains(QStringLiteral("K9OP")));
}

TEST_F(LogNetworkTest, APeersQsoIsSavedAtOnceLaterDuringTypeAheadOrLeftPending)
{
    LogSession log = newLog();
    QLError error;
    EXPECT_EQ(savesOf(*log, [&] { ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K1ABC"), 1), &error)); }), 1);
    EXPECT_EQ(savesOf(*log,
                      [&] {
                          ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K2ABC"), 2), &error, true));
                          profile.clock().advance(4.9);
                      }),
              0);
    EXPECT_EQ(savesOf(*log, [&] { profile.clock().advance(0.1); }), 1);
    log->setDeferDocumentSaves(true);
    EXPECT_EQ(savesOf(*log, [&] { ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K3ABC"), 3), &error)); }), 0);
    EXPECT_TRUE(log->documentSavePending());
}

TEST_F(LogNetworkTest, ChangesAndDeletionsFromPeersRescoreAtAnySize)
{
    UserDefaults::standard().setInteger(QStringLiteral("AutoRebuildChecksheetsThreshold"), 1);
    LogSession log = newLog();
    QLError error;
    const TransientQso first = peerQso(QStringLiteral("K1ABC"), 1);
    ASSERT_TRUE(log->addPeerQso(first, &error));
    ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K1ABC"), 2, QsoFlag::Duplicate), &error));
    ASSERT_TRUE(log->persistentQsos().at(1).isDuplicateQso());

    // The first changes its call: the second is no longer a dupe.
    TransientQso changed = first;
    changed.receivedExchange.setCall(QStringLiteral("W1AW"));
    ASSERT_TRUE(log->changePeerQso(changed));
    EXPECT_EQ(log->persistentQsos().at(0).receivedExchange.call(), QStringLiteral("W1AW"));
    EXPECT_FALSE(log->persistentQsos().at(1).isDuplicateQso());

    // Deleting rescores too: the remaining K1ABC twin stops being a dupe.
    ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("K1ABC"), 3, QsoFlag::Duplicate), &error));
    EXPECT_EQ(log->deleteQsos({log->persistentQsos().at(1).transientCopy()}), 1);
    ASSERT_EQ(log->qsoCount(), 2);
    EXPECT_FALSE(log->persistentQsos().at(1).isDuplicateQso());

    // Unknown identifiers: a change is reported and changes nothing; a deletion passes over them.
    DiagnosticCapture diagnostics;
    const quint64 hash = log->hashOfQSOs();
    EXPECT_FALSE(log->changePeerQso(peerQso(QStringLiteral("K9ZZZ"))));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("changePeerQso Failed to find QSO to change")));
    EXPECT_EQ(log->deleteQsos({peerQso(QStringLiteral("K9ZZZ"))}), 0);
    EXPECT_EQ(log->hashOfQSOs(), hash);

    // A QSO received twice is held once, with the values it came with last.
    TransientQso again = changed;
    again.notes = QStringLiteral("second time");
    ASSERT_TRUE(log->addPeerQso(again, &error));
    EXPECT_EQ(log->qsoCount(), 2);
    EXPECT_EQ(log->persistentQsos().at(0).notes, QStringLiteral("second time"));
}

TEST_F(LogNetworkTest, AMergedLogIsAppliedByIdentifierAfterABackup)
{
    LogSession log = newLog();
    QLError error;
    const TransientQso held = peerQso(QStringLiteral("K1ABC"), 1);
    const TransientQso localOnly = peerQso(QStringLiteral("K2ABC"), 2);
    ASSERT_TRUE(log->addPeerQso(held, &error));
    ASSERT_TRUE(log->addPeerQso(localOnly, &error));

    const QString backup = log->backUpFile(&error);
    ASSERT_FALSE(backup.isEmpty()) << error.recoverySuggestion.toStdString();
    {
        LogSession copy = Log::openFile(backup, env(), &error);
        ASSERT_TRUE(copy) << error.recoverySuggestion.toStdString();
        EXPECT_EQ(copy->qsoCount(), 2);
    }

    TransientQso changed = held;
    changed.receivedExchange.setCall(QStringLiteral("K1ABD"));
    const TransientQso missing = peerQso(QStringLiteral("K3ABC"), 0);
    const auto counts = log->replaceAllQsos({changed, missing, missing}, &error);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->replaced, 1);
    EXPECT_EQ(counts->added, 1);
    EXPECT_EQ(counts->kept, 1);
    ASSERT_EQ(log->qsoCount(), 3);
    EXPECT_EQ(log->persistentQsos().at(0).identifier, missing.identifier); // in time order
    EXPECT_EQ(log->persistentQsos().at(1).receivedExchange.call(), QStringLiteral("K1ABD"));
    EXPECT_EQ(log->persistentQsos().at(2).identifier, localOnly.identifier);

    // An empty list keeps every QSO.
    ASSERT_TRUE(log->replaceAllQsos({}, &error));
    EXPECT_EQ(log->qsoCount(), 3);
}

TEST_F(LogNetworkTest, TheHashOrdersQsosOfTheSameSecondByIdentifier)
{
    LogSession one = newLog(QStringLiteral("one.ql-binary"));
    LogSession two = newLog(QStringLiteral("two.ql-binary"));
    QList<TransientQso> same;
    for (int i = 0; i < 4; ++i)
        same.append(peerQso(QStringLiteral("K%1ABC").arg(i), 7));
    const TransientQso later = peerQso(QStringLiteral("W1AW"), 9);
    QLError error;
    for (const TransientQso& q : same)
        ASSERT_TRUE(one->addPeerQso(q, &error));
    for (auto it = same.crbegin(); it != same.crend(); ++it)
        ASSERT_TRUE(two->addPeerQso(*it, &error));
    EXPECT_EQ(one->hashOfQSOs(), two->hashOfQSOs());
    // Folded in as they come, the hash stays the one computed from scratch.
    ASSERT_TRUE(one->addPeerQso(later, &error));
    const quint64 folded = one->hashOfQSOs();
    ASSERT_TRUE(two->addPeerQso(later, &error));
    EXPECT_EQ(two->hashOfQSOs(), folded);
}

namespace {
// What a log holds after its QSOs were judged: each QSO's flags and note, the worked sets and
// the score.
struct Judgement {
    QList<std::tuple<QUuid, quint32, QString>> rows;
    WorkedSets sets;
    quint64 score = 0;
    bool operator==(const Judgement& o) const
    {
        if (rows != o.rows || score != o.score || sets.workedCalls != o.sets.workedCalls ||
            sets.uniqueQso != o.sets.uniqueQso || sets.roverCalls != o.sets.roverCalls)
            return false;
        for (int k = 0; k < QsoFlag::kMultKindCount; ++k)
            if (sets.mults[k] != o.sets.mults[k])
                return false;
        return true;
    }
};

class LogNetworkCatalogueTest : public LogNetworkTest {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }
    Judgement judgement(const Log& log)
    {
        settle();
        Judgement j;
        for (const PersistentQso& q : log.persistentQsos())
            j.rows.append({q.identifier, q.flags, q.notes});
        j.sets = log.workedSets();
        j.score = log.score()->totalScore();
        return j;
    }
    ContestKit::KitCountries countries;
};
} // namespace

// A peer's QSO at the log's end is judged as a QSO logged here, without judging the whole log
// again; one earlier than the log's last QSO makes the log judged again. Either way the log
// holds what a rescore of the whole log gives (CQ World Wide, the real country file).
TEST_F(LogNetworkCatalogueTest, APeersQsoIsJudgedAloneAtTheEndAndTheLogAgreesWithARescore)
{
    ASSERT_TRUE(countries.loaded());
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("DL1ABC"));
    LogEnvironment e = env();
    e.rulesFactory = &LogContestRules::fromCatalogue;
    QLError error;
    LogSession log = Log::createNew(path(QStringLiteral("cqww.ql-binary")), QStringLiteral("CQ World Wide DX Contest CW"),
                                    e, &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    Exchange sent;
    sent.setCall(QStringLiteral("DL1ABC"));
    sent.setZone(QStringLiteral("14"));
    ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
    ContestEvent event = log->contestEvent();
    event.startDate = QDateTime(QDate(2026, 11, 28), QTime(0, 0), QTimeZone::utc());
    event.duration = 48 * 3600;
    ASSERT_TRUE(log->setContestEvent(event, &error));

    struct Row {
        const char* call;
        const char* zone;
        quint64 frequency;
        int second;            // after 11:00:00
        bool judgedAgain;      // earlier than the log's last QSO
        quint32 flagsSet, flagsClear;
    };
    const Row rows[] = {
        {"W1XYZ", "5", 14025000, 0, false, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, QsoFlag::Duplicate},
        {"F5XYZ", "14", 14025000, 10, false, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, 0},
        {"W1XYZ", "5", 14025000, 20, false, QsoFlag::Duplicate, QsoFlag::AnyMultiplier},
        {"K2ABC", "5", 14025000, 20, false, 0, QsoFlag::AnyMultiplier | QsoFlag::Duplicate},
        {"W1XYZ", "5", 7025000, 30, false, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, QsoFlag::Duplicate},
        // Logged at another station before the QSOs above reached it: the later F5XYZ (10 s)
        // loses its country and zone.
        {"F6ABC", "14", 14025000, 5, true, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, 0},
        {"JA1XYZ", "25", 14025000, 40, false, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, 0},
    };
    for (const Row& r : rows) {
        TransientQso q = peerQso(QString::fromLatin1(r.call), r.second);
        q.receivedExchange.setZone(QString::fromLatin1(r.zone));
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.sentExchange = sent;
        q.sentExchange.setReport(QStringLiteral("599"));
        q.setTransmitFrequency(r.frequency);
        q.mainReceiveFrequency = r.frequency;
        const quint64 epoch = log->qsoEpoch();
        ASSERT_TRUE(log->addPeerQso(q, &error)) << r.call;
        EXPECT_EQ(log->qsoEpoch() != epoch, r.judgedAgain) << r.call << " " << r.second;
        const PersistentQso* stored = nullptr;
        for (const PersistentQso& p : log->persistentQsos())
            if (p.identifier == q.identifier)
                stored = &p;
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->flags & r.flagsSet, r.flagsSet) << r.call << " " << r.second;
        EXPECT_EQ(stored->flags & r.flagsClear, 0u) << r.call << " " << r.second;
    }
    // The F5XYZ after the F6ABC: no longer a multiplier.
    EXPECT_EQ(log->persistentQsos().at(2).receivedExchange.call(), QStringLiteral("F5XYZ"));
    EXPECT_EQ(log->persistentQsos().at(2).flags & QsoFlag::AnyMultiplier, 0u);

    const Judgement incremental = judgement(*log);
    EXPECT_GT(incremental.score, 0u);
    log->rescoreLog();
    EXPECT_TRUE(incremental == judgement(*log)) << "a rescore changes what the peers' QSOs left";

    // What the file holds is what the log showed.
    const QString file = log->filePath();
    log.reset();
    LogSession reopened = Log::openFile(file, e, &error);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(incremental.rows == judgement(*reopened).rows);
}
