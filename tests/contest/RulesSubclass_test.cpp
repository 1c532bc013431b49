// A contest class built only from the base's configuration and hooks, the way every contest
// definition is: the framework must follow it without any change of its own.
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "RulesTestSupport.h"
#include "support/TestProfile.h"

namespace {

class RoverRegionTest : public ContestRulesBase {
    QL_RULES_CLASS(RoverRegionTest)
public:
    // Gives -1 for a QSO that maybeViable rejects, before the band is looked at; otherwise 3
    // points on 40 m and 2 elsewhere.
    qint64 qsoPoints(const TransientQso& qso) const override
    {
        if (!maybeViable(qso))
            return -1;
        return qso.band() == 40 ? 3 : 2;
    }
    QString infoKind(const TransientQso&) const override { return QStringLiteral("InfoKindProvince"); }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override
    {
        // The base sets itself up first, so the contest's own settings below are applied on top of
        // it.
        ContestRulesBase::initialize();
        setRegionMultipliers(std::make_shared<RegionTable>(
            RegionTables::build({{u"ON", u"Ontario", nullptr}, {u"QC", u"Quebec", nullptr}})));
        // PQ is taken as another spelling of QC: a received PQ gives the region hash QC40, while
        // the QSO hash and the Cabrillo line keep PQ as received.
        setRegionMultiplierCodeForAlternateCode(
            std::make_shared<AlternateCodeMap>(AlternateCodeMap{{"PQ", "QC"}}));
        setHasRovers(true);
        setQsosArePerBand(true);
        setMultipliersArePerBand(true);
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setHasSentSerial(true);
        setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                    EntryField::Serial, EntryField::Info});
        setReceivedInfoTip(QStringLiteral("Province"));
    }
};

// Members are built before SetUp runs, so roverClass is registered by the time the class is looked
// up by name. Destruction runs in reverse: rules goes before log, whose address it was created
// with, and before the services and the registration.
class Subclass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
        const auto cls = RulesRegistry::classNamed("RoverRegionTest");
        ASSERT_TRUE(cls);
        rules = cls->create(&log, "Rover Region Test");
    }
    void TearDown() override { ContestInformation::destroyForTesting(); }
    TestProfile profile;
    const RulesRegistry::ScopedClass roverClass{"RoverRegionTest",
                                                RulesRegistry::factoryFor<RoverRegionTest>()};
    ServicesScope services;
    FakeLogContext log;
    std::shared_ptr<ContestRulesBase> rules;
};

} // namespace

TEST_F(Subclass, FrameworkFollowsTheContestClass)
{
    ASSERT_TRUE(rules);
    log.sentInfo = "ON";
    auto qso = makeQso("VE2ABC", 7025000);
    qso.sentExchange.setSerial("12");
    qso.receivedExchange.setSerial("7");
    qso.receivedExchange.setInfo("PQ");

    EXPECT_EQ(rules->qsoPoints(qso), 3);
    // 10.110 MHz is in the 30 m band; qsoPoints gives -1 only when maybeViable says no, so the
    // refusal comes from there.
    EXPECT_EQ(rules->qsoPoints(makeQso("VE2ABC", 10110000)), -1);
    // The QSO has no sent info of its own, so the ON in the hash comes from log.sentInfo.
    EXPECT_EQ(rules->qsoHash(qso), "VE2ABC#40ON_PQ");
    EXPECT_EQ(rules->regionMultiplierHash(qso), "QC40");
    EXPECT_TRUE(rules->validateMultipliers(qso));
    EXPECT_EQ(rules->contestMultTypeNames(), QStringList{"Region"});

    QLError error;
    auto empty = qso;
    empty.receivedExchange.setInfo("");
    EXPECT_FALSE(rules->isExchangeComplete(empty, &error));
    EXPECT_EQ(error.recoverySuggestion, "Expecting Province");
    EXPECT_TRUE(rules->isExchangeComplete(qso));

    auto fresh = makeQso("VE7XYZ");
    // FakeHistory is empty here, so BC has to come from the call VE7XYZ itself.
    EXPECT_EQ(rules->guessesForQso(fresh).value(EntryField::Info), "BC");
    EXPECT_FALSE(rules->guessesForQso(fresh).contains(EntryField::Serial));

    QString text;
    rules->appendCabrillo(text, qso);
    // Serials 12 and 7 are padded to three digits, and ON is absent from the sent side because the
    // sent field tags do not include Info.
    EXPECT_TRUE(text.endsWith(" 599    012 VE2ABC        599    007 PQ    \n")) << text.toStdString();
}
