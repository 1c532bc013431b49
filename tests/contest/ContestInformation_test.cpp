#include <gtest/gtest.h>
#include <QFile>
#include <QUrlQuery>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/definitions/GeneralLogging.h"
#include "RulesTestSupport.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
    }
    void TearDown() override { ContestInformation::destroyForTesting(); }
    TestProfile profile;
};

int countRows(const QString& key, const QString& value)
{
    int n = 0;
    for (const QString& name : ContestInformation::allContestNames())
        if (ContestInformation::entryForContestName(name)->value(key) == value)
            ++n;
    return n;
}

// A stand-in for a contest class not built yet.
class OkOmStandIn : public ContestRulesBase {
    QL_RULES_CLASS(OkOmStandIn)
protected:
    using ContestRulesBase::ContestRulesBase;
};

} // namespace

TEST_F(Catalogue, HoldsEveryContestByItsExactName)
{
    EXPECT_EQ(ContestInformation::allContestNames().size(), 271);
    EXPECT_EQ(countRows("CabrilloBand", "All"), 219); // the Swedish Monthly Tests are on 80 and 40 m
    EXPECT_EQ(countRows("CabrilloMode", "Mixed"), 158);
    EXPECT_EQ(countRows("RulesSummaryReference", "-1"), 44);
    EXPECT_EQ(countRows("ObsoleteContest", "-1"), 17);

    EXPECT_TRUE(ContestInformation::entryForContestName("Oklahoma QSO Party In Oklahome"));
    EXPECT_FALSE(ContestInformation::entryForContestName("Oklahoma QSO Party In Oklahoma"));
    EXPECT_TRUE(ContestInformation::entryForContestName("Wisconson QSO Party Outside Wisconsin"));
    EXPECT_TRUE(ContestInformation::entryForContestName("All Asian Dx Contest SSB In Asia"));
    EXPECT_TRUE(ContestInformation::entryForContestName("All Asian DX Contest CW In Asia"));
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName("Oklahoma QSO Party Outside Oklahoma"),
              "OK-QSO-PARTY");
    EXPECT_EQ(ContestInformation::cabrilloCategoryBandForContestName("RSGB Platinum Jubilee VHF"),
              "Three Bands");
    EXPECT_EQ(ContestInformation::cabrilloCategoryModeForContestName("RSGB 70cm FM Activity Contest"), "FM");
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName("RSGB 70cm FM Activity Contest"),
              "RSGB-70cm-FMAC");
    EXPECT_TRUE(
        ContestInformation::cabrilloContestNameForContestName("cq world wide dx contest cw").isNull());
}

TEST_F(Catalogue, GroupsListTheirCurrentContestsInCodePointOrder)
{
    const QStringList groups = ContestInformation::sortedGroupNames();
    const QStringList expectedGroups = {
        "ARRL",      "CQ",        "Generic",       "Nontest",       "Other A-H", "Other I-O",
        "Other P-T", "Other U-Z", "QSO Party A-M", "QSO Party N-Z", "RSGB HF",   "RSGB VHF"};
    EXPECT_EQ(groups, expectedGroups);
    const int listed[] = {20, 10, 4, 11, 22, 21, 19, 28, 40, 41, 16, 22};
    int total = 0;
    for (int i = 0; i < groups.size(); ++i) {
        const QStringList names = ContestInformation::sortedContestNamesForGroup(groups[i]);
        EXPECT_EQ(names.size(), listed[i]) << groups[i].toStdString();
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(names, sorted);
        total += names.size();
    }
    EXPECT_EQ(total, 254);
    const QStringList nontest = ContestInformation::sortedContestNamesForGroup("Nontest");
    EXPECT_LT(nontest.indexOf("03Z CWOps Mini-CWT"), nontest.indexOf("07Z CWOps Mini-CWT"));
    const QStringList other = ContestInformation::sortedContestNamesForGroup("Other A-H");
    EXPECT_LT(other.indexOf("All Asian DX Contest CW In Asia"),
              other.indexOf("All Asian Dx Contest SSB In Asia"));
    EXPECT_TRUE(ContestInformation::sortedContestNamesForGroup("Nope").isEmpty());
}

TEST_F(Catalogue, ObsoleteRowsAreFoundButNotListed)
{
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName("Black Sea Cup"),
              "Black Sea Cup International");
    EXPECT_EQ(ContestInformation::contestNamesForCabrilloContestName("Black Sea Cup International"),
              QStringList{"Black Sea Cup"});
    EXPECT_FALSE(ContestInformation::sortedContestNamesForGroup("Other A-H").contains("Black Sea Cup"));
    EXPECT_FALSE(ContestInformation::sortedContestNamesForGroup("Other U-Z").contains("WRTC 2014"));
    EXPECT_EQ(ContestInformation::contestNamesForCabrilloContestName("UBA-SPRING-CONTEST").size(), 4);
    EXPECT_EQ(ContestInformation::contestNamesForCabrilloContestName("RSGB-HQP").size(), 3);
    EXPECT_TRUE(ContestInformation::contestNamesForCabrilloContestName("NO-SUCH-CONTEST").isEmpty());
}

TEST_F(Catalogue, AddressesAndCompatibility)
{
    EXPECT_TRUE(ContestInformation::rulesSummaryURLForContestName("Generic Info Contest").isEmpty());
    const QUrl summary = ContestInformation::rulesSummaryURLForContestName("ARRL 10 Meter Contest In XE");
    EXPECT_EQ(summary.scheme(), "https");
    EXPECT_TRUE(summary.path().endsWith("/contestdetails.php"));
    EXPECT_EQ(QUrlQuery(summary).queryItemValue("ref"), "199");
    EXPECT_EQ(ContestInformation::calendarIDForContestName("ARRL 10 Meter Contest In XE"), "199");
    EXPECT_EQ(ContestInformation::groupNameForContestName("ARRL 10 Meter Contest In XE"), "ARRL");

    for (const QString& name : ContestInformation::allContestNames()) {
        const QUrl rules = ContestInformation::rulesURLForContestName(name);
        if (!rules.isEmpty()) {
            EXPECT_EQ(rules.scheme(), "https") << name.toStdString();
        }
        const QString upload = ContestInformation::logSubmissionWebSiteForContestName(name);
        if (!upload.isEmpty()) {
            EXPECT_TRUE(upload.startsWith("https://")) << name.toStdString();
        }
    }

    EXPECT_TRUE(ContestInformation::contestNamedIsCompatibleWithContestNamed(
        "Ohio QSO Party In Ohio", "Texas QSO Party Outside Texas"));
    EXPECT_FALSE(ContestInformation::contestNamedIsCompatibleWithContestNamed(
        "Ohio QSO Party In Ohio", "California QSO Party In California"));
    EXPECT_FALSE(
        ContestInformation::contestNamedIsCompatibleWithContestNamed("Nowhere", "Ohio QSO Party In Ohio"));
}

TEST_F(Catalogue, CalendarAddressUpdatesKeepOnlySafeValues)
{
    auto entry = *ContestInformation::entryForContestName("ARRL Field Day");
    entry["LogSubmissionWebSite"] = "http://example.org/upload";
    entry["RulesWebSite"] = "javascript:alert(1)";
    entry["LogSubmissionEmail"] = "mailto:fd@example.org";
    entry["CabrilloMode"] = "CW";
    ContestInformation::replaceEntry("ARRL Field Day", entry);
    EXPECT_TRUE(ContestInformation::logSubmissionWebSiteForContestName("ARRL Field Day").isEmpty());
    EXPECT_TRUE(ContestInformation::rulesURLForContestName("ARRL Field Day").isEmpty());
    EXPECT_EQ(ContestInformation::logSubmissionEmailForContestName("ARRL Field Day"), "fd@example.org");
    EXPECT_EQ(ContestInformation::cabrilloCategoryModeForContestName("ARRL Field Day"), "CW");

    entry["LogSubmissionEmail"] = "fd@example.org, evil@example.org";
    ContestInformation::replaceEntry("ARRL Field Day", entry);
    EXPECT_TRUE(ContestInformation::logSubmissionEmailForContestName("ARRL Field Day").isEmpty());
}

TEST_F(Catalogue, RulesClassesResolveOnlyThroughTheRegistry)
{
    // A contest whose class is not built (while the program still has one) answers nothing, like
    // an unknown name; one whose class is built answers that class.
    int unbuilt = 0;
    for (const QString& name : ContestInformation::allContestNames()) {
        const QString className = ContestInformation::entryForContestName(name)->value("ClassName");
        const auto cls = ContestInformation::rulesClassForContestName(name);
        EXPECT_EQ(bool(cls), !className.isEmpty() && RulesRegistry::classNamed(className)) << name.toStdString();
        if (cls) {
            EXPECT_EQ(cls->className, className) << name.toStdString();
        }
        unbuilt += cls ? 0 : 1;
    }
    EXPECT_LT(unbuilt, ContestInformation::allContestNames().size());
    EXPECT_FALSE(ContestInformation::rulesClassForContestName("No Such Contest"));
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName("CQ World Wide DX Contest CW"),
              "CQ-WW-CW");
    EXPECT_EQ(ContestInformation::groupNameForContestName("CQ World Wide DX Contest CW"), "CQ");

    const auto general = ContestInformation::rulesClassForContestName("General Logging");
    ASSERT_TRUE(general);
    EXPECT_EQ(general->className, "GeneralLogging");
    FakeLogContext log;
    const auto rules = general->create(&log, "General Logging");
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->isGeneralLogging());
    EXPECT_EQ(rules->contestQsoModeNames(), (QStringList{"CW", "SSB", "FSK", "PSK", "Data", "FM"}));
    EXPECT_TRUE(rules->qsosArePerBand());
    EXPECT_TRUE(rules->qsosArePerMode());
    EXPECT_TRUE(rules->contestBands().contains(2));
    EXPECT_TRUE(rules->contestBands().contains(30));

    // An old log's name without a catalogue row still opens with the real CW class.
    const auto legacy = ContestInformation::rulesClassForContestName("OK-OM DX Contest");
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->className, "OK_OMDXContestCW");
    EXPECT_EQ(legacy, RulesRegistry::classNamed("OK_OMDXContestCW"));
    const auto okom = legacy->create(&log, "OK-OM DX Contest");
    ASSERT_TRUE(okom);
    EXPECT_EQ(okom->contestQsoModeNames(), QStringList{"CW"});
    EXPECT_TRUE(ContestInformation::cabrilloContestNameForContestName("OK-OM DX Contest").isNull());
    EXPECT_TRUE(ContestInformation::groupNameForContestName("OK-OM DX Contest").isNull());
}

TEST_F(Catalogue, MaintenanceChecksAndExport)
{
    {
        MessageCapture capture;
        ContestInformation::sharedContestInformation().validateContestInformationForContests();
        // The sponsor's short code of this one contest is not known, so it has no Cabrillo name.
        EXPECT_EQ(capture.messages(), QStringList{"No Cabrillo name for Memorial CW Contest"});
    }
    const QString text = ContestInformation::sharedContestInformation().exportInformationText();
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 272);
    EXPECT_EQ(lines.first(),
              "Name,CabName,Group,ID,Active,Start,End,Due,Sessions,Band,Mode,Class,Web,Email,Rules");
    for (const QString& line : lines)
        EXPECT_EQ(line.count(','), 14) << line.toStdString();

    const QString path = profile.root() + "/catalogue.csv";
    EXPECT_FALSE(ContestInformation::sharedContestInformation().exportInformation()); // cancelled
    EXPECT_FALSE(QFile::exists(path));
    profile.alerts().answerNextFile(path);
    EXPECT_TRUE(ContestInformation::sharedContestInformation().exportInformation());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
    EXPECT_EQ(profile.alerts().fileChoices.last().title, "Contest Information");
}

TEST(CatalogueLifecycle, AnswersNothingBeforeLaunchCreatesIt)
{
    TestProfile profile;
    ContestInformation::destroyForTesting();
    EXPECT_FALSE(ContestInformation::exists());
    EXPECT_TRUE(ContestInformation::sortedGroupNames().isEmpty());
    EXPECT_FALSE(ContestInformation::rulesClassForContestName("General Logging"));
    EXPECT_TRUE(ContestInformation::cabrilloContestNameForContestName("General Logging").isNull());
    EXPECT_FALSE(ContestInformation::contestNamedIsCompatibleWithContestNamed("Ohio QSO Party In Ohio",
                                                                              "Ohio QSO Party Outside Ohio"));
    int hookCalls = 0;
    ContestInformation::setCalendarHook([&] { ++hookCalls; });
    ContestInformation::sharedContestInformation();
    ContestInformation::sharedContestInformation();
    ContestInformation::setCalendarHook({});
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(ContestInformation::sortedGroupNames().size(), 12);
    ContestInformation::destroyForTesting();
}

TEST_F(Catalogue, DatesDefaultWithoutCalendarAndFollowSessions)
{
    const QDateTime now(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC);
    profile.clock().setNow(now);
    const QString name = "CQ World Wide WPX Contest CW";
    EXPECT_EQ(ContestInformation::startDateForContestName(name), now);
    EXPECT_EQ(ContestInformation::durationForContestName(name), 172800);
    EXPECT_EQ(ContestInformation::maximumOnTimeForContestName(name), 172800);
    EXPECT_TRUE(ContestInformation::mandatoryOffPeriodsForContestName(name).isEmpty());
    EXPECT_FALSE(ContestInformation::logDueDateForContestName(name).isValid());

    auto dates = std::make_shared<ContestDates>();
    const QDateTime s0(QDate(2025, 5, 24), QTime(0, 0), Qt::UTC);
    dates->sessions = {{s0, s0.addSecs(8 * 3600)}, {s0.addSecs(16 * 3600), s0.addSecs(24 * 3600)}};
    dates->logDueDate = s0.addDays(5);
    ContestInformation::setDatesForContestName(name, dates);
    EXPECT_EQ(ContestInformation::startDateForContestName(name), s0);
    EXPECT_EQ(ContestInformation::durationForContestName(name), 86400);
    EXPECT_EQ(ContestInformation::maximumOnTimeForContestName(name), 16 * 3600);
    EXPECT_EQ(ContestInformation::mandatoryOffPeriodsForContestName(name),
              (MandatoryOffPeriods{{8 * 3600.0, 8 * 3600.0}}));
    EXPECT_EQ(ContestInformation::logDueDateForContestName(name), s0.addDays(5));
}

TEST_F(Catalogue, ExchangeLayoutSurveyOfBuiltClasses)
{
    MessageCapture capture;
    ContestInformation::sharedContestInformation().contestsWithSameExchangeFields();
    // Every built class whose sent exchange is not three fields is reported, General Logging among them.
    EXPECT_TRUE(capture.messages().filter("fields count").contains("General Logging sent fields count  4 (not 3)"));

    const auto generic = RulesRegistry::classNamed("GenericInfoContest");
    {
        const RulesRegistry::ScopedClass standIn("GenericInfoContest",
                                                 RulesRegistry::factoryFor<OkOmStandIn>());
        MessageCapture again;
        ContestInformation::sharedContestInformation().contestsWithSameExchangeFields();
        EXPECT_TRUE(again.messages().contains("Generic Info Contest"));
    }
    // The real class is back for every later test.
    ASSERT_TRUE(generic);
    EXPECT_EQ(RulesRegistry::classNamed("GenericInfoContest"), generic);
}

TEST_F(Catalogue, RulesObjectsReadTheirCatalogueRow)
{
    FakeLogContext log;
    const auto rules = ContestRulesBase::create(&log, "CQ World Wide DX Contest SSB");
    EXPECT_EQ(rules->cabrilloContestName(), "CQ-WW-SSB");
    EXPECT_EQ(rules->contestRulesWebSite().scheme(), "https");
    EXPECT_EQ(rules->logSubmissionWebSite().scheme(), "https");
    EXPECT_EQ(QUrlQuery(rules->contestRulesSummary()).queryItemValue("ref"), "172");
    const auto unknown = ContestRulesBase::create(&log, "Not A Contest");
    EXPECT_TRUE(unknown->cabrilloContestName().isNull());
    EXPECT_TRUE(unknown->logSubmissionWebSite().isEmpty());
    EXPECT_TRUE(unknown->contestEventTemplate()->categoryBand().isNull());
}

TEST(CatalogueLifecycle, CalendarHookMayUseTheCatalogueAtOnce)
{
    TestProfile profile;
    ContestInformation::destroyForTesting();
    QString seen;
    ContestInformation::setCalendarHook([&] {
        ContestInformation::sharedContestInformation();
        seen = ContestInformation::groupNameForContestName("General Logging");
    });
    ContestInformation::sharedContestInformation();
    ContestInformation::setCalendarHook({});
    EXPECT_EQ(seen, "Nontest");
    ContestInformation::destroyForTesting();
}
