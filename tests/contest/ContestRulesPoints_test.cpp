/*
 * Checks what contest rules work out about the other station: points by distance, its location,
 * its country, state or society, and the exchange it is likely to send. Answers are drawn from the
 * call, the QSO's fields, the tables set on the rules, the log and a history of earlier contacts,
 * and the tests change these sources step by step to show which one wins. A small rules subclass
 * lets a test choose the kind of info expected. The clock is fixed, because one guess depends on
 * the current year.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "model/QLLocation.h"
#include "RulesTestSupport.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {

class FixedLocation : public OwnLocationSource {
public:
    // Left empty, it stands for an own position that is not known.
    std::optional<QLLocation> location;
    std::optional<QLLocation> myLocation() const override { return location; }
};

// Rules whose received info is of one kind, like many contest classes.
class KindRules : public ContestRulesBase {
    QL_RULES_CLASS(KindRules)
public:
    // When this is empty, the guess is sought through the kinds in the list below instead.
    QString kind;
    // Tried in order until one kind yields a guess.
    QStringList possible;
    QString infoKind(const TransientQso&) const override { return kind; }
    QStringList possibleInfoKinds(const TransientQso&) const override { return possible; }

protected:
    using ContestRulesBase::ContestRulesBase;
};

class Points : public ::testing::Test {
protected:
    void SetUp() override
    {
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
        // Fixes the year at 2025, on which the guess from a stored birth year depends.
        profile.clock().setNow(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC));
        rules = KindRules::create(&log, "Generic Info Contest");
    }
    void TearDown() override { ContestInformation::destroyForTesting(); }
    TestProfile profile;
    ServicesScope services;
    FakeLogContext log;
    // Held as the subclass, so that tests can set its kind and possible kinds directly.
    std::shared_ptr<KindRules> rules;
};

// Gives a missing location a text of its own, so a failed guess shows up as a mismatch and an
// empty optional is never read.
QString squareOf(const std::optional<QLLocation>& l)
{
    return l ? l->square() : QStringLiteral("none");
}

} // namespace

TEST_F(Points, OnePointPerStartedKilometre)
{
    // Two stations in one square are 0 km apart and still earn 1 point. A locator that is empty,
    // incomplete or malformed on either side gives -1.
    struct Case {
        const char* sent;
        const char* received;
        qint64 points;
    } cases[] = {
        {"FN42", "FN42", 1}, {"FN42", "", -1},     {"FN42", "ZZ99", -1}, {"FN42", "FN4", -1},
        {"", "FN42", -1},    {"XX9Z", "FN42", -1}, {"JO62", "JO62", 1},
    };
    for (const Case& c : cases) {
        auto qso = makeQso("DL1ABC");
        qso.sentExchange.setGrid(c.sent);
        qso.receivedExchange.setGrid(c.received);
        EXPECT_EQ(rules->oneQsoPointPerKilometer(qso), c.points) << c.sent << " " << c.received;
    }
    auto qso = makeQso("DL1ABC");
    qso.sentExchange.setGrid("JO62");
    qso.receivedExchange.setGrid("JO72");
    const double d = rules->distanceBetweenQsoLocators(qso);
    EXPECT_GT(d, 50000);
    // The distance is in metres. Whole kilometres are counted and one is added for the part begun,
    // so 68200 m would give 68 + 1 = 69 points.
    EXPECT_EQ(rules->oneQsoPointPerKilometer(qso), qint64(d / 1000) + 1);
    // 10.11 MHz is not on one of the contest's bands, so the result is -1 even though both
    // locators are good.
    auto offBand = makeQso("DL1ABC", 10110000);
    offBand.sentExchange.setGrid("JO62");
    offBand.receivedExchange.setGrid("JO62");
    EXPECT_EQ(rules->oneQsoPointPerKilometer(offBand), -1);
}

TEST_F(Points, LocationsPreferOwnThenStoredGrids)
{
    auto own = std::make_shared<FixedLocation>();
    own->location = QLLocation(QStringLiteral("FN31pr"));
    RulesServices::setOwnLocation(own);
    log.sentCall = "N2QXZ";

    // The call is the log's own, so the station's own position is used and the typed JO62 is
    // passed over.
    auto self = makeQso("N2QXZ");
    self.receivedExchange.setGrid("JO62");
    EXPECT_EQ(squareOf(rules->guessLocation(self)), "FN31");

    auto typed = makeQso("DL1ABC");
    typed.receivedExchange.setGrid("JO62");
    EXPECT_EQ(squareOf(rules->guessLocation(typed)), "JO62");
    EXPECT_FALSE(rules->isApproximate(typed));
    // A grid from the history goes before the typed one, so the guess moves from JO62 to JO31.
    services.history->texts["DL1ABC"]["Grid"] = "JO31ab";
    EXPECT_EQ(squareOf(rules->guessLocation(typed)), "JO31");

    auto bare = makeQso("DL2XYZ");
    // With neither a typed nor a stored grid, what remains is the country's position, here
    // latitude 51.0 for Germany.
    EXPECT_TRUE(rules->isApproximate(bare));
    const auto fromCountry = rules->guessLocation(bare);
    // Stops the test here if there is no location, since the next line reads through the optional.
    ASSERT_TRUE(fromCountry);
    EXPECT_DOUBLE_EQ(fromCountry->coordinate().latitude, 51.0);
    // An unknown country leaves nothing to guess from, and the result is empty.
    EXPECT_FALSE(rules->guessLocation(makeQso("ZZ1ZZ")));

    // A region record with coordinates of its own goes before the typed grid: the QSO below
    // carries EM10, yet the longitude is New York's -75.
    rules->setRegionMultipliers(std::make_shared<RegionTable>([] {
        RegionTable t;
        auto ny = RegionTables::makeRecord("NY", "New York");
        ny->latitude = 43.0;
        ny->longitude = -75.0;
        RegionTables::insert(t, ny);
        return t;
    }()));
    auto inState = makeQso("K2ABC");
    inState.receivedExchange.setInfo("NY");
    inState.receivedExchange.setGrid("EM10");
    EXPECT_DOUBLE_EQ(rules->guessLocation(inState)->coordinate().longitude, -75.0);

    // The multiplier is the grid this QSO was made with; the history serves a QSO without one.
    rules->setHasLocatorMultipliers(true);
    EXPECT_EQ(rules->locatorMultiplierCode(typed), "JO62");
    auto untyped = makeQso("DL1ABC");
    // The stored JO31ab is cut to its four-character square.
    EXPECT_EQ(rules->locatorMultiplierCode(untyped), "JO31");
}

TEST_F(Points, CanadianCallsAndSmallTests)
{
    // The letters count as well as the digit: VE1 is NS, VO1 is NF and VY1 is YT.
    struct Case {
        const char* call;
        const char* code;
    } cases[] = {{"VY1AB", "YT"}, {"VE1AB", "NS"}, {"VO1AB", "NF"}, {"VO2AB", "LB"}, {"VY2AB", "PE"},
                 {"VE2AB", "QC"}, {"VE3AB", "ON"}, {"VE7AB", "BC"}, {"VE9AB", "NB"}, {"VY0AB", "NU"}};
    for (const Case& c : cases)
        EXPECT_EQ(ContestRulesBase::codeForCanadianCall(c.call), c.code) << c.call;

    EXPECT_TRUE(rules->isDomestic("N2QXZ"));
    EXPECT_TRUE(rules->isDomestic("VE3AB"));
    EXPECT_FALSE(rules->isDomestic("DL1ABC"));
    EXPECT_TRUE(rules->isInCanada(makeQso("VE3AB")));
    EXPECT_TRUE(rules->isInKorVE(makeQso("N2QXZ")));
    // Hawaii has its own country prefix but is one of the fifty states.
    EXPECT_TRUE(rules->isInFiftyStates(makeQso("KH6AB")));
    // The GB prefix is needed; G7HQ ends the same way and does not pass.
    EXPECT_TRUE(ContestRulesBase::isRSGBHQ(makeQso("GB7HQ")));
    EXPECT_FALSE(ContestRulesBase::isRSGBHQ(makeQso("G7HQ")));
    EXPECT_TRUE(ContestRulesBase::isAllDigits("0123"));
    // An empty text has no wrong character in it, but it does not count as all digits.
    EXPECT_FALSE(ContestRulesBase::isAllDigits(""));
    EXPECT_FALSE(ContestRulesBase::isAllDigits("12a"));

    RegionTable counties = RegionTables::build({{u"ALB", u"Albany", nullptr}});
    auto q = makeQso("N2QXZ");
    q.receivedExchange.setInfo("ALB");
    EXPECT_TRUE(rules->isInCounties(q, counties, "InfoKindCounty"));
    q.receivedExchange.setInfo("BRX");
    EXPECT_FALSE(rules->isInCounties(q, counties, "InfoKindCounty"));
    // The info is still "BRX", which is not in the table. A history entry of the county kind turns
    // the answer to true even though its text is empty.
    services.history->infos["N2QXZ"]["InfoKindCounty"] = "";
    EXPECT_TRUE(rules->isInCounties(q, counties, "InfoKindCounty"));

    // 0 means that nothing places the call in the state. A stored state that matches gives 1.
    EXPECT_EQ(rules->inLocationOf("N2QXZ", "", "NY"), 0);
    services.history->infos["N2QXZ"]["InfoKindState"] = "NY";
    EXPECT_EQ(rules->inLocationOf("N2QXZ", "", "NY"), 1);
    // A call the log has worked gives 1 as well, with no state put on record for it.
    log.worked.insert("W1XX");
    EXPECT_EQ(rules->inLocationOf("W1XX", "", "CA"), 1);
    // Both calls below are K5 calls. Being listed among the log's rovers is what lets the first
    // one be in TX.
    log.rovers.insert("K5ROV");
    EXPECT_TRUE(rules->callCouldBeInStates("K5ROV", "", {"TX"}, nullptr, {}));
    EXPECT_FALSE(rules->callCouldBeInStates("K5ABC", "", {"TX"}, nullptr, {}));
}

TEST_F(Points, GuessesFillOnlyActiveFieldsWithText)
{
    // The tag of the name field is left out, so that the stored name further down must not turn up
    // among the guesses.
    rules->setActiveQsoEntryFieldTags({0, 1, 2, 9, 8, 11, 12});
    auto qso = makeQso("DL1ABC");
    rules->setZoneKind(0);
    auto guesses = rules->guessesForQso(qso);
    EXPECT_EQ(guesses.value(EntryField::Zone), "14");
    EXPECT_EQ(guesses.value(EntryField::ClubName), "----");
    // A field with nothing to offer is missing from the map; it is not entered with an empty text.
    EXPECT_FALSE(guesses.contains(EntryField::ClubStatus));
    EXPECT_FALSE(guesses.contains(EntryField::Grid));
    EXPECT_FALSE(guesses.contains(EntryField::Call));
    EXPECT_FALSE(guesses.contains(EntryField::ReceivedReport));
    rules->setZoneKind(1);
    EXPECT_EQ(rules->guessesForQso(qso).value(EntryField::Zone), "28");
    for (const QString& text : rules->guessesForQso(qso))
        EXPECT_FALSE(text.isEmpty());

    // The stored zone replaces the one from the country and loses its leading zero, "028" to "28".
    services.history->texts["DL1ABC"] = {{"ITUZone", "028"}, {"Grid", "JO62qm"}, {"Name", "Hans"}};
    guesses = rules->guessesForQso(qso);
    EXPECT_EQ(guesses.value(EntryField::Zone), "28");
    EXPECT_EQ(guesses.value(EntryField::Grid), "JO62qm");
    EXPECT_FALSE(guesses.contains(EntryField::Name)); // the name field is not active
    // Type 2 asks for 8 characters, so the stored six-character JO62qm is no longer offered.
    rules->setGridLocatorType(2);
    EXPECT_FALSE(rules->guessesForQso(qso).contains(EntryField::Grid));

    auto hq = makeQso("GB7HQ");
    guesses = rules->guessesForQso(hq);
    EXPECT_EQ(guesses.value(EntryField::ClubName), "RSGB");
    EXPECT_EQ(guesses.value(EntryField::ClubStatus), "HQ");
}

TEST_F(Points, InfoGuessesByKind)
{
    auto qso = makeQso("DL1ABC");
    rules->kind = "InfoKindAABirthyear";
    services.history->infos["DL1ABC"]["InfoKindAABirthyear"] = "1960";
    // The stored year becomes an age by the test clock: 2025 - 1960 = 65.
    EXPECT_EQ(rules->infoFieldGuessForQso(qso), "65");

    rules->kind = "InfoKindSection";
    services.history->infos["VE9AA"]["InfoKindSection"] = "MAR";
    // The stored "MAR" is replaced by the section that the VE9 call belongs to.
    EXPECT_EQ(rules->infoFieldGuessForQso(makeQso("VE9AA")), "NB");

    // With no stored info of the kind asked for, the guess comes from the call or is a fixed text.
    // Where neither applies, as with a section for a German call, it is empty.
    struct Case {
        const char* kind;
        const char* call;
        const char* guess;
    } cases[] = {
        {"InfoKindProvince", "VE3AB", "ON"},     {"InfoKindContinent", "DL1ABC", "EU"},
        {"InfoKindCountryCode", "DL1ABC", "DL"}, {"InfoKindCQZone", "DL1ABC", "14"},
        {"InfoKindITUZone", "DL1ABC", "28"},     {"InfoKindPrefix", "DL1ABC", "DL1"},
        {"InfoKindIOTA", "DL1ABC", "-"},         {"InfoKindDX", "DL1ABC", "DX"},
        {"InfoKindDashDash", "DL1ABC", "--"},    {"InfoKindState", "KH6AB", "HI"},
        {"InfoKindGenericInfo;", "DL1ABC", ""},  {"InfoKindSection", "DL2ZZ", ""},
    };
    for (const Case& c : cases) {
        rules->kind = c.kind;
        EXPECT_EQ(rules->infoFieldGuessForQso(makeQso(c.call)), c.guess) << c.kind;
    }

    rules->kind.clear();
    // No power is stored at first, so the second kind answers with "DL". Once a power is stored,
    // the first kind wins.
    rules->possible = {"InfoKindPower", "InfoKindCountryCode"};
    EXPECT_EQ(rules->infoFieldGuessForQso(qso), "DL");
    services.history->infos["DL1ABC"]["InfoKindPower"] = "100";
    EXPECT_EQ(rules->infoFieldGuessForQso(qso), "100");
    rules->setActiveQsoEntryFieldTags({0, 2});
    EXPECT_EQ(rules->guessesForQso(qso).value(EntryField::Info), "100");
    // With the info tag gone from the layout, the same stored power is not offered.
    rules->setActiveQsoEntryFieldTags({0, 11});
    EXPECT_TRUE(rules->guessesForQso(qso).isEmpty());
}

TEST_F(Points, SocietyCodes)
{
    auto societies = std::make_shared<FakeSocieties>();
    societies->table = std::make_shared<RegionTable>(
        RegionTables::build({{u"DARC", u"Deutscher Amateur-Radio-Club", u"IARU Region 1"},
                             {u"URE-EA", u"Spain", u"IARU Region 1"}}));
    societies->alternates = std::make_shared<AlternateCodeMap>(AlternateCodeMap{{"DRC", "DARC"}});
    societies->byCountry = {{"DL", "DARC"}};
    RulesServices::setIaruSocieties(societies);

    auto qso = makeQso("DL1ABC");
    // "DRC" reaches "DARC" through the alternate map. Empty, numeric and unknown info give an
    // empty code.
    struct Case {
        const char* info;
        const char* code;
    } cases[] = {{"DARC", "DARC"}, {"DRC", "DARC"}, {"", ""}, {"28", ""}, {"XYZ", ""}};
    for (const Case& c : cases) {
        qso.receivedExchange.setInfo(c.info);
        EXPECT_EQ(rules->societyCodeForQso(qso), c.code) << c.info;
    }
    auto spain = makeQso("EA1AB");
    spain.receivedExchange.setInfo("URE");
    // The table has no "URE"; the code is found by adding the call's country, which makes
    // "URE-EA".
    EXPECT_EQ(rules->societyCodeForQso(spain), "URE-EA");
    EXPECT_EQ(rules->societyCodeGuessForQso(spain), "URE");
    // W1AW and NU1AW get their societies although the table above lists neither ARRL nor IARU.
    EXPECT_EQ(rules->societyCodeGuessForQso(makeQso("W1AW")), "ARRL");
    EXPECT_EQ(rules->societyCodeGuessForQso(makeQso("NU1AW")), "IARU");
    // The history holds the code with its country, and the guess gives the short form that is sent
    // on the air.
    services.history->infos["EA3XX"]["InfoKindIARUSociety"] = "URE-EA";
    EXPECT_EQ(rules->societyCodeGuessForQso(makeQso("EA3XX")), "URE");
    EXPECT_EQ(ContestRulesBase::ambiguousSocietyCode("URE"), "URE");
}
