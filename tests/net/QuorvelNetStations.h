/*
 * Builds stations that each pair a log with a network controller, so that one test can play
 * several operators in one process. add() makes the controller first, because the log is created
 * with that controller's peers, and then hands the controller a provider that looks the log up in
 * its station. joinAll() asks all stations to join and calls deliver() once afterwards. The
 * stations share one profile, clock, folder and status log. logQso() goes through a station's
 * entry controller and moves the clock, while qso() just fills in a record with the time it is
 * given.
 */
#pragma once
// Stations of a multi-operator network in one test: each a real log of the catalogue's CQ WPX
// rules with its network controller, joined over an in-process network on the fake clock.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>
#include <vector>

#include "entry/LogSession.h"
#include "entry/QsoEntryController.h"
#include "log/LogContestRules.h"
#include "log/Score.h"
#include "platform/Dispatch.h"
#include "net/InProcessNet.h"
#include "net/QuorvelNetController.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

inline const QString kWpx = QStringLiteral("CQ World Wide WPX Contest CW");

class QuorvelNetStations : public ::testing::Test {
protected:
    struct Station {
        QString name;
        std::unique_ptr<QuorvelNetController> controller;
        // Not owned: the link itself moves into the controller. It stays null when add() was given
        // the caller's own link.
        InProcessNet::Link* link = nullptr;
        // Declared after the controller so that it is destroyed first, while the controller whose
        // peers it was created with still exists.
        LogSession log;
        QuorvelNetController* operator->() const { return controller.get(); }
    };

    QuorvelNetStations()
    {
        profile.clock().setNow(QDateTime(QDate(2026, 5, 30), QTime(12, 0), QTimeZone::utc()));
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        // The status log is shared by the whole process, so lines of an earlier test would
        // otherwise be found by hasStatusLine().
        StatusLog::shared().clear();
    }
    ~QuorvelNetStations() override
    {
        // Cleared here rather than left to member destruction, so that settle() runs after the
        // stations are gone but while the profile and the network still exist.
        stations.clear();
        settle();
    }

    // A station over the in-process network, or over the given link.
    Station& add(const QString& name, const QString& contest = kWpx, std::unique_ptr<QuorvelNetLink> given = {})
    {
        auto s = std::make_unique<Station>();
        s->name = name;
        std::unique_ptr<QuorvelNetLink> link = std::move(given);
        if (!link) {
            auto inProcess = net.makeLink(name);
            s->link = inProcess.get();
            link = std::move(inProcess);
        }
        s->controller = std::make_unique<QuorvelNetController>(std::move(link), name);
        LogEnvironment e;
        e.rulesFactory = &LogContestRules::fromCatalogue;
        e.stationName = [name] { return name; };
        e.selectedOperatorCall = [] { return QStringLiteral("K1ZZ"); };
        e.peers = s->controller->logPeers();
        QLError error;
        s->log = Log::createNew(dir.filePath(name + QStringLiteral(".ql-binary")), contest, e, &error);
        EXPECT_TRUE(s->log) << error.recoverySuggestion.toStdString();
        // The Station lives on the heap, so this pointer and the reference returned below stay
        // valid when a later add() makes the vector grow.
        Station* raw = s.get();
        s->controller->setProviders({[raw] { return raw->log.get(); }, {}, {}});
        stations.push_back(std::move(s));
        return *stations.back();
    }
    void joinAll()
    {
        for (auto& s : stations)
            s->controller->joinQuorvelNet();
        net.deliver();
    }
    // Types a QSO into the station's run line and logs it, a second later on the clock.
    void logQso(Station& s, const QString& call, const QString& serial = QStringLiteral("001"))
    {
        QsoEntryController* e = s.log.position()->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setReport(QStringLiteral("599"));
        e->qso().receivedExchange.setSerial(serial);
        e->qso().setModeKeepingReports(QStringLiteral("CW"));
        e->qso().setTransmitFrequency(14025000);
        e->qso().mainReceiveFrequency = 14025000;
        s.log.position()->logQsoForController(e);
        // The clock starts at 12:00:00, so a second call logs at 12:00:01 and successive QSOs do
        // not share a time.
        profile.clock().advance(1);
    }
    static TransientQso qso(const QString& call, const QDateTime& when)
    {
        TransientQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = when;
        q.setTransmitFrequency(14025000);
        q.mainReceiveFrequency = 14025000;
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.receivedExchange.setCall(call);
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.receivedExchange.setSerial(QStringLiteral("001"));
        q.operatorCall = QStringLiteral("K1ZZ");
        return q;
    }
    static void settle()
    {
        // The queue comes first: work that finishes there may post events, which the drain then
        // handles.
        Score::queue().waitForIdle();
        testsupport::drainEvents();
    }
    static QStringList statusLines()
    {
        testsupport::drainEvents();
        QStringList lines;
        for (const QString& l : StatusLog::shared().lines())
            lines.append(l);
        return lines;
    }
    static bool hasStatusLine(const QString& text)
    {
        for (const QString& l : statusLines())
            if (l.contains(text))
                return true;
        return false;
    }
    static int indexOf(const Log& log, const QUuid& id)
    {
        for (int i = 0; i < log.qsoCount(); ++i)
            if (log.persistentQsos().at(i).identifier == id)
                return i;
        return -1;
    }

    TestProfile profile;
    QTemporaryDir dir;
    InProcessNet net;
    std::vector<std::unique_ptr<Station>> stations;
};
