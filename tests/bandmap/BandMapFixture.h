#pragma once
// The band maps over a real log of the catalogue's contest classes, the shared country file
// read in place, and the program's clock replaced by a fake one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include "bandmap/ActivityController.h"
#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "entry/LogSession.h"
#include "log/LogContestRules.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"
#include "ui/preferences/PreferencesActivities.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

// A window as the store sees it, recording what it is told.
class RecordingView : public ActivityView {
public:
    bool visible = true;
    bool key = false;
    QString windowTitle;
    // One element per call, so the size counts publications and the last element is the latest.
    QList<QList<Activity>> shown;
    QList<Activity> selected;
    int deselections = 0;
    int frontings = 0;

    bool isVisible() const override { return visible; }
    bool isKey() const override { return key; }
    void show() override { visible = true; }
    void close() override { visible = false; }
    // Only counts; visible and key stay as the test set them.
    void orderFront() override { ++frontings; }
    QString title() const override { return windowTitle; }
    void setTitle(const QString& t) override { windowTitle = t; }
    void showActivities(const QList<Activity>& a) override { shown.append(a); }
    void selectActivity(const Activity& a) override { selected.append(a); }
    void deselectAll() override { ++deselections; }
};

// Always reports that its window can be shown, and keeps the band and list size of each update
// rather than the entries.
class RecordingPanadapter : public ActivityPanadapter {
public:
    QList<QPair<quint64, int>> updates; // band, size
    bool canShowPanadapterWindow() const override { return true; }
    void updateActivities(const QList<Activity>& a, quint64 band) override { updates.append({band, int(a.size())}); }
};

class BandMapFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed start time makes time stamps repeatable; a test moves time by setting this clock
        // again.
        clock.setNow(QDateTime(QDate(2026, 11, 28), QTime(12, 0), Qt::UTC));
        Clock::setShared(&clock);
        PreferencesActivities::registerDefaults();
        ActivityController::registerDefaults();
        ActivityController::resetAllForTesting();
        ContestInformation::sharedContestInformation(); // the catalogue names the rules classes
        // Reads the log at each call, so it follows whatever openLog last stored and gives null
        // before the first log is opened.
        ActivityController::environment().currentLog = [this] { return log.get(); };
        const QString cty = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
        // Without a readable country file the existing lookup stays in place and the tests still
        // run.
        if (!cty.isEmpty() && countries.loadDatabaseFromPath(cty)) {
            previousCountries = RulesServices::countries();
            // The lookup is built on the address of the fixture's own countries member, so it must
            // be replaced before that member goes.
            RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
            countriesSet = true;
        }
    }
    void TearDown() override
    {
        // Controllers are reset while the log, countries and fake clock still exist; the log is
        // closed next, and the clock is detached after both.
        ActivityController::resetAllForTesting();
        log.reset();
        if (countriesSet)
            RulesServices::setCountries(previousCountries);
        Clock::setShared(nullptr);
        drain();
    }

    static void drain()
    {
        // Several passes give events posted while handling earlier ones a turn, and the fixed
        // count means it cannot loop forever.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A new log of the catalogue's contest, in the temporary folder.
    bool openLog(const QString& contest = QStringLiteral("CQ World Wide DX Contest CW"))
    {
        LogEnvironment env;
        env.rulesFactory = &LogContestRules::fromCatalogue;
        env.stationName = [] { return QStringLiteral("Test"); };
        env.selectedOperatorCall = [] { return QStringLiteral("K1OP"); };
        QLError e;
        // The file is named after the contest, so a second call with the same contest uses the
        // same path. Error details are dropped; the caller only sees false when no log was made or
        // it is not stable.
        log.reset(Log::createNew(dir.filePath(contest + QStringLiteral(".ql-binary")), contest, env, &e));
        return log && log->logIsStable();
    }

    // One update cycle, run to its publication.
    static void cycle(ActivityController* c)
    {
        // Lets earlier queued work finish first, so the update starts from a settled state. The
        // second wait covers work the update queues, and drain then delivers events posted to this
        // thread.
        c->waitForQueue();
        c->updateOnce();
        c->waitForQueue();
        drain();
    }

    Activity spot(const QString& call, quint64 hz, const QString& mode = QStringLiteral("CW"),
                  const QString& source = QStringLiteral("W3LPL")) const
    {
        Activity a;
        a.receivedExchange.setCall(call);
        a.mainReceiveFrequency = hz;
        a.setTransmitFrequency(hz);
        a.setMode(mode);
        a.sourceCall = source;
        // Stamped from the fake clock, so an entry has age zero until the test moves the time.
        a.timeStamp = clock.now();
        return a;
    }

    static QStringList callsOf(const QList<Activity>& entries)
    {
        // CW is left bare and other modes are appended: DL1ABC in SSB becomes DL1ABC/SSB.
        QStringList calls;
        for (const Activity& a : entries)
            calls << a.receivedExchange.call() + (a.mode() == u"CW" ? QString() : u'/' + a.mode());
        return calls;
    }

    static UserDefaults& settings() { return UserDefaults::standard(); }

    // Members are destroyed in reverse order, so the log goes before the temporary folder holding
    // its file, and the profile goes last.
    TestProfile profile;
    FakeClock clock;
    QTemporaryDir dir;
    Countries countries;
    std::shared_ptr<const CountryLookup> previousCountries;
    // A separate flag, because a null previous lookup may itself be the value to restore.
    bool countriesSet = false;
    LogSession log;
};
