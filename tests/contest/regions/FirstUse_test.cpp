/*
 * Races sixteen callers into the first use of four region tables and checks that they end up with
 * the same complete ones. Each caller waits at one latch, then useTables() notes table addresses,
 * sizes and record pointers in that caller's own Seen. The results are compared only after the
 * threads are joined and the queue is idle, so reading them needs no lock. Caller 0, which runs on
 * the queue, is the reference for the others.
 */
#include "contest/regions/Multipliers.h"
#include "contest/regions/NZARTBranches.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>
#include <vector>

namespace {

struct Seen {
    std::array<const RegionTable*, 4> tables{};
    std::array<qsizetype, 4> sizes{};
    // Raw pointers are kept so that comparing two Seen values tests for the same record object,
    // not just equal text.
    std::array<const MultiplierInfo*, 4> firstLookups{};
    std::array<const MultiplierInfo*, 4> secondLookups{};
};

Seen useTables()
{
    Seen s;
    const RegionTable* tables[] = {&Multipliers::iaruSocieties(), &Multipliers::iotaEntities(),
                                   &Multipliers::arrlSections(), &NZARTBranches::multipliers()};
    // Paired with tables by index: codes[i] must exist in tables[i], or its lookup yields null and
    // the test fails.
    const QString codes[] = {QStringLiteral("DARC"), QStringLiteral("OC296"), QStringLiteral("EMA"),
                             QStringLiteral("37")};
    for (int i = 0; i < 4; ++i) {
        s.tables[i] = tables[i];
        s.sizes[i] = tables[i]->size();
        s.firstLookups[i] = tables[i]->value(codes[i]).get();
    }
    // Asked again through the accessors: the same tables, the same records.
    s.secondLookups = {Multipliers::iaruSocieties().value(codes[0]).get(),
                       Multipliers::iotaEntities().value(codes[1]).get(),
                       Multipliers::arrlSections().value(codes[2]).get(),
                       NZARTBranches::multipliers().value(codes[3]).get()};
    return s;
}

} // namespace

// Each test runs in a process of its own, so this is the very first use of these tables.
TEST(RegionTablesFirstUse, RacingFirstCallersAllGetTheOneCompleteTable)
{
    constexpr int kThreads = 16; // 15 plain threads and one serial work queue
    // Sized before any thread starts, so no element moves while callers write to their own slots.
    std::vector<Seen> seen(kThreads);
    // The count must equal the number of callers that arrive, here 15 + 1; with fewer arrivals
    // they would all wait forever.
    std::latch start(kThreads);

    SerialQueue queue(QStringLiteral("Score Queue"));
    queue.async([&] {
        start.arrive_and_wait();
        seen[0] = useTables();
    });
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            seen[t] = useTables();
        });
    for (auto& t : threads)
        t.join();
    queue.waitForIdle();

    const std::array<qsizetype, 4> expectedSizes{175, 1185, 85, 69};
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(seen[t].sizes, expectedSizes);
        EXPECT_EQ(seen[t].tables, seen[0].tables);
        EXPECT_EQ(seen[t].firstLookups, seen[0].firstLookups);
        EXPECT_EQ(seen[t].secondLookups, seen[t].firstLookups);
        for (const MultiplierInfo* r : seen[t].firstLookups)
            EXPECT_NE(r, nullptr);
    }
    EXPECT_EQ(seen[0].tables[0], &Multipliers::iaruSocieties());
    EXPECT_EQ(seen[0].tables[3], &NZARTBranches::multipliers());
}
