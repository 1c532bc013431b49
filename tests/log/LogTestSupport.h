#pragma once
// Shared pieces of the log tests: a configurable rules class, an environment
// with recording peers and window, and small helpers.
#include <atomic>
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
#include "support/Positions.h"

// The shape of a test's rules: the fixture hands a copy to each rules object it makes.
struct TestRulesSettings {
    // The factory compares this name with the one the log asks for, so a log must be created under
    // the same name to get these rules.
    QString name = QStringLiteral("Test Contest");
    QList<uint> bands = {80, 40, 20};
    QStringList modes = {QStringLiteral("CW"), QStringLiteral("SSB")};
    // Entries must be spelled as in multiplierKindNames(); a word not found there is ignored
    // without a message.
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
    // Tag 3 in this list also turns on the sent serial, see apply(); the default list leaves it
    // off.
    QList<int> sentTags = {10};
    bool requireInfo = false; // "complete" needs a received info
    QStringList regionCodes;  // the region list of the region check sheet (with "Region" in kinds)
    bool perMode = false;     // multipliers count per mode
};

// Rules whose shape a test sets: dupe key "CALL#band#mode" (plus "#sent_received" info when counties),
// country multiplier = first letter of the call, zone = received zone field, region = received info,
// the other kinds the first two letters of the call; a multiplier key is "code#band".
class TestRules : public ContestRulesBase, public TestRulesSettings {
    QL_RULES_CLASS(TestRules)
public:
    // Mutable because the counting method is const, and atomic so that requests from several
    // threads are all counted.
    mutable std::atomic<int> regionCodeRequests{0};

    template <typename T = TestRules>
    static std::shared_ptr<T> make(RulesLogContext* log, const TestRulesSettings& settings)
    {
        // The order matters: the settings are copied over the new object's settings part first,
        // and apply() then reads them from there to configure the base.
        auto rules = ContestRulesBase::create<T>(log, settings.name);
        static_cast<TestRulesSettings&>(*rules) = settings;
        rules->apply();
        return rules;
    }
    // A factory that makes the settings' rules for their name and general logging for its own.
    static LogRulesFactory factory(std::shared_ptr<const TestRulesSettings> settings)
    {
        // The lambda shares the settings object and reads it each time it is called. A change made
        // by a test therefore reaches the next rules made, while rules that exist keep their copy.
        return [settings](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            // Tested before the name of general logging, so settings that carry that name still
            // give the test rules.
            if (name == settings->name)
                return make(log, *settings);
            if (name == u"General Logging")
                return LogContestRules::generalLogging(log);
            // A name that is neither of the two gets no rules.
            return nullptr;
        };
    }

    // Every QSO with a call passes; the call is the one thing looked at.
    bool maybeViable(const TransientQso& q, QLError* error) const override
    {
        if (q.receivedExchange.call().isEmpty())
            return populateError(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Empty value"));
        return true;
    }
    // Complete unless requireInfo is set and the received info is empty. No error text is filled
    // in.
    bool isExchangeComplete(const TransientQso& q, QLError*) const override
    {
        return !requireInfo || !q.receivedExchange.info().isEmpty();
    }
    bool validateMultipliers(const TransientQso&) const override { return true; }
    bool isValidSentCountyCode(const QString&, QLError*) const override { return true; }
    bool loggedZoneMatchesZoneForCall(const TransientQso&) const override { return true; }
    // Looks the call up exactly as it is stored in the QSO, so the keys of pointsByCall have to be
    // in that spelling. A missing call scores 1.
    qint64 qsoPoints(const TransientQso& q) const override { return pointsByCall.value(q.receivedExchange.call(), 1); }
    qint64 bonusPoints(const QList<const TransientQso*>&) const override { return bonus; }
    // K1ABC on 40 in CW gives K1ABC#40#CW. With counties on, the infos follow, so K1ABC received
    // from AAA and from BBB have different keys and are no dupes. An empty call gives an empty
    // key.
    QString qsoHash(const TransientQso& q, quint64 band, const QString& mode) const override
    {
        if (q.receivedExchange.call().isEmpty())
            return {};
        QString key = q.receivedExchange.call() + u'#' + QString::number(band) + u'#' + mode;
        if (TestRulesSettings::counties)
            key += u'#' + q.sentExchange.info() + u'_' + q.receivedExchange.info();
        return key;
    }
    // The numbers in these six methods are positions in multiplierKindNames(). apply() uses the
    // same ones, so a kind is switched on here and in the base's configuration together.
    bool couldBeCountryMultiplier(const TransientQso&) const override { return has(0); }
    bool couldBeLocatorMultiplier(const TransientQso&) const override { return has(1); }
    bool couldBeOtherMultiplier(const TransientQso&) const override { return has(2); }
    bool couldBePrefixMultiplier(const TransientQso&) const override { return has(3); }
    bool couldBeRegionMultiplier(const TransientQso&) const override { return has(4); }
    bool couldBeZoneMultiplier(const TransientQso&) const override { return has(5); }
    QString countryMultiplierCode(const TransientQso& q, QLError*) const override
    {
        return q.receivedExchange.call().left(1);
    }
    QString regionMultiplierCode(const TransientQso& q, QLError*) const override
    {
        // Lets a test see how often the code was worked out rather than remembered.
        ++regionCodeRequests;
        return q.receivedExchange.info();
    }
    QString zoneMultiplierCode(const TransientQso& q, QLError*) const override { return q.receivedExchange.zone(); }
    QString locatorMultiplierCode(const TransientQso& q, QLError*) const override { return twoLetters(q); }
    QString otherMultiplierCode(const TransientQso& q, QLError*) const override { return twoLetters(q); }
    QString prefixMultiplierCode(const TransientQso& q, QLError*) const override { return twoLetters(q); }
    // Kind and mode do not enter the key: zone 5 on 40 is 5#40, and so would be the same code of
    // another kind. An empty code gives an empty key.
    void makeMultiplierKey(int, const TransientQso&, const QString& code, quint64 b, const QString&,
                           RulesKey& made) const override
    {
        made.share(key(code, b));
    }

protected:
    using ContestRulesBase::ContestRulesBase;

protected:
    // The index must be a valid position in multiplierKindNames(), since at() does not accept
    // others.
    bool has(int kind) const { return kinds.contains(multiplierKindNames().at(kind)); }
    static QString twoLetters(const TransientQso& q) { return q.receivedExchange.call().left(2); }
    static QString key(const QString& code, quint64 band)
    {
        return code.isEmpty() ? QString() : code + u'#' + QString::number(band);
    }
    // Puts the settings into the base's configuration.
    void apply()
    {
        // The base reads its own configuration, not the settings, so a setting added above has an
        // effect there only if it is passed on here. Fields changed after this call do not reach
        // the base.
        setContestName(name);
        setContestBands(QList<quint64>(bands.cbegin(), bands.cend()));
        setContestQsoModeNames(modes);
        // An empty table is enough to switch the kind on, because the codes come from the
        // overridden methods; a null pointer switches it off.
        setCountryMultipliers(has(0) ? std::make_shared<const CountryTable>() : nullptr);
        setHasLocatorMultipliers(has(1));
        setOtherMultipliers(has(2) ? std::make_shared<const RegionTable>() : nullptr);
        setHasPrefixMultipliers(has(3));
        // Here the table has content: one record for each code, with the code as its name too.
        // Without codes it is empty but not null, so the kind is still on.
        if (has(4)) {
            auto table = std::make_shared<RegionTable>();
            for (const QString& code : regionCodes) {
                auto record = std::make_shared<MultiplierInfo>();
                record->code = code;
                record->name = code;
                table->insert(code, record);
            }
            setRegionMultipliers(table);
        } else {
            setRegionMultipliers(nullptr);
        }
        setHasZoneMultipliers(has(5));
        setMultipliersAreOnePerQso(onePerQso);
        setHasRovers(rovers);
        setInfoMightBeCounties(TestRulesSettings::counties);
        setPowerMultipliers(power);
        setCountryMultiplierLimit(countryLimit);
        setScoreIsInsideOut(insideOut);
        setActiveQsoEntryFieldTags(entryTags);
        setActiveSentExchangeFieldTags(sentTags);
        setHasSentSerial(sentTags.contains(3));
        setZoneKind(0);
        setGridLocatorType(0);
        setQsosArePerBand(true);
        setQsosArePerMode(true);
        setMultipliersArePerBand(true);
        setMultipliersArePerMode(perMode);
        setMandatoryOffPeriods({});
        setContestEventTemplate(nullptr);
    }
};

// Keeps a copy of everything the log sends to other stations, so a test can count messages and
// look into them. It always claims a connected peer.
class RecordingPeers : public LogPeers {
public:
    bool hasConnectedPeers() const override { return true; }
    void broadcastAddQso(const TransientQso& q) override
    {
        added.append(q);
        // Copies of an exchange drop its county-line counts: keep what the log handed on.
        addedCounts.append({q.receivedExchange.totalQSOs, q.receivedExchange.additionalQSOs});
    }
    // Appends the QSOs, not the call: deleting two at once adds two entries, so the size counts
    // QSOs.
    void broadcastDeleteQsos(const QList<TransientQso>& l) override { deleted.append(l); }
    void broadcastChangeQso(const TransientQso& q) override { changed.append(q); }
    QList<TransientQso> added, deleted, changed;
    // Runs parallel to added: entry i belongs to the QSO at index i.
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
    std::shared_ptr<TestRulesSettings> rulesTemplate = std::make_shared<TestRulesSettings>();
    std::shared_ptr<RecordingPeers> peers = std::make_shared<RecordingPeers>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    // Read through a lambda each time the log asks, so a test may change it while a log is open.
    QString station = QStringLiteral("Station A");

    // A fixed start makes every time in a test predictable; the clock moves when a test advances
    // it.
    LogFixtureBase() { profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(12, 0), Qt::UTC)); }

    // The station lambda holds this fixture's address, so a log made with the environment must not
    // outlive the fixture. Peers and window are shared, which lets the test read what the log told
    // them.
    LogEnvironment env()
    {
        LogEnvironment e;
        e.rulesFactory = TestRules::factory(rulesTemplate);
        e.stationName = [this] { return station; };
        e.selectedOperatorCall = [] { return QStringLiteral("N0OP"); };
        e.practiceEnabled = [] { return Practice::sharedPractice().enabled(); };
        e.peers = peers;
        e.window = window;
        return e;
    }
    QString path(const QString& name = QStringLiteral("test.ql-binary")) const { return dir.filePath(name); }

    // A new log with its operating position, as the program holds them.
    LogSession newLog(const QString& name = QStringLiteral("test.ql-binary"))
    {
        QLError error;
        // Uses the template's current name, so the factory answers with the test rules. A second
        // log in one test needs another file name.
        LogSession log = Log::createNew(path(name), rulesTemplate->name, env(), &error);
        // Reports a failure but cannot stop the test, as the function returns a value; the caller
        // then gets an empty session.
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return LogSession(std::move(log));
    }

    // Lets the score's and the rates' passes finish and their results reach the main thread.
    static void settle()
    {
        // Waits for the workers first and runs the events second: the other way round, a result
        // posted by a pass that was still busy would stay undelivered. The second round of events
        // takes up what the first may have posted.
        Score::queue().waitForIdle();
        RateTracker::queue().waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Types a QSO into the run line and logs it.
    void logQso(Log& log, const QString& call, uint band = 40, const QString& mode = QStringLiteral("CW"),
                const QString& info = {}, const QString& zone = {}, const QString& notes = {})
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        // Every field is written on each call, so info, zone and notes left out by the caller are
        // cleared rather than carried over from the QSO before.
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setInfo(info);
        e->qso().receivedExchange.setZone(zone);
        e->qso().notes = notes;
        e->qso().setModeKeepingReports(mode);
        e->qso().setTransmitFrequency(frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
        // One second after each QSO gives every one its own time, so their order in the log is
        // certain.
        profile.clock().advance(1);
    }

    // One frequency inside each band, in hertz, for example 7025000 for 40. A band not listed
    // gives 0.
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
        // A file that cannot be opened gives an empty array, while a real digest has 32 bytes even
        // for an empty file. Check for empty before comparing two results.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};
