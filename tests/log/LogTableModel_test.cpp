/*
 * Tests the Qt model and the filter proxy that show a log as a table, by logging, editing and
 * deleting QSOs in a real log and comparing cells and announced row changes. Data goes from the
 * log's list, oldest first, through LogTableModel, which turns it newest first, to LogTableProxy,
 * which filters by call. The fixtures need the models attached before a helper reads a cell; the
 * derived fixture also records the model's signals and runs Qt's model testers. The last two tests
 * call the static cell and column functions without a log.
 */
#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "log/LogContents.h"
#include "ui/log/LogTableColumns.h"
#include "ui/log/LogTableModel.h"
#include "LogTestSupport.h"
#include "support/QtPrinters.h"
#include "support/Positions.h"

namespace {

class LogTableModelTest : public ::testing::Test, protected LogFixtureBase {
protected:
    // Takes the column number from the source model even when m is the proxy over it, so it relies
    // on the proxy keeping the columns in place. The row is counted in m itself. Needs attach()
    // first, since model is null until then.
    QString callAt(const QAbstractItemModel& m, int row)
    {
        const int c = model->columnForIdentifier(QStringLiteral("call"));
        return m.data(m.index(row, c)).toString();
    }
    // Builds the chain from log to model to proxy. QSOs logged before this call test the first
    // fill, QSOs logged after it test the live updates. A test that replaces log must do so
    // before, because the model is given the raw pointer of the log held at this moment.
    void attach()
    {
        model = std::make_unique<LogTableModel>(log.get());
        proxy = std::make_unique<LogTableProxy>();
        proxy->setSourceModel(model.get());
    }

    // Members are destroyed in reverse order, so the proxy goes first, then the model, then the
    // log the model points to. Keep the three in this order.
    LogSession log = newLog();
    std::unique_ptr<LogTableModel> model;
    std::unique_ptr<LogTableProxy> proxy;
};

TEST_F(LogTableModelTest, ALoggedQsoAppearsOnTopWithoutAReset)
{
    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("W2XY"));
    attach();
    ASSERT_EQ(proxy->rowCount(), 2);
    EXPECT_EQ(callAt(*proxy, 0), QStringLiteral("W2XY"));

    // The spies watch the source model, not the proxy, and are created after attach() so that the
    // first fill is not counted.
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    logQso(*log, QStringLiteral("DL1ZZ"));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row; 0 and 0 mean a single row
    // on top.
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 0);
    ASSERT_EQ(proxy->rowCount(), 3);
    EXPECT_EQ(callAt(*proxy, 0), QStringLiteral("DL1ZZ"));
    EXPECT_EQ(callAt(*proxy, 2), QStringLiteral("K1ABC"));
    // The serial is read through the proxy as well: DL1ZZ is the third QSO of a new log, so it was
    // sent 3.
    const int serial = model->columnForIdentifier(QStringLiteral("sentSerial"));
    EXPECT_EQ(proxy->data(proxy->index(0, serial)).toString(), QStringLiteral("3"));

    // Deleting a QSO is not an append: the table follows the log all the same.
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().first().rowId));
    // The log's first QSO is the oldest, K1ABC, which stood in the bottom row. DL1ZZ and W2XY are
    // left, so row 1 is now W2XY.
    ASSERT_EQ(proxy->rowCount(), 2);
    EXPECT_EQ(callAt(*proxy, 1), QStringLiteral("W2XY"));
    // Drains the background score and rate passes while the log still exists, before the fixture
    // is torn down.
    settle();
}

TEST_F(LogTableModelTest, SearchIsAPlainCaseInsensitiveSubstringOfTheCall)
{
    for (const char* call : {"K1ABC", "W1ABD", "DL1ZZ"})
        logQso(*log, QString::fromLatin1(call));
    attach();
    struct Case {
        const char* filter;
        QStringList calls; // newest first
    };
    // Each pattern would match something if it were read as a wildcard or a regular expression:
    // K1?BC would find K1ABC and [A-Z] every call. The last case has blanks around the text, which
    // must be dropped before comparing.
    const Case cases[] = {
        {"", {"DL1ZZ", "W1ABD", "K1ABC"}},
        {"ab", {"W1ABD", "K1ABC"}},
        {"1AB", {"W1ABD", "K1ABC"}},
        {"zz", {"DL1ZZ"}},
        {"?", {}}, // literal, not "any character"
        {"K1?BC", {}},
        {"*", {}}, // literal, not "anything"
        {"K1A*", {}},
        {"[A-Z]", {}},
        {"  dl1  ", {"DL1ZZ"}},
    };
    for (const Case& c : cases) {
        // One proxy serves all cases, so each filter must fully replace the one before, also after
        // a case that showed no rows.
        proxy->setCallFilter(QString::fromLatin1(c.filter));
        QStringList shown;
        for (int r = 0; r < proxy->rowCount(); ++r)
            shown << callAt(*proxy, r);
        EXPECT_EQ(shown, c.calls) << c.filter;
    }
    // A filter follows new QSOs, and removing it shows them all.
    proxy->setCallFilter(QStringLiteral("abc"));
    // With the filter abc, K1ABC and the new N1ABC are shown and W1ABD is not, which makes two.
    // Without a filter it is the three first calls and the new one, four.
    logQso(*log, QStringLiteral("N1ABC"));
    EXPECT_EQ(proxy->rowCount(), 2);
    proxy->removeFilters();
    EXPECT_EQ(proxy->rowCount(), 4);
    settle();
}

// A painted cell asks for its roles at once: each answer is the one the role alone gets, from
// the model and from the filtered table over it, and no answer of an earlier cell is left.
TEST_F(LogTableModelTest, ACellsRolesAskedAtOnceAnswerAsEachAlone)
{
    // The two empty arguments are info and zone; the last one gives this QSO, and no other, a note
    // and thereby a tool tip.
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), {}, {}, QStringLiteral("a note"));
    logQso(*log, QStringLiteral("W2XY"));
    logQso(*log, QStringLiteral("K1ABD"));
    attach();
    // Leaves K1ABD and K1ABC and hides W2XY between them, so rows of the proxy and rows of the
    // model no longer have the same numbers.
    proxy->setCallFilter(QStringLiteral("k1"));
    ASSERT_EQ(proxy->rowCount(), 2);
    const int roles[] = {Qt::DisplayRole,    Qt::EditRole,       Qt::CheckStateRole,    Qt::ToolTipRole,
                         Qt::FontRole,       Qt::DecorationRole, Qt::TextAlignmentRole, Qt::ForegroundRole,
                         Qt::BackgroundRole, Qt::SizeHintRole};
    // Counters that prove the comparison met real answers: two models that both returned nothing
    // would agree as well.
    int tips = 0, boxes = 0;
    for (const QAbstractItemModel* m : {static_cast<const QAbstractItemModel*>(model.get()),
                                        static_cast<const QAbstractItemModel*>(proxy.get())}) {
        for (int row = 0; row <= m->rowCount(); ++row) // the last one is past the rows
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex index = m->index(row, c);
                // Made anew for each cell, and every role is filled with a wrong value first. A
                // multiData() that skips a role instead of clearing it leaves "stale" behind and
                // fails the comparison with data().
                std::vector<QModelRoleData> asked;
                for (int role : roles) {
                    asked.emplace_back(role);
                    asked.back().setData(QStringLiteral("stale"));
                }
                m->multiData(index, asked);
                for (const QModelRoleData& d : asked) {
                    EXPECT_EQ(d.data(), m->data(index, d.role()))
                        << row << " " << c << " " << d.role() << " " << d.data().toString().toStdString();
                    // The condition is a bool added as 0 or 1.
                    tips += d.role() == Qt::ToolTipRole && !d.data().toString().isEmpty();
                    boxes += d.role() == Qt::CheckStateRole && d.data().isValid();
                }
            }
    }
    // The notes' tip of K1ABC in both, and the rover box of each row shown.
    EXPECT_EQ(tips, 2);
    // Three rows of the model plus two of the filtered table. The row past the end must add none.
    EXPECT_EQ(boxes, 5);
    EXPECT_EQ(callAt(*proxy, 1), QStringLiteral("K1ABC"));
    settle();
}

// Row 0 is W2XY, the newest QSO, and row 1 is K1ABC. Each step counts the peers' messages since
// the clear below, so the expected size stays at 1 after the first edit: the later edits are
// unchanged, held back or refused.
TEST_F(LogTableModelTest, OneEditedCellIsStoredBroadcastOnceAndRescoredAtAnyLogSize)
{
    // Larger than the threshold the old program used to skip the rescore at.
    UserDefaults::standard().setInteger(QStringLiteral("AutoRebuildChecksheetsThreshold"), 1);
    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("W2XY"));
    attach();
    // Empties the record so that the size below counts the messages of the edits alone.
    peers->changed.clear();
    const int call = model->columnForIdentifier(QStringLiteral("call"));

    // The newest QSO becomes a dupe of the first one: only a rescore can tell.
    ASSERT_TRUE(model->setData(model->index(0, call), QStringLiteral("k1abc")));
    ASSERT_EQ(peers->changed.size(), 1);
    // The text was typed in lower case; what is stored and sent is in upper case.
    EXPECT_EQ(peers->changed.first().receivedExchange.call(), QStringLiteral("K1ABC"));
    // Both QSOs are on 40 in CW, so after the edit they have the same dupe key, K1ABC#40#CW, and
    // the later one is the dupe.
    EXPECT_TRUE(log->persistentQsos().last().isDuplicateQso());
    EXPECT_EQ(
        model->data(model->index(0, model->columnForIdentifier(QStringLiteral("isDuplicateQso")))).toString(),
        QStringLiteral("✔"));

    // The same text again changes nothing and sends nothing.
    EXPECT_FALSE(model->setData(model->index(0, call), QStringLiteral("K1ABC")));
    // Still the one message of the first edit, as setData() returned false for a text equal to the
    // stored one.
    EXPECT_EQ(peers->changed.size(), 1);

    // With several rows selected the edit is stored but not sent.
    model->setBroadcastGate([] { return false; });
    const int notes = model->columnForIdentifier(QStringLiteral("notes"));
    // Returns true although nothing is sent: the gate decides about the broadcast, not about
    // storing.
    ASSERT_TRUE(model->setData(model->index(1, notes), QStringLiteral("QRM")));
    EXPECT_EQ(peers->changed.size(), 1);
    EXPECT_EQ(log->persistentQsos().first().notes, QStringLiteral("QRM"));

    // A text the store cannot hold is refused with a message and changes nothing.
    EXPECT_FALSE(model->setData(model->index(1, call), QStringLiteral("K^1")));
    EXPECT_EQ(log->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1ABC"));
    // Exactly one error for the whole test, so the earlier edits raised none, the unchanged text
    // included.
    EXPECT_EQ(profile.alerts().errors.size(), 1);

    // Cells without an attribute to write are read-only.
    EXPECT_FALSE(model->flags(model->index(0, model->columnForIdentifier(QStringLiteral("band")))) &
                 Qt::ItemIsEditable);
    settle();
}

// The changes a model announces, one line each: "insert 3-3", "change 2-2", "remove 1-2", "reset".
void recordChanges(const QAbstractItemModel& m, QStringList& changes)
{
    // Insert and remove signals have the same arguments, so one builder makes both receivers. The
    // word is captured by value and the list by reference, which means the list has to exist for
    // as long as the model can announce something.
    auto rows = [&changes](const char* what) {
        return [&changes, what](const QModelIndex&, int first, int last) {
            changes << QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
        };
    };
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, rows("insert"));
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, rows("remove"));
    // Takes the rows of the two corners and ignores the columns, so a change of one cell and a
    // change of a whole row give the same line.
    QObject::connect(&m, &QAbstractItemModel::dataChanged,
                     [&changes](const QModelIndex& a, const QModelIndex& b) {
                         changes << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
                     });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&changes] { changes << QStringLiteral("reset"); });
}

// Adds a second proxy with a filter, a model tester on each of the three models and a record of
// the source model's signals. The tests compare that record after every step, and then the whole
// table with the log.
class LogTableChangesTest : public LogTableModelTest {
protected:
    using Tester = QAbstractItemModelTester;
    // Takes the place of attach(). The testers check each announcement against the state of their
    // model and end the program at the first contradiction, so a wrong insert or remove fails here
    // even if the final rows look right.
    void attachWithTesters()
    {
        attach();
        // A second proxy over the same model; the first stays unfiltered, so both ways of
        // following a change are compared at each step.
        filtered = std::make_unique<LogTableProxy>();
        filtered->setSourceModel(model.get());
        filtered->setCallFilter(QStringLiteral("1"));
        for (QAbstractItemModel* m :
             {static_cast<QAbstractItemModel*>(model.get()), static_cast<QAbstractItemModel*>(proxy.get()),
              static_cast<QAbstractItemModel*>(filtered.get())})
            testers.push_back(std::make_unique<Tester>(m, Tester::FailureReportingMode::Fatal));
        recordChanges(*model, changes);
    }
    // The table shows the log's QSOs newest first, whole and filtered.
    void expectTableFollowsLog(const char* step)
    {
        // The assertions leave just this helper when they fail, not the test that called it, so
        // the step's name is added to each message.
        const QList<PersistentQso>& qsos = log->persistentQsos();
        ASSERT_EQ(model->rowCount(), qsos.size()) << step;
        ASSERT_EQ(proxy->rowCount(), qsos.size()) << step;
        QStringList withOne;
        for (int row = 0; row < model->rowCount(); ++row) {
            // Turns a table row into an index of the list, which is oldest first: with five QSOs,
            // row 0 is index 4 and row 4 is index 0.
            const PersistentQso& q = qsos.at(qsos.size() - 1 - row);
            ASSERT_TRUE(model->qsoAtRow(row)) << step << row;
            EXPECT_EQ(model->qsoAtRow(row)->identifier, q.identifier) << step << row;
            EXPECT_EQ(callAt(*proxy, row), q.receivedExchange.call()) << step << row;
            // The shown text is compared with one computed from the QSO now, so a rescored QSO
            // whose row was not refreshed would be seen if the cell were remembered.
            EXPECT_EQ(cellAt(row, "isDuplicateQso"),
                      LogTableModel::cellText(q, QStringLiteral("isDuplicateQso")))
                << step << row;
            if (q.receivedExchange.call().contains(u'1'))
                withOne << q.receivedExchange.call();
        }
        // Compares order as well as content, since both lists are built from the top row down.
        QStringList shown;
        for (int row = 0; row < filtered->rowCount(); ++row)
            shown << callAt(*filtered, row);
        EXPECT_EQ(shown, withOne) << step;
    }
    // Reads the source model, so the row is not affected by a filter.
    QString cellAt(int row, const char* column)
    {
        return model->data(model->index(row, model->columnForIdentifier(QString::fromLatin1(column))))
            .toString();
    }
    // Returns the oldest QSO with the call, or -1 when there is none. The steps call it when they
    // run, because the rows do not exist yet when the table of steps is built.
    qint64 rowIdOf(const QString& call) const
    {
        for (const PersistentQso& q : log->persistentQsos())
            if (q.receivedExchange.call() == call)
                return q.rowId;
        return -1;
    }
    // Has the band and mode that logQso() uses by default. Under the test rules the dupe key is
    // then decided by the call alone, while the time decides the row.
    TransientQso peerQso(const QString& call, const QDateTime& when) const
    {
        TransientQso q;
        q.receivedExchange.setCall(call);
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.setTransmitFrequency(frequencyForBand(40));
        q.timeStamp = when;
        q.stationName = QStringLiteral("Station B");
        return q;
    }

    std::unique_ptr<LogTableProxy> filtered;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers; // go before the models
    QStringList changes;
};

TEST_F(LogTableChangesTest, EveryChangeOfTheLogReachesItsRowsAndOnlyANewListResets)
{
    attachWithTesters();
    // The time of the first QSO to be logged. The five calls follow one second apart, so DL1ZZ is
    // at t0 + 2 s.
    const QDateTime t0 = profile.clock().now();
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    QLError error;
    // A step's expected lines are in the order the signals arrive, and each row number is the one
    // valid at that signal, after the changes before it.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList changes; // of the model, rows newest first
    };
    // The steps build on each other and cannot be reordered. After the first, the rows are F5XX,
    // N1ABC, DL1ZZ, W2XY, K1ABC; the peer's QSO at t0 + 1.5 s belongs between DL1ZZ and W2XY,
    // which is row 3.
    const Step steps[] = {
        {"logged in time order: each on top",
         [&] {
             for (const char* call : {"K1ABC", "W2XY", "DL1ZZ", "N1ABC", "F5XX"})
                 logQso(*log, QString::fromLatin1(call));
         },
         {"insert 0-0", "insert 0-0", "insert 0-0", "insert 0-0", "insert 0-0"}},
        // Older than DL1ZZ, which it makes a dupe: a row inserted below it, both rows rescored.
        {"a peer's older QSO in the middle",
         [&] { ASSERT_TRUE(log->addPeerQso(peerQso(QStringLiteral("DL1ZZ"), t0.addMSecs(1500)), &error)); },
         {"insert 3-3", "change 3-3", "change 2-2"}},
        {"an edited cell: its row, and the row the rescore frees of its dupe",
         [&] { ASSERT_TRUE(model->setData(model->index(3, model->columnForIdentifier("call")), "dl2zz")); },
         {"change 3-3", "change 2-2"}},
        {"the last QSO corrected from the entry line",
         [&] {
             run->qso().receivedExchange.setCall(QStringLiteral("F5XY"));
             positionOf(log)->correctLastQso();
         },
         {"change 0-0"}},
        {"two non-adjacent QSOs deleted",
         [&] {
             // N1ABC is in row 1 and W2XY in row 4. Once row 1 is gone W2XY has moved up to row 3,
             // hence the second line. The order of the ids given does not matter.
             ASSERT_TRUE(log->deleteSelectedQsos({rowIdOf("W2XY"), rowIdOf("N1ABC")}));
         },
         {"remove 1-1", "remove 3-3"}},
        {"two adjacent QSOs deleted: one removal",
         [&] {
             // The two stand in rows 1 and 2 below F5XY, so one signal can cover both.
             ASSERT_TRUE(log->deleteSelectedQsos({rowIdOf("DL1ZZ"), rowIdOf("DL2ZZ")}));
         },
         {"remove 1-2"}},
        {"the station's last QSO taken back", [&] { ASSERT_TRUE(positionOf(log)->deleteLastQso()); }, {"remove 0-0"}},
        {"the log emptied", [&] { ASSERT_TRUE(log->doTruncateLog()); }, {"reset"}},
        {"the log replaced",
         [&] {
             LogContents contents{log->category(), log->contestEvent(), log->me(),
                                  log->summary(),  log->operators(),    {}, {}};
             for (const char* call : {"G3AAA", "I1BBB", "JA1CCC"}) {
                 PersistentQso q;
                 // Assigns the TransientQso part alone; what PersistentQso adds keeps its
                 // defaults. The list's size is the offset in seconds, so the three QSOs are at
                 // t0, t0 + 1 and t0 + 2.
                 static_cast<TransientQso&>(q) =
                     peerQso(QString::fromLatin1(call), t0.addSecs(contents.qsos.size()));
                 // Prepending hands the list over newest first, opposite to the log's own order,
                 // so the log must sort it by time.
                 contents.qsos.prepend(q); // any order
             }
             ASSERT_TRUE(log->replaceContents(contents, &error)) << error.description.toStdString();
         },
         {"reset"}},
    };
    for (const Step& step : steps) {
        // Cleared before each step so that a line belongs to the step that caused it; settling
        // afterwards keeps a late signal from being counted to the next one.
        changes.clear();
        step.act();
        settle();
        EXPECT_EQ(changes, step.changes) << step.what;
        expectTableFollowsLog(step.what);
    }
    // G3AAA has the earliest time of the replaced log and must be in the bottom row.
    EXPECT_EQ(cellAt(2, "call"), QStringLiteral("G3AAA"));
    // Two, two and one QSOs from the three deleting steps. Emptying and replacing the log told the
    // peers of no deletion.
    EXPECT_EQ(peers->deleted.size(), 5);
}

TEST_F(LogTableChangesTest, ARoverMarkOnEarlierQsosReachesTheirRows)
{
    // The settings are copied into the rules when a log is made. The fixture's first log already
    // exists, so a second one is needed, in a file of its own and before the models are attached.
    rulesTemplate->rovers = true;
    rulesTemplate->counties = true;
    rulesTemplate->entryTags = {0, 2};
    log = newLog(QStringLiteral("rover.ql-binary"));
    attachWithTesters();
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), QStringLiteral("AAA"));
    logQso(*log, QStringLiteral("W2XY"), 40, QStringLiteral("CW"), QStringLiteral("AAA"));
    EXPECT_EQ(cellAt(1, "rover"), QString());
    changes.clear();
    // From another county: a rover, and so is the earlier K1ABC.
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), QStringLiteral("BBB"));
    // The change comes before the insertion. At that moment W2XY is row 0 and the earlier K1ABC
    // row 1; after the insertion K1ABC is row 2, which the next check reads.
    EXPECT_EQ(changes, (QStringList{"change 1-1", "insert 0-0"}));
    EXPECT_EQ(cellAt(2, "rover"),
              LogTableModel::cellText(log->persistentQsos().first(), QStringLiteral("rover")));
    EXPECT_TRUE(log->persistentQsos().first().isRover());
    expectTableFollowsLog("rover");
    settle();
}

// Each editable column shows the text it writes, read from the QSO in place: showing every cell of
// a row copies no QSO, and exactly the exchange columns and the notes are editable texts.
TEST(LogTableCells, EditableColumnsShowTheirTextsInPlace)
{
    struct Case {
        const char* id;
        bool sent;
        Exchange::Field field;
    };
    const Case cases[] = {
        {"call", false, Exchange::Call},         {"RST", false, Exchange::Report},
        {"serial", false, Exchange::Serial},     {"zone", false, Exchange::Zone},
        {"info", false, Exchange::Info},         {"precedence", false, Exchange::Precedence},
        {"check", false, Exchange::Check},       {"name", false, Exchange::Name},
        {"power", false, Exchange::Power},       {"clubStatus", false, Exchange::ClubStatus},
        {"clubName", false, Exchange::ClubName}, {"grid", false, Exchange::Grid},
        {"sentReport", true, Exchange::Report},  {"sentSerial", true, Exchange::Serial},
    };
    PersistentQso q(QDateTime(QDate(2026, 12, 12), QTime(1, 2, 3), Qt::UTC));
    // Every field gets a text that names its side and number, such as r3 and s3, so a column that
    // reads the wrong field or the wrong exchange shows a different text.
    for (int f = 0; f < Exchange::kFieldCount; ++f) {
        q.receivedExchange.setText(Exchange::Field(f), QStringLiteral("r%1").arg(f));
        q.sentExchange.setText(Exchange::Field(f), QStringLiteral("s%1").arg(f));
    }
    q.notes = QStringLiteral("a note");
    // Read after the QSO is filled, so that copies made in the preparation do not count.
    const quint64 copies = TransientQso::copiesMade();
    for (const Case& c : cases) {
        EXPECT_EQ(LogTableModel::cellText(q, QLatin1String(c.id)),
                  (c.sent ? q.sentExchange : q.receivedExchange).text(c.field))
            << c.id;
        EXPECT_TRUE(LogTableModel::isEditableIdentifier(QLatin1String(c.id))) << c.id;
    }
    EXPECT_EQ(LogTableModel::cellText(q, QStringLiteral("notes")), q.notes);
    EXPECT_TRUE(LogTableModel::isEditableIdentifier(QStringLiteral("notes")));
    int editable = 0;
    for (const QString& id : LogTableColumns::identifiers()) {
        // The text is dropped on purpose: the call is here for the copy counter, which must also
        // stay unchanged for columns that are not editable.
        LogTableModel::cellText(q, id);
        editable += LogTableModel::isEditableIdentifier(id) ? 1 : 0;
    }
    // Fourteen exchange columns in the table above and the notes make fifteen.
    EXPECT_EQ(editable, int(std::size(cases)) + 1) << "the exchange columns and the notes, no other";
    EXPECT_FALSE(LogTableModel::isEditableIdentifier(QStringLiteral("timeStamp")));
    EXPECT_FALSE(LogTableModel::isEditableIdentifier(QString()));
    EXPECT_EQ(TransientQso::copiesMade(), copies) << "no cell copies its QSO";
}

TEST(LogTableColumns, RulesDecideTheContestColumnsAndTheCheckTitle)
{
    struct Case {
        const char* contest;
        QList<int> tags;
        bool checkIsAge;
        const char* column;
        bool shown;
        const char* checkTitle;
    };
    // Pairs that differ in one thing show what decides: for the title, "Field Day" in the name
    // wins over checkIsAge, which gives Age in other contests. Tag 1 shows the zone, 5 the check,
    // 3 the serial and 12 the grid.
    const Case cases[] = {
        {"CQ World Wide DX Contest CW", {0, 1}, false, "zone", true, "Check"},
        {"General Logging", {0}, false, "zone", false, "Check"},
        {"ARRL Field Day", {0, 5, 2}, false, "check", true, "Class"},
        {"Winter Field Day", {0, 5, 2}, true, "check", true, "Class"},
        {"ARRL 10 Meter Contest", {0, 5}, true, "check", true, "Age"},
        {"Some Sprint", {0, 3, 6, 2}, false, "serial", true, "Check"},
        {"Some Sprint", {0, 3, 6, 2}, false, "grid", false, "Check"},
        {"VHF Test", {0, 12}, false, "grid", true, "Check"},
        {"VHF Test", {0, 12}, false, "rover", false, "Check"},
    };
    for (const Case& c : cases) {
        LogTableRules r;
        r.contestName = QString::fromLatin1(c.contest);
        r.activeQsoEntryFieldTags = c.tags;
        r.checkIsAge = c.checkIsAge;
        EXPECT_EQ(LogTableColumns::ruleShows(QString::fromLatin1(c.column), r), c.shown)
            << c.contest << c.column;
        EXPECT_EQ(LogTableColumns::checkTitle(r), QString::fromLatin1(c.checkTitle)) << c.contest;
    }
    LogTableRules zones;
    // One flag must switch on the one column that belongs to it and leave the country column
    // hidden.
    zones.hasMultipliers[5] = true;
    EXPECT_TRUE(LogTableColumns::ruleShows(QStringLiteral("isZoneMultiplier"), zones));
    EXPECT_FALSE(LogTableColumns::ruleShows(QStringLiteral("isCountryMultiplier"), zones));

    // Thirteen menu tags name columns; 1, 4, 6, 9, 10, 13, 14 and 17 name none.
    EXPECT_EQ(LogTableColumns::menuTags().size(), 13);
    for (int tag : LogTableColumns::menuTags())
        EXPECT_FALSE(LogTableColumns::identifierForMenuTag(tag).isEmpty()) << tag;
    for (int tag : {1, 4, 6, 9, 10, 13, 14, 17})
        EXPECT_TRUE(LogTableColumns::identifierForMenuTag(tag).isEmpty()) << tag;
    // Menu tags and entry field tags are separate numberings: 12 is txfreq here and showed the
    // grid column in the cases above.
    EXPECT_EQ(LogTableColumns::identifierForMenuTag(12), QStringLiteral("txfreq"));
}

} // namespace
