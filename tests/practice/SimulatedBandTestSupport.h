/*
 * Runs the simulated band on virtual time, so tests can step through minutes of Morse without
 * waiting and get the same result each time. The fixture resets the shared objects before a test
 * and puts them back after it. Its helpers place scripted stations, computer runners and computer
 * callers on one spectrum. Messages pass through that spectrum to the stations, and the scripted
 * ones keep what they hear for the test to check. Time moves when a test calls runFor() or
 * runUntil(), so a message that is sent has to be followed by one of them before it can be heard.
 */
#pragma once
// What the simulated band's tests share: a profile with the simulator's settings, the
// scheduler's virtual clock as the program's clock, a seeded engine, a fresh band and station
// manager, and (on request) the real partial-call list and country file with a real contest.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "../contest/kit/ContestKit.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "contest/practice/QsoPartyPracticeGenerator.h"
#include "entry/Partials.h"
#include "model/Bands.h"
#include "model/PracticeRandom.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeAIStation.h"
#include "practice/PracticeClusterStandIn.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeOfflineDriver.h"
#include "practice/PracticeRunRole.h"
#include "practice/PracticeSearchAndPounceRole.h"
#include "practice/PracticeSettings.h"
#include "practice/PracticeSourcesFromPartials.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeStationManager.h"
#include "practice/PracticeSystemLog.h"
#include "practice/PracticeTransmitterStation.h"
#include "practice/SimScheduler.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

// A station with no role that remembers what the band delivered to it.
class ListeningStation : public SimulatedStation {
public:
    // The band is worked out from the receive frequency, so the two cannot disagree. The width is
    // a parameter so that a test can decide which neighbouring signals reach the station.
    ListeningStation(const QString& call, quint64 rx, quint64 width = 500)
        : SimulatedStation(call, Bands::bandForFrequency(rx), 0, std::nullopt, false)
    {
        m_rxFrequency = rx;
        m_txFrequency = rx;
        m_bandpassWidth = width;
    }
    void handleMessage(const PracticeMessagePtr& item) override { heard << item; }
    QList<PracticeMessagePtr> heard;
};

// A station whose messages a test types: it keys them on its own source and remembers what
// it heard.
class ScriptedStation : public SimulatedStation {
public:
    // The role is fixed for the station's life and is also stamped on each message it sends. With
    // user set, the station stands for the operator and reports radio 0; otherwise it reports -1.
    ScriptedStation(const QString& call, quint64 hz, qint64 role, bool user = false,
                    std::optional<bool> inside = std::nullopt)
        : SimulatedStation(call, Bands::bandForFrequency(hz), 0, inside, false), m_role(role), m_user(user)
    {
        m_rxFrequency = m_txFrequency = hz;
        m_bandpassWidth = 600;
    }
    qint64 role() const override { return m_role; }
    bool isUserStation() const override { return m_user; }
    qint64 radio() const override { return m_user ? 0 : -1; }
    // A test says whether the station is in a QSO.
    bool inQSO() const override { return qso; }
    void handleMessage(const PracticeMessagePtr& item) override { heard << item; }
    // Needs a started station, as scripted() provides. The text goes out exactly as given and the
    // id tells receivers what kind of message it is, so the test has to choose a matching pair.
    MorseOpcodeRef say(qint64 id, const QString& text) { return sendMessage(createMessage(id, text), m_role); }
    // The texts of the complete messages heard from a call, in order.
    QStringList endsFrom(const QString& call) const
    {
        // Messages that were cut off have no END delivery and so do not appear. The list grows
        // during the whole test, which is why callers compare its size with an earlier one.
        QStringList out;
        for (const auto& item : heard)
            if (item->state == PracticeMessageQueueItem::END && item->txStation->call() == call)
                out << item->currentString;
        return out;
    }
    QList<PracticeMessagePtr> heard;
    bool qso = false;

private:
    qint64 m_role;
    bool m_user;
};

// Much of the simulator is reached through shared instances that outlive a test. Whatever a test
// changes in them has to be undone here, or the next test would start with it.
class SimulatedBandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PracticeSettings::registerDefaults();
        // The scheduler is reset before it becomes the program's clock, so no code reads a time
        // left over from an earlier test.
        SimScheduler::shared().reset();
        Clock::setShared(&SimScheduler::shared());
        // A fixed seed gives the same draws on each run. Tests that count random results within
        // limits are therefore repeatable.
        PracticeRandom::shared().reseed(7);
        PracticeEnvironment::current() = PracticeEnvironment{};
        PracticeSpectrum::sharedInstance().reset();
        PracticeSpectrum::sharedInstance().setSpotLineHandler({});
        PracticeClusterStandIn::sharedInstance().clear();
        PracticeStationManager::sharedInstance().reset();
        SimulatedStation::resetLogNoticeForTesting();
        m_previousObserver = PracticeSystemLog::setObserver([this](const QString& line) { systemLines << line; });
        // Comes last, when the band, the environment and the station manager are all in their
        // starting state.
        Practice::sharedPractice().setEnabled(true);
    }
    void TearDown() override
    {
        // Practice is switched off before the stations are cleared, so the simulator is no longer
        // active while its parts are taken down.
        Practice::sharedPractice().setEnabled(false);
        PracticeStationManager::sharedInstance().clear();
        PracticeSpectrum::sharedInstance().reset();
        PracticeSpectrum::sharedInstance().setStationsRemovedHandler({});
        SimulatedStation::flushLogs();
        SimScheduler::shared().reset();
        // The observer set in SetUp() captures this fixture, so it has to be replaced before the
        // fixture is destroyed.
        PracticeSystemLog::setObserver(m_previousObserver);
        PracticeEnvironment::current() = PracticeEnvironment{};
        // These shared objects hold pointers to the country data that the fixture owns, so they
        // must let go of them before it is freed. Tests that never asked for real data skip this.
        if (m_realData) {
            PracticeSources::install(nullptr);
            Partials::resetForTesting();
            Partials::setCountriesForTesting(nullptr);
            PracticeExchangeGenerator::setCountriesForTesting(nullptr);
            QsoPartyPracticeGenerator::resetAreaCacheForTesting();
        }
        Clock::setShared(&profile.clock());
    }

    // The real MASTER.SCP and cty.dat with the contest's real rules as the open log's; false
    // (and the test skipped) when the files are absent.
    bool useRealContest(const char* className, const char* contestName, const char* ownCall = "W1AW")
    {
        const QString scp = QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP");
        if (!cty)
            cty = std::make_unique<ContestKit::KitCountries>(ContestKit::KitCountries::sharedCtyPath());
        // Leaves before anything shared has been touched, so a test skipped for missing files has
        // nothing to undo.
        if (!QFile::exists(scp) || !cty->loaded())
            return false;
        // Set before the first shared object is changed. If a later step fails and returns false,
        // TearDown() still puts everything back.
        m_realData = true;
        PracticeExchangeGenerator::setCountriesForTesting(&cty->countries());
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
        Partials::setCountriesForTesting(&cty->countries());
        if (!Partials::instance().loadDatabaseFromPath(scp))
            return false;
        PracticeSources::install(std::make_shared<PracticeSourcesFromPartials>());
        // The log needs its own call before the rules are made, because they are built from this
        // log.
        log.sentCall = QString::fromLatin1(ownCall);
        rules = ContestKit::rulesFor(QString::fromLatin1(className), QString::fromLatin1(contestName), &log);
        log.rules = rules;
        if (!rules)
            return false;
        auto& env = PracticeEnvironment::current();
        env.rules = rules;
        env.generator = Practice::sharedPractice().determineGenerator(rules);
        env.myCall = QString::fromLatin1(ownCall);
        env.countries = &cty->countries();
        return env.generator != nullptr;
    }
    // Radio 1 (and 2) tuned as given, in CW.
    void tuneRadios(quint64 radio1, quint64 radio2 = 0)
    {
        radios[0].txFrequency = radios[0].mainReceiveFrequency = radio1;
        radios[1].txFrequency = radios[1].mainReceiveFrequency = radio2;
        // The radios are read at each call, so a test can retune them later without calling this
        // again. Index 1 gives the second radio and any other index the first.
        PracticeEnvironment::current().radio = [this](int r) { return radios[r == 1 ? 1 : 0]; };
    }
    void runFor(double seconds) { driver.run(seconds); }
    // Runs until the condition holds (checked every tenth of a second); false after `limit` s.
    bool runUntil(const std::function<bool()>& condition, double limit = 60)
    {
        // The condition is tested before time moves, so one that already holds costs no time. The
        // check after the loop catches a condition that came true in the last step.
        for (double t = 0; t < limit; t += 0.1) {
            if (condition())
                return true;
            runFor(0.1);
        }
        return condition();
    }
    std::shared_ptr<ScriptedStation> scripted(const QString& call, quint64 hz, qint64 role, bool user = false,
                                              std::optional<bool> inside = std::nullopt)
    {
        auto s = std::make_shared<ScriptedStation>(call, hz, role, user, inside);
        s->startStation();
        // A fast speed shortens the virtual time that messages take. A test that needs a long
        // message lowers it afterwards.
        s->source()->setWpm(40);
        PracticeSpectrum::sharedInstance().addStations({s});
        return s;
    }
    std::shared_ptr<PracticeAIStation> runner(const QString& call, quint64 band = 20)
    {
        auto s = std::make_shared<PracticeAIStation>(call, band, 0, std::nullopt);
        s->setDelegate(&PracticeSpectrum::sharedInstance());
        // The role keeps working on the station it is given, so the station is made first and the
        // role attached to it. The station joins the band last, once its role, source and speed
        // are in place.
        s->setRoleDelegate(std::make_shared<PracticeRunRole>(*s));
        s->startStation();
        s->source()->setWpm(40);
        PracticeSpectrum::sharedInstance().addStations({s});
        return s;
    }
    // The caller may pick a runner as soon as it joins the band, so tests that need a certain
    // frequency or state set them after this returns.
    std::shared_ptr<PracticeAIStation> caller(const QString& call, quint64 band = 20,
                                              std::optional<bool> inside = std::nullopt)
    {
        auto s = std::make_shared<PracticeAIStation>(call, band, 0, inside);
        s->setDelegate(&PracticeSpectrum::sharedInstance());
        s->setRoleDelegate(std::make_shared<PracticeSearchAndPounceRole>(*s));
        s->startStation();
        s->source()->setWpm(40);
        PracticeSpectrum::sharedInstance().addStations({s});
        return s;
    }
    int countLines(const QString& text) const
    {
        int n = 0;
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        for (const QString& line : systemLines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    // Declared first, so it is made before the other members and destroyed after them. TearDown()
    // hands the program's clock back to this profile.
    TestProfile profile;
    std::unique_ptr<ContestKit::KitCountries> cty;
    ContestKit::FakeLog log;
    std::shared_ptr<ContestRulesBase> rules;
    PracticeRadioState radios[2];
    PracticeOfflineDriver driver;
    QStringList systemLines;

private:
    bool m_realData = false;
    std::function<void(const QString&)> m_previousObserver;
};
