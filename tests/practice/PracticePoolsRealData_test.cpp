// Call pools over the real partial-call list and country file, read in place.
#include "PracticeGeneratorsTestSupport.h"

#include <QFile>

#include "entry/Partials.h"
#include "practice/PracticeSourcesFromPartials.h"

namespace {
// Builds call pools from the real partial-call list and checks how each contest generator divides
// them between inside and outside stations. The fixture loads the list into Partials, hands one
// country file to all the classes that place a call, and a test then compares the generator's
// pools with the sets Partials holds and with the generator's own verdict on single calls. These
// hooks are process-wide, so what SetUp installs TearDown must take out again. The derived fixture
// changes nothing but the country file, through the virtual countryFile().
class RealPools : public ::testing::Test {
protected:
    // The country file the pools are split by: the real one here.
    virtual const ContestKit::KitCountries& countryFile() { return countries; }
    void SetUp() override
    {
        const QString scp = QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP");
        // A skip here returns from SetUp and the test body is not run, but GoogleTest still calls
        // TearDown, which must therefore cope with hooks that were not installed.
        if (!QFile::exists(scp) || !countryFile().loaded())
            GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
        PracticeSettings::registerDefaults();
        // The hooks receive a pointer obtained from the fixture's own country file, so they must
        // be cleared before the fixture is destroyed.
        PracticeExchangeGenerator::setCountriesForTesting(&countryFile().countries());
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
        Partials::setCountriesForTesting(&countryFile().countries());
        ASSERT_TRUE(Partials::instance().loadDatabaseFromPath(scp));
        PracticeSources::install(std::make_shared<PracticeSourcesFromPartials>());
        // Seeding afresh for each test keeps the shared engine's draws independent of the tests
        // that ran before.
        PracticeRandom::shared().reseed(5);
    }
    void TearDown() override
    {
        PracticeSources::install(nullptr);
        Partials::resetForTesting();
        Partials::setCountriesForTesting(nullptr);
        PracticeExchangeGenerator::setCountriesForTesting(nullptr);
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
    }
    std::shared_ptr<ContestRulesBase> rules(const char* className, const char* contest)
    {
        // The rules are built on the address of the log and the log then holds the rules, so both
        // sides can reach each other while the fixture lives.
        auto r = ContestKit::rulesFor(QString::fromLatin1(className), QString::fromLatin1(contest), &log);
        log.rules = r;
        return r;
    }
    static QSet<QString> groupOf(const PracticeCallPools& pools, const QString& key, int group)
    {
        // The key must be present and the group in range, as the result is dereferenced at once.
        // Group 0 is the first array added to the pool.
        const QStringList& calls = *pools.value(key)->objectArrays().at(group);
        return QSet<QString>(calls.begin(), calls.end());
    }

    TestProfile profile;
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    ContestKit::FakeLog log;
};
// The public country file names no states of US calls; the kit's country fixture does (W4, K4
// and N4 calls in Florida or Virginia), so a party's inside calls are split by it.
class RealPoolsWithStates : public RealPools {
protected:
    // SetUp runs after construction is complete, so its calls to countryFile() reach this override
    // and not the base version.
    const ContestKit::KitCountries& countryFile() override { return withStates; }
    ContestKit::KitCountries withStates;
};
} // namespace

TEST_F(RealPools, ArrlDxPutsUnitedStatesAndCanadaInsideAndTheRestOutside)
{
    auto r = rules("ARRLDxContestInside", "ARRL International DX Contest CW Inside");
    ARRLDxPracticeGenerator g(r.get());
    const PracticeCallPools pools = g.makeCallsGenerators();
    const QSet<QString> inside = groupOf(pools, PracticeKeys::kInsideRunners, 0);
    const QSet<QString> us = Partials::usCallsSet()->asSet(), canada = Partials::canadaCallsSet()->asSet();
    // The floors keep the set comparisons below from passing on empty or nearly empty sets.
    ASSERT_GT(us.size(), 1000);
    ASSERT_GT(canada.size(), 100);
    // unite() changes the set it is called on, so it works on a copy of the constant us.
    EXPECT_EQ(inside, QSet<QString>(us).unite(canada));
    EXPECT_EQ(groupOf(pools, PracticeKeys::kOutsideSearchAndPouncers, 0), Partials::dxCallsSet()->asSet());
    EXPECT_FALSE(inside.intersects(Partials::dxCallsSet()->asSet()));
    for (const QString& call : {QStringLiteral("K1ABC"), QStringLiteral("VE3AAA")})
        if (inside.contains(call))
            EXPECT_EQ(g.isStationInside(call), std::optional<bool>(true));
    // A station is inside exactly when its call is in the pools' inside set.
    for (const QString& call : inside)
        ASSERT_EQ(g.isStationInside(call), std::optional<bool>(true)) << call.toStdString();
    // Comparing with an optional that holds false also rejects an empty optional, so an undecided
    // station fails here.
    for (const QString& call : Partials::dxCallsSet()->asSet())
        ASSERT_EQ(g.isStationInside(call), std::optional<bool>(false)) << call.toStdString();
}

TEST_F(RealPoolsWithStates, AQsoPartysInsideCallsLieInItsAreaWithoutPuertoRico)
{
    auto r = rules("VirginiaQsoPartyOutsideVirginia", "Virginia QSO Party Outside Virginia");
    QsoPartyPracticeGenerator g(r.get(), {QStringLiteral("VA")}, 2, 1, -1, false);
    const PracticeCallPools pools = g.makeCallsGenerators();
    const QSet<QString> inside = groupOf(pools, PracticeKeys::kInsideRunners, 0);
    ASSERT_GT(inside.size(), 50);
    for (const QString& call : inside) {
        ASSERT_EQ(QsoPartyPracticeGenerator::stateOrProvinceForCall(call), QStringLiteral("VA")) << call.toStdString();
        // The lookup may give null, so info is tested before its code is read.
        const MultiplierInfoPtr info = withStates.countries().infoForCall(call, kDxccList);
        ASSERT_TRUE(info && info->code != u"KP4") << call.toStdString();
    }
    EXPECT_EQ(g.insideCalls(), inside);
    EXPECT_FALSE(g.outsideCalls().intersects(inside));
    // No overlap and sizes that add up to the whole list together mean that no call is lost or
    // counted on both sides.
    EXPECT_EQ(g.outsideCalls().size() + inside.size(), Partials::scpCallsSet()->asSet().size());
    for (const QString& key : {PracticeKeys::kOutsideRunners, PracticeKeys::kOutsideSearchAndPouncers})
        EXPECT_EQ(pools.value(key)->arrayWeights(), (QList<quint64>{90, 10}));
    // The outside draws: 90 of 100 from the United States and Canada.
    const QSet<QString> usCanada = groupOf(pools, PracticeKeys::kOutsideRunners, 0);
    int near = 0;
    for (int i = 0; i < 10000; ++i)
        near += usCanada.contains(pools.value(PracticeKeys::kOutsideRunners)->nextValue().value());
    // Dividing 10000 draws by 100 gives percent: 9000 hits are 90, and 8800 to 9200 pass. One
    // standard deviation is about 0.3, so the margin is wide.
    EXPECT_NEAR(near / 100.0, 90, 2);
}
