/*
 * Runs four threads that compute hashes, multiplier codes and points from one shared rules object
 * while the main thread replaces and extends its other-multiplier table. The tables vary, but A0
 * is in each of them, so a reader that misses it has not seen a whole table. The rules, services
 * and log are shared by reference and stay alive until the threads are joined.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

#include "RulesTestSupport.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "support/TestProfile.h"

// Keys, codes and points run on worker threads while the main thread keeps publishing new
// other-multiplier tables: readers must always see a whole table (run under ThreadSanitizer).
TEST(RulesThreads, KeysAndPointsWhileOtherMultipliersChange)
{
    TestProfile profile;
    ServicesScope services;
    ContestInformation::destroyForTesting();
    ContestInformation::sharedContestInformation();
    FakeLogContext log;
    const auto rules = ContestRulesBase::create(&log, "Generic Info Contest");
    auto countries = std::make_shared<CountryTable>();
    countries->insert("K", services.countries->infoForCall("N2QXZ", 0));
    rules->setCountryMultipliers(countries);
    rules->setHasZoneMultipliers(true);
    rules->setOtherMultipliers(std::make_shared<RegionTable>(RegionTables::build({{u"A0", u"First", nullptr}})));

    std::atomic<bool> stop{false};
    std::atomic<int> seenCodes{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run.
        workers.emplace_back([&, t] {
            auto qso = makeQso(t % 2 ? QStringLiteral("N2QXZ") : QStringLiteral("K1ABC"));
            qso.receivedExchange.setInfo(QStringLiteral("A%1").arg(t));
            int rounds = 0;
            // At least 200 rounds even when stop is already set, so a thread that starts late
            // still does its share.
            while (!stop.load() || rounds < 200) {
                EXPECT_FALSE(rules->qsoHash(qso).isEmpty());
                EXPECT_EQ(rules->countryMultiplierCode(qso), "K");
                // 8 is the ITU zone of the fake K entry; its CQ zone is 5.
                EXPECT_EQ(rules->zoneMultiplierCode(qso), "8");
                EXPECT_EQ(rules->qsoPoints(qso), 1);
                if (!rules->otherMultiplierHash(qso).isNull())
                    seenCodes.fetch_add(1);
                const auto table = rules->otherMultipliers();
                EXPECT_TRUE(table && table->contains("A0"));
                ++rounds;
            }
        });
    }
    // Odd i inserts A1 or A3 (i % 4); even i publishes a new table of A0 and A2, which drops the
    // inserted codes again.
    for (int i = 1; i < 400; ++i) {
        if (i % 2)
            rules->insertOtherMultiplier(RegionTables::makeRecord(QStringLiteral("A%1").arg(i % 4), "Code"));
        else
            rules->setOtherMultipliers(std::make_shared<RegionTable>(
                RegionTables::build({{u"A0", u"First", nullptr}, {u"A2", u"Second", nullptr}})));
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_GT(seenCodes.load(), 0);
    ContestInformation::destroyForTesting();
}
