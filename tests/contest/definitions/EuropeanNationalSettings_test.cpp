/*
 * Compares the settings of national contests with a table of expected values. The first test looks
 * up each name in the catalogue, lets LogContestRules build the rules and checks their getters
 * against the row. The second makes rules directly by class through the fixture, for what a
 * catalogue row cannot show: settings that change with the own call, and country lists that leave
 * out certain codes. The own call always travels through the fixture's log, so it has to be set
 * there before the rules are made.
 */
#include "DefinitionsFixture.h"

#include "contest/ContestInformation.h"
#include "log/LogContestRules.h"
#include "support/RulesClassName.h"

// The European national contests' catalogue entries: each name reaches its class through the
// catalogue with the contest's Cabrillo name, category, bands, modes, exchange and kinds of
// multiplier.
namespace {

using namespace EntryField;

// Rows fill these members by position, so a new member or another order means changing each row of
// settings().
struct Setting {
    // Serves twice: as the key for the catalogue lookup and as the contestName() the rules must
    // report.
    const char* name;
    // Several names may share a class: the four UBA Spring contests are all UBASpring and differ
    // in bands, modes and category.
    const char* cls;
    // Not unique either: both OK-OM contests write OK-OM-DX, while the two UBA DX contests have a
    // name for each mode.
    const char* cabrillo;
    // The category is independent of the band list: the UBA Spring 80m contests have category 80m
    // but list all six HF bands.
    const char* categoryBand;
    const char* categoryMode;
    // Wavelengths in metres. Lists are compared element by element, so the order counts here and
    // in the other lists of a row.
    QList<quint64> bands;
    QStringList modes;
    // Compared as a whole string, including the three spaces between the parts.
    const char* sentDescription;
    // Also decides the expected hasSentSerial(): true exactly when Serial is in this list.
    QList<int> sentTags;
    // The fields filled in for a contact, in entry order. They can include the sent report beside
    // the received one, which is why kReceiveInfo holds both.
    QList<int> entryTags;
    const char* receivedTip;
    // The rows give the kinds in alphabetical order, and the comparison depends on it.
    QStringList kinds;
    // QSOs per band, per mode; multipliers per band, per mode; info might be serial.
    const char* flags;
};

const QList<quint64> kHf{160, 80, 40, 20, 15, 10};
// The same bands as kHf without 160 m; a contest that gains or loses 160 m switches between the
// two lists.
const QList<quint64> kNo160{80, 40, 20, 15, 10};
const QStringList kCwSsb{"CW", "SSB"};
// Goes together with kSendSerial in the rows: the text describes the same three fields that the
// tags list.
const char* const kSerial = "Call   Report   Serial";
const QList<int> kSendSerial{Call, SentReport, Serial};
const QList<int> kSendInfo{Call, SentReport, Info};
const QList<int> kReceiveInfo{Call, SentReport, ReceivedReport, Info};

const QList<Setting>& settings()
{
    // Two rows can differ in very little. OK-OM CW has flags 10101 and SSB 10100, because only the
    // CW contest allows a serial in the info field; their received tips differ to match.
    static const QList<Setting> rows{
        {"Helvetia In Switzerland", "HelvetiaInSwitzerland", "HELVETIA", "All", "Mixed", kHf, {"CW", "SSB", "Data"},
         "Call   Report   Canton", kSendInfo, kReceiveInfo, "Canton/Serial", {"Country", "Region"}, "11100"},
        {"Helvetia Outside Switzerland", "HelvetiaOutsideSwitzerland", "HELVETIA", "All", "Mixed", kHf,
         {"CW", "SSB", "Data"}, kSerial, kSendSerial, kReceiveInfo, "Canton/Serial", {"Country", "Region"}, "11100"},
        {"Dutch PACC Contest", "PACC", "PACC", "All", "Mixed", kHf, kCwSsb, kSerial, kSendSerial, kReceiveInfo,
         "Dutch Province", {"Region"}, "11110"},
        {"Worked All Germany Outside Germany", "WorkedAllGermanyOutsideGermany", "WAG", "All", "Mixed", kNo160, kCwSsb,
         kSerial, kSendSerial, kReceiveInfo, "DOK", {"Region"}, "11110"},
        {"OK-OM DX Contest CW", "OK_OMDXContestCW", "OK-OM-DX", "All", "CW", kHf, {"CW"}, kSerial, kSendSerial,
         kReceiveInfo, "County Code or Serial", {"Country", "Region"}, "10101"},
        {"OK-OM DX Contest SSB", "OK_OMDXContestSSB", "OK-OM-DX", "All", "SSB", kHf, {"SSB"}, kSerial, kSendSerial,
         kReceiveInfo, "County Code", {"Country", "Region"}, "10100"},
        {"YU DX Contest Outside", "YUDXContest", "YUDX", "All", "Mixed", kNo160, kCwSsb, kSerial, kSendSerial,
         kReceiveInfo, "Serial/YU County", {"Country", "Region"}, "11101"},
        {"YO DX HF Contest", "YODX", "YO-DX-HF", "All", "Mixed", kNo160, kCwSsb, kSerial, kSendSerial, kReceiveInfo,
         "YO District or Serial", {"Country", "Region"}, "11101"},
        {"LZ DX Contest", "LZDXContest", "LZ-DX", "All", "Mixed", kNo160, kCwSsb, "Call   Report   ITU zone",
         {Call, SentReport, Zone}, kReceiveInfo, "ITU Zone or LZ district", {"Other", "Zone"}, "11100"},
        {"Hungarian DX Contest", "HungarianDXContest", "HA-DX", "All", "Mixed", kHf, kCwSsb, kSerial, kSendSerial,
         kReceiveInfo, "HA County or Serial", {"Country", "Region"}, "11101"},
        {"UBA DX Contest CW", "UBADXContest", "UBA-DX-CW", "All", "CW", kNo160, {"CW"}, kSerial, kSendSerial,
         {Call, ReceivedReport, Serial, Info}, "Belgian province", {"Country", "Prefix", "Region"}, "10100"},
        {"UBA DX Contest SSB", "UBADXContest", "UBA-DX-SSB", "All", "SSB", kNo160, {"SSB"}, kSerial, kSendSerial,
         {Call, ReceivedReport, Serial, Info}, "Belgian province", {"Country", "Prefix", "Region"}, "10100"},
        {"UBA Spring 80m CW Contest", "UBASpring", "UBA-SPRING-CONTEST", "80m", "CW", kHf, {"CW"}, kSerial,
         kSendSerial, {Call, SentReport, ReceivedReport, Serial, Info}, "UBA Section code or 'XXX'", {"Region"},
         "01011"},
        {"UBA Spring 80m SSB Contest", "UBASpring", "UBA-SPRING-CONTEST", "80m", "SSB", kHf, {"SSB"}, kSerial,
         kSendSerial, {Call, SentReport, ReceivedReport, Serial, Info}, "UBA Section code or 'XXX'", {"Region"},
         "01011"},
        {"UBA Spring 6m Contest", "UBASpring", "UBA-SPRING-CONTEST", "6m", "Mixed", {6}, kCwSsb, kSerial, kSendSerial,
         {Call, SentReport, ReceivedReport, Serial, Info}, "UBA Section code or 'XXX'", {"Region"}, "01011"},
        {"UBA Spring 2m Contest", "UBASpring", "UBA-SPRING-CONTEST", "2m", "Mixed", {2}, kCwSsb, kSerial, kSendSerial,
         {Call, SentReport, ReceivedReport, Serial, Info}, "UBA Section code or 'XXX'", {"Region"}, "01011"},
        {"French HF Championship CW", "REF", "REF-CW", "All", "CW", kNo160, {"CW"}, kSerial, kSendSerial, kReceiveInfo,
         "French Department or DOM Prefix", {"Region"}, "10100"},
        {"French HF Championship SSB", "REF", "REF-SSB", "All", "SSB", kNo160, {"SSB"}, kSerial, kSendSerial,
         kReceiveInfo, "French Department or DOM Prefix", {"Region"}, "10100"},
        {"ARI International DX Contest", "ARIDXContest", "ARI-DX", "All", "Mixed", kHf, {"CW", "SSB", "FSK"}, kSerial,
         kSendSerial, kReceiveInfo, "Province or serial", {"Country", "Region"}, "11100"},
        {"His Majesty The King of Spain CW Contest Outside EA", "KingOfSpainDXContest", "EA-MAJESTAD-CW", "All", "CW",
         kHf, {"CW"}, kSerial, kSendSerial, kReceiveInfo, "Spanish province code or Serial", {"Country", "Region"},
         "10101"},
        {"His Majesty The King of Spain SSB Contest Outside EA", "KingOfSpainDXContest", "EA-MAJESTAD-SSB", "All",
         "SSB", kHf, {"SSB"}, kSerial, kSendSerial, kReceiveInfo, "Spanish province code or Serial",
         {"Country", "Region"}, "10101"},
        {"Portugal Day Contest In Portugal", "PortugalDayContest", "PORTUGAL-DAY", "All", "Mixed", kNo160, kCwSsb,
         "Call   Report   District/County", kSendInfo, kReceiveInfo, "Serial/District/County", {"Country", "Region"},
         "11101"},
        {"Portugal Day Contest Outside Portugal", "PortugalDayContest", "PORTUGAL-DAY", "All", "Mixed", kNo160, kCwSsb,
         kSerial, kSendSerial, kReceiveInfo, "Serial/District/County", {"Country", "Region"}, "11101"},
        {"Polish DX Contest", "PolishDXContest", "SPDX", "All", "Mixed", kHf, kCwSsb, kSerial, kSendSerial,
         kReceiveInfo, "Voivdeship", {"Region"}, "11100"},
        {"European Union DX Contest In European Union", "EuropeanUnionDXContestInEuropeanUnion", "EUDXC", "All",
         "Mixed", kHf, kCwSsb, "Call   Report   EU Region", kSendInfo, kReceiveInfo, "EU Region or ITU Zone",
         {"Country", "Region"}, "11100"},
        {"European Union DX Contest Outside European Union", "EuropeanUnionDXContestOutsideEuropeanUnion", "EUDXC",
         "All", "Mixed", kHf, kCwSsb, "Call   Report   ITU Zone", {Call, SentReport, Zone}, kReceiveInfo,
         "EU Region or ITU Zone", {"Country", "Region"}, "11100"},
    };
    return rows;
}

// Packs five switches into one string, so that a failed comparison shows them all together. The
// order must stay that of the comment on the flags member. For example, 01011 means QSOs per mode
// but not per band, multipliers per mode but not per band, and info that might be a serial.
QString flagsOf(const ContestRulesBase& r)
{
    QString f;
    for (bool b : {r.qsosArePerBand(), r.qsosArePerMode(), r.multipliersArePerBand(), r.multipliersArePerMode(),
                   r.infoMightBeSerial()})
        f += b ? QLatin1Char('1') : QLatin1Char('0');
    return f;
}

} // namespace

// Uses DefinitionsTest directly instead of a subclass, so the test name must be unique among the
// tests of that fixture in the whole program.
TEST_F(DefinitionsTest, EuropeanNationalEntriesMakeTheirClassesWithTheirSettings)
{
    // A row dropped by mistake would otherwise go unnoticed, as the loop would simply check fewer
    // contests.
    ASSERT_EQ(settings().size(), 26);
    // The returned object is not used; the call stands ahead of the static name lookup and of
    // fromCatalogue in the loop.
    ContestInformation::sharedContestInformation();
    log.sentCall = QStringLiteral("DL1ABC"); // a foreign entrant of the Polish DX contest
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name);
        const QString name = QString::fromUtf8(s.name);
        EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName(name), QString::fromUtf8(s.cabrillo));
        // Only the log and the name go in, with no class name or own call. The class comes from
        // the catalogue, which is what the next checks establish.
        const auto made = LogContestRules::fromCatalogue(&log, name);
        // Stops the whole test, not just this row, because the lines below dereference the
        // pointer. The trace above names the contest that failed.
        ASSERT_TRUE(made);
        EXPECT_EQ(rulesClassName(*made), QString::fromUtf8(s.cls));
        const ContestRulesBase& r = *made;
        EXPECT_EQ(r.contestName(), name);
        const ContestEventTemplatePtr t = r.contestEventTemplate();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->categoryBand(), QString::fromUtf8(s.categoryBand));
        EXPECT_EQ(t->categoryMode(), QString::fromUtf8(s.categoryMode));
        // The same for each contest in the table, so it is checked here and has no member in
        // Setting. The missing practice generator at the end of the loop is treated likewise.
        EXPECT_EQ(t->minimumOffTime(), 600);
        EXPECT_EQ(r.contestBands(), s.bands);
        EXPECT_EQ(r.contestQsoModeNames(), s.modes);
        EXPECT_EQ(r.sentExchangeDescription(), QString::fromUtf8(s.sentDescription));
        EXPECT_EQ(r.activeSentExchangeFieldTags(), s.sentTags);
        EXPECT_EQ(r.hasSentSerial(), s.sentTags.contains(Serial));
        EXPECT_EQ(r.activeQsoEntryFieldTags(), s.entryTags);
        EXPECT_EQ(r.receivedInfoTip(), QString::fromUtf8(s.receivedTip));
        EXPECT_EQ(r.contestMultTypeNames(), s.kinds);
        EXPECT_EQ(flagsOf(r), QString::fromUtf8(s.flags));
        EXPECT_FALSE(r.practiceGenerator());
    }
}

// The settings that decide the entrant's side by its own call, and the lists that the classes
// copy from the country file less the home country.
TEST_F(DefinitionsTest, EuropeanNationalSidesAndCopiedCountryLists)
{
    // The same contest as in the table, now with a Polish own call. The entrant sends a
    // voivodeship instead of a serial and counts countries instead of regions, so both sides of
    // the contest are covered.
    const auto polish = make("PolishDXContest", "Polish DX Contest", "SP5ABC");
    ASSERT_TRUE(polish);
    EXPECT_EQ(polish->sentExchangeDescription(), "Call   Report   Voivodeship");
    EXPECT_EQ(polish->activeSentExchangeFieldTags(), kSendInfo);
    EXPECT_FALSE(polish->hasSentSerial());
    EXPECT_EQ(polish->sentInfoTip(), "Voivodeship");
    EXPECT_EQ(polish->sentInfoKind(), "InfoKindSP");
    EXPECT_EQ(polish->contestMultTypeNames(), QStringList{"Country"});

    const auto helvetia = make("HelvetiaInSwitzerland", "Helvetia In Switzerland", "HB9ABC");
    EXPECT_EQ(helvetia->sentInfoTip(), "Canton");
    EXPECT_EQ(helvetia->sentInfoKind(), "InfoKindCanton");

    // A pair of codes per list: the missing one shows that something was left out, the present one
    // that the list was not simply empty.
    struct Copied {
        const char* cls;
        const char* name;
        const char* without; // a code the copy leaves out
        const char* with;    // a code it keeps
    };
    const Copied lists[] = {
        {"YODX", "YO DX HF Contest", "YO", "DL"},
        {"HungarianDXContest", "Hungarian DX Contest", "HA", "IT9"}, // list 1: the WAE-only entities too
        {"ARIDXContest", "ARI International DX Contest", "I", "DL"},
        {"ARIDXContest", "ARI International DX Contest", "IS", "HB"},
        {"OK_OMDXContestCW", "OK-OM DX Contest CW", "ZZ", "IT9"},
        {"YUDXContest", "YU DX Contest Outside", "ZZ", "YU"},
    };
    for (const Copied& c : lists) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.without);
        const auto rules = make(c.cls, c.name, "DL1ABC");
        // Tests the rules and then the list, since the next lines dereference both; the && keeps a
        // null rules pointer from being followed.
        ASSERT_TRUE(rules && rules->countryMultipliers());
        EXPECT_FALSE(rules->countryMultipliers()->contains(c.without));
        EXPECT_TRUE(rules->countryMultipliers()->contains(c.with));
    }
    const auto yu = make("YUDXContest", "YU DX Contest Outside", "DL1ABC");
    EXPECT_EQ(yu->contestEventTemplate()->maximumOnTime(), 57600);
}
