/*
 * Checks a store of band activity entries in three ways: lookup by frequency window, conversion of
 * a logged contact into an entry, and replacement of the shared instance. The first two tests
 * build their own local store, so their entries never meet. Two helpers keep the checks short: one
 * builds an entry from a call, frequency and source, the other reduces a result to its calls.
 */
#include "bandmap/BandActivityStore.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>

namespace {

Activity entryAt(const char* call, quint64 hz, const char* source)
{
    Activity a;
    a.receivedExchange.setCall(QString::fromLatin1(call));
    // Receive and transmit get the same value, so a lookup test cannot depend on which of the two
    // is compared.
    a.mainReceiveFrequency = hz;
    a.setTransmitFrequency(hz);
    a.sourceCall = QString::fromLatin1(source);
    return a;
}

QStringList callsOf(const QList<Activity>& entries)
{
    QStringList calls;
    for (const Activity& a : entries)
        calls << a.receivedExchange.call();
    return calls;
}

} // namespace

// The expected lists follow the order of insertion, not of frequency: LOW, EDGE, NOSOURCE,
// UNREPORTED run 14'024'800, 14'025'200, 14'025'100, 14'025'050.
TEST(BandActivityStore, EntriesNearAFrequencyIncludeBothEndsAndNeverTheRadiosMarkers)
{
    TestProfile profile;
    BandActivityStore store;
    store.addActivity(entryAt("LOW", 14'024'800, "W3LPL"));
    store.addActivity(entryAt("EDGE", 14'025'200, "W3LPL"));
    store.addActivity(entryAt("FAR", 14'025'201, "W3LPL"));
    store.addActivity(entryAt("<rx>", 14'025'000, "radio"));
    store.addActivity(entryAt("NOSOURCE", 14'025'100, ""));
    store.addActivity(entryAt("TOPBAND", 1'800'100, "OH2BH"));
    store.addActivity(entryAt("MICRO", 1'299'999'950, "OH2BH"));
    Activity unreported = entryAt("UNREPORTED", 14'025'050, "");
    // Drops the source value altogether, where NOSOURCE still holds a string; both entries must be
    // found.
    unreported.sourceCall.reset();
    store.addActivity(unreported);

    // A window is hz minus tolerance to hz plus tolerance. 14'025'000 with 200 spans 14'024'800 to
    // 14'025'200, so FAR misses by 1 Hz. A window crossing an outer limit yields nothing, even for
    // an entry at its centre: 1'800'100 with 101 starts at 1'799'999 and loses TOPBAND.
    const struct {
        const char* what;
        quint64 hz;
        qint64 tolerance;
        QStringList calls;
    } cases[] = {
        {"both ends included, the marker left out", 14'025'000, 200, {"LOW", "EDGE", "NOSOURCE", "UNREPORTED"}},
        {"a narrow window", 14'025'150, 50, {"EDGE", "NOSOURCE"}},
        {"a tolerance of 1 Hz", 14'025'201, 1, {"EDGE", "FAR"}},
        {"no tolerance", 14'025'000, 0, {}},
        {"a negative tolerance", 14'025'000, -200, {}},
        {"the window at the bottom of 160 m", 1'800'100, 100, {"TOPBAND"}},
        {"the window reaching below 1.8 MHz", 1'800'100, 101, {}},
        {"the window at 1.3 GHz", 1'299'999'950, 50, {"MICRO"}},
        {"the window reaching above 1.3 GHz", 1'299'999'950, 51, {}},
        {"a frequency of zero", 0, 200, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callsOf(store.activitiesNearFrequency(c.hz, c.tolerance)), c.calls) << c.what;
}

TEST(BandActivityStore, AQsoLeftBehindIsAnEntryReportedByItsOperator)
{
    TestProfile profile;
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.operatorCall = QStringLiteral("K1OP");
    q.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    q.receivedExchange.setZone(QStringLiteral("14"));
    q.mainReceiveFrequency = 14'025'300;
    // Differs from the receive frequency, so swapped or merged fields would show.
    q.setTransmitFrequency(14'025'500);
    q.setMode(QStringLiteral("CW"));

    BandActivityStore store;
    store.createActivityWithQso(q);
    // Stops the test here if the entry is absent, since first() needs a non-empty list.
    ASSERT_EQ(store.activities().size(), 1);
    const Activity& a = store.activities().first();
    EXPECT_EQ(a.receivedExchange.call(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(a.receivedExchange.zone(), QStringLiteral("14"));
    EXPECT_EQ(a.mainReceiveFrequency, 14'025'300u);
    EXPECT_EQ(a.transmitFrequency(), 14'025'500u);
    EXPECT_EQ(a.band(), 20u);
    EXPECT_EQ(a.sourceCall, QStringLiteral("K1OP"));
    EXPECT_EQ(callsOf(store.activitiesNearFrequency(14'025'300, 200)), QStringList{QStringLiteral("DL1ABC")});

    store.removeAll();
    EXPECT_TRUE(store.activities().isEmpty());
}

TEST(BandActivityStore, TheSharedStoreCanBeReplacedAndPutBack)
{
    TestProfile profile;
    // This pointer keeps the replacement alive after the store lets go of it, so the address
    // comparison below cannot match a reused address.
    auto replacement = std::make_shared<BandActivityStore>();
    BandActivityStore::setShared(replacement);
    EXPECT_EQ(&BandActivityStore::shared(), replacement.get());
    BandActivityStore::shared().addActivity(entryAt("9A1A", 14'030'100, "W3LPL"));
    EXPECT_EQ(replacement->activities().size(), 1);

    BandActivityStore::setShared(nullptr);
    EXPECT_NE(&BandActivityStore::shared(), replacement.get());
    EXPECT_TRUE(BandActivityStore::shared().activities().isEmpty()) << "a fresh plain store";
}
