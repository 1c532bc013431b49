/*
 * Checks the RSGB VHF rules classes from catalogue entry to Cabrillo line: names and periods
 * first, then points, dupes, multipliers and bonuses, then the written lines, and last the same
 * hooks on several threads. Most tests build QSOs with vhf(), which fixes the own grid, and
 * compare the points with km(), which repeats the distance formula. Tables go through checkRows
 * for single QSOs and through score for whole logs. Own call and category band live in the
 * fixture's log, which the rules also consult after they are made, so the order of changes to it
 * matters.
 */
#include "DefinitionsFixture.h"

#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <thread>

#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/RSGBPlatinumJubilee.h"
#include "contest/definitions/RSGBUKAC.h"
#include "model/QLLocation.h"

// The RSGB VHF contests: UK activity contests, the district contests (M1 and M3), the 4 m
// contests, the trophies and cumulatives, and the Platinum Jubilee. The tests marked "both"
// run over the kit's country fixture and again over the shared cty.dat, with the same totals.
namespace {

using namespace ContestKit;

// Starting point of the distances in these tests: vhf() sends it and km() measures from it, so
// both have to use the same grid.
const QString kOwnGrid = QStringLiteral("IO91WM");
// These strings are lookup keys as well as titles: the wiring test finds a class by them, and the
// Jubilee class reads its variant from the end of its name.
const QString kUKAC2m = QStringLiteral("RSGB 2m UK Activity Contest");
const QString kFMAC2m = QStringLiteral("RSGB 2m FM Activity Contest");
const QString kMGM = QStringLiteral("RSGB 24Hr VHF MGM Contest");
const QString kMay = QStringLiteral("RSGB 2m May Contest");
const QString kLP2m = QStringLiteral("RSGB 2m Low Power Contest");
const QString kApril4m = QStringLiteral("RSGB 4m April Contest");
const QString kSeptember4m = QStringLiteral("RSGB 4m Affiliated Societies Contest");
const QString kTrophy2m = QStringLiteral("RSGB 2m Trophy Contest");
const QString kTrophy6m = QStringLiteral("RSGB 6m Trophy Contest");
const QString kMarconi = QStringLiteral("RSGB 2m Marconi Contest");
const QString kCW6m = QStringLiteral("RSGB 6m CW Contest");
const QString kXmas = QStringLiteral("RSGB 6m-70cm Christmas Cumulatives Contest");
const QString kJubileeCW = QStringLiteral("RSGB Platinum Jubilee HF CW");
const QString kJubileeSSB = QStringLiteral("RSGB Platinum Jubilee HF SSB");
const QString kJubileeVHF = QStringLiteral("RSGB Platinum Jubilee VHF");

// Compared as a whole with the error's suggestion, so the seven prefixes, their order and the full
// stop are all part of the check.
const QString kUkSideDetail = QStringLiteral("At least one side of the QSO must be UK: G GD GI GJ GM GU GW.");

// Points of a QSO between two locators, from the locator arithmetic the rules use.
qint64 km(const QString& own, const QString& theirs)
{
    // Whole kilometres are cut off, not rounded, and one is added: 300.7 km gives 301, and a QSO
    // within the same locator gives 0 + 1 = 1. The order of truncation and addition matters,
    // because it keeps the least score at one point.
    return qint64(std::trunc(QLLocation(theirs).arcLengthFromLocation(QLLocation(own)) / 1000.0)) + 1;
}

// Gives one frequency inside the band for each band number the tests use. The number is metres for
// most bands, but 70 is the 70 cm band and 1200 the 23 cm band.
quint64 hz(int band)
{
    static const QHash<int, quint64> table{{80, 3550000},   {40, 7030000},    {20, 14030000},
                                           {6, 50150000},   {4, 70200000},    {2, 144300000},
                                           {70, 432200000}, {1200, 1296200000}};
    // A band that is not in the table gives 0, the default value of QHash::value.
    return table.value(band);
}

// Runs each of its tests with both country sources. The expected totals are written once, so they
// may depend only on calls whose countries agree in the two.
class RSGBVHFTest : public DefinitionsTest, public ::testing::WithParamInterface<bool> {
protected:
    // Prepares the shared countries for the true parameter only. A skip or a fatal failure in
    // SetUp stops GoogleTest from entering the test body.
    void SetUp() override
    {
        if (!GetParam())
            return;
        // The shared file is optional on a test machine, hence a skip with its path and not a
        // failure.
        if (!QFileInfo::exists(KitCountries::sharedCtyPath()))
            GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
        real = std::make_unique<KitCountries>(KitCountries::sharedCtyPath());
        ASSERT_TRUE(real->loaded());
    }
    // Owns the shared countries for the length of one test; null when the parameter is false.
    std::unique_ptr<KitCountries> real;
};
// Gives each test two named instances, so that one source can be run or reported alone.
INSTANTIATE_TEST_SUITE_P(Countries, RSGBVHFTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SharedCty" : "Fixture"; });

// A VHF QSO from the own station in IO91WM: reports 59, serials 1, the received grid.
QsoBuilder vhf(const QString& ownCall, const QString& call, const QString& grid, int band = 2,
               const QString& mode = QStringLiteral("SSB"))
{
    // Returns the builder and not a finished QSO, so a test can go on and replace a default:
    // .sent(Exchange::Serial, "7") after this wins over the "1" set here. The sent call is passed
    // in and does not come from the log.
    return QsoBuilder(call)
        .frequency(hz(band))
        .mode(mode)
        .sentCall(ownCall)
        .sent(Exchange::Grid, kOwnGrid)
        .sent(Exchange::Report, "59")
        .sent(Exchange::Serial, "1")
        .received(Exchange::Report, "59")
        .serial("1")
        .received(Exchange::Grid, grid);
}

// ---- Wiring ------------------------------------------------------------------------------

// Every name reaches its class, with the catalogue's Cabrillo name, band and mode.
TEST_F(DefinitionsTest, RsgbVhfNamesMakeTheirClasses)
{
    struct Entry {
        const char* name;
        const char* cls;
        const char* cabrillo;
        const char* band;
        const char* mode;
    };
    // Spelling counts: the 70 cm FM entry has a lower-case "cm" in its Cabrillo name, unlike its
    // neighbours. The category mode can be wider than what the class accepts: the 6 m CW contest
    // is "Mixed" here, though its class takes CW only. The three Jubilee names share one class and
    // one Cabrillo name and differ in mode.
    const Entry entries[] = {
        {"RSGB 2m UK Activity Contest", "RSGBUKAC2m", "RSGB-2M-UKAC", "2m", "Mixed"},
        {"RSGB 4m UK Activity Contest", "RSGBUKAC4m", "RSGB-4M-UKAC", "4m", "Mixed"},
        {"RSGB 6m UK Activity Contest", "RSGBUKAC6m", "RSGB-6M-UKAC", "6m", "Mixed"},
        {"RSGB 70cm UK Activity Contest", "RSGBUKAC70cm", "RSGB-70CM-UKAC", "70cm", "Mixed"},
        {"RSGB 23cm UK Activity Contest", "RSGBUKAC23cm", "RSGB-23CM-UKAC", "23cm", "Mixed"},
        {"RSGB 24Hr VHF MGM Contest", "RSGBMGMAC", "RSGB-2M-MGMAC", "2m", "DIGI"},
        {"RSGB 2m FM Activity Contest", "RSGB2mFMAC", "RSGB-2M-FMAC", "2m", "FM"},
        {"RSGB 70cm FM Activity Contest", "RSGB70cmFMAC", "RSGB-70cm-FMAC", "70cm", "FM"},
        {"RSGB 4m CW Contest", "RSGB4mCWContest", "RSGB-4M-CW", "4m", "CW"},
        {"RSGB 2m May Contest", "RSGB2mMayContest", "RSGB-2M-MAY", "2m", "Mixed"},
        {"RSGB 4m Trophy Contest", "RSGB4mTrophyContest", "RSGB-4M-TROPHY", "4m", "Mixed"},
        {"RSGB 2m Low Power Contest", "RSGBVHFLP2m", "RSGB-2M-LP", "2m", "Mixed"},
        {"RSGB 70cm Low Power Contest", "RSGBVHFLP70cm", "RSGB-70CM-LP", "70cm", "Mixed"},
        {"RSGB 6m April Contest", "RSGB6mAprilContest", "RSGB-6M-APRIL", "6m", "Mixed"},
        {"RSGB 6m Affiliated Societies Contest", "RSGB6mAFSContest", "RSGB-6M-AFS", "6m", "Mixed"},
        {"RSGB 4m April Contest", "RSGB4mContestApril", "RSGB-4M-1ST", "4m", "Mixed"},
        {"RSGB 4m Affiliated Societies Contest", "RSGB4mContestSeptember", "RSGB-4M-2ND", "4m", "Mixed"},
        {"RSGB 2m Trophy Contest", "RSGB2mTrophyContest", "RSGB-2M-TROPHY", "2m", "Mixed"},
        {"RSGB 2m Marconi Contest", "RSGB2mMarconiContest", "RSGB-2M-MARCONI", "2m", "CW"},
        {"RSGB 2m Affiliated Societies Contest", "RSGB2mAFS", "RSGB-2M-AFS", "2m", "Mixed"},
        {"RSGB 70cm Affiliated Societies Contest", "RSGB70cmAFS", "RSGB-70CM-AFS", "70cm", "Mixed"},
        {"RSGB 70cm Trophy Contest", "RSGB70cmTrophyContest", "RSGB-70CM-TROPHY", "70cm", "Mixed"},
        {"RSGB 6m CW Contest", "RSGB6mCWContest", "RSGB-6M-CW", "6m", "Mixed"},
        {"RSGB 6m Trophy Contest", "RSGB6mTrophyContest", "RSGB-6M-TROPHY", "6m", "Mixed"},
        {"RSGB 6m-70cm Christmas Cumulatives Contest", "RSGBChristmasCumulatives", "RSGB-XMAS-CUM", "All", "Mixed"},
        {"RSGB Platinum Jubilee HF CW", "RSGBPlatinumJubilee", "RSGB-PJT", "Three Bands", "CW"},
        {"RSGB Platinum Jubilee HF SSB", "RSGBPlatinumJubilee", "RSGB-PJT", "Three Bands", "SSB"},
        {"RSGB Platinum Jubilee VHF", "RSGBPlatinumJubilee", "RSGB-PJT", "Three Bands", "Mixed"},
    };
    // Called for its effect and not for its result; the static lookups in the loop come after it.
    ContestInformation::sharedContestInformation();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const QString name = QString::fromUtf8(e.name);
        const auto cls = ContestInformation::rulesClassForContestName(name);
        ASSERT_TRUE(cls);
        EXPECT_EQ(cls->className, QString::fromUtf8(e.cls));
        // Made with the class name just found, not with the expected one, so the lookup and the
        // construction are tested as one chain.
        const auto rules = make(cls->className, name, "G4ABC");
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->cabrilloContestName(), QString::fromUtf8(e.cabrillo));
        EXPECT_EQ(ContestInformation::cabrilloCategoryBandForContestName(name), QString::fromUtf8(e.band));
        EXPECT_EQ(ContestInformation::cabrilloCategoryModeForContestName(name), QString::fromUtf8(e.mode));
        EXPECT_EQ(rules->practiceGenerator(), nullptr);
    }
}

// The durations each class gives the catalogue's period, whose start, on time and category
// stay as the catalogue has them; the bands and modes of each class.
TEST_F(DefinitionsTest, RsgbVhfPeriodsBandsAndModes)
{
    // List comparison heeds order, so these five have to stand in the order in which the classes
    // return them.
    const QStringList five{"CW", "SSB", "FSK", "Data", "FM"};
    // Durations are in seconds. Bands use the same numbers as hz(), so 70 and 1200 are the 70 cm
    // and 23 cm bands.
    struct Case {
        const char* cls;
        const char* name;
        double duration;
        QList<quint64> bands;
        QStringList modes;
    };
    // Some lengths for orientation: 3600 is one hour, 9000 two and a half, 86400 a full day. The
    // band order counts too: the data-mode contest lists 6 before 2.
    const Case cases[] = {
        {"RSGBUKAC2m", "RSGB 2m UK Activity Contest", 9000, {2}, five},
        {"RSGBUKAC4m", "RSGB 4m UK Activity Contest", 9000, {4}, five},
        {"RSGBUKAC6m", "RSGB 6m UK Activity Contest", 9000, {6}, five},
        {"RSGBUKAC70cm", "RSGB 70cm UK Activity Contest", 9000, {70}, five},
        {"RSGBUKAC23cm", "RSGB 23cm UK Activity Contest", 9000, {1200}, five},
        {"RSGBMGMAC", "RSGB 24Hr VHF MGM Contest", 9000, {6, 2}, {"Data"}},
        {"RSGB2mFMAC", "RSGB 2m FM Activity Contest", 3300, {2}, {"FM"}},
        {"RSGB70cmFMAC", "RSGB 70cm FM Activity Contest", 198000, {70}, {"FM"}},
        {"RSGB4mCWContest", "RSGB 4m CW Contest", 3600, {4}, {"CW"}},
        {"RSGB2mMayContest", "RSGB 2m May Contest", 86400, {2}, five},
        {"RSGB4mTrophyContest", "RSGB 4m Trophy Contest", 21600, {4}, five},
        {"RSGBVHFLP2m", "RSGB 2m Low Power Contest", 14400, {2}, five},
        {"RSGBVHFLP70cm", "RSGB 70cm Low Power Contest", 14400, {70}, five},
        {"RSGB6mAprilContest", "RSGB 6m April Contest", 10800, {6}, five},
        {"RSGB6mAFSContest", "RSGB 6m Affiliated Societies Contest", 14400, {6}, five},
        {"RSGB4mContestSeptember", "RSGB 4m Affiliated Societies Contest", 10800, {4}, five},
        {"RSGB2mTrophyContest", "RSGB 2m Trophy Contest", 28800, {2}, five},
        {"RSGB2mMarconiContest", "RSGB 2m Marconi Contest", 86400, {2}, {"CW"}},
        {"RSGB2mAFS", "RSGB 2m Affiliated Societies Contest", 21600, {2}, five},
        {"RSGB70cmAFS", "RSGB 70cm Affiliated Societies Contest", 14400, {70}, five},
        {"RSGB70cmTrophyContest", "RSGB 70cm Trophy Contest", 21600, {70}, five},
        {"RSGB6mCWContest", "RSGB 6m CW Contest", 10800, {6}, {"CW"}},
        {"RSGBChristmasCumulatives", "RSGB 6m-70cm Christmas Cumulatives Contest", 7200, {6, 4, 2, 70}, five},
    };
    ContestInformation::sharedContestInformation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const auto rules = make(c.cls, name, "G4ABC");
        ASSERT_TRUE(rules);
        // A second object made from the name serves as the yardstick. Start and on time are
        // compared with it and not with literals, so only the durations have to be kept up by hand
        // here.
        const auto catalogue = ContestRulesBase::create(&log, name);
        const ContestEventTemplatePtr t = rules->contestEventTemplate();
        const ContestEventTemplatePtr from = catalogue->contestEventTemplate();
        ASSERT_TRUE(t && from);
        EXPECT_EQ(t->duration(), c.duration);
        EXPECT_TRUE(t->startComponents() == from->startComponents());
        EXPECT_EQ(t->maximumOnTime(), from->maximumOnTime());
        // Ten minutes, the same for each class in the table.
        EXPECT_EQ(t->minimumOffTime(), 600);
        EXPECT_EQ(t->categoryBand(), ContestInformation::cabrilloCategoryBandForContestName(name));
        EXPECT_EQ(t->categoryMode(), ContestInformation::cabrilloCategoryModeForContestName(name));
        EXPECT_EQ(rules->contestBands(), c.bands);
        EXPECT_EQ(rules->contestQsoModeNames(), c.modes);
    }
}

// The classes with periods of their own: start in the clock's year, length and on time.
TEST_F(DefinitionsTest, RsgbVhfFixedPeriods)
{
    // year is where the clock is put, start the moment expected from it; duration is in seconds.
    struct Case {
        const char* cls;
        const char* name;
        int year;
        QDateTime start;
        double duration;
        const char* mode;
        const char* band;
    };
    // The Jubilee variants share a day and a length of 4200 seconds, or 70 minutes, and differ in
    // the hour: CW at 09:00, VHF at 14:00 and SSB at 19:00.
    const Case cases[] = {
        {"RSGB4mContestApril", "RSGB 4m April Contest", 2025, QDateTime(QDate(2025, 4, 6), QTime(9, 0), Qt::UTC),
         10800, "Mixed", "4m"},
        {"RSGB6mTrophyContest", "RSGB 6m Trophy Contest", 2025, QDateTime(QDate(2025, 6, 21), QTime(14, 0), Qt::UTC),
         86400, "Mixed", "6m"},
        {"RSGBPlatinumJubilee", "RSGB Platinum Jubilee HF CW", 2022,
         QDateTime(QDate(2022, 6, 11), QTime(9, 0), Qt::UTC), 4200, "CW", "Three Bands"},
        {"RSGBPlatinumJubilee", "RSGB Platinum Jubilee HF SSB", 2022,
         QDateTime(QDate(2022, 6, 11), QTime(19, 0), Qt::UTC), 4200, "SSB", "Three Bands"},
        {"RSGBPlatinumJubilee", "RSGB Platinum Jubilee VHF", 2022,
         QDateTime(QDate(2022, 6, 11), QTime(14, 0), Qt::UTC), 4200, "Mixed", "Three Bands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before make(), so that whatever reads the clock from here on sees the year of this
        // case. The rows go from 2025 back to 2022, and a year left over from the row before would
        // shift the start. February lies before each of the starts.
        profile.clock().setNow(QDateTime(QDate(c.year, 2, 1), QTime(12, 0), Qt::UTC));
        const auto rules = make(c.cls, c.name, "G4ABC");
        ASSERT_TRUE(rules);
        const ContestEventTemplatePtr t = rules->contestEventTemplate();
        ASSERT_TRUE(t);
        ContestEventValues event;
        // Turns the template into concrete values, which is where the start becomes a real date.
        ContestEventFactory::fillEvent(event, *t);
        EXPECT_EQ(event.startDate, c.start);
        EXPECT_EQ(event.duration, c.duration);
        // The on time equals the length, so the whole period may be worked.
        EXPECT_EQ(event.maximumOnTime, c.duration);
        EXPECT_EQ(event.minimumOffTime, 600);
        EXPECT_EQ(event.categoryMode, QString::fromUtf8(c.mode));
        EXPECT_EQ(event.categoryBand, QString::fromUtf8(c.band));
    }
}

// ---- UK activity contests ----------------------------------------------------------------

// both: the points of a QSO need one UK side; a bad grid scores nothing, the QSO is kept.
TEST_P(RSGBVHFTest, UkacPointsNeedAUkSide)
{
    // viable says whether the QSO is accepted at all. Points of -1 can go with either value of it.
    struct Case {
        const char* own;
        const char* call;
        const char* grid;
        bool viable;
        qint64 points;
    };
    // Either side may be the UK one: G to DL and DL to G both score, DL to F is refused. A short
    // or impossible grid does not refuse the QSO, it only makes the points -1. Q1ABC has no
    // country record, and such an own side is refused even with a G station at the other end.
    const Case cases[] = {
        {"G4ABC", "DL1XYZ", "JO62QM", true, km(kOwnGrid, "JO62QM")},
        {"GW4ABC", "DL1XYZ", "JO62QM", true, km(kOwnGrid, "JO62QM")},
        {"DL1ABC", "G0XYZ", "JO01AB", true, km(kOwnGrid, "JO01AB")},
        {"DL1ABC", "F5XYZ", "JN18EU", false, -1},
        {"G4ABC", "G0XYZ", "IO91WM", true, 1},
        {"G4ABC", "GM4XYZ", "IO85JW", true, km(kOwnGrid, "IO85JW")},
        {"G4ABC", "G0XYZ", "IO9", true, -1},
        {"G4ABC", "G0XYZ", "ZZ99ZZ", true, -1},
        {"Q1ABC", "G0XYZ", "JO01AB", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + c.call + " " + c.grid);
        // Made anew for each row, because the own call decides whether the own side is in the UK.
        const auto rules = make("RSGBUKAC2m", kUKAC2m, c.own);
        ASSERT_TRUE(rules);
        // Guards the meaning of the last row: if the country data ever knew this call, the row
        // would no longer test an unknown own country.
        if (QLatin1String(c.own) == QLatin1String("Q1ABC")) {
            ASSERT_FALSE(rules->myInfo()) << "the own call must have no country record";
        }
        const TransientQso q = vhf(c.own, c.call, c.grid);
        // A fresh error for each row, so no text from an earlier refusal can satisfy the checks.
        QLError error;
        EXPECT_EQ(rules->maybeViable(q, &error), c.viable);
        if (!c.viable) {
            EXPECT_EQ(error.description, "Invalid QSO:");
            EXPECT_EQ(error.recoverySuggestion, kUkSideDetail);
            EXPECT_EQ(error.code, 1);
            EXPECT_FALSE(rules->maybeViable(q)) << "no error slot, the same answer";
        }
        // Also asked for refused QSOs: the points hook gives -1 by itself and does not rely on
        // maybeViable having been called first.
        EXPECT_EQ(rules->qsoPoints(q), c.points);
    }
    // The 2.5 km the same six characters span still score the one point.
    EXPECT_EQ(km(kOwnGrid, "IO91WM"), 1);
}

// both: 500 for each square of the counted QSOs; none in the FM contests. A dupe or a refused
// QSO with a new square adds nothing.
TEST_P(RSGBVHFTest, UkacSquareBonusCountsTheCountedQsos)
{
    const auto ukac = make("RSGBUKAC2m", kUKAC2m, "G4ABC");
    ASSERT_TRUE(ukac);
    // Three stations but two squares: IO91 twice, with different last characters, and JO01.
    const QList<TransientQso> three{vhf("G4ABC", "G0XYZ", "IO91WM"), vhf("G4ABC", "G3XYZ", "IO91XX"),
                                    vhf("G4ABC", "G4XYZ", "JO01AB")};
    // The 1 is the QSO within the own locator IO91WM.
    const qint64 points = 1 + km(kOwnGrid, "IO91XX") + km(kOwnGrid, "JO01AB");
    const ScoredLog scored = score(ukac, three);
    EXPECT_EQ(scored.points, points);
    // Two squares at 500 each make the 1000. The bonus is added to the points and does not
    // multiply them, and the second QSO in IO91 earns none.
    EXPECT_EQ(scored.total, quint64(points + 1000));

    // A copy, so that the FM part below still starts from the three plain QSOs.
    QList<TransientQso> more = three;
    more.append(vhf("G4ABC", "G0XYZ", "JO02AA"));          // dupe
    more.append(vhf("G4ABC", "G5XYZ", "JO03AA", 6));       // refused: not on 2 m
    more.append(vhf("G4ABC", "G6XYZ", "zz99zz"));          // no square at all
    const ScoredLog withRest = score(ukac, more);
    // All six are still in the judged log: a dupe or a refused QSO is marked, not removed.
    ASSERT_EQ(withRest.judged.size(), 6);
    EXPECT_TRUE(withRest.judged.at(3).isDuplicateQso());
    EXPECT_TRUE(withRest.judged.at(4).isSuspectQso());
    // The same total as before: neither JO02 from the dupe nor JO03 from the refused QSO has
    // become a counted square.
    EXPECT_EQ(withRest.total, quint64(points + 1000));

    const auto fm = make("RSGB2mFMAC", kFMAC2m, "G4ABC");
    QList<TransientQso> onFm;
    // Taken by value, because setMode would otherwise have to change the list that is being
    // walked.
    for (TransientQso q : three) {
        q.setMode(QStringLiteral("FM"));
        onFm.append(q);
    }
    const ScoredLog fmScored = score(fm, onFm);
    EXPECT_EQ(fmScored.total, quint64(points));
    // Asks the hook directly, so that a zero here shows the bonus itself is absent and not lost in
    // the total. It takes pointers, which stay valid as long as onFm is not changed.
    EXPECT_EQ(fm->bonusPoints({&onFm.at(0), &onFm.at(1), &onFm.at(2)}), 0);
}

// The data-mode contest: a station once in the contest; its category band refuses 6 m.
TEST_F(DefinitionsTest, MgmOneQsoPerStationAndTheCategoryBand)
{
    const auto mgm = make("RSGBMGMAC", kMGM, "G4ABC");
    ASSERT_TRUE(mgm);
    // Neither the description nor the entry fields mention a serial, yet hasSentSerial is true,
    // and the line at the end of this test still carries serial columns.
    EXPECT_EQ(mgm->sentExchangeDescription(), "Call   Report   6-character Grid");
    EXPECT_EQ(mgm->activeQsoEntryFieldTags(),
              (QList<int>{EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Grid}));
    EXPECT_TRUE(mgm->hasSentSerial());
    const TransientQso six = vhf("G4ABC", "G0XYZ", "JO01AB", 6, "Data");
    const TransientQso two = vhf("G4ABC", "G0XYZ", "JO01AB", 2, "Data");
    // The second QSO is a dupe although it is on another band: the station key leaves out the
    // band, and the first QSO in the log keeps the credit.
    const ScoredLog scored = score(mgm, {six, two});
    ASSERT_EQ(scored.judged.size(), 2);
    EXPECT_FALSE(scored.judged.at(0).isDuplicateQso());
    EXPECT_TRUE(scored.judged.at(1).isDuplicateQso());

    // Changed after the rules were made and still obeyed: the 6 m QSO is now refused, so the rules
    // look at the log's category band when they judge.
    log.band = QStringLiteral("2m");
    checkRows(*mgm, {{six, false, "Wrong band:", {}, -1}, {two, true, {}, {}, km(kOwnGrid, "JO01AB")}});

    // The received serial is emptied on purpose, to show what a missing one looks like in the
    // line.
    TransientQso line = vhf("G4ABC", "G0XYZ", "JO01AB", 2, "Data").sent(Exchange::Serial, "7").serial("");
    line.timeStamp = QDateTime(QDate(2025, 7, 5), QTime(14, 30), Qt::UTC);
    QString text;
    mgm->appendCabrillo(text, line);
    // The missing serial comes out as 000, the sent 7 as 007, and the mode "Data" is written as
    // DG.
    EXPECT_GOLDEN(QStringLiteral("QSO:   144 DG 2025-07-05 1430 G4ABC         59  007 IO91WM G0XYZ         59  000 JO01AB\n"),
                  text);
}

// ---- District contests -------------------------------------------------------------------

// both: district codes (the alternate "NR" is "NK"), "--" from outside the UK, an unknown
// district from a UK station; keys without a band in M1, with it in M3.
TEST_P(RSGBVHFTest, DistrictCodesAndKeys)
{
    const auto may = make("RSGB2mMayContest", kMay, "G4ABC");
    ASSERT_TRUE(may);
    // "NR" is the alternate spelling; the code and the key below both have to read NK, so the two
    // spellings count as one district.
    const TransientQso nr = vhf("G4ABC", "GM4XYZ", "IO85JW").info("NR");
    const TransientQso dash = vhf("G4ABC", "F5XYZ", "JN18EU").info("--");
    const TransientQso unknown = vhf("G4ABC", "G0XYZ", "JO01AB").info("ZZ");
    // The rows give points, then multiplier codes, then their keys, and the first one also the QSO
    // key. The keys carry no band here, so a country or district counts once in the contest. The F
    // station with "--" has a country and an empty district.
    checkRows(*may, {
                        {nr, true, {}, {}, km(kOwnGrid, "IO85JW"), {{"Country", "GM"}, {"Region", "NK"}},
                         {{"Country", "GM_"}, {"Region", "NK"}}, "GM4XYZ#"},
                        {dash, true, {}, {}, km(kOwnGrid, "JN18EU"), {{"Country", "F"}, {"Region", ""}},
                         {{"Country", "F_"}, {"Region", ""}}},
                    });
    // Being a candidate and having a valid code are different things: ZZ from a UK station is
    // worth a lookup, and only the lookup refuses it.
    EXPECT_TRUE(may->couldBeRegionMultiplier(unknown));
    QLError error;
    EXPECT_TRUE(may->regionMultiplierCode(unknown, &error).isEmpty());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
    EXPECT_EQ(error.recoverySuggestion,
              "The QSO info field is not a valid code in the list of Region multipliers. Use option-esc in the "
              "Info field to see the valid codes.");
    EXPECT_FALSE(may->hasLocatorMultipliers());

    const auto lp = make("RSGBVHFLP2m", kLP2m, "G4ABC");
    ASSERT_TRUE(lp);
    // The band number is put at the end of each key, so the same country, district or square
    // counts again on another band. The square is the first four characters of the locator: IO85JW
    // on 2 m gives "IO852".
    EXPECT_EQ(lp->countryMultiplierHash(nr), "GM_2");
    EXPECT_EQ(lp->regionMultiplierHash(nr), "NK2");
    EXPECT_EQ(lp->locatorMultiplierHash(nr), "IO852");
    EXPECT_EQ(lp->locatorMultiplierHash(dash), "JN182");
    EXPECT_EQ(lp->qsoHash(vhf("G4ABC", "GM4XYZ", "IO85JW", 2, "FSK")),
              lp->qsoHash(vhf("G4ABC", "GM4XYZ", "IO85JW", 2, "Data")) + QString())
        << "digital modes are one group";
}

// both: the entry's district guess, the two missing-info errors and no UK condition.
TEST_P(RSGBVHFTest, DistrictGuessesErrorsAndNoUkCondition)
{
    auto history = std::make_shared<FakeHistory>();
    // The one entry is for G0XYZ; the F5XYZ guess below therefore cannot come from the history.
    history->setInfo("G0XYZ", "InfoKindUK", "AB");
    // The history service is shared by the whole program, so the one in place is kept and put back
    // at the end.
    const auto previous = RulesServices::exchangeHistory();
    RulesServices::setExchangeHistory(history);
    // Restores from a destructor, because a failed ASSERT returns from the test at once and would
    // jump over a plain call at the end. Tests that run later would then find this fake.
    struct Restore {
        std::shared_ptr<const ExchangeHistoryLookup> previous;
        ~Restore() { RulesServices::setExchangeHistory(previous); }
    } restore{previous};

    const auto may = make("RSGB2mMayContest", kMay, "G4ABC");
    ASSERT_TRUE(may);
    EXPECT_EQ(may->infoKind(vhf("G4ABC", "G0XYZ", "")), "InfoKindUK");
    EXPECT_EQ(may->infoKind(vhf("G4ABC", "F5XYZ", "")), "InfoKindDashDash");
    // The guess is the district stored for G0XYZ. A station outside the UK needs no history, its
    // "--" follows from the call.
    EXPECT_EQ(may->guessesForQso(vhf("G4ABC", "G0XYZ", "")).value(EntryField::Info), "AB");
    EXPECT_EQ(may->guessesForQso(vhf("G4ABC", "F5XYZ", "")).value(EntryField::Info), "--");
    EXPECT_EQ(may->sentInfoKind(), "InfoKindUK");
    EXPECT_EQ(may->receivedInfoTip(), "District Code");

    QLError error;
    // The grid is given and only the district is empty, so the refusal can only be about the info
    // field.
    EXPECT_FALSE(may->isExchangeComplete(vhf("G4ABC", "G0XYZ", "JO01AB").info(""), &error));
    EXPECT_EQ(error.description, "Invalid Info: ");
    EXPECT_EQ(error.recoverySuggestion, "Expecting District Code");

    // Two stations outside the UK score their distance.
    const auto lp = make("RSGBVHFLP2m", kLP2m, "F5ABC");
    EXPECT_EQ(lp->qsoPoints(vhf("F5ABC", "DL1XYZ", "JO62QM").info("--")), km(kOwnGrid, "JO62QM"));
    EXPECT_EQ(lp->qsoPoints(vhf("F5ABC", "DL1XYZ", "JO6").info("--")), -1);
}

// both: points times countries and districts (M1), and squares per band (M3). An unknown
// district from a UK station is kept and suspect.
TEST_P(RSGBVHFTest, DistrictLogsMultiplyThePoints)
{
    // Four QSOs count. The fifth repeats the first, and the sixth has a valid grid but a district
    // that does not exist, so its distance must not show up in the points.
    const QList<TransientQso> qsos{
        vhf("G4ABC", "G0XYZ", "JO01AB").info("AB"),  vhf("G4ABC", "G3XYZ", "IO91XX").info("AB"),
        vhf("G4ABC", "GM4XYZ", "IO85JW").info("NR"), vhf("G4ABC", "F5XYZ", "JN18EU").info("--"),
        vhf("G4ABC", "G0XYZ", "JO01AB").info("AB"), // dupe
        vhf("G4ABC", "G6XYZ", "JO02AA").info("ZZ"), // unknown district: suspect
    };
    // Leaves out the dupe and the suspect QSO; the checks below rely on exactly these four.
    const qint64 points = km(kOwnGrid, "JO01AB") + km(kOwnGrid, "IO91XX") + km(kOwnGrid, "IO85JW")
                          + km(kOwnGrid, "JN18EU");

    const auto may = make("RSGB2mMayContest", kMay, "G4ABC");
    ASSERT_TRUE(may);
    const ScoredLog m1 = score(may, qsos);
    ASSERT_EQ(m1.judged.size(), 6);
    EXPECT_TRUE(m1.judged.at(4).isDuplicateQso());
    EXPECT_TRUE(m1.judged.at(5).isSuspectQso());
    EXPECT_FALSE(m1.judged.at(3).isSuspectQso());
    // The typed text is kept, so the operator can still correct it.
    EXPECT_EQ(m1.judged.at(5).receivedExchange.info(), "ZZ");
    EXPECT_EQ(m1.points, points);
    EXPECT_EQ(m1.multiplierTotal, 3 + 2); // G GM F; AB NK
    // Countries and districts are added before they multiply: points x (3 + 2), not x 3 x 2.
    EXPECT_EQ(m1.total, quint64(points * 5));

    const auto lp = make("RSGBVHFLP2m", kLP2m, "G4ABC");
    const ScoredLog m3 = score(lp, qsos);
    EXPECT_EQ(m3.points, points);
    // The squares join the same sum, 3 + 2 + 4 = 9. JO02 of the suspect QSO is missing, so a
    // suspect QSO gives neither points nor multipliers.
    EXPECT_EQ(m3.multiplierTotal, 3 + 2 + 4); // and JO01 IO91 IO85 JN18
    EXPECT_EQ(m3.total, quint64(points * 9));
}

// ---- 4 m ---------------------------------------------------------------------------------

// both: distance points on 4 m only, one QSO per station.
TEST_P(RSGBVHFTest, FourMetreContestsScoreTheDistanceOn4m)
{
    const auto september = make("RSGB4mContestSeptember", kSeptember4m, "G4ABC");
    ASSERT_TRUE(september);
    // A station in the own locator gives 1 and a grid of three characters gives -1, while the QSO
    // is still accepted. Another band is refused, whatever the grid.
    checkRows(*september, {
                              {vhf("G4ABC", "GW4XYZ", "IO81LP", 4), true, {}, {}, km(kOwnGrid, "IO81LP")},
                              {vhf("G4ABC", "G0XYZ", "IO91WM", 4), true, {}, {}, 1},
                              {vhf("G4ABC", "G0XYZ", "IO9", 4), true, {}, {}, -1},
                              {vhf("G4ABC", "G0XYZ", "JO01AB", 6), false, "Wrong band:", {}, -1},
                          });
    // The third QSO changes only the mode, from SSB to CW, and is a dupe all the same.
    const ScoredLog scored = score(september, {vhf("G4ABC", "GW4XYZ", "IO81LP", 4),
                                               vhf("G4ABC", "DL1XYZ", "JO62QM", 4, "CW"),
                                               vhf("G4ABC", "GW4XYZ", "IO81LP", 4, "CW")});
    ASSERT_EQ(scored.judged.size(), 3);
    EXPECT_TRUE(scored.judged.at(2).isDuplicateQso());
    // The plain sum of two distances: no multiplier and no square bonus in this contest.
    EXPECT_EQ(scored.total, quint64(km(kOwnGrid, "IO81LP") + km(kOwnGrid, "JO62QM")));
    const auto april = make("RSGB4mContestApril", kApril4m, "G4ABC");
    // Compared with the list of the activity contests, so a change there has to hold for this
    // class too.
    EXPECT_EQ(april->contestQsoModeNames(), RSGBUKAC::allModes());
    EXPECT_EQ(april->contestBands(), QList<quint64>{4});
}

// ---- Trophies and cumulatives ------------------------------------------------------------

// both: the 6 m Trophy multiplies by countries and squares; the Christmas contest counts a
// station once per band, with one point a QSO whatever its grid.
TEST_P(RSGBVHFTest, TrophiesAndCumulatives)
{
    const auto trophy = make("RSGB6mTrophyContest", kTrophy6m, "G4ABC");
    ASSERT_TRUE(trophy);
    // JN18 appears twice with different last characters and is one square; G0XYZ appears twice
    // with different modes and is one QSO.
    const QList<TransientQso> six{vhf("G4ABC", "G0XYZ", "JO01AB", 6), vhf("G4ABC", "F5XYZ", "JN18EU", 6),
                                  vhf("G4ABC", "F6XYZ", "JN18AA", 6, "CW"), vhf("G4ABC", "G0XYZ", "JO01AB", 6, "CW")};
    const qint64 points = km(kOwnGrid, "JO01AB") + km(kOwnGrid, "JN18EU") + km(kOwnGrid, "JN18AA");
    const ScoredLog trophyScored = score(trophy, six);
    EXPECT_TRUE(trophyScored.judged.at(3).isDuplicateQso());
    EXPECT_EQ(trophyScored.points, points);
    EXPECT_EQ(trophyScored.multiplierTotal, 2 + 2); // G F; JO01 JN18
    // Two countries and two squares are added, so the points are multiplied by 4.
    EXPECT_EQ(trophyScored.total, quint64(points * 4));

    const auto xmas = make("RSGBChristmasCumulatives", kXmas, "G4ABC");
    ASSERT_TRUE(xmas);
    // The same station on 6 m, then on 2 m, then on 2 m in another mode: a new band makes a new
    // QSO, a new mode does not.
    const ScoredLog xmasScored = score(xmas, {vhf("G4ABC", "G0XYZ", "JO01AB", 6), vhf("G4ABC", "G0XYZ", "JO01AB", 2),
                                              vhf("G4ABC", "G0XYZ", "JO01AB", 2, "CW")});
    ASSERT_EQ(xmasScored.judged.size(), 3);
    EXPECT_FALSE(xmasScored.judged.at(1).isDuplicateQso());
    EXPECT_TRUE(xmasScored.judged.at(2).isDuplicateQso());
    EXPECT_EQ(xmasScored.points, 2);
    EXPECT_EQ(xmasScored.multiplierTotal, 4); // G and JO01, on 6 m and on 2 m
    // 2 points x 4 multipliers. The country and the square count again on the second band, which
    // gives 2 + 2.
    EXPECT_EQ(xmasScored.total, 8u);
    // The grid "JO0" is too short to measure but still earns the point, because this contest does
    // not score distance. The 2 m Trophy check below gives -1 for the same text.
    EXPECT_EQ(xmas->qsoPoints(vhf("G4ABC", "G0XYZ", "JO0", 70)), 1);

    const auto wide = make("RSGB2mTrophyContest", kTrophy2m, "G4ABC");
    EXPECT_EQ(wide->qsoPoints(vhf("G4ABC", "G0XYZ", "JO0")), -1);
    for (const auto& [cls, name] : {std::pair{"RSGB2mMarconiContest", kMarconi}, std::pair{"RSGB6mCWContest", kCW6m}}) {
        SCOPED_TRACE(cls);
        const auto cwOnly = make(cls, name, "G4ABC");
        ASSERT_TRUE(cwOnly);
        // The first band of the class, so that the rows fail or pass on the mode alone. An empty
        // list would give 0.
        const int band = cwOnly->contestBands().value(0);
        checkRows(*cwOnly, {{vhf("G4ABC", "G0XYZ", "JO01AB", band, "SSB"), false, "Wrong QSO mode:", {}, -1},
                            {vhf("G4ABC", "G0XYZ", "JO01AB", band, "CW"), true, {}, {}, km(kOwnGrid, "JO01AB")}});
    }
}

// ---- Platinum Jubilee --------------------------------------------------------------------

TEST_F(DefinitionsTest, JubileeVariantFromTheNamesEnd)
{
    // variant is the number returned by whichJubilee(): 0 for HF CW, 1 for HF SSB, 2 for VHF. tags
    // are the entry fields in their order on the screen's field list.
    struct Case {
        const char* name;
        int variant;
        QList<quint64> bands;
        QStringList modes;
        QList<int> tags;
    };
    using namespace EntryField;
    // The last row has no ending that names a variant and falls back to 0, HF CW. Only the VHF
    // variant asks for a grid.
    const Case cases[] = {
        {"RSGB Platinum Jubilee HF CW", 0, {80, 40, 20}, {"CW"}, {Call, SentReport, ReceivedReport, Serial}},
        {"RSGB Platinum Jubilee HF SSB", 1, {80, 40, 20}, {"SSB"}, {Call, SentReport, ReceivedReport, Serial}},
        {"RSGB Platinum Jubilee VHF", 2, {2}, {"CW", "SSB"}, {Call, SentReport, ReceivedReport, Serial, Grid}},
        {"RSGB Platinum Jubilee", 0, {80, 40, 20}, {"CW"}, {Call, SentReport, ReceivedReport, Serial}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // whichJubilee() belongs to the concrete class. The dynamic cast gives null for any other
        // class, and the assertion below catches that before the pointer is used.
        const auto rules = std::dynamic_pointer_cast<RSGBPlatinumJubilee>(make("RSGBPlatinumJubilee", c.name, "G4ABC"));
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->whichJubilee(), c.variant);
        EXPECT_EQ(rules->contestBands(), c.bands);
        EXPECT_EQ(rules->contestQsoModeNames(), c.modes);
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), c.tags);
        EXPECT_EQ(rules->sentExchangeDescription(), "Call   Report   Serial");
        EXPECT_TRUE(rules->qsosArePerBand());
    }
}

// both: points by the worked call, the flat bonus of a jubilee station, per-band dupes and the
// modes and bands of each variant.
TEST_P(RSGBVHFTest, JubileePointsAndBonus)
{
    // The category band of the log can refuse bands, so it is set to the one that covers all three
    // before the rows run.
    log.band = QStringLiteral("Three Bands");
    const auto cw = make("RSGBPlatinumJubilee", kJubileeCW, "G4ABC");
    ASSERT_TRUE(cw);
    // Sets neither the own call nor a grid, since the points of this contest depend on the worked
    // call only.
    const auto hf = [](const char* call, int band = 80, const char* mode = "CW") {
        return QsoBuilder(call).frequency(hz(band)).mode(mode).sent(Exchange::Report, "599").serial("1");
    };
    // A GB70 call gives 5, a Q in the prefix or a "/70" at the end gives 2, any other call 1. The
    // marks do not add up: GB70XYZ/70 stays at 5 and MQ0XYZ/70 at 2.
    checkRows(*cw, {
                       {hf("GB70XYZ"), true, {}, {}, 5},
                       {hf("GB70XYZ/70"), true, {}, {}, 5},
                       {hf("MQ0XYZ/70"), true, {}, {}, 2},
                       {hf("2Q0XYZ"), true, {}, {}, 2},
                       {hf("GQ0XYZ", 20), true, {}, {}, 2},
                       {hf("G4XYZ/70", 40), true, {}, {}, 2},
                       {hf("G4XYZ"), true, {}, {}, 1},
                       {hf("G4XYZ", 80, "SSB"), false, "Wrong QSO mode:", {}, -1},
                       {hf("G4XYZ", 15), false, "Wrong band:", {}, -1},
                   });
    // 80 m and 40 m count apart, and the repeat on 40 m is a dupe, which leaves two QSOs of one
    // point.
    const ScoredLog plain = score(cw, {hf("G4XYZ", 80), hf("G4XYZ", 40), hf("G4XYZ", 40)});
    ASSERT_EQ(plain.judged.size(), 3);
    EXPECT_FALSE(plain.judged.at(1).isDuplicateQso());
    EXPECT_TRUE(plain.judged.at(2).isDuplicateQso());
    EXPECT_EQ(plain.total, 2u) << "an ordinary own call earns no bonus";

    const auto jubilee = make("RSGBPlatinumJubilee", kJubileeCW, "2Q0ABC");
    EXPECT_EQ(score(jubilee, {hf("G4XYZ")}).total, 1u + 5u);
    // The bonus comes once for the log and not once for each QSO: 1 + 5 + 2 points, then a single
    // 5, makes 13.
    EXPECT_EQ(score(jubilee, {hf("G4XYZ"), hf("GB70XYZ"), hf("MQ0XYZ/70", 40)}).total, 1u + 5u + 2u + 5u);
    // The own call is changed in the log while the rules object stays the same, so the bonus has
    // to read the call each time it is asked.
    for (const char* own : {"GQ0ABC", "MQ0ABC", "G4ABC/70"}) {
        log.sentCall = QString::fromUtf8(own);
        // An empty list of counted QSOs still gives 5: the bonus hangs on the own call and on
        // nothing in the log.
        EXPECT_EQ(jubilee->bonusPoints({}), 5) << own;
    }

    const auto vhfRules = make("RSGBPlatinumJubilee", kJubileeVHF, "G4ABC");
    // CW and SSB are both allowed on 2 m, unlike the HF variants with one mode each; FM is
    // refused.
    checkRows(*vhfRules, {
                             {hf("G4XYZ", 2, "CW"), true, {}, {}, 1},
                             {hf("G4XYZ", 2, "SSB"), true, {}, {}, 1},
                             {hf("G4XYZ", 2, "FM"), false, "Wrong QSO mode:", {}, -1},
                             {hf("G4XYZ", 6, "SSB"), false, "Wrong band:", {}, -1},
                         });
}

// ---- Cabrillo lines ----------------------------------------------------------------------

TEST_F(DefinitionsTest, RsgbVhfGoldenLines)
{
    struct Case {
        const char* cls;
        const char* name;
        TransientQso qso;
        const char* line;
    };
    const auto at = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); };
    // VHF frequencies are written as whole MHz (144300000 Hz is 144), HF as kHz. Calls are cut at
    // 13 characters, but serials are not: 1234567 pushes the columns to the right and keeps its
    // value. A received "--" is left blank in the May contest, while an empty sent district is
    // written as "--". The 4 m and 2 m Trophy lines fill the serial to six places. The Jubilee
    // lines have no fill at all and write "-" for a missing report.
    const Case cases[] = {
        {"RSGBUKAC2m", "RSGB 2m UK Activity Contest",
         vhf("G4ABC", "G0XYZ", "JO01AB").at(at(2025, 3, 4, 19, 5)).sent(Exchange::Serial, "7").serial("12")
             .received(Exchange::Report, "57"),
         "QSO:   144 PH 2025-03-04 1905 G4ABC         59  007 IO91WM G0XYZ         57  012 JO01AB\n"},
        {"RSGBUKAC2m", "RSGB 2m UK Activity Contest",
         vhf("G4ABC", "GM4ABCDEFGHIJK", "JO01AB").at(at(2025, 3, 4, 19, 5)).sent(Exchange::Serial, "1234567")
             .serial("-5"),
         "QSO:   144 PH 2025-03-04 1905 G4ABC         59  1234567 IO91WM GM4ABCDEFGHIJ 59  000 JO01AB\n"},
        {"RSGB2mMayContest", "RSGB 2m May Contest",
         vhf("G4ABC", "F5XYZ", "JN18EU", 2, "CW").at(at(2025, 5, 3, 14, 0)).sent(Exchange::Report, "599")
             .sent(Exchange::Info, "AL").received(Exchange::Report, "599").serial("23").info("--"),
         "QSO:   144 CW 2025-05-03 1400 G4ABC         599 001 IO91WM AL F5XYZ         599 023 JN18EU   \n"},
        {"RSGB2mMayContest", "RSGB 2m May Contest",
         vhf("G4ABC", "G0XYZ", "JO01AB", 2, "CW").at(at(2025, 5, 3, 14, 0)).sent(Exchange::Info, "A-B")
             .info("N\tR"),
         "QSO:   144 CW 2025-05-03 1400 G4ABC         59  001 IO91WM A-B G0XYZ         59  001 JO01AB N R\n"},
        {"RSGB2mMayContest", "RSGB 2m May Contest",
         vhf("G4ABC", "G0XYZ", "JO01AB", 2, "CW").at(at(2025, 5, 3, 14, 0)).sent(Exchange::Info, "").info("AB"),
         "QSO:   144 CW 2025-05-03 1400 G4ABC         59  001 IO91WM -- G0XYZ         59  001 JO01AB AB\n"},
        {"RSGB4mContestSeptember", "RSGB 4m Affiliated Societies Contest",
         vhf("G4ABC", "GW4XYZ", "IO81LP", 4).at(at(2025, 9, 7, 9, 0)).serial("1234"),
         "QSO:    70 PH 2025-09-07 0900 G4ABC         59  001    IO91WM GW4XYZ        59  1234   IO81LP\n"},
        {"RSGB2mTrophyContest", "RSGB 2m Trophy Contest",
         vhf("G4ABC", "G0XYZ", "JO01AB").at(at(2025, 9, 6, 14, 0)).sent(Exchange::Serial, "12").serial("1234567"),
         "QSO:   144 PH 2025-09-06 1400 G4ABC         59  012    IO91WM G0XYZ         59  1234567 JO01AB\n"},
        {"RSGB6mTrophyContest", "RSGB 6m Trophy Contest",
         vhf("G4ABC", "G0XYZ", "JO01AB\n", 6).at(at(2025, 6, 21, 15, 0)).sent(Exchange::Serial, "12"),
         "QSO:    50 PH 2025-06-21 1500 G4ABC         59  012 IO91WM G0XYZ         59  001 JO01AB\n"},
        {"RSGBPlatinumJubilee", "RSGB Platinum Jubilee HF CW",
         QsoBuilder("GB70XYZ").frequency(3550000).mode("CW").at(at(2022, 6, 11, 9, 10)).sentCall("G4ABC")
             .sent(Exchange::Report, "599").sent(Exchange::Serial, "12").received(Exchange::Report, "599").serial("3"),
         "QSO:  3550 CW 2022-06-11 0910 G4ABC         599 12 GB70XYZ 599 3\n"},
        {"RSGBPlatinumJubilee", "RSGB Platinum Jubilee VHF",
         vhf("G4ABC", "GB70XYZ", "JO01AB", 2, "CW").at(at(2022, 6, 11, 14, 10)).sent(Exchange::Report, "")
             .received(Exchange::Report, "5\n9"),
         "QSO:   144 CW 2022-06-11 1410 G4ABC         - IO91WM GB70XYZ 5 9 JO01AB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto rules = make(c.cls, c.name, "G4ABC");
        ASSERT_TRUE(rules);
        // Starts empty for each case, so the comparison covers one line and nothing before it.
        QString line;
        rules->appendCabrillo(line, c.qso);
        EXPECT_GOLDEN(QString::fromUtf8(c.line), line);
        // Some cases carry a line feed inside a grid or a report; only the closing one may be
        // left.
        EXPECT_EQ(line.count(u'\n'), 1);
    }

    // A negative number never wraps round to a huge one.
    EXPECT_EQ(DefinitionSupport::signedNumber(-5, 0, 3, true), "000");
    // The 6 is a least width, filled with blanks on the right, and the 3 a least number of digits.
    // As the next check shows, a longer number is written in full and not cut to fit.
    EXPECT_EQ(DefinitionSupport::signedNumber(-5, 6, 3, true), "000   ");
    EXPECT_EQ(DefinitionSupport::signedNumber(1234567, 6, 3, true), "1234567");

    // A suspect QSO is an X-QSO when the operator asks for it.
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), true);
    const auto rules = make("RSGBUKAC2m", kUKAC2m, "G4ABC");
    TransientQso suspect = vhf("G4ABC", "G0XYZ", "JO01AB").at(at(2025, 3, 4, 19, 5));
    // Marked by hand, because the line is written straight from this QSO without a scoring run
    // that could mark it.
    suspect.setIsSuspectQso(true);
    QString line;
    rules->appendCabrillo(line, suspect);
    EXPECT_TRUE(line.startsWith(QStringLiteral("X-QSO:   144 PH "))) << line.toStdString();
}

// ---- Threads -----------------------------------------------------------------------------

// Points and bonuses on worker threads while the first rules objects are made on two threads
// at once: one UK list, the same answers everywhere (run under ThreadSanitizer).
TEST_F(DefinitionsTest, RsgbVhfHooksOnWorkerThreads)
{
    // rulesFor() takes a log and no own call, so the call has to be in the log before the threads
    // start. From then on nothing writes to it.
    log.sentCall = QStringLiteral("G4ABC");
    // A second log lets the Jubilee rules see a call that earns the bonus while the others see
    // G4ABC. It is declared ahead of the rules that use it and therefore destroyed after them.
    FakeLog jubileeLog;
    jubileeLog.sentCall = QStringLiteral("2Q0ABC");
    const QList<TransientQso> qsos{vhf("G4ABC", "G0XYZ", "JO01AB").info("AB"), vhf("G4ABC", "G3XYZ", "IO91XX"),
                                   vhf("G4ABC", "DL1XYZ", "JO62QM")};
    // Points into qsos, which is const and outlives the workers, so the pointers hold throughout
    // the test.
    QList<const TransientQso*> counted;
    for (const TransientQso& q : qsos)
        counted.append(&q);
    // Each thread writes its own element, so the two arrays need no lock. They are read only after
    // both joins.
    std::shared_ptr<ContestRulesBase> made[2];
    const QSet<QString>* lists[2] = {};
    // Both threads make a rules object and ask for the UK list at the same time, so its first
    // construction may be reached from two sides at once.
    std::thread first([&] {
        made[0] = rulesFor("RSGBUKAC2m", kUKAC2m, &log);
        lists[0] = &RSGBUKAC::unitedKingdomCodes();
    });
    std::thread second([&] {
        made[1] = rulesFor("RSGBUKAC70cm", "RSGB 70cm UK Activity Contest", &log);
        lists[1] = &RSGBUKAC::unitedKingdomCodes();
    });
    // Joined before the first assertion: a failed ASSERT returns from the test, and destroying a
    // std::thread that is still joinable ends the program.
    first.join();
    second.join();
    ASSERT_TRUE(made[0] && made[1]);
    // Compares addresses, not contents: both threads must have been given the same set.
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(lists[0]->size(), 7);

    const auto jubilee = rulesFor("RSGBPlatinumJubilee", kJubileeVHF, &jubileeLog);
    const auto district = rulesFor("RSGBVHFLP2m", kLP2m, &log);
    // The three QSOs lie in three squares, JO01, IO91 and JO62, at 500 each.
    const qint64 expected = 500 * 3;
    std::vector<std::thread> workers;
    // The workers only count mismatches, and the test thread does the one check at the end.
    // Atomic, because several workers may count at the same time.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // The objects are shared by all four workers and called without a lock, so these hooks
            // must not change anything in them. The repeated rounds make it likelier that calls
            // overlap.
            for (int round = 0; round < 50; ++round) {
                if (made[0]->bonusPoints(counted) != expected || made[0]->qsoPoints(qsos.at(0)) != km(kOwnGrid, "JO01AB"))
                    ++wrong;
                if (jubilee->bonusPoints(counted) != 5 || district->qsoPoints(qsos.at(2)) != km(kOwnGrid, "JO62QM"))
                    ++wrong;
                // Covers the district lookup and the info kind as well: AB is a valid code, and
                // the DL station gets the kind for stations outside the UK.
                if (district->regionMultiplierCode(qsos.at(0)) != QLatin1String("AB")
                    || district->infoKind(qsos.at(2)) != QLatin1String("InfoKindDashDash"))
                    ++wrong;
            }
        });
    for (auto& w : workers)
        w.join();
    // Read after the joins, so no worker can still add to it.
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
