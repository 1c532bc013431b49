/*
 * Holds the Canadian and US region tables against literal expectations: which codes each set has,
 * what name, area and position its records carry, and which sets hand out the same record objects.
 * The two helpers turn a table's keys and a list of literals into sets, so membership compares
 * without regard to order. Record identity is tested by comparing addresses, because equal
 * contents alone would not show whether two sets share a record. The last test calls one accessor
 * from many threads at once and expects a single, complete table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <QSet>
#include <thread>
#include <vector>

#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"

namespace {
QSet<QString> codes(const RegionTable& t)
{
    return QSet<QString>(t.keyBegin(), t.keyEnd());
}
// A code typed twice collapses into one entry here, so the literal size checks in the first test
// count the tables independently of these lists.
QSet<QString> set(std::initializer_list<const char*> list)
{
    QSet<QString> s;
    for (const char* c : list)
        s.insert(QString::fromLatin1(c));
    return s;
}
} // namespace

TEST(CanadianProvinces, EachSetHoldsExactlyItsCodes)
{
    struct Case {
        const char* set;
        // A reference, not a copy: the loop reads the very table the accessor returned.
        const RegionTable& table;
        QSet<QString> expected;
    } cases[] = {
        {"provinces", CanadianProvinces::provinces(),
         set({"NS", "QC", "ON", "MB", "SK", "AB", "BC", "NT", "NB", "NL", "NU", "YT", "PE"})},
        {"fourteen", CanadianProvinces::fourteenProvinces(),
         set({"NS", "QC", "ON", "MB", "SK", "AB", "BC", "NT", "NB", "NF", "LB", "NU", "YT", "PE"})},
        {"eight", CanadianProvinces::eightProvinces(), set({"MR", "QC", "ON", "MB", "SK", "AB", "BC", "NT"})},
        {"eleven", CanadianProvinces::elevenProvinces(),
         set({"NL", "NS", "QC", "ON", "MB", "SK", "AB", "BC", "NB", "NT", "PE"})},
        {"nine", CanadianProvinces::nineProvinces(),
         set({"NL", "MAR", "QC", "ON", "MB", "SK", "AB", "BC", "NT"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(codes(c.table), c.expected);
        // The set comparison sees keys only. This loop also catches a record filed under another
        // record's code.
        for (auto it = c.table.cbegin(); it != c.table.cend(); ++it) {
            EXPECT_EQ(it.key(), it.value()->code);
            EXPECT_EQ(it.value()->area, QStringLiteral("Canadian Provinces"));
        }
    }
    EXPECT_EQ(CanadianProvinces::provinces().size(), 13);
    EXPECT_EQ(CanadianProvinces::fourteenProvinces().size(), 14);
    EXPECT_EQ(CanadianProvinces::eightProvinces().size(), 8);
    EXPECT_EQ(CanadianProvinces::elevenProvinces().size(), 11);
    EXPECT_EQ(CanadianProvinces::nineProvinces().size(), 9);
}

TEST(CanadianProvinces, NorthernTerritoriesAndMaritimesAreCombinedEntriesWithoutPosition)
{
    // In the thirteen and fourteen sets NT is the real territory, so it has its own name and a
    // non-zero position.
    for (const RegionTable* t : {&CanadianProvinces::provinces(), &CanadianProvinces::fourteenProvinces()}) {
        const auto nt = t->value("NT");
        // ASSERT leaves the test on a missing record; going on would dereference a null pointer.
        ASSERT_TRUE(nt);
        EXPECT_EQ(nt->name, QStringLiteral("Northwest Territories"));
        EXPECT_NE(nt->latitude, 0);
        EXPECT_NE(nt->longitude, 0);
    }
    // In the smaller sets NT stands for a combined area. Such an entry has no single place, which
    // the tables express as latitude and longitude 0.
    for (const RegionTable* t : {&CanadianProvinces::eightProvinces(), &CanadianProvinces::elevenProvinces(),
                                 &CanadianProvinces::nineProvinces()}) {
        const auto nt = t->value("NT");
        ASSERT_TRUE(nt);
        EXPECT_EQ(nt->name, QStringLiteral("Northern Territories"));
        EXPECT_EQ(nt->latitude, 0);
        EXPECT_EQ(nt->longitude, 0);
    }
    // The combined Maritimes entry has a different code in each set: MR among eight, MAR among
    // nine.
    const auto mr = CanadianProvinces::eightProvinces().value("MR");
    const auto mar = CanadianProvinces::nineProvinces().value("MAR");
    ASSERT_TRUE(mr && mar);
    EXPECT_EQ(mr->name, QStringLiteral("Maritimes"));
    EXPECT_EQ(mar->name, QStringLiteral("Maritimes"));
    EXPECT_EQ(mr->latitude, 0);
    EXPECT_EQ(mar->longitude, 0);
}

TEST(CanadianProvinces, NewfoundlandIsTheIslandAndLabradorTheMainland)
{
    // The fourteen set replaces NL by NF and LB, hence 13 - 1 + 2 = 14 codes. Swapped positions
    // would fail here, as Labrador lies further north and west.
    const auto nf = CanadianProvinces::fourteenProvinces().value("NF");
    const auto lb = CanadianProvinces::fourteenProvinces().value("LB");
    ASSERT_TRUE(nf && lb);
    EXPECT_DOUBLE_EQ(nf->latitude, 48.559263);
    EXPECT_DOUBLE_EQ(nf->longitude, -56.1597432);
    EXPECT_DOUBLE_EQ(lb->latitude, 53.640213);
    EXPECT_DOUBLE_EQ(lb->longitude, -60.14177);
}

TEST(CanadianProvinces, SetsShareNoRecords)
{
    // ON is in both sets with the same name but as two objects, so a change to one record cannot
    // show up in the other set.
    const auto a = CanadianProvinces::provinces().value("ON");
    const auto b = CanadianProvinces::elevenProvinces().value("ON");
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->name, b->name);
    // Repeated calls return the same table, not one built anew.
    EXPECT_EQ(&CanadianProvinces::provinces(), &CanadianProvinces::provinces());
}

TEST(UnitedStatesStates, SetSizesMembershipAndTitles)
{
    // DC adds one to the 48 and AK and HI add two: 48, 49, 50 and 51.
    EXPECT_EQ(UnitedStatesStates::conusStates().size(), 48);
    EXPECT_EQ(UnitedStatesStates::conusStatesAndDC().size(), 49);
    EXPECT_EQ(UnitedStatesStates::fiftyStates().size(), 50);
    EXPECT_EQ(UnitedStatesStates::fiftyStatesAndDC().size(), 51);
    EXPECT_FALSE(UnitedStatesStates::conusStates().contains("AK"));
    EXPECT_FALSE(UnitedStatesStates::conusStates().contains("HI"));
    EXPECT_FALSE(UnitedStatesStates::fiftyStates().contains("DC"));

    const auto& fifty = UnitedStatesStates::fiftyStatesAndDC();
    EXPECT_EQ(fifty.value("HI")->area, QStringLiteral("US Territories"));
    EXPECT_EQ(fifty.value("AK")->area, QStringLiteral("US Territories"));
    EXPECT_EQ(fifty.value("DC")->area, QStringLiteral("W3 Call Area"));
    EXPECT_EQ(fifty.value("DC")->name, QStringLiteral("District of Columbia"));
    // The title is spelled with the letter U+00D8, not the digit zero, so a lookup typed with "W0"
    // finds nothing.
    const QString zeroTitle = QString::fromUtf16(u"W\u00D8 Call Area");
    EXPECT_EQ(fifty.value("SD")->area, zeroTitle);
    EXPECT_EQ(fifty.value("SD")->name, QStringLiteral("South Dakota"));

    QSet<QString> titles;
    for (const auto& r : UnitedStatesStates::conusStates()) {
        titles.insert(r->area);
        // West is negative in these records. The bounds 24 and 50 enclose the contiguous states,
        // so a lost sign or swapped coordinates would fail.
        EXPECT_NE(r->latitude, 0) << r->code.toStdString();
        EXPECT_LT(r->longitude, 0) << r->code.toStdString();
        EXPECT_GT(r->latitude, 24) << r->code.toStdString();
        EXPECT_LT(r->latitude, 50) << r->code.toStdString();
    }
    EXPECT_EQ(titles.size(), 10);
    EXPECT_TRUE(titles.contains(zeroTitle));
    EXPECT_FALSE(titles.contains(QStringLiteral("W0 Call Area")));
    // Ten titles come from the contiguous states and AK and HI add "US Territories". DC adds none,
    // since its W3 title is already there.
    EXPECT_EQ(RegionTables::groupTitles(fifty).size(), 12); // "All" and eleven titles
}

TEST(UnitedStatesStates, LargerSetsShareTheRecordsOfSmallerOnesButNotDC)
{
    // The address of the TX record serves as its identity; the checks below expect the same object
    // from all four sets.
    const MultiplierInfo* tx = UnitedStatesStates::conusStates().value("TX").get();
    EXPECT_EQ(UnitedStatesStates::fiftyStates().value("TX").get(), tx);
    EXPECT_EQ(UnitedStatesStates::conusStatesAndDC().value("TX").get(), tx);
    EXPECT_EQ(UnitedStatesStates::fiftyStatesAndDC().value("TX").get(), tx);
    EXPECT_EQ(UnitedStatesStates::fiftyStatesAndDC().value("AK").get(),
              UnitedStatesStates::fiftyStates().value("AK").get());

    const auto dc1 = UnitedStatesStates::conusStatesAndDC().value("DC");
    const auto dc2 = UnitedStatesStates::fiftyStatesAndDC().value("DC");
    ASSERT_TRUE(dc1 && dc2);
    // DC is the exception: each set that has it holds its own record, equal in the fields compared
    // below.
    EXPECT_NE(dc1.get(), dc2.get());
    EXPECT_EQ(dc1->name, dc2->name);
    EXPECT_EQ(dc1->area, dc2->area);
    EXPECT_EQ(dc1->latitude, dc2->latitude);
    EXPECT_EQ(dc1->longitude, dc2->longitude);
}

TEST(UnitedStatesStates, RacingFirstCallersAllGetOneCompleteSet)
{
    // Runs first in a fresh process only when filtered alone; either way every caller must get
    // the one complete table.
    constexpr int kThreads = 16;
    // Every thread writes only its own element and the main thread reads after the joins, so the
    // vectors need no lock.
    std::vector<const RegionTable*> seen(kThreads);
    std::vector<qsizetype> sizes(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and spins until all 16 have arrived, so the calls below
            // start as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            seen[i] = &UnitedStatesStates::fiftyStatesAndDC();
            // The size is taken at once inside the thread: a table published before it was filled
            // would show fewer than 51 entries.
            sizes[i] = seen[i]->size();
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(sizes[i], 51);
    }
}
