// A QSO party in the running program: QSOs typed into the run line of a real log, and a QSO's
// county corrected in the log table as an operator does it (F2 on the cell, the county, Return).
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/LogStore.h"
#include "model/EntryFieldTags.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogTableModel.h"
#include "ui/log/LogWindow.h"
#include "LogProgramTest.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

class QsoPartyProgramTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
        startProgram(QDateTime(QDate(2026, 4, 4), QTime(18, 0, 0), Qt::UTC));
    }
    void TearDown() override
    {
        stopProgram();
        ContestInformation::destroyForTesting();
    }

    // A new West Virginia log from Massachusetts, in its contest period.
    LogWindow* openWestVirginia()
    {
        LogWindow* w = newLogThroughChooser(QStringLiteral("West Virginia QSO Party Outside West Virginia"),
                                            dir.filePath(QStringLiteral("wv.ql-binary")));
        if (!w)
            return nullptr;
        Log& log = *w->log();
        Exchange sent = log.category().sentExchange;
        sent.setCall(QStringLiteral("W1XYZ"));
        sent.setInfo(QStringLiteral("MA"));
        QLError error;
        EXPECT_TRUE(log.setCategorySentExchange(sent, &error)) << error.recoverySuggestion.toStdString();
        ContestEvent event = log.contestEvent();
        event.startDate = profile.clock().now().addSecs(-3600);
        event.duration = 30 * 3600;
        EXPECT_TRUE(log.setContestEvent(event, &error)) << error.recoverySuggestion.toStdString();
        return w;
    }
    // Types the call and the county of a QSO on the band and logs it with Return.
    void type(LogWindow* w, quint64 hz, const QString& call, const QString& county)
    {
        QsoEntryLineView* run = w->entryLines()->runLine();
        positionOf(w->log())->entryControllerForRun()->qso().setTransmitFrequency(hz);
        QsoEntryTextField* callField = run->field(EntryField::Call);
        callField->setFocus();
        QTest::keyClicks(callField, call);
        QsoEntryTextField* info = run->field(EntryField::Info);
        ASSERT_TRUE(info);
        info->setFocus();
        info->selectAll();
        QTest::keyClicks(info, county);
        QTest::keyClick(info, Qt::Key_Return);
        profile.clock().advance(60);
        LogFixtureBase::settle();
    }
    // Corrects the county of a table row: the cell is clicked, F2 opens it, the new county
    // replaces the selected text and Return stores it.
    void correctCounty(LogWindow* w, int row, const QString& county)
    {
        QTableView* table = w->qsoTableView();
        const int column = w->tableModel()->columnForIdentifier(QStringLiteral("info"));
        table->setColumnHidden(column, false);
        const QModelIndex cell = table->model()->index(row, column);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QTest::keyClick(table, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "F2 opens the cell";
        editor->selectAll();
        QTest::keyClicks(editor, county);
        QTest::keyClick(editor, Qt::Key_Return);
        LogFixtureBase::settle();
    }
    static QList<bool> roverMarks(const QList<PersistentQso>& qsos)
    {
        QList<bool> marks;
        for (const PersistentQso& q : qsos)
            marks.append(q.isRover());
        return marks;
    }

    ContestKit::KitCountries countries;
    QTemporaryDir dir;
};

// Two QSOs with W8YYY from Monongalia; the newer one's county corrected to Marion marks that
// QSO a rover's and no other, in the window, in the file and after a rescore.
TEST_F(QsoPartyProgramTest, CorrectingOneQsosCountyMarksOnlyThatQso)
{
    LogWindow* w = openWestVirginia();
    ASSERT_TRUE(w);
    Log* log = w->log();
    type(w, 14025000, QStringLiteral("W8YYY"), QStringLiteral("MON"));
    type(w, 7025000, QStringLiteral("W8YYY"), QStringLiteral("MON"));
    type(w, 14026000, QStringLiteral("K8ABC"), QStringLiteral("MAR"));
    ASSERT_EQ(log->qsoCount(), 3);
    EXPECT_EQ(roverMarks(log->persistentQsos()), (QList<bool>{false, false, false}));

    correctCounty(w, 1, QStringLiteral("MAR")); // newest first: the 40 m QSO
    ASSERT_EQ(log->persistentQsos().at(1).receivedExchange.info(), QStringLiteral("MAR"));
    EXPECT_EQ(roverMarks(log->persistentQsos()), (QList<bool>{false, true, false}));
    QAbstractItemModel* shown = w->qsoTableView()->model();
    const int rover = w->tableModel()->columnForIdentifier(QStringLiteral("rover"));
    EXPECT_EQ(shown->data(shown->index(1, rover), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(shown->data(shown->index(2, rover), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    QList<PersistentQso> stored;
    QLError error;
    ASSERT_TRUE(log->store().loadQsos(stored, &error));
    EXPECT_EQ(roverMarks(stored), (QList<bool>{false, true, false}));
    log->rescoreLog();
    EXPECT_EQ(roverMarks(log->persistentQsos()), (QList<bool>{false, true, false})) << "a rescore keeps it so";
}

// An Enter in the real window's lines logs through one road, each stored QSO built once: at
// most one copy of a QSO before each INSERT, counted from the key. The table: the run line,
// the pounce line, a county line (one QSO per county) and a dupe (stored, marked).
TEST_F(QsoPartyProgramTest, AnEnterStoresEachQsoWithOneCopyBeforeItsInsert)
{
    // One radio: a QSO of the pounce line is marked pounce.
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 1);
    LogWindow* w = openWestVirginia();
    ASSERT_TRUE(w);
    Log* log = w->log();
    struct Case {
        const char* name;
        bool pounce;
        quint64 hz;
        const char* call;
        const char* county;
        QStringList storedCounties;
        bool dupe;
    };
    const Case cases[] = {
        {"run line", false, 14025000, "K8ABC", "MON", {"MON"}, false},
        {"pounce line", true, 14030000, "W8YYY", "MAR", {"MAR"}, false},
        {"county line", false, 7025000, "W8ZZZ", "MON/MAR", {"MON", "MAR"}, false},
        {"dupe", false, 14025000, "K8ABC", "MON", {"MON"}, true},
    };
    QList<quint64> copiesAtInsert;
    LogStore::setInsertObserverForTesting(
        [&copiesAtInsert](const PersistentQso&) { copiesAtInsert.append(TransientQso::copiesMade()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QsoEntryLineView* line = c.pounce ? w->entryLines()->pounceLine() : w->entryLines()->runLine();
        OperatingPosition* position = positionOf(log);
        (c.pounce ? position->entryControllerForPounce() : position->entryControllerForRun())
            ->qso()
            .setTransmitFrequency(c.hz);
        QsoEntryTextField* callField = line->field(EntryField::Call);
        callField->setFocus();
        QTest::keyClicks(callField, QString::fromLatin1(c.call));
        QsoEntryTextField* info = line->field(EntryField::Info);
        ASSERT_TRUE(info);
        info->setFocus();
        info->selectAll();
        QTest::keyClicks(info, QString::fromLatin1(c.county));
        ASSERT_EQ(position->keyboardFocus(), c.pounce ? 1 : 0);
        // What the typing set going (the focus the line asked for, the status) is done first.
        LogFixtureBase::settle();

        const int before = log->qsoCount();
        copiesAtInsert.clear();
        const quint64 copiesBefore = TransientQso::copiesMade();
        QTest::keyClick(info, Qt::Key_Return);
        ASSERT_EQ(copiesAtInsert.size(), c.storedCounties.size());
        quint64 previous = copiesBefore;
        for (quint64 atInsert : std::as_const(copiesAtInsert)) {
            EXPECT_LE(atInsert - previous, 1u);
            previous = atInsert;
        }
        profile.clock().advance(60);
        LogFixtureBase::settle();

        ASSERT_EQ(log->qsoCount(), before + c.storedCounties.size());
        EXPECT_TRUE(info->text().isEmpty());
        QStringList counties;
        for (const PersistentQso& q : log->persistentQsos().mid(before)) {
            EXPECT_EQ(q.receivedExchange.call(), QString::fromLatin1(c.call));
            EXPECT_EQ(q.isPounceQso(), c.pounce);
            EXPECT_EQ(q.isDuplicateQso(), c.dupe);
            counties.append(q.receivedExchange.info());
        }
        EXPECT_EQ(counties, c.storedCounties);
    }
    LogStore::setInsertObserverForTesting(nullptr);
}

} // namespace
