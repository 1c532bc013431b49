/*
 * Checks the text keys that tell duplicate QSOs and multipliers apart, and the codes those keys
 * are built from. A dupe key is the call and a "#", followed by band, mode or rover locations as
 * the rules' switches ask; a multiplier key is a code followed by band and mode. The later tests
 * go down to the look-ups that supply the codes, which answer with a null string, and where asked
 * an error text, when there is no code. Tables and switches are set on rules made anew for each
 * test, and they stay in force from one assertion to the next.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "RulesTestSupport.h"
#include "support/TestProfile.h"

namespace {
class Keys : public ::testing::Test {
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
    // Declared before the rules, which are given its address: members are destroyed in reverse
    // order, so the log outlives this pointer to the rules.
    FakeLogContext log;
    std::shared_ptr<ContestRulesBase> rules;
};

// Builds a new table on each call, so the region and the other multipliers can have equal codes
// without sharing one table.
std::shared_ptr<const RegionTable> regionTable()
{
    return std::make_shared<RegionTable>(RegionTables::build(
        {{u"NY", u"New York", nullptr}, {u"ON", u"Ontario", nullptr}, {u"QC", u"Quebec", nullptr}}));
}
} // namespace

TEST_F(Keys, DupeKeysByBandModeAndRover)
{
    // With perMode alone, modes fall into groups: SSB and FM both give "Phone", PSK and FSK both
    // give "Digital". perPhone and perDigital split a group again, so FM then gives "FM" and PSK
    // gives "PSK". The mode "NS" ends up as "CW" even with all four switches on.
    struct Case {
        const char* call;
        QString mode;
        bool perBand, perMode, perPhone, perDigital;
        // The call is put in capitals and keeps its "/P". The "#" stands even when nothing follows
        // it, and an empty call still yields a key, "#20".
        const char* key;
    } cases[] = {
        {"N2QXZ/P", "CW", false, false, false, false, "N2QXZ/P#"},
        {"N2QXZ", "CW", true, false, false, false, "N2QXZ#20"},
        {"n2Qxz", "CW", true, false, false, false, "N2QXZ#20"},
        {"", "CW", true, false, false, false, "#20"},
        {"N2QXZ", "SSB", true, true, false, false, "N2QXZ#20Phone"},
        {"N2QXZ", "FM", true, true, false, false, "N2QXZ#20Phone"},
        {"N2QXZ", "FM", true, true, true, false, "N2QXZ#20FM"},
        {"N2QXZ", "NS", true, true, true, true, "N2QXZ#20CW"},
        {"N2QXZ", "PSK", false, true, false, false, "N2QXZ#Digital"},
        {"N2QXZ", "FSK", false, true, false, false, "N2QXZ#Digital"},
        {"N2QXZ", "PSK", false, true, false, true, "N2QXZ#PSK"},
        {"N2QXZ", "Data", false, true, false, true, "N2QXZ#Data"},
    };
    for (const Case& c : cases) {
        // All four switches are set on each pass, so a row does not depend on the one before it.
        rules->setQsosArePerBand(c.perBand);
        rules->setQsosArePerMode(c.perMode);
        rules->setQsosArePerPhoneMode(c.perPhone);
        rules->setQsosArePerDigitalMode(c.perDigital);
        EXPECT_EQ(rules->qsoHash(makeQso(c.call, 14025000, c.mode)), c.key) << c.key;
    }
    rules->setQsosArePerBand(true);
    rules->setQsosArePerMode(false);
    // Band and mode passed in take the place of the QSO's own: this is a 20 m QSO, yet the key
    // says 160.
    EXPECT_EQ(rules->qsoHash(makeQso("N2QXZ"), 160, "CW"), "N2QXZ#160");

    // With band and mode both off, what follows the "#" is the pair of locations alone, own first
    // and then the rover's.
    rules->setQsosArePerBand(false);
    rules->setHasRovers(true);
    rules->setRoverLocationEntryField(EntryField::Grid);
    log.sentGrid = "FN42";
    auto rover = makeQso("N2QXZ");
    rover.receivedExchange.setGrid("FN31");
    EXPECT_EQ(rules->qsoHash(rover), "N2QXZ#FN42_FN31");
    // A sent grid in the QSO itself goes before the log's. FN42 above came from the log because
    // the QSO had none.
    rover.sentExchange.setGrid("FN43");
    EXPECT_EQ(rules->qsoHash(rover), "N2QXZ#FN43_FN31");
    rules->setRoverLocationEntryField(EntryField::Info);
    log.sentInfo = "NY";
    rover.receivedExchange.setInfo("ALB");
    EXPECT_EQ(rules->qsoHash(rover), "N2QXZ#NY_ALB");
    // The name field is not one that yields a location, so both halves are empty and just the "_"
    // between them is left.
    rules->setRoverLocationEntryField(EntryField::Name);
    EXPECT_EQ(rules->qsoHash(rover), "N2QXZ#_");
}

// A multiplier key is the code (a country's with its "_"), then the band and the mode as the
// rules count multipliers apart; a null mode counts as CW, a null code has no key.
TEST_F(Keys, MultiplierKeysByBandAndMode)
{
    auto countries = std::make_shared<CountryTable>();
    // The table is filled from the country database under the code "K", so that N2QXZ finds its
    // country there.
    countries->insert("K", services.countries->infoForCall("N2QXZ", 0));
    rules->setCountryMultipliers(countries);
    struct Case {
        bool perBand, perMode;
        // Null and empty are different here. A null mode gives "K_20CW", but an empty one is taken
        // as it stands and adds nothing, giving "K_20".
        QString mode;
        const char* country;
        const char* appended;
    } cases[] = {
        {false, false, "SSB", "K_", "X"},
        {true, false, "SSB", "K_20", "X160"},
        {false, true, "SSB", "K_SSB", "XSSB"},
        {true, true, "SSB", "K_20SSB", "X160SSB"},
        {false, true, QString(), "K_CW", "XCW"},
        {true, true, QString(), "K_20CW", "X160CW"},
        {true, true, QStringLiteral(""), "K_20", "X160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perBand << c.perMode << " mode " << c.mode.toStdString());
        rules->setMultipliersArePerBand(c.perBand);
        rules->setMultipliersArePerMode(c.perMode);
        EXPECT_EQ(rules->countryMultiplierHash(makeQso("N2QXZ"), 20, c.mode), QString::fromLatin1(c.country));
        EXPECT_EQ(rules->appendToHash("X", 160, c.mode), QString::fromLatin1(c.appended));
        // An empty code keeps its key's other parts; a null one has none.
        const QString empty = rules->appendToHash(QStringLiteral(""), 160, c.mode);
        // Qt compares a null string as equal to an empty one, so the comparison below could not
        // tell them apart. In the first row the expected text is itself empty, and this check is
        // what shows that a key exists.
        EXPECT_FALSE(empty.isNull());
        // Dropping the first character takes the "X" away: "X160SSB" becomes "160SSB".
        EXPECT_EQ(empty, QString::fromLatin1(c.appended).mid(1));
        EXPECT_TRUE(rules->appendToHash(QString(), 160, c.mode).isNull());
        auto suspect = makeQso("N2QXZ"); // no country code
        suspect.flags |= QsoFlag::Suspect;
        EXPECT_TRUE(rules->countryMultiplierHash(suspect, 20, c.mode).isNull());
        // Made in place for a look-up, a key reads as its text: a country's, another kind's, an
        // empty code's; a null code makes none. One key made over another holds only the last.
        RulesKey key;
        // Kind 0 adds the "_" of a country key to the code, so "K" becomes "K_20SSB". Kind 5, used
        // below, leaves the code as it is.
        rules->makeMultiplierKey(0, makeQso("N2QXZ"), QStringLiteral("K"), 20, c.mode, key);
        EXPECT_EQ(key.view(), QString::fromLatin1(c.country));
        rules->makeMultiplierKey(5, makeQso("N2QXZ"), QStringLiteral("X"), 160, c.mode, key);
        EXPECT_FALSE(key.isNull());
        EXPECT_EQ(key.view(), QString::fromLatin1(c.appended));
        EXPECT_EQ(key.toString(), QString::fromLatin1(c.appended));
        rules->makeMultiplierKey(5, makeQso("N2QXZ"), QStringLiteral(""), 160, c.mode, key);
        EXPECT_FALSE(key.isNull());
        EXPECT_EQ(key.view(), QString::fromLatin1(c.appended).mid(1));
        // The key still holds the text of the call before, so this also shows that a null code
        // clears it.
        rules->makeMultiplierKey(5, makeQso("N2QXZ"), QString(), 160, c.mode, key);
        EXPECT_TRUE(key.isNull());
        EXPECT_TRUE(key.view().isEmpty());
        EXPECT_TRUE(key.toString().isNull());
    }
}

TEST_F(Keys, MultiplierKeys)
{
    auto countries = std::make_shared<CountryTable>();
    countries->insert("K", services.countries->infoForCall("N2QXZ", 0));
    rules->setCountryMultipliers(countries);
    rules->setMultipliersArePerBand(true);
    rules->setMultipliersArePerMode(true);
    EXPECT_EQ(rules->countryMultiplierHash(makeQso("N2QXZ")), "K_20CW");
    // Without band and mode arguments the QSO's own are used. The mode goes in as it is, "FM", not
    // as the "Phone" group of the dupe keys.
    EXPECT_EQ(rules->countryMultiplierHash(makeQso("N2QXZ", 14200000, "FM")), "K_20FM");
    EXPECT_EQ(rules->appendToHash("X", 40, QString()), "X40CW");
    EXPECT_TRUE(rules->appendToHash(QString(), 40, "CW").isNull());

    // A suspect QSO has no country code and so no key.
    auto suspect = makeQso("N2QXZ");
    suspect.flags |= QsoFlag::Suspect;
    EXPECT_TRUE(rules->countryMultiplierHash(suspect).isNull());

    // From here on the band alone is added, so a 7 MHz QSO ends in "40" with no mode behind it.
    rules->setMultipliersArePerMode(false);
    rules->setRegionMultipliers(regionTable());
    // Maps other spellings to the code in the table. "PQ" and "QC" must give the same key, "QC40",
    // or one province would count as two multipliers.
    rules->setRegionMultiplierCodeForAlternateCode(
        std::make_shared<AlternateCodeMap>(AlternateCodeMap{{"PQ", "QC"}, {"NY.", "NY"}}));
    auto qso = makeQso("VE2ABC", 7025000);
    qso.receivedExchange.setInfo("PQ");
    EXPECT_EQ(rules->regionMultiplierHash(qso), "QC40");
    qso.receivedExchange.setInfo("QC");
    EXPECT_EQ(rules->regionMultiplierHash(qso), "QC40");
    // The list of codes an operator may enter joins the table's codes with the alternates, in
    // sorted order.
    EXPECT_EQ(rules->infoCodes(), (QStringList{"NY", "NY.", "ON", "PQ", "QC"}));
    EXPECT_EQ(rules->regionEntityNameAndCode(qso), "Quebec QC");
    EXPECT_EQ(rules->regionInfoForQso(qso)->name, "Quebec");
    // The alternates add codes to enter but no multipliers: there are still three regions.
    EXPECT_EQ(rules->regionMultiplierInfos().size(), 3);

    rules->setHasPrefixMultipliers(true);
    // With band and mode both off, the key is the bare prefix.
    rules->setMultipliersArePerBand(false);
    EXPECT_EQ(rules->prefixMultiplierHash(makeQso("N2QXZ")), "N2");
}

TEST_F(Keys, ZoneCodesAreTheZoneGivenOrTheCountrysWhenNoneIsGiven)
{
    // A zone that is none ("91" of the ITU zones, "41" of the CQ zones, letters) has no code: it
    // is never read in part, nor replaced by the country's zone.
    struct Case {
        // "", "0" and "00" count as no zone given, so the country's ITU zone, 8, is used. A real
        // zone loses spaces and leading zeros: "08" gives "8" and " 14 " gives "14".
        const char* zone;
        // 0 tests against the CQ zones, 1 to 40, and 1 against the ITU zones, 1 to 90. That is why
        // "41" fails under 0.
        int kind;
        const char* code; // null: no code
    } cases[] = {
        {"", 1, "8"},      {"0", 1, "8"},      {"00", 1, "8"},  {"91", 1, nullptr}, {"-3", 1, nullptr},
        {"90", 1, "90"},   {"08", 1, "8"},     {" 14 ", 1, "14"}, {"14X", 1, nullptr}, {"1414", 1, nullptr},
        {"41", 0, nullptr}, {"55", 0, nullptr}, {"40", 0, "40"}, {"95", 7, nullptr},
    };
    for (const Case& c : cases) {
        rules->setZoneKind(c.kind);
        auto qso = makeQso("N2QXZ");
        qso.receivedExchange.setZone(c.zone);
        // A new error for each row, so that text from an earlier failure cannot satisfy the checks
        // below.
        QLError error;
        const QString code = rules->zoneMultiplierCode(qso, &error);
        if (c.code) {
            EXPECT_EQ(code, c.code) << c.zone << " kind " << c.kind;
        } else {
            EXPECT_TRUE(code.isNull()) << c.zone << " kind " << c.kind << " gives " << code.toStdString();
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(error.description, "Invalid Zone multiplier:");
        }
    }
    rules->setZoneKind(0);
    auto qso = makeQso("N2QXZ");
    qso.receivedExchange.setZone("55");
    QLError error;
    EXPECT_TRUE(rules->zoneMultiplierCode(qso, &error).isNull());
    // The text names the zone as typed and the range of the kind in force.
    EXPECT_EQ(error.recoverySuggestion, "The QSO zone field 55 is not a CQ zone (1 to 40).");
    rules->setZoneKind(1);
    // With no zone typed and no known country to take one from, the answer is "0" and not a null
    // string.
    EXPECT_EQ(rules->zoneMultiplierCode(makeQso("ZZ1ZZ")), "0");
}

TEST_F(Keys, CodeErrorsCarryCodeOneAndTheirTexts)
{
    QLError error;
    // An empty table is enough here. With no table at all, the look-up would log a message and
    // answer null, as the next test shows.
    rules->setCountryMultipliers(std::make_shared<CountryTable>());
    EXPECT_TRUE(rules->countryMultiplierCode(makeQso("ZZ1ZZ"), &error).isNull());
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.description, "Unknown Country multiplier:");
    EXPECT_EQ(
        error.recoverySuggestion,
        "The call ZZ1ZZ does not parse into a recognized country in Countries database. Use Windows \u25BA "
        "Define Country to define a country code for the call.");

    rules->setRegionMultipliers(regionTable());
    auto qso = makeQso("N2QXZ");
    qso.receivedExchange.setInfo("XX");
    EXPECT_TRUE(rules->regionMultiplierCode(qso, &error).isNull());
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.description, "Unknown Region multiplier code XX:");
    EXPECT_EQ(error.recoverySuggestion,
              "The QSO info field is not a valid code in the list of Region multipliers. "
              "Use option-esc in the Info field to see the valid codes.");

    // The same codes serve as other multipliers. The QSO still holds "XX", so the error differs
    // from the region's in its wording alone.
    rules->setOtherMultipliers(regionTable());
    EXPECT_TRUE(rules->otherMultiplierCode(qso, &error).isNull());
    EXPECT_EQ(error.description, "Unknown Other multiplier code XX:");
    EXPECT_EQ(error.recoverySuggestion, "The code is not a valid code in the list of Other multipliers. Use "
                                        "option-esc in the Info field to see the valid codes.");

    // The switch must be on before the call is parsed for a prefix. "N" has no digit and gives
    // none.
    rules->setHasPrefixMultipliers(true);
    EXPECT_TRUE(rules->prefixMultiplierCode(makeQso("N"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Prefix multiplier:");
    EXPECT_EQ(error.recoverySuggestion, "The QSO call field does not parse into a valid prefix.");
}

TEST_F(Keys, CodesOfKindsNotPresentLogAndAnswerNothing)
{
    // Has to exist before the look-ups run, since their messages are what the test reads
    // afterwards.
    MessageCapture capture;
    const auto qso = makeQso("N2QXZ");
    EXPECT_TRUE(rules->countryMultiplierCode(qso).isNull());
    EXPECT_TRUE(rules->regionMultiplierCode(qso).isNull());
    EXPECT_TRUE(rules->otherMultiplierCode(qso).isNull());
    EXPECT_TRUE(rules->prefixMultiplierCode(qso).isNull());
    EXPECT_TRUE(rules->locatorMultiplierCode(qso).isNull());
    EXPECT_TRUE(capture.contains("called with no country multipliers dictionary"));
    EXPECT_TRUE(capture.contains("called with no region multipliers dictionary"));
    EXPECT_TRUE(capture.contains("called with no other multipliers dictionary"));
    EXPECT_TRUE(capture.contains("called with no prefix multipliers dictionary"));
    EXPECT_TRUE(capture.contains("called with no locator multipliers dictionary"));
    EXPECT_EQ(rules->entityNameAndCode(makeQso("ZZ1ZZ")), "Unknown Entity");
    EXPECT_EQ(rules->entityNameAndCode(qso), "United States K");
    // With zone multipliers on, the text gains the country's zone, here 8, the ITU zone of the
    // United States.
    rules->setHasZoneMultipliers(true);
    EXPECT_EQ(rules->entityNameAndCode(qso), "United States K 8");
}

TEST_F(Keys, CountryCouldBeMultiplier)
{
    // With no country table set, no call can be a country multiplier.
    EXPECT_FALSE(rules->couldBeCountryMultiplier(makeQso("N2QXZ")));
    auto table = std::make_shared<CountryTable>();
    table->insert("DL", services.countries->infoForCall("DL1ABC", 0));
    rules->setCountryMultipliers(table);
    EXPECT_TRUE(rules->couldBeCountryMultiplier(makeQso("DL1ABC")));
    EXPECT_FALSE(rules->couldBeCountryMultiplier(makeQso("N2QXZ"))); // known, not in the table
    EXPECT_TRUE(rules->couldBeCountryMultiplier(makeQso("ZZ1ZZ")));  // unknown country
    // The "/MM" suffix rules the call out although DL itself is in the table: a station at sea
    // counts for no country.
    EXPECT_FALSE(rules->couldBeCountryMultiplier(makeQso("DL1ABC/MM")));
}

TEST_F(Keys, OtherRecordsFallBackToTheCountryQualifiedCode)
{
    auto table = std::make_shared<RegionTable>(RegionTables::build(
        {{u"DARC", u"Deutscher Amateur-Radio-Club", nullptr}, {u"OK-DL", u"Other OK", nullptr}}));
    rules->setOtherMultipliers(table);
    rules->setOtherMultiplierCodeForAlternateCode(
        std::make_shared<AlternateCodeMap>(AlternateCodeMap{{"OK", "OK-DL"}}));
    auto qso = makeQso("DL1ABC");
    qso.receivedExchange.setInfo("DARC");
    EXPECT_EQ(rules->otherInfoForQso(qso)->code, "DARC");
    EXPECT_EQ(rules->otherEntityNameAndCode(qso), "Deutscher Amateur-Radio-Club DARC");
    qso.receivedExchange.setInfo("OK");
    // The table has no plain "OK". Both the alternate map and the call's country, DL, point to the
    // record "OK-DL".
    EXPECT_EQ(rules->otherMultiplierCode(qso), "OK-DL");
    EXPECT_EQ(rules->infoCodes(), (QStringList{"DARC", "OK", "OK-DL"}));
}
