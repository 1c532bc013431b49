#pragma once
// Shared pieces of the log tests: a configurable rules class, an environment
// with recording peers and window, and small helpers.
#include <memory>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "log/Score.h"
#include "practice/Practice.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

// Rules whose shape a test sets: dupe key "CALL#band#mode" (plus "#sent_received" info when counties),
// country multiplier = first letter of the call, zone = received zone field.
class TestRules : public LogRules {
public:
    QString name = QStringLiteral("Test Contest");
    QList<uint> bands = {80, 40, 20};
    QStringList modes = {QStringLiteral("CW"), QStringLiteral("SSB")};
    QStringList kinds; // e.g. {"Country", "Zone"}
    bool onePerQso = false;
    bool rovers = false;
    bool counties = false;
    QHash<QString, double> power;
    int countryLimit = 0;
    bool insideOut = false;
    QHash<QString, int> pointsByCall; // default 1
    qint64 bonus = 0;
    QList<int> entryTags = {0};
    QList<int> sentTags = {10};
    bool requireInfo = false; // "complete" needs a received info
    QStringList regionCodes;  // the region list of the region check sheet
    bool perMode = false;     // multipliers count per mode
    mutable int regionCodeRequests = 0;

    QString contestName() const override { return name; }
    QList<uint> contestBands() const override { return bands; }
    QStringList contestQsoModeNames() const override { return modes; }
    QStringList contestMultTypeNames() const override { return kinds; }
    bool multipliersAreOnePerQso() const override { return onePerQso; }
    bool hasRovers() const override { return rovers; }
    bool infoMightBeCounties() const override { return counties; }
    QList<int> activeQsoEntryFieldTags() const override { return entryTags; }
    QList<int> activeSentExchangeFieldTags() const override { return sentTags; }
    QHash<QString, double> powerMultipliers() const override { return power; }
    bool scoreIsInsideOut() const override { return insideOut; }
    int countryMultiplierLimit() const override { return countryLimit; }
    bool isExchangeComplete(const TransientQso& q, QLError* e) const override
    {
        return !requireInfo || !q.receivedExchange.info().isEmpty();
    }
    int qsoPoints(const TransientQso& q) const override
    {
        return pointsByCall.value(q.receivedExchange.call(), 1);
    }
    qint64 bonusPoints(const QList<const TransientQso*>&) const override { return bonus; }
    QString qsoHash(const TransientQso& q) const override
    {
        if (q.receivedExchange.call().isEmpty())
            return {};
        QString key = q.receivedExchange.call() + u'#' + QString::number(q.band()) + u'#' + q.mode();
        if (counties)
            key += u'#' + q.sentExchange.info() + u'_' + q.receivedExchange.info();
        return key;
    }
    bool couldBeMultiplier(int kind, const TransientQso&) const override
    {
        return kinds.contains(multiplierKindNames().at(kind));
    }
    QString multiplierCode(int kind, const TransientQso& q, QLError*) const override
    {
        switch (kind) {
        case 0:
            return q.receivedExchange.call().left(1);
        case 4:
            ++regionCodeRequests;
            return q.receivedExchange.info();
        case 5:
            return q.receivedExchange.zone();
        default:
            return q.receivedExchange.call().left(2);
        }
    }
    QString multiplierHash(int kind, const TransientQso& q) const override
    {
        const QString code = multiplierCode(kind, q, nullptr);
        return code.isEmpty() ? QString() : code + u'#' + QString::number(q.band());
    }
    QStringList regionMultiplierCodes() const override { return regionCodes; }
    bool multipliersArePerMode() const override { return perMode; }
};

class RecordingPeers : public LogPeers {
public:
    bool hasConnectedPeers() const override { return true; }
    void broadcastAddQso(const TransientQso& q) override
    {
        added.append(q);
        // Copies of an exchange drop its county-line counts: keep what the log handed on.
        addedCounts.append({q.receivedExchange.totalQSOs, q.receivedExchange.additionalQSOs});
    }
    void broadcastDeleteQsos(const QList<TransientQso>& l) override { deleted.append(l); }
    void broadcastChangeQso(const TransientQso& q) override { changed.append(q); }
    QList<TransientQso> added, deleted, changed;
    QList<std::pair<quint64, quint64>> addedCounts; // total and additional QSOs of each added QSO
};

class RecordingWindow : public LogWindowHooks {
public:
    void beep() override { beeps++; }
    void select() override { selects++; }
    int beeps = 0;
    int selects = 0;
};

struct LogFixtureBase {
    TestProfile profile;
    QTemporaryDir dir;
    std::shared_ptr<TestRules> rulesTemplate = std::make_shared<TestRules>();
    std::shared_ptr<RecordingPeers> peers = std::make_shared<RecordingPeers>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    QString station = QStringLiteral("Station A");

    LogFixtureBase() { profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(12, 0), Qt::UTC)); }

    LogEnvironment env()
    {
        LogEnvironment e;
        auto tmpl = rulesTemplate;
        e.rulesFactory = [tmpl](RulesLogContext*, const QString& name) -> std::unique_ptr<LogRules> {
            if (name == tmpl->name)
                return std::make_unique<TestRules>(*tmpl);
            if (name == u"General Logging")
                return std::make_unique<GeneralLoggingLogRules>();
            return nullptr;
        };
        e.stationName = [this] { return station; };
        e.selectedOperatorCall = [] { return QStringLiteral("N0OP"); };
        e.practiceEnabled = [] { return Practice::sharedPractice().enabled(); };
        e.peers = peers;
        e.window = window;
        return e;
    }
    QString path(const QString& name = QStringLiteral("test.ql-binary")) const { return dir.filePath(name); }

    std::unique_ptr<Log> newLog(const QString& name = QStringLiteral("test.ql-binary"))
    {
        QLError error;
        auto log = Log::createNew(path(name), rulesTemplate->name, env(), &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }

    static void settle()
    {
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Types a QSO into the run line and logs it.
    void logQso(Log& log, const QString& call, uint band = 40, const QString& mode = QStringLiteral("CW"),
                const QString& info = {}, const QString& zone = {}, const QString& notes = {})
    {
        QsoEntryController* e = log.entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setInfo(info);
        e->qso().receivedExchange.setZone(zone);
        e->qso().notes = notes;
        e->qso().setModeKeepingReports(mode);
        e->qso().setTransmitFrequency(frequencyForBand(band));
        log.logQsoForController(e);
        profile.clock().advance(1);
    }

    static quint64 frequencyForBand(uint band)
    {
        switch (band) {
        case 160:
            return 1830000;
        case 80:
            return 3530000;
        case 40:
            return 7025000;
        case 20:
            return 14025000;
        case 15:
            return 21025000;
        case 10:
            return 28025000;
        default:
            return 0;
        }
    }

    static QByteArray sha256(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};
