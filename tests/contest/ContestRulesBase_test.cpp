#include <gtest/gtest.h>

#include "RulesTestSupport.h"
#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {
class RulesBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
        UserDefaults::standard().registerDefaults(
            {{"SentExchangeCall", QString("")}, {"MyCall", QString("")}, {"SentExchangeRegion", QString("")}});
        profile.clock().setNow(QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
    }
    void TearDown() override { ContestInformation::destroyForTesting(); }
    TestProfile profile;
    ServicesScope services;
    FakeLogContext log;
};
} // namespace

TEST_F(RulesBase, NameFlags)
{
    struct Case {
        const char* name;
        bool inside, outside, cw, ssb, fsk;
    } cases[] = {
        {"Arizona QSO Party In Arizona", true, false, false, false, false},
        {"Arizona QSO Party Outside Arizona", false, true, false, false, false},
        {"North American Sprint CW", false, false, true, false, false},
        {"CQ World Wide DX Contest RTTY In K/VE", true, false, false, false, true},
        {"13Z CWOps Mini-CWT", false, false, true, false, false},
        {"Lower cw Contest", false, false, false, false, false},
        {"ARRL International DX Contest SSB Inside", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        const auto rules = ContestRulesBase::create(&log, c.name);
        EXPECT_EQ(rules->isInside(), c.inside) << c.name;
        EXPECT_EQ(rules->isOutside(), c.outside) << c.name;
        EXPECT_EQ(rules->isCW(), c.cw) << c.name;
        EXPECT_EQ(rules->isSSB(), c.ssb) << c.name;
        EXPECT_EQ(rules->isFSK(), c.fsk) << c.name;
    }
}

TEST_F(RulesBase, PlainContestDefaults)
{
    UserDefaults::standard().setString("SentExchangeRegion", "NY");
    const auto rules = ContestRulesBase::create(&log, "ARRL 160 Meter Contest");
    EXPECT_FALSE(rules->hasMultipliers());
    EXPECT_TRUE(rules->contestMultTypeNames().isEmpty());
    EXPECT_EQ(rules->maxZones(), 90u);
    EXPECT_EQ(rules->contestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10}));
    EXPECT_EQ(rules->contestQsoModeNames(), (QStringList{"CW", "SSB"}));
    EXPECT_EQ(rules->activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 2}));
    EXPECT_EQ(rules->activeSentExchangeFieldTags(), (QList<int>{0, 10, 2}));
    EXPECT_EQ(rules->sentInfoTip(), "Sent Info");
    EXPECT_EQ(rules->sentInfoString(), "NY");
    EXPECT_TRUE(rules->checkIsNumeric());
    EXPECT_TRUE(rules->qsosArePerCounty());
    EXPECT_EQ(rules->zoneKind(), 1);
    EXPECT_EQ(rules->gridLocatorType(), 1);
    EXPECT_EQ(rules->roverLocationEntryField(), 2);
    EXPECT_EQ(rules->cabrilloContestName(), "ARRL-160");

    const auto t = rules->contestEventTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->categoryBand(), "160m");
    EXPECT_EQ(t->categoryMode(), "CW");
    EXPECT_EQ(t->minimumOffTime(), 600);
    EXPECT_EQ(t->duration(), 172800);
    EXPECT_EQ(t->maximumOnTime(), 172800);
    EXPECT_TRUE(rules->mandatoryOffPeriods().isEmpty());

    rules->setZoneKind(0);
    EXPECT_EQ(rules->maxZones(), 40u);
    MessageCapture capture;
    rules->setZoneKind(7);
    EXPECT_EQ(rules->maxZones(), 90u);
    EXPECT_TRUE(capture.contains("Illegal zoneKind, defaulting to 90"));
}

TEST_F(RulesBase, MultiplierKindsExistByTheirTables)
{
    const auto rules = ContestRulesBase::create(&log, "Generic Info Contest");
    rules->setHasCountryMultipliersFlag(true);
    EXPECT_FALSE(rules->hasCountryMultipliers());
    rules->setCountryMultipliers(std::make_shared<CountryTable>());
    EXPECT_TRUE(rules->hasCountryMultipliers());
    rules->setHasZoneMultipliers(true);
    rules->setRegionMultipliers(std::make_shared<RegionTable>());
    EXPECT_TRUE(rules->hasMultipliers());
    EXPECT_EQ(rules->contestMultTypeNames(), (QStringList{"Country", "Region", "Zone"}));
}

TEST_F(RulesBase, PlainInitializerIsRefused)
{
    MessageCapture capture;
    EXPECT_FALSE(ContestRulesBase::createWithoutArguments());
    EXPECT_EQ(capture.messages(), QStringList{"Somebody called ContestRules init!"});
}

TEST_F(RulesBase, TemplateFollowsCalendarSessions)
{
    auto dates = std::make_shared<ContestDates>();
    const QDateTime s0(QDate(2025, 8, 9), QTime(12, 0), Qt::UTC);  // second Saturday
    dates->sessions = {{s0, s0.addSecs(9 * 3600)}, {s0.addSecs(15 * 3600), s0.addSecs(24 * 3600)}};
    ContestInformation::setDatesForContestName("North American QSO Party CW", dates);
    const auto rules = ContestRulesBase::create(&log, "North American QSO Party CW");
    const auto t = rules->contestEventTemplate();
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*t, 2026), QDateTime(QDate(2026, 8, 8), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(t->duration(), 86400);
    EXPECT_EQ(t->maximumOnTime(), 18 * 3600);
    EXPECT_EQ(rules->mandatoryOffPeriods(), (MandatoryOffPeriods{{9 * 3600.0, 6 * 3600.0}}));
}

TEST_F(RulesBase, MyInfoTreatsEmptySettingsAsAbsent)
{
    auto& defaults = UserDefaults::standard();
    const auto rules = ContestRulesBase::create(&log, "Generic Info Contest");
    defaults.setString("MyCall", "DL1ABC");
    ASSERT_TRUE(rules->myInfo());
    EXPECT_EQ(rules->myInfo()->code, "DL");

    defaults.setString("SentExchangeCall", "VE3XYZ");
    EXPECT_EQ(rules->myInfo()->code, "VE");
    log.sentCall = "N2QXZ";
    EXPECT_EQ(rules->myInfo()->code, "K");

    log.sentCall = "";
    defaults.setString("SentExchangeCall", "");
    defaults.setString("MyCall", "");
    MessageCapture capture;
    EXPECT_FALSE(rules->myInfo());
    EXPECT_TRUE(capture.contains("unable to determine info for call: B0GUS"));
}
