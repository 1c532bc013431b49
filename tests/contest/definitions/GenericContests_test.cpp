#include "DefinitionsFixture.h"

#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "contest/definitions/GeneralLogging.h"
#include "contest/definitions/GenericInfoContest.h"
#include "log/ContestRulesAdapter.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Bands.h"

namespace {

TEST_F(DefinitionsTest, GenericInfoContestHasItsColumnOfSettings)
{
    ContestInformation::sharedContestInformation();
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName("Generic Info Contest"),
              "Generic-Info-Contest");
    const auto adapter = ContestRulesAdapter::fromCatalogue(&log, "Generic Info Contest");
    ASSERT_TRUE(adapter);
    const auto& generic = dynamic_cast<const ContestRulesAdapter&>(*adapter);
    EXPECT_EQ(generic.className(), "GenericInfoContest");
    const ContestRulesBase& r = generic.rules();
    EXPECT_EQ(r.sentExchangeDescription(), "Call   Report    Info");
    EXPECT_EQ(r.activeSentExchangeFieldTags(), (QList<int>{0, 10, 2}));
    EXPECT_EQ(r.activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 2}));
    EXPECT_EQ(r.sentInfoString(), "");
    EXPECT_EQ(r.contestBands(), Bands::contestBands());
    EXPECT_EQ(r.contestQsoModeNames(), (QStringList{"CW", "SSB", "FSK", "Data", "FM"}));
    EXPECT_TRUE(r.qsosArePerBand());
    EXPECT_FALSE(r.qsosArePerMode());
    EXPECT_EQ(r.infoKind(qso("K1ABC")), "InfoKindGenericInfo;");
}

TEST_F(DefinitionsTest, GenericInfoContestCountsAStationOncePerBandInAnyMode)
{
    const auto rules = make("GenericInfoContest", "Generic Info Contest", "N2QXZ");
    ASSERT_TRUE(rules);
    const QString cw = rules->qsoHash(qso("K1ABC", 20, "CW").info("CT"));
    EXPECT_FALSE(cw.isEmpty());
    EXPECT_EQ(rules->qsoHash(qso("K1ABC", 20, "SSB").info("CT")), cw);
    EXPECT_NE(rules->qsoHash(qso("K1ABC", 40, "CW").info("CT")), cw);
}

// A real log of general logging: a QSO without info, name or precedence is taken as it is,
// and no QSO time is outside its contest period.
TEST_F(DefinitionsTest, GeneralLoggingLogTakesEmptyExchangesAtAnyTime)
{
    ASSERT_TRUE(countries.loaded());
    ContestInformation::sharedContestInformation();
    QTemporaryDir dir;
    LogEnvironment env;
    env.rulesFactory = &ContestRulesAdapter::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Station A"); };
    env.selectedOperatorCall = [] { return QStringLiteral("N2QXZ"); };
    env.window = std::make_shared<LogWindowHooks>();
    QLError error;
    auto l = Log::createNew(dir.filePath("general.ql-binary"), "General Logging", env, &error);
    ASSERT_TRUE(l) << error.recoverySuggestion.toStdString();
    auto* adapter = dynamic_cast<ContestRulesAdapter*>(l->contestRules());
    ASSERT_TRUE(adapter);
    EXPECT_TRUE(adapter->rules().isGeneralLogging());

    ContestEvent event = l->contestEvent();
    event.startDate = QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC); // well after the QSO
    event.duration = 3600;
    ASSERT_TRUE(l->setContestEvent(event, &error));

    QsoEntryController* run = l->entryControllerForRun();
    run->qso().receivedExchange.setCall("DL1ABC");
    run->qso().setModeKeepingReports("SSB");
    run->qso().setTransmitFrequency(14200000);
    l->logQsoForController(run);
    ASSERT_EQ(l->qsoCount(), 1);
    const PersistentQso& stored = l->persistentQsos().first();
    EXPECT_FALSE(stored.isSuspectQso());
    EXPECT_TRUE(stored.receivedExchange.info().isEmpty());
    EXPECT_FALSE(adapter->isOutsideContestPeriod(stored, l->contestEvent(), nullptr));
}

} // namespace
