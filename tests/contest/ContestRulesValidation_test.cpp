/*
 * Checks how contest rules decide whether a QSO can count, and what they tell the operator when it
 * cannot. A test on the rules answers with a bool and, if given a place for it, writes a title and
 * a detail for the refusal. The tests here go from the whole QSO to single fields, the order in
 * which an exchange is checked, zones, the contest period and county codes. Categories come from
 * the fake log, while user defaults can switch off the zone and time checks, so the order of steps
 * inside a test matters.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/definitions/GeneralLogging.h"
#include "platform/UserDefaults.h"
#include "RulesTestSupport.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {
class Validation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
        rules = ContestRulesBase::create(&log, "Generic Info Contest");
    }
    void TearDown() override { ContestInformation::destroyForTesting(); }
    TestProfile profile;
    ServicesScope services;
    FakeLogContext log;
    std::shared_ptr<ContestRulesBase> rules;
};

// The outcome a row expects. Title and detail are compared for refusals alone, so rows that pass
// leave them empty.
struct Expect {
    bool ok;
    QString title;
    QString detail;
};

// Takes the error by reference on purpose: callers pass it beside the very call that fills it, and
// C++ does not fix which argument is evaluated first. A copy could be made before the text is
// written.
void check(bool ok, const QLError& error, const Expect& e, const char* what)
{
    EXPECT_EQ(ok, e.ok) << what;
    if (!e.ok) {
        EXPECT_EQ(error.description, e.title) << what;
        EXPECT_EQ(error.recoverySuggestion, e.detail) << what;
        // Refusals of this sort carry code 0, while a failed look-up of a multiplier code carries
        // 1.
        EXPECT_EQ(error.code, 0) << what;
    }
}
} // namespace

TEST_F(Validation, MaybeViableExplainsTheFirstFailure)
{
    const QString notABand = "The band for the QSO is not one of the bands for Generic Info Contest.";
    struct Case {
        const char* what;
        QString call;
        quint64 hz;
        QString mode;
        // "All" and "Three Bands" let a 40 m QSO through. "20m" allows its own band and refuses 40
        // m, naming both bands.
        QString categoryBand;
        // One such row is also on 30 m, a wrong band. It expects the text about the country, which
        // shows that the exclusion is tested before the band.
        bool excludeGermany;
        Expect expect;
    } cases[] = {
        {"20 m CW", "DL1ABC", 14025000, "CW", "All", false, {true, {}, {}}},
        {"30 m", "DL1ABC", 10110000, "CW", "All", false, {false, "Wrong band:", notABand}},
        {"category 20m on 20 m", "DL1ABC", 14025000, "CW", "20m", false, {true, {}, {}}},
        {"category 20m on 40 m",
         "DL1ABC",
         7025000,
         "CW",
         "20m",
         false,
         {false, "Wrong band:", "The category band is 20m and the QSO band is 40m."}},
        {"three bands", "DL1ABC", 7025000, "CW", "Three Bands", false, {true, {}, {}}},
        {"excluded before band",
         "DL1ABC",
         10110000,
         "CW",
         "All",
         true,
         {false, "Invalid QSO:", "QSOs with country code DL have no value."}},
        {"unknown country passes exclusion", "ZZ1ZZ", 14025000, "CW", "All", true, {true, {}, {}}},
        {"mode outside the category",
         "DL1ABC",
         14200000,
         "FM",
         "All",
         false,
         {false, "Wrong QSO mode:", "The log's mode category does not include FM."}},
        {"empty call", "", 14025000, "CW", "All", false, {false, "Invalid call", "The call is empty"}},
    };
    for (const Case& c : cases) {
        log.band = c.categoryBand;
        // A null set takes away the exclusion that an earlier row may have left on the shared
        // rules.
        rules->setExcludedQsoCountryCodes(
            c.excludeGermany ? std::make_shared<QSet<QString>>(QSet<QString>{"DL"}) : nullptr);
        const TransientQso qso = makeQso(c.call, c.hz, c.mode);
        QLError error;
        check(rules->maybeViable(qso, &error), error, c.expect, c.what);
        // Leaving out the error must not change the verdict.
        EXPECT_EQ(rules->maybeViable(qso), c.expect.ok) << c.what;
        // A QSO that is not viable scores -1, not 0, so it can be told from one that is worth
        // nothing.
        EXPECT_EQ(rules->qsoPoints(qso), c.expect.ok ? 1 : -1) << c.what;
    }
}

TEST_F(Validation, FieldTests)
{
    auto qso = makeQso("DL1ABC");
    QLError error;

    // The locator type fixes the exact length: 0 asks for 4 characters, 1 for 6 and 2 for 8.
    rules->setGridLocatorType(1);
    qso.receivedExchange.setGrid("JO62");
    check(rules->isValidGrid(qso, &error), error, {false, "Invalid Grid length: ", "Expecting 6 characters"},
          "grid 6");
    qso.receivedExchange.setGrid("JO62qm");
    EXPECT_TRUE(rules->isValidGrid(qso));
    rules->setGridLocatorType(2);
    check(rules->isValidGrid(qso, &error), error, {false, "Invalid Grid length: ", "Expecting 8 Characters"},
          "grid 8");
    // Too long is refused as well: JO62qm fails where 4 characters are expected.
    rules->setGridLocatorType(0);
    check(rules->isValidGrid(qso, &error), error, {false, "Invalid Grid length: ", "Expecting 4 characters"},
          "grid 4");
    rules->setGridLocatorType(9);
    check(rules->isValidGrid(qso, &error), error, {false, "Invalid Grid length: ", "6"}, "grid other");

    // An empty club name passes with the status "N" alone. The match is exact, so the small "n" is
    // refused.
    struct Club {
        const char* status;
        bool ok;
    } clubs[] = {{"N", true}, {"n", false}, {"", false}, {"M", false}};
    for (const Club& c : clubs) {
        qso.receivedExchange.setClubName("");
        qso.receivedExchange.setClubStatus(c.status);
        EXPECT_EQ(rules->isValidClubName(qso, &error), c.ok) << c.status;
        if (!c.ok) {
            EXPECT_EQ(error.recoverySuggestion, "Empty value without non-member status");
        }
    }

    qso.receivedExchange.setInfo("");
    check(rules->isValidInfo(qso, &error), error, {false, "Invalid Info: ", "Empty value"}, "info");
    // Once a tip is set, the refusal names what is expected: "Empty value" becomes "Expecting
    // State".
    rules->setReceivedInfoTip("State");
    check(rules->isValidInfo(qso, &error), error, {false, "Invalid Info: ", "Expecting State"}, "info tip");
    check(rules->isValidZone(qso, &error), error, {false, "Invalid Zone: ", "Empty value"}, "zone");
    check(rules->isValidName(qso, &error), error, {false, "Invalid Name: ", "Empty value"}, "name");
    check(rules->isValidSerial(qso, &error), error, {false, "Invalid Serial: ", "Empty value"}, "serial");

    // A test that passes writes nothing, so an old text stays in the error. Callers must go by the
    // returned bool, not by whether the error has text.
    QLError untouched = QLError::make("before", "before");
    // A null pointer is accepted, for callers that do not want the reason.
    EXPECT_TRUE(ContestRulesBase::populateError(nullptr, "a", "b"));
    EXPECT_TRUE(rules->isValidCall(qso, &untouched));
    EXPECT_EQ(untouched.description, "before");
}

// A malformed field is refused with the text it holds named, whether or not the caller asks why;
// a well-formed one passes either way.
TEST_F(Validation, MalformedFieldsNameWhatTheyHold)
{
    using Test = bool (ContestRulesBase::*)(const TransientQso&, QLError*) const;
    using Set = void (Exchange::*)(const QString&);
    // Pointers to members let one table drive many validators: "set" picks the field, "sent" the
    // exchange it belongs to, and "test" the validator to run.
    struct Case {
        const char* what;
        Test test;
        bool sent;
        Set set;
        // Reports may have two or three digits, so "59" and "599" pass, but "5", "59X" and "699"
        // do not. Small letters are accepted in the power "kw" and the precedence "a".
        QString text;
        Expect expect;
    } cases[] = {
        {"received 599", &ContestRulesBase::isValidReceivedReport, false, &Exchange::setReport, "599", {true, {}, {}}},
        {"received 59", &ContestRulesBase::isValidReceivedReport, false, &Exchange::setReport, "59", {true, {}, {}}},
        {"received 59X",
         &ContestRulesBase::isValidReceivedReport,
         false,
         &Exchange::setReport,
         "59X",
         {false, "Invalid Received Report: ", "59X is not a signal report"}},
        {"received 699",
         &ContestRulesBase::isValidReceivedReport,
         false,
         &Exchange::setReport,
         "699",
         {false, "Invalid Received Report: ", "699 is not a signal report"}},
        {"sent 5",
         &ContestRulesBase::isValidSentReport,
         true,
         &Exchange::setReport,
         "5",
         {false, "Invalid Sent Report: ", "5 is not a signal report"}},
        {"sent 579", &ContestRulesBase::isValidSentReport, true, &Exchange::setReport, "579", {true, {}, {}}},
        {"zone 14", &ContestRulesBase::isValidZone, false, &Exchange::setZone, "14", {true, {}, {}}},
        {"zone 1414",
         &ContestRulesBase::isValidZone,
         false,
         &Exchange::setZone,
         "1414",
         {false, "Invalid Zone: ", "1414 is not an ITU zone (1 to 90)"}},
        {"zone 4X",
         &ContestRulesBase::isValidZone,
         false,
         &Exchange::setZone,
         "4X",
         {false, "Invalid Zone: ", "4X is not an ITU zone (1 to 90)"}},
        {"serial 12", &ContestRulesBase::isValidSerial, false, &Exchange::setSerial, "12", {true, {}, {}}},
        {"serial 1A",
         &ContestRulesBase::isValidSerial,
         false,
         &Exchange::setSerial,
         "1A",
         {false, "Invalid Serial: ", "1A is not a serial number"}},
        {"power kw", &ContestRulesBase::isValidPower, false, &Exchange::setPower, "kw", {true, {}, {}}},
        {"power 5#",
         &ContestRulesBase::isValidPower,
         false,
         &Exchange::setPower,
         "5#",
         {false, "Invalid Power: ", "5# is not a power"}},
        {"precedence a", &ContestRulesBase::isValidPrecedence, false, &Exchange::setPrecedence, "a", {true, {}, {}}},
        {"precedence X",
         &ContestRulesBase::isValidPrecedence,
         false,
         &Exchange::setPrecedence,
         "X",
         {false, "Invalid Precedence: ", "X is not a precedence (A, B, M, Q, S or U)"}},
        {"club status HM", &ContestRulesBase::isValidClubStatus, false, &Exchange::setClubStatus, "HM", {true, {}, {}}},
        {"club status X",
         &ContestRulesBase::isValidClubStatus,
         false,
         &Exchange::setClubStatus,
         "X",
         {false, "Invalid ClubStatus: ", "X is not a club status"}},
    };
    for (const Case& c : cases) {
        // A new QSO for each row, so that a malformed text does not linger while another field is
        // tested.
        TransientQso qso = makeQso("DL1ABC");
        ((c.sent ? qso.sentExchange : qso.receivedExchange).*c.set)(c.text);
        QLError error;
        // The rules are dereferenced first because a shared pointer has no operator for calling
        // through a pointer to member.
        check(((*rules).*c.test)(qso, &error), error, c.expect, c.what);
        EXPECT_EQ(((*rules).*c.test)(qso, nullptr), c.expect.ok) << c.what;
    }
}

TEST_F(Validation, ExchangeTestsRunInTheLayoutOrder)
{
    // Made bare and not with makeQso, which fills in the reports, so that the fields can be found
    // missing one after another.
    TransientQso qso;
    qso.receivedExchange.setCall("DL1ABC");
    QLError error;
    EXPECT_FALSE(rules->isExchangeComplete(qso, &error));
    EXPECT_EQ(error.description, "Invalid Sent Report: ");
    // Filling the field just refused moves the failure on to the next: sent report, received
    // report, then info.
    qso.sentExchange.setReport("599");
    EXPECT_FALSE(rules->isExchangeComplete(qso, &error));
    EXPECT_EQ(error.description, "Invalid Received Report: ");
    qso.receivedExchange.setReport("599");
    EXPECT_FALSE(rules->isExchangeComplete(qso, &error));
    EXPECT_EQ(error.description, "Invalid Info: ");
    qso.receivedExchange.setInfo("NY");
    EXPECT_TRUE(rules->isExchangeComplete(qso, &error));
    // With no active fields there is nothing to check, and even a QSO without a call is complete.
    rules->setActiveQsoEntryFieldTags({});
    EXPECT_TRUE(rules->isExchangeComplete(TransientQso()));
}

TEST_F(Validation, GeneralLoggingAcceptsEmptyInfoNameAndPrecedence)
{
    const auto general = GeneralLogging::create(&log, "General Logging");
    auto qso = makeQso("DL1ABC");
    // The info is empty here, which the generic contest above refuses.
    EXPECT_TRUE(general->isExchangeComplete(qso));
    // The period given starts and ends at the present, and 1999 lies far before it. General
    // logging still does not count the time as outside.
    EXPECT_FALSE(
        general->isOutsideContestPeriod(QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::UTC),
                                        {QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc()}));
}

TEST_F(Validation, ZonesMatchTheCountryByValue)
{
    rules->setHasZoneMultipliers(true);
    // Zones are compared as numbers, so "08" matches 8, and an empty zone matches too. For N2QXZ,
    // 5 is right as a CQ zone, kind 0, but wrong as an ITU zone, kind 1. A call of unknown country
    // matches 0 and not 3.
    struct Case {
        const char* call;
        const char* zone;
        int kind;
        bool match;
    } cases[] = {
        {"N2QXZ", "8", 1, true}, {"N2QXZ", "08", 1, true}, {"N2QXZ", "5", 1, false}, {"N2QXZ", "5", 0, true},
        {"N2QXZ", "", 1, true},  {"ZZ1ZZ", "0", 1, true},  {"ZZ1ZZ", "3", 1, false}, {"N2QXZ", "8", 4, false},
    };
    for (const Case& c : cases) {
        rules->setZoneKind(c.kind);
        auto qso = makeQso(c.call);
        qso.receivedExchange.setZone(c.zone);
        EXPECT_EQ(rules->loggedZoneMatchesZoneForCall(qso), c.match)
            << c.call << " " << c.zone << " " << c.kind;
    }
    auto qso = makeQso("N2QXZ");
    qso.receivedExchange.setZone("5");
    rules->setZoneKind(1);
    // The zone 5 does not match under kind 1, as the table showed. With this setting the mismatch
    // is let through.
    UserDefaults::standard().setBool("DoNotSuspectZones", true);
    EXPECT_TRUE(rules->loggedZoneMatchesZoneForCall(qso));
}

TEST_F(Validation, ContestPeriodAndMandatoryOffPeriods)
{
    const QDateTime start(QDate(2025, 5, 24), QTime(0, 0), Qt::UTC);
    const ContestPeriod period{start, start.addSecs(48 * 3600)};
    // One break that begins 8 hours after the start and lasts 8 hours, so from 08:00 to 16:00 on
    // the first day.
    rules->setMandatoryOffPeriods({{8 * 3600.0, 8 * 3600.0}});
    // Both ends of the break belong to it: 08:00:00 and 16:00:00 are refused, one second before or
    // after is not. The start of the contest itself is inside the period.
    struct Case {
        QDateTime time;
        // An empty reason means that the time is acceptable, and the loop takes the expected bool
        // from that.
        QString reason;
    } cases[] = {
        {start.addSecs(-1), "Before the start date."},
        {start, {}},
        {start.addSecs(8 * 3600 - 1), {}},
        {start.addSecs(8 * 3600), "Inside a mandatory off period."},
        {start.addSecs(16 * 3600), "Inside a mandatory off period."},
        {start.addSecs(16 * 3600 + 1), {}},
        {start.addSecs(48 * 3600 + 1), "After the end date."},
    };
    for (const Case& c : cases) {
        QLError error;
        const bool outside = rules->isOutsideContestPeriod(c.time, period, &error);
        EXPECT_EQ(outside, !c.reason.isEmpty()) << c.time.toString().toStdString();
        if (outside) {
            EXPECT_EQ(error.recoverySuggestion, c.reason);
            // The title stays empty here; the reason is in the detail alone.
            EXPECT_TRUE(error.description.isEmpty());
            EXPECT_EQ(error.code, 0);
        }
    }
    // 16:00:00 was refused above as part of the break, and passes once this setting is on.
    UserDefaults::standard().setBool("DoNotSuspectTimeStamp", true);
    EXPECT_FALSE(rules->isOutsideContestPeriod(start.addSecs(16 * 3600), period));
}

TEST_F(Validation, CountyCodesAndMultiplierCodes)
{
    // Before the info is said to hold counties, an unknown code passes.
    EXPECT_TRUE(rules->isValidCountyCode("XYZ"));
    rules->setInfoMightBeCounties(true);
    rules->setCounties(std::make_shared<RegionTable>(RegionTables::build({{u"ALB", u"Albany", nullptr}})));
    QLError error;
    // "DX" is accepted although the county table does not list it.
    EXPECT_TRUE(rules->isValidCountyCode("DX"));
    EXPECT_TRUE(rules->isValidCountyCode("ALB"));
    EXPECT_FALSE(rules->isValidCountyCode("XYZ", &error));
    EXPECT_EQ(error.description, "Unknown county:");
    EXPECT_EQ(error.recoverySuggestion, "XYZ is not a valid received county code for Generic Info Contest.");
    rules->setSentInfoIsCounties(true);
    // Sent codes have their own table: "ALB" is good as a received code and refused as a sent one.
    rules->setSentCounties(std::make_shared<RegionTable>(RegionTables::build({{u"BRX", u"Bronx", nullptr}})));
    EXPECT_TRUE(rules->isValidSentCountyCode("BRX"));
    EXPECT_FALSE(rules->isValidSentCountyCode("ALB", &error));
    EXPECT_EQ(error.recoverySuggestion, "ALB is not a valid sent county code for Generic Info Contest.");

    rules->setRegionMultipliers(
        std::make_shared<RegionTable>(RegionTables::build({{u"NY", u"New York", nullptr}})));
    auto qso = makeQso("N2QXZ");
    qso.receivedExchange.setInfo("NY");
    EXPECT_TRUE(rules->validateMultipliers(qso));
    // "QQ" is not in the region table, so the QSO has a multiplier field without a valid code and
    // is refused.
    qso.receivedExchange.setInfo("QQ");
    EXPECT_FALSE(rules->validateMultipliers(qso));
}

TEST(ValidationText, SectionAndBirthYearRules)
{
    TestProfile profile;
    // One hour before the new year in UTC. Reading the year in a time zone further east would give
    // 2026 and an age of 66 instead of the 65 expected below.
    profile.clock().setNow(QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC));
    EXPECT_EQ(ContestRulesBase::overrideARRLSectionValue("GTA", "VE3A"), "GH");
    EXPECT_EQ(ContestRulesBase::overrideARRLSectionValue("NT", "VE8A"), "TER");
    // "MAR" covers several sections, and the call decides: VE9 gives NB, VE1 gives NS and VY2
    // gives PE. A call that fits none of them, such as K1XX, keeps "MAR".
    EXPECT_EQ(ContestRulesBase::overrideARRLSectionValue("MAR", "VE9XX"), "NB");
    EXPECT_EQ(ContestRulesBase::overrideARRLSectionValue("MAR", "VE1XX"), "NS");
    EXPECT_EQ(ContestRulesBase::overrideARRLSectionValue("MAR", "VY2XX"), "PE");
    EXPECT_EQ(ContestRulesBase::overrideARRLSectionValue("MAR", "K1XX"), "MAR");
    EXPECT_EQ(ContestRulesBase::overideAABirthYear("1960"), "65");
}
