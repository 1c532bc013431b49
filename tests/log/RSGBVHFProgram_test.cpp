// RSGB VHF contests in the running program: QSOs typed into the run line of a real log, the
// score kept by the log as each one is logged (the square bonus reads the counted QSOs, the
// jubilee bonus the log's own call).
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "ui/contest/ContestChooserWindow.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/Score.h"
#include "entry/QsoEntryController.h"
#include "model/EntryFieldTags.h"
#include "model/QLLocation.h"
#include "ui/MenuRouter.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "LogProgramTest.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

qint64 km(const QString& own, const QString& theirs)
{
    return qint64(std::trunc(QLLocation(theirs).arcLengthFromLocation(QLLocation(own)) / 1000.0)) + 1;
}

class RSGBVHFProgramTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("G4ABC"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), QStringLiteral("G4ABC"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("IO91WM"));
        startProgram(QDateTime(QDate(2026, 11, 7), QTime(12, 0, 0), Qt::UTC));
    }
    void TearDown() override
    {
        LogDocumentController::shared().setWindowFactory(nullptr);
        stopProgram();
        ContestInformation::destroyForTesting();
    }

    // A new log of the contest made with File › New Log and the contest picked in the chooser,
    // with the clock in its contest period.
    LogWindow* open(const QString& contest)
    {
        return inPeriod(newLogThroughChooser(contest, dir.filePath(contest)));
    }
    // A log of a contest the chooser no longer offers, saved before and opened by name.
    LogWindow* openSaved(const QString& contest)
    {
        const QString file = dir.filePath(contest + QStringLiteral(".ql-binary"));
        if (!saveAndReopen(file, contest))
            return nullptr;
        return inPeriod(LogWindow::current());
    }
    LogWindow* inPeriod(LogWindow* w)
    {
        if (w && w->log()->contestEvent().startDate.isValid())
            profile.clock().setNow(w->log()->contestEvent().startDate.addSecs(600));
        return w;
    }
    // Types the call, serial and (when the line has one) grid of a QSO on the band and logs it.
    void type(LogWindow* w, quint64 hz, const QString& call, const QString& grid)
    {
        QsoEntryLineView* run = w->entryLines()->runLine();
        positionOf(w->log())->entryControllerForRun()->qso().setTransmitFrequency(hz);
        QTest::keyClicks(run->field(EntryField::Call), call);
        QTest::keyClicks(run->field(EntryField::Serial), QStringLiteral("5"));
        if (run->field(EntryField::Grid) && run->field(EntryField::Grid)->isVisible()) {
            run->field(EntryField::Grid)->clear();
            QTest::keyClicks(run->field(EntryField::Grid), grid);
        }
        positionOf(w->log())->logIt();
        profile.clock().advance(60);
        LogFixtureBase::settle();
    }

    ContestKit::KitCountries countries;
    QTemporaryDir dir;
};

TEST_F(RSGBVHFProgramTest, UkacSquareBonusFollowsEachLoggedQso)
{
    LogWindow* w = open(QStringLiteral("RSGB 2m UK Activity Contest"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->log()->sentCall(), QStringLiteral("G4ABC"));
    const QString own = QStringLiteral("IO91WM");
    const qint64 near = km(own, QStringLiteral("IO91XX"));
    const qint64 far = km(own, QStringLiteral("JO01AB"));
    const struct {
        const char* call;
        const char* grid;
        qint64 total; // after this QSO
    } steps[] = {
        {"G0XYZ", "IO91WM", 1 + 500},
        {"G3XYZ", "IO91XX", 1 + near + 500},
        {"G4XYZ", "JO01AB", 1 + near + far + 1000},
        {"G0XYZ", "JO02AA", 1 + near + far + 1000}, // a dupe adds no square
        {"F5XYZ", "JN18EU", 1 + near + far + km(own, QStringLiteral("JN18EU")) + 1500},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.call);
        type(w, 144300000, QString::fromLatin1(s.call), QString::fromLatin1(s.grid));
        EXPECT_EQ(qint64(w->log()->score()->totalScore()), s.total);
    }
    EXPECT_EQ(w->log()->qsoCount(), 5);
    EXPECT_TRUE(w->log()->persistentQsos().at(3).isDuplicateQso());
}

TEST_F(RSGBVHFProgramTest, JubileeStationEarnsItsBonusOnce)
{
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("2Q0ABC"));
    UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), QStringLiteral("2Q0ABC"));
    LogWindow* w = openSaved(QStringLiteral("RSGB Platinum Jubilee HF CW"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->log()->sentCall(), QStringLiteral("2Q0ABC"));
    const struct {
        quint64 hz;
        const char* call;
        quint64 total;
    } steps[] = {
        {3550000, "G4XYZ", 1 + 5}, {3551000, "GB70XYZ", 6 + 5}, {7030000, "G4XYZ", 7 + 5}, {7031000, "G4XYZ", 7 + 5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.call);
        type(w, s.hz, QString::fromLatin1(s.call), {});
        EXPECT_EQ(w->log()->score()->totalScore(), s.total);
    }
}

} // namespace
