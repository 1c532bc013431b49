// RSGB HF contests in the running program: QSOs typed into the run line of a real log, the
// score kept by the log as each one is logged (the bonus contests read the counted QSOs).
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "ui/contest/ContestChooserWindow.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/Score.h"
#include "entry/QsoEntryController.h"
#include "model/EntryFieldTags.h"
#include "ui/MenuRouter.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "LogProgramTest.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

class RSGBHFProgramTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("G4XYZ"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), QStringLiteral("G4XYZ"));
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
        LogWindow* w = newLogThroughChooser(contest, dir.filePath(contest));
        if (w && w->log()->contestEvent().startDate.isValid())
            profile.clock().setNow(w->log()->contestEvent().startDate.addSecs(600));
        return w;
    }
    // Types the call and the info of a QSO on the band and logs it.
    void type(LogWindow* w, quint64 hz, const QString& call, const QString& info)
    {
        QsoEntryLineView* run = w->entryLines()->runLine();
        positionOf(w->log())->entryControllerForRun()->qso().setTransmitFrequency(hz);
        QTest::keyClicks(run->field(EntryField::Call), call);
        if (run->field(EntryField::Serial))
            QTest::keyClicks(run->field(EntryField::Serial), QStringLiteral("5"));
        if (run->field(EntryField::Info)) {
            run->field(EntryField::Info)->clear();
            QTest::keyClicks(run->field(EntryField::Info), info);
        }
        positionOf(w->log())->logIt();
        profile.clock().advance(60);
        LogFixtureBase::settle();
    }

    ContestKit::KitCountries countries;
    QTemporaryDir dir;
};

TEST_F(RSGBHFProgramTest, CommonwealthBonusFollowsEachLoggedQso)
{
    LogWindow* w = open(QStringLiteral("RSGB Commonwealth Contest"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->log()->sentCall(), QStringLiteral("G4XYZ"));
    const struct {
        quint64 hz;
        const char* call;
        const char* info;
        quint64 total; // after this QSO
    } steps[] = {
        {14025000, "VK3AAA", "--", 10 + 20},  {14026000, "VK3BBB", "--", 20 + 40},
        {14027000, "VK3CCC", "--", 30 + 60},  {14028000, "VK3DDD", "--", 40 + 60},
        {7025000, "VK3AAA", "--", 50 + 80},   {14029000, "G3ABC", "HQ", 55 + 100},
        {14030000, "G3XYZ", "--", 55 + 120},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.call);
        type(w, s.hz, QString::fromLatin1(s.call), QString::fromLatin1(s.info));
        EXPECT_EQ(w->log()->score()->totalScore(), s.total);
    }
    EXPECT_EQ(w->log()->qsoCount(), 7);
}

TEST_F(RSGBHFProgramTest, RSGB160BonusFollowsEachLoggedQso)
{
    LogWindow* w = open(QStringLiteral("RSGB 160m Contest"));
    ASSERT_TRUE(w);
    const struct {
        const char* call;
        const char* info;
        quint64 total;
    } steps[] = {
        {"G3ABC", "AB", 2 + 5}, {"G3XYZ", "AB", 4 + 5}, {"GM3ABC", "NR", 6 + 10}, {"DL1ABC", "--", 8 + 15},
        {"DL2ABC", "--", 10 + 15},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.call);
        type(w, 1830000, QString::fromLatin1(s.call), QString::fromLatin1(s.info));
        EXPECT_EQ(w->log()->score()->totalScore(), s.total);
    }
}

} // namespace
