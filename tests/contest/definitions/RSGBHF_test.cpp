/*
 * Checks how the contest rules accept, score and print contacts. A test builds rules with make()
 * from a class name, a contest name and an entrant's call, then feeds them contacts: checkRows()
 * compares the verdict and points of single contacts, score() runs a whole log with its duplicates
 * and multipliers, and appendCabrillo() gives the exact log line. Bonus points are also asked for
 * directly, through a list of pointers to the contacts. Tests that replace a process-wide service
 * put the earlier one back through a scope guard.
 */
#include "DefinitionsFixture.h"

#include <QFileInfo>
#include <QScopeGuard>

#include "contest/definitions/RSGB160AndClubCalls.h"
#include "contest/definitions/RSGBClubChampionship.h"
#include "contest/definitions/RSGBCommonwealth.h"
#include "contest/definitions/RSGBInternationalDX.h"
#include "contest/regions/Multipliers.h"
#include "model/Countries.h"

// The RSGB HF contests of the first group: the International DX contest from both sides, the
// Commonwealth contest, the 160 m and Club Calls contests, the 80 m Club Championship and
// Autumn series and the Affiliated Societies contests. The tables marked "both" run over the
// kit's country fixture and again over the shared cty.dat.
namespace {

using namespace ContestKit;

// Runs over the fixture (false) or the shared country file (true).
class RSGBHFTest : public DefinitionsTest, public ::testing::WithParamInterface<bool> {
protected:
    // With false nothing is built and real stays null. With true the shared file is loaded into an
    // object that lives as long as the test, and the test is skipped rather than failed when the
    // file is absent.
    void SetUp() override
    {
        if (!GetParam())
            return;
        if (!QFileInfo::exists(KitCountries::sharedCtyPath()))
            GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
        real = std::make_unique<KitCountries>(KitCountries::sharedCtyPath());
        ASSERT_TRUE(real->loaded());
    }
    // A QSO whose sent call is the log's.
    QsoBuilder q(const QString& call, int band = 20, const QString& mode = QStringLiteral("CW"))
    {
        return qso(call, band, mode).sentCall(log.sentCall);
    }
    std::unique_ptr<KitCountries> real;
};

using RSGBHFBothTest = RSGBHFTest;
// Each TEST_P of this suite runs twice, and the generator ends its name in Fixture or SharedCty,
// so a failure shows which country data was in use.
INSTANTIATE_TEST_SUITE_P(Countries, RSGBHFBothTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SharedCty" : "Fixture"; });

// A suite is instantiated by its name, so this empty subclass lets its tests run with false alone,
// while they still share the helpers above.
class RSGBHFFixtureTest : public RSGBHFTest {};
INSTANTIATE_TEST_SUITE_P(Countries, RSGBHFFixtureTest, ::testing::Values(false),
                         [](const auto&) { return "Fixture"; });

const QString kDXIn = QStringLiteral("RSGB DX Contest In UK");
const QString kDXOut = QStringLiteral("RSGB DX Contest Outside UK");

// ---- International DX --------------------------------------------------------------------

TEST_P(RSGBHFBothTest, DXInTheUKCountsCountriesAndTheCallAreasOfSixEntities)
{
    const auto rules = make("RSGBDXContestInUnitedKingdom", kDXIn, "G4XYZ");
    ASSERT_TRUE(rules);
    // From a UK entrant a UK station gives 1 point, DL 2, and W or VE 6. A contact fills Country
    // or Other, not both: W1XYZ leaves Country empty and counts as K1. The key "DL_20CW" carries
    // band and mode beside the country. A refused contact has -1 points.
    checkRows(*rules, {
                          {q("G3ABC"), true, {}, {}, 1, {{"Country", ""}, {"Other", ""}}},
                          {q("GM3ABC"), true, {}, {}, 1, {{"Country", ""}, {"Other", ""}}},
                          {q("GW3ABC"), true, {}, {}, 1, {{"Country", ""}, {"Other", ""}}},
                          {q("DL1ABC"), true, {}, {}, 2, {{"Country", "DL"}, {"Other", ""}}, {{"Country", "DL_20CW"}}},
                          {q("W1XYZ"), true, {}, {}, 6, {{"Country", ""}, {"Other", "K1"}}},
                          {q("VE3XYZ", 40), true, {}, {}, 6, {{"Country", ""}, {"Other", "VE3"}}},
                          {q("W1XYZ", 160), false, "Wrong band:", {}, -1},
                      });

    // K1 counts again on another band; VE3 enters the table named as Canada's record is.
    const QList<TransientQso> qsos{q("W1XYZ", 20), q("W1ABC", 20), q("W1XYZ", 40), q("VE3XYZ", 40),
                                   q("DL1ABC", 20), q("G3ABC", 20)};
    const ScoredLog first = score(rules, qsos);
    EXPECT_EQ(first.multipliers.value("Other"), 3); // K1 on 20 m and 40 m, VE3 on 40 m
    EXPECT_EQ(first.multipliers.value("Country"), 1);
    EXPECT_EQ(first.points, 6 + 6 + 6 + 6 + 2 + 1);
    // W1ABC brings points but no new multiplier, as K1 is already counted on 20 m. The four
    // 6-point contacts with DL and G make 27; three Other and one Country multiplier make 4, so
    // the total is 108.
    EXPECT_EQ(first.total, quint64(27 * 4));
    const auto table = rules->otherMultipliers();
    ASSERT_TRUE(table);
    // The table is keyed by call area without the band, so K1 on two bands is one entry: two
    // entries here against three multipliers in the score.
    EXPECT_EQ(QStringList(table->keys()).size(), 2);
    ASSERT_TRUE(table->value("VE3"));
    ASSERT_TRUE(rules->infoForCall("VE3XYZ"));
    EXPECT_EQ(table->value("VE3")->name, rules->infoForCall("VE3XYZ")->name);

    // Reset and replay rebuild the same table and score.
    rules->resetOtherMultipliers();
    // A reset leaves a table that is present but empty, not a null one.
    ASSERT_TRUE(rules->otherMultipliers());
    EXPECT_TRUE(rules->otherMultipliers()->isEmpty());
    // Replays the same contacts through the same rules object; anything the reset left behind
    // would change the count or the keys.
    const ScoredLog again = score(rules, qsos);
    EXPECT_EQ(again.total, first.total);
    EXPECT_EQ(QSet<QString>(rules->otherMultipliers()->keyBegin(), rules->otherMultipliers()->keyEnd()),
              (QSet<QString>{"K1", "VE3"}));
}

TEST_P(RSGBHFBothTest, DXOutsideTheUKScoresByEntityAndContinentAndCountsUKPrefixes)
{
    const auto rules = make("RSGBDXContestOutsideUnitedKingdom", kDXOut, "DL1ABC");
    ASSERT_TRUE(rules);
    // Seen from DL, a contact with the own entity gives 1 point, another European entity 2 and W
    // 6. UK calls alone bring a Prefix multiplier, taken from the call up to its digit: GM3ABC
    // gives GM3. The key joins prefix, band and mode, so G4 on 20 m CW becomes "G420CW".
    checkRows(*rules, {
                          {q("DL2XYZ"), true, {}, {}, 1, {{"Prefix", ""}}},
                          {q("F5XYZ"), true, {}, {}, 2, {{"Prefix", ""}}},
                          {q("W1XYZ"), true, {}, {}, 6, {{"Prefix", ""}}},
                          {q("G4XYZ"), true, {}, {}, 2, {{"Prefix", "G4"}}, {{"Prefix", "G420CW"}}},
                          {q("M0ABC"), true, {}, {}, 2, {{"Prefix", "M0"}}},
                          {q("GM3ABC", 40), true, {}, {}, 2, {{"Prefix", "GM3"}}},
                          {q("G4XYZ", 160), false, "Wrong band:", {}, -1},
                      });
}

TEST_F(DefinitionsTest, DXLineWritesSerialsWithAtLeastThreeDigits)
{
    const auto rules = make("RSGBDXContestInUnitedKingdom", kDXIn, "G4XYZ");
    TransientQso qso = ContestKit::QsoBuilder("W1XYZ")
                           .at(QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC))
                           .sentCall("G4XYZ")
                           .sent(Exchange::Serial, "7")
                           .serial("1234");
    // The frequency is set in Hz and printed in kHz, so 14025000 appears as 14025 in the line.
    qso.setTransmitFrequency(14025000);
    qso.sentExchange.setReport("599");
    qso.receivedExchange.setReport("599");
    QString line;
    rules->appendCabrillo(line, qso);
    // Three digits is a minimum, not a fixed width: the sent "7" is filled up to 007, while the
    // received 1234 keeps its four digits.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-07 1200 G4XYZ         599 007 W1XYZ         599 1234\n"), line);
}

// ---- Commonwealth ------------------------------------------------------------------------

const QString kCommonwealth = QStringLiteral("RSGB Commonwealth Contest");

TEST_P(RSGBHFFixtureTest, CommonwealthScoresByCallAreaAndContinent)
{
    const auto rules = make("RSGBCommonwealthContest", kCommonwealth, "G4XYZ");
    ASSERT_TRUE(rules);
    // For G4XYZ the own area gives 0, another area on the same continent 5 and one on another
    // continent 10. An HQ station gives 5 even in the own area. "HQ" does not help a station
    // outside the Commonwealth: DL1ABC is still refused.
    checkRows(*rules, {
                          {q("G3ABC").info("--"), true, {}, {}, 0},
                          {q("GM3ABC").info("--"), true, {}, {}, 5},
                          {q("VK3ABC").info("--"), true, {}, {}, 10},
                          {q("G3ABC").info("HQ"), true, {}, {}, 5},
                          {q("DL1ABC").info("HQ"), false, "Invalid Participant",
                           "DL1ABC must be in a Commonwealth Call Area or an HQ station.", -1},
                          {q("G3ABC", 160).info("--"), false, "Wrong band:", {}, -1},
                          {q("G3ABC", 20, "SSB").info("--"), false, {}, {}, -1},
                      });
    auto* commonwealth = dynamic_cast<RSGBCommonwealthContest*>(rules.get());
    ASSERT_TRUE(commonwealth);
    struct Area {
        const char* call;
        const char* info;
        const char* area; // nullptr: none
    };
    // The area comes from the call, with "-HQ" added when the info says so. VK, ZL and ZS keep the
    // call's digit, and VKABC, which has none, becomes VK0. G and GW drop the digit, and VE3 and
    // VE7 become the provinces ON and BC.
    const Area areas[] = {
        {"G3ABC", "HQ", "G-HQ"}, {"G3ABC", "--", "G"},     {"VK3ABC", "", "VK3"},   {"VKABC", "", "VK0"},
        {"ZL2ABC", "HQ", "ZL2-HQ"}, {"ZS6ABC", "", "ZS6"}, {"GW3ABC", "", "GW"},    {"DL1ABC", "HQ", nullptr},
        {"VE3ABC", "", "ON"},    {"VE3ABC", "HQ", "ON-HQ"}, {"VE7ABC", "", "BC"},
    };
    for (const Area& a : areas) {
        SCOPED_TRACE(a.call);
        const QString area = commonwealth->commonwealthCallAreaForCall(a.call, a.info);
        if (a.area)
            EXPECT_EQ(area, a.area);
        else
            EXPECT_TRUE(area.isNull());
    }
    EXPECT_EQ(commonwealth->commonwealthDXCCList().size(), 112);
    EXPECT_EQ(rules->infoKind(q("VK3ABC")), "InfoKindDashDash");
    EXPECT_EQ(rules->guessesForQso(q("VK3ABC")).value(EntryField::Info), "--");
    EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"CW"});
}

TEST_P(RSGBHFFixtureTest, CommonwealthRefusesAnEntrantOutsideTheCommonwealth)
{
    const auto rules = make("RSGBCommonwealthContest", kCommonwealth, "DL1ABC");
    // The worked station is fine here, as the same contact is accepted from G4XYZ above. The
    // refusal comes from the entrant's own call.
    checkRows(*rules, {{q("G3ABC").info("--"), false, "Invalid Entrant", "DL1ABC must be in a Commonwealth Call Area.", -1}});
}

TEST_P(RSGBHFBothTest, CanadianCallAreasComeFromTheProvinceOrTheCall)
{
    const auto rules = make("RSGBCommonwealthContest", kCommonwealth, "G4XYZ");
    auto* commonwealth = dynamic_cast<RSGBCommonwealthContest*>(rules.get());
    ASSERT_TRUE(commonwealth);
    ASSERT_TRUE(rules->infoForCall("VE3ABC"));
    // With the shared file there is no province in the country name, so the ON below can come only
    // from the digit in the call.
    if (GetParam()) {
        // The public file names only the country.
        EXPECT_EQ(rules->infoForCall("VE3ABC")->name, "Canada");
    }
    EXPECT_EQ(commonwealth->commonwealthCallAreaForCall("VE3ABC", ""), "ON");
    // ON is another area on another continent for a G entrant, hence 10 points.
    checkRows(*rules, {{q("VE3ABC").info("--"), true, {}, {}, 10}});
}

TEST_P(RSGBHFFixtureTest, CommonwealthBonusCountsThreeQsosPerAreaAndBand)
{
    const auto rules = make("RSGBCommonwealthContest", kCommonwealth, "G4XYZ");
    QList<TransientQso> qsos;
    for (const char* call : {"VK3AAA", "VK3BBB", "VK3CCC", "VK3DDD"})
        qsos << q(call, 20).info("--");
    qsos << q("VK3AAA", 40).info("--") << q("VK3BBB", 40).info("--") << q("VK2AAA", 20).info("--");
    // The pointers lead into qsos, so the list is used up before more contacts are appended
    // further down, which could move the elements.
    QList<const TransientQso*> list;
    for (const TransientQso& qso : qsos)
        list << &qso;
    // Each contact is worth 20, up to three for an area on a band. VK3 has four on 20 m and gets
    // 60, two on 40 m give 40, and VK2 on 20 m gives 20.
    EXPECT_EQ(rules->bonusPoints(list), 60 + 40 + 20);
    EXPECT_TRUE(rules->scoreReadsCountedQsos());

    // Through the score engine: points 7 x 10 and the bonus; an HQ station is an area of its own.
    const ScoredLog scored = score(rules, qsos);
    EXPECT_EQ(scored.total, quint64(70 + 120));
    qsos << q("G3ABC", 20).info("HQ") << q("G3XYZ", 20).info("--");
    // G3ABC as HQ adds 5 points, and G3XYZ in the own area adds 0. Both still earn a bonus of 20,
    // for G-HQ and for G, so the total rises from 190 to 235.
    EXPECT_EQ(score(rules, qsos).total, quint64(70 + 5 + 0 + 120 + 20 + 20));
}

// The bonus keeps each call's area from one rescore to the next, over the real country file:
// an alias that moves a call to another entity counts at the very next rescore.
TEST_F(DefinitionsTest, CommonwealthBonusFollowsAnAliasChange)
{
    if (!QFileInfo::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
    Countries countries;
    ASSERT_TRUE(countries.loadDatabaseFromPath(KitCountries::sharedCtyPath()));
    const auto previous = RulesServices::countries();
    RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
    // The lookup holds a pointer to the local countries object. The guard is declared after that
    // object and so runs before it is destroyed, also when an ASSERT ends the test early.
    const auto restore = qScopeGuard([&] { RulesServices::setCountries(previous); });
    // The alias tables below are built from these two records, so a file lacking either one stops
    // the test here.
    ASSERT_TRUE(countries.infoForCode(QStringLiteral("DL")));
    ASSERT_TRUE(countries.infoForCode(QStringLiteral("ZL")));

    const auto rules = make("RSGBCommonwealthContest", kCommonwealth, "G4XYZ");
    const QList<TransientQso> qsos{qso("VK3AAA", 20).sentCall(log.sentCall).info("--"),
                                   qso("VK3BBB", 20).sentCall(log.sentCall).info("--"),
                                   qso("VK3BBB", 40).sentCall(log.sentCall).info("HQ")};
    QList<const TransientQso*> list;
    for (const TransientQso& q : qsos)
        list << &q;
    EXPECT_EQ(rules->bonusPoints(list), 40 + 20); // VK3 twice on 20 m, VK3-HQ on 40 m
    // Nothing has changed since the first call, so areas kept from it must give the same sum.
    EXPECT_EQ(rules->bonusPoints(list), 40 + 20);
    countries.setInfoForAliasCallDict({{QStringLiteral("VK3BBB"), countries.infoForCode(QStringLiteral("DL"))}});
    // Both VK3BBB contacts lose their area, the HQ one too, which leaves VK3AAA with 20.
    EXPECT_EQ(rules->bonusPoints(list), 20); // VK3BBB outside the Commonwealth now
    countries.setInfoForAliasCallDict({{QStringLiteral("VK3BBB"), countries.infoForCode(QStringLiteral("ZL"))}});
    // The alias moves the entity, but the digit still comes from the call, so VK3BBB becomes ZL3.
    // That makes three areas with one contact each.
    EXPECT_EQ(rules->bonusPoints(list), 20 + 20 + 20); // VK3, ZL3 and ZL3-HQ
    countries.setInfoForAliasCallDict({});
    // An empty alias table brings back the first result, so neither alias may leave an area
    // behind.
    EXPECT_EQ(rules->bonusPoints(list), 40 + 20);
}

TEST_F(DefinitionsTest, CommonwealthLineWritesFourAndThreeDigitSerials)
{
    const auto rules = make("RSGBCommonwealthContest", kCommonwealth, "G4XYZ");
    TransientQso qso = ContestKit::QsoBuilder("VK3ABC")
                           .at(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC))
                           .sentCall("G4XYZ")
                           .sent(Exchange::Serial, "5")
                           .serial("5")
                           .info("HQ");
    qso.setTransmitFrequency(14025000);
    qso.sentExchange.setReport("599");
    qso.receivedExchange.setReport("599");
    QString line;
    rules->appendCabrillo(line, qso);
    // The two sides are padded differently: the same serial 5 is sent as 0005 and received as 005.
    // No sent info was set, and the line carries "--" in its place.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-14 1200 G4XYZ         599 0005 -- VK3ABC        599 005 HQ\n"),
                  line);
    line.clear();
    qso.receivedExchange.setInfo("H\nQ");
    rules->appendCabrillo(line, qso);
    // The one line break allowed is the one that ends the record; a second would split the contact
    // over two log lines.
    EXPECT_EQ(line.count(u'\n'), 1);
}

// ---- 160 m and Club Calls ----------------------------------------------------------------

const QString k160 = QStringLiteral("RSGB 160m Contest");
const QString kClubCalls = QStringLiteral("RSGB 160m Affiliated Societies (Club Calls) Contest");

TEST_P(RSGBHFBothTest, RSGB160BonusCountsDistrictsAndNonUKEntities)
{
    const auto rules = make("RSGB160mContest", k160, "G4XYZ");
    ASSERT_TRUE(rules);
    EXPECT_FALSE(rules->hasMultipliers());
    // UK and other stations are worth the same 2 points here; what tells them apart is the bonus
    // checked below.
    checkRows(*rules, {
                          {q("G3ABC", 160).info("AB"), true, {}, {}, 2},
                          {q("DL1ABC", 160).info("--"), true, {}, {}, 2},
                          {q("G3ABC", 80).info("AB"), false, "Wrong band:", {}, -1},
                      });
    const QStringList districts{"AB", "AL", "AN", "NK", "BA", "BB", "BD", "AR", "BH", "BL"};
    // Checking the codes first makes an unknown district fail by name instead of as a wrong bonus
    // sum later.
    for (const QString& d : districts)
        ASSERT_TRUE(Multipliers::unitedKingdomDistrictCodes().contains(d)) << d.toStdString();
    QList<TransientQso> qsos;
    int n = 0;
    for (const QString& d : districts) {
        // The digit is taken before n is raised and the serial after it: the first district gets
        // G0ABC with serial 1, the tenth G9ABC with serial 10.
        const int call = n++ % 10;
        qsos << q(QStringLiteral("G%1ABC").arg(call), 160).info(d).serial(QString::number(n));
    }
    // Every district once; then the same district from another station, "NR" for NK, and UK
    // stations of other entities: nothing more.
    qsos[0].receivedExchange.setCall("M0AAA");
    qsos << q("G0ZZZ", 160).info("AB") << q("GM0ZZZ", 160).info("NR") << q("GW0ZZZ", 160).info("AL");
    // Five stations but four entities, since DL2XYZ repeats the DL of DL1ABC.
    for (const char* call : {"DL1ABC", "F5ABC", "W1ABC", "JA1ABC", "DL2XYZ"})
        qsos << q(call, 160).info("--");
    QList<const TransientQso*> list;
    for (const TransientQso& qso : qsos)
        list << &qso;
    // Ten districts and four entities are 14 bonus items at 5 points each, which makes 70.
    EXPECT_EQ(rules->bonusPoints(list), 70);

    // "NR" alone counts NK.
    const TransientQso nr = q("G3ABC", 160).info("NR");
    EXPECT_EQ(rules->bonusPoints({&nr}), 5);
    EXPECT_EQ(rules->infoKind(nr), "InfoKindUK");
    EXPECT_EQ(rules->infoKind(q("DL1ABC", 160).info("--")), "InfoKindDashDash");
    EXPECT_TRUE(rules->scoreReadsCountedQsos());

    const ScoredLog scored = score(rules, qsos);
    // Ten district contacts, three repeats and five from abroad make 18 contacts. The repeats
    // bring no bonus but still score their 2 points.
    EXPECT_EQ(scored.points, 2 * 18);
    EXPECT_EQ(scored.total, quint64(2 * 18 + 70));
}

TEST_F(DefinitionsTest, RSGB160LineIsNinetyCharacters)
{
    const auto rules = make("RSGB160mContest", k160, "G4XYZ");
    TransientQso qso = ContestKit::QsoBuilder("G3ABC")
                           .at(QDateTime(QDate(2026, 2, 7), QTime(20, 0), Qt::UTC))
                           .sentCall("G4XYZ")
                           .sent(Exchange::Serial, "12")
                           .sent(Exchange::Info, "AB")
                           .serial("1234")
                           .info("NK");
    qso.setTransmitFrequency(1830000);
    qso.sentExchange.setReport("599");
    qso.receivedExchange.setReport("599");
    QString line;
    rules->appendCabrillo(line, qso);
    const QString golden =
        QStringLiteral("QSO:  1830 CW 2026-02-07 2000 G4XYZ         599 012  AB     G3ABC         599 1234  NK    \n");
    EXPECT_GOLDEN(golden, line);
    // Checks the expected text itself, without its final line break. The blanks after the last
    // field belong to the width, so trimming them would break the format.
    EXPECT_EQ(golden.size() - 1, 90);
}

TEST_F(DefinitionsTest, ClubCallsScoresByClubStatusAndGuessesHeadquarters)
{
    log.categoryMode = QStringLiteral("Mixed");
    const auto rules = make("RSGBClubCalls", kClubCalls, "G4XYZ");
    ASSERT_TRUE(rules);
    // Builds a 160 m contact with the received club status and club code, the two fields the
    // scoring rows below vary.
    const auto club = [](const char* call, const char* status, const char* code) {
        return ContestKit::QsoBuilder(call)
            .band(160)
            .received(Exchange::ClubStatus, status)
            .received(Exchange::ClubName, code);
    };
    // A station without a club gives 3 points, which shows the base: CM adds 5 to it, HQ 25, and
    // the RSGB headquarters row 50. The status must match exactly. With "cm", an empty or an
    // unknown status the contact is still accepted, but its points are -1.
    checkRows(*rules, {
                          {club("GB2HQ", "HQ", "RSGB"), true, {}, {}, 53},
                          {club("G3ABC", "HQ", "ABC"), true, {}, {}, 28},
                          {club("G3ABC", "CM", "ABC"), true, {}, {}, 8},
                          {club("G3ABC", "NC", "----"), true, {}, {}, 3},
                          {club("G3ABC", "cm", "ABC"), true, {}, {}, -1},
                          {club("G3ABC", "", "ABC"), true, {}, {}, -1},
                          {club("G3ABC", "XX", "ABC"), true, {}, {}, -1},
                      });
    const ContestEventTemplatePtr t = rules->contestEventTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->duration(), 10800);

    // A station worked once on CW and once on SSB.
    const ScoredLog scored = score(rules, {club("G3ABC", "CM", "ABC").mode("CW"), club("G3ABC", "CM", "ABC").mode("SSB"),
                                           club("G3ABC", "CM", "ABC").mode("SSB")});
    // CW and SSB count apart, so the station gives 8 points twice; the second SSB contact is a
    // duplicate and adds nothing.
    EXPECT_EQ(scored.total, 16u);

    // Without history: the headquarters station guesses RSGB/HQ, any other "----" and no status.
    const auto previous = RulesServices::exchangeHistory();
    RulesServices::setExchangeHistory(std::make_shared<ContestKit::FakeHistory>());
    // The history is a process-wide service, so the guard puts it back however the test ends.
    const auto restore = qScopeGuard([&] { RulesServices::setExchangeHistory(previous); });
    const QHash<int, QString> hq = rules->guessesForQso(ContestKit::QsoBuilder("GB2HQ").band(160));
    EXPECT_EQ(hq.value(EntryField::ClubName), "RSGB");
    EXPECT_EQ(hq.value(EntryField::ClubStatus), "HQ");
    const QHash<int, QString> other = rules->guessesForQso(ContestKit::QsoBuilder("G3ABC").band(160));
    EXPECT_EQ(other.value(EntryField::ClubName), "----");
    // The status is missing from the guesses altogether, not present as an empty text.
    EXPECT_FALSE(other.contains(EntryField::ClubStatus));
}

TEST_F(DefinitionsTest, ClubCallsLineAndAClubCodeWithALineBreak)
{
    const auto rules = make("RSGBClubCalls", kClubCalls, "G4XYZ");
    TransientQso qso = ContestKit::QsoBuilder("G3ABC")
                           .at(QDateTime(QDate(2026, 1, 22), QTime(20, 0), Qt::UTC))
                           .mode("SSB")
                           .sentCall("G4XYZ")
                           .sent(Exchange::Serial, "1")
                           .serial("12")
                           .received(Exchange::ClubStatus, "CM")
                           .received(Exchange::ClubName, "ABC");
    qso.setTransmitFrequency(1840000);
    qso.sentExchange.setReport("59");
    qso.receivedExchange.setReport("59");
    QString line;
    rules->appendCabrillo(line, qso);
    // SSB is written as PH. The two-digit reports are filled with a blank to keep the columns, and
    // the club status comes before the club code.
    EXPECT_GOLDEN(QStringLiteral("QSO:  1840 PH 2026-01-22 2000 G4XYZ         59  001  G3ABC         59  012  CM     ABC\n"),
                  line);
    line.clear();
    qso.receivedExchange.setClubName("A\r\nBC");
    rules->appendCabrillo(line, qso);
    EXPECT_EQ(line.count(u'\n'), 1);
    // A carriage return must go as well as the line feed; counting line feeds alone would not
    // notice it.
    EXPECT_FALSE(line.contains(u'\r'));
}

// ---- Club Championship and Autumn --------------------------------------------------------

struct Series {
    const char* cls;
    const char* name;
    const char* mode;
};
// The tests below tell the two series apart by "Autumn" in the class name, and one of them uses
// the first row by its index, so both matter when rows are added. The two data rows differ in
// mode, so FSK and PSK are each tried.
const Series kSeries[] = {
    {"RSGBClubChampionshipCW", "RSGB 80m Club Championship CW Contest", "CW"},
    {"RSGBClubChampionshipSSB", "RSGB 80m Club Championship SSB Contest", "SSB"},
    {"RSGBClubChampionshipData", "RSGB 80m Club Championship Data Contest", "FSK"},
    {"RSGB80mAutumnContestCW", "RSGB 80m Autumn Contest CW", "CW"},
    {"RSGB80mAutumnContestSSB", "RSGB 80m Autumn Contest SSB", "SSB"},
    {"RSGB80mAutumnContestData", "RSGB 80m Autumn Contest Data", "PSK"},
};

TEST_F(DefinitionsTest, ClubSeriesNeedAUKStationOnOneSide)
{
    for (const Series& s : kSeries) {
        SCOPED_TRACE(s.cls);
        const auto rules = make(s.cls, s.name, "DL1ABC");
        ASSERT_TRUE(rules);
        const QString mode = QString::fromLatin1(s.mode);
        const bool autumn = QString::fromLatin1(s.cls).contains("Autumn");
        // With a DL entrant the UK side has to be the worked station, so G3ABC passes and F5XYZ
        // does not.
        checkRows(*rules, {
                              {qso("G3ABC", 80, mode).sentCall("DL1ABC"), true, {}, {}, 1},
                              {qso("F5XYZ", 80, mode).sentCall("DL1ABC"), false, "Invalid QSO:",
                               "One or both sides of the QSO must be a UK station.", -1},
                              {qso("G3ABC", 40, mode).sentCall("DL1ABC"), false, "Wrong band:", {}, -1},
                          });
        // A UK entrant may work anyone.
        log.sentCall = QStringLiteral("G4XYZ");
        // The rules are not rebuilt: F5XYZ, refused a moment ago, passes as soon as the sending
        // side is G4XYZ.
        checkRows(*rules, {{qso("F5XYZ", 80, mode).sentCall("G4XYZ"), true, {}, {}, 1}});
        const ContestEventTemplatePtr t = rules->contestEventTemplate();
        ASSERT_TRUE(t);
        if (!autumn) {
            EXPECT_EQ(t->duration(), 5400);
        }
    }
    // The Autumn series keeps the calendar's duration.
    const auto calendar = make("RSGBCC", "RSGB 80m Autumn Contest CW", "G4XYZ");
    const auto autumn = make("RSGB80mAutumnContestCW", "RSGB 80m Autumn Contest CW", "G4XYZ");
    ASSERT_TRUE(calendar && calendar->contestEventTemplate() && autumn->contestEventTemplate());
    // Compares with the base class under the same contest name rather than with a number, so a
    // changed calendar entry does not break the test.
    EXPECT_EQ(autumn->contestEventTemplate()->duration(), calendar->contestEventTemplate()->duration());
}

// The bonus station is a call suffix in the operator's bonus file; the Autumn series has none.
TEST_F(DefinitionsTest, ClubChampionshipBonusStationComesFromTheBonusFile)
{
    // These rules are made before the bonus file is written and kept until the last check, which
    // shows that they do not read it later.
    const auto shipped = make("RSGBClubChampionshipCW", kSeries[0].name, "G4XYZ");
    EXPECT_TRUE(static_cast<const RSGBCC&>(*shipped).bonusStationSuffix().isEmpty()) << "none without a bonus file";
    checkRows(*shipped, {{qso("GB4RS", 80).sentCall("G4XYZ"), true, {}, {}, 1}});
    // The blanks and small letters are deliberate: " 4rs " has to come out as "4RS".
    writeOwnBonusFile(R"({"format": 1, "parties": {"RSGB-80M-CC": [" 4rs "]}})");
    for (const Series& s : kSeries) {
        SCOPED_TRACE(s.cls);
        const bool autumn = QString::fromLatin1(s.cls).contains("Autumn");
        const auto rules = make(s.cls, s.name, "G4XYZ");
        const QString mode = QString::fromLatin1(s.mode);
        // The static_cast is unchecked, so each class in kSeries has to derive from RSGBCC.
        EXPECT_EQ(static_cast<const RSGBCC&>(*rules).bonusStationSuffix(), autumn ? "" : "4RS");
        if (autumn)
            continue;
        // The suffix alone does not earn the 5 points: GB4RS and GM4RS get them, MB4RS ends the
        // same way and gets 1.
        checkRows(*rules, {{qso("GB4RS", 80, mode).sentCall("G4XYZ"), true, {}, {}, 5},
                           {qso("GM4RS", 80, mode).sentCall("G4XYZ"), true, {}, {}, 5},
                           {qso("MB4RS", 80, mode).sentCall("G4XYZ"), true, {}, {}, 1},
                           {qso("G4XYZ", 80, mode).sentCall("G4XYZ"), true, {}, {}, 1}});
    }
    EXPECT_EQ(shipped->qsoPoints(qso("GB4RS", 80).sentCall("G4XYZ")), 1) << "rules made before the file keep what they read";
}

TEST_F(DefinitionsTest, AutumnScoresByTheEntrantsOwnCall)
{
    struct Case {
        const char* own;
        qint64 points;
    };
    // M3 and M6 calls score 3, also with a country letter as in MM3 and MW6, and 2E0 scores 2. A
    // "/P" takes the advantage away: M3ABC/P gives 1, like M0 and G4 calls.
    const Case cases[] = {{"M3ABC", 3},   {"M6ABC", 3}, {"MM3ABC", 3}, {"M3ABC/P", 1}, {"M0ABC", 1},
                          {"G4XYZ", 1},   {"2E0ABC", 2}, {"MW6XYZ", 3}};
    for (const Series& s : kSeries) {
        if (!QString::fromLatin1(s.cls).contains("Autumn"))
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.cls) + " " + c.own);
            const auto rules = make(s.cls, s.name, c.own);
            const QString mode = QString::fromLatin1(s.mode);
            EXPECT_EQ(rules->qsoPoints(qso("G3ABC", 80, mode).sentCall(c.own)), c.points);
            // The same points as for the UK station above: the entrant's call sets the value, not
            // the worked one.
            EXPECT_EQ(rules->qsoPoints(qso("F5XYZ", 80, mode).sentCall(c.own)), c.points);
        }
        const auto rules = make(s.cls, s.name, "G4XYZ");
        // The call is read from the contact's sent exchange. Having made the rules for G4XYZ does
        // not fill it in, so there are no points to give.
        EXPECT_EQ(rules->qsoPoints(qso("G3ABC", 80, QString::fromLatin1(s.mode))), -1) << "no own call";
    }
}

TEST_F(DefinitionsTest, DataSeriesCountFskAndPskApartAndRefuseOtherModes)
{
    log.categoryMode = QStringLiteral("DIGI");
    // The log lists CW and SSB as well, so the refusal of SSB below comes from the contest's own
    // rule.
    log.modeNames = {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK")};
    // The title is kept per row because the two classes word it differently, one with a colon at
    // the end and one without.
    const struct {
        const char* cls;
        const char* name;
        const char* title;
    } data[] = {{"RSGBClubChampionshipData", "RSGB 80m Club Championship Data Contest", "Invalid QSO"},
                {"RSGB80mAutumnContestData", "RSGB 80m Autumn Contest Data", "Invalid QSO:"}};
    for (const auto& d : data) {
        SCOPED_TRACE(d.cls);
        const auto rules = make(d.cls, d.name, "G4XYZ");
        checkRows(*rules, {{qso("G3ABC", 80, "SSB").sentCall("G4XYZ"), false, d.title, "QSO mode must be FSK or PSK.", -1},
                           {qso("G3ABC", 80, "FSK").sentCall("G4XYZ"), true, {}, {}, 1}});
        const ScoredLog scored = score(rules, {qso("G3ABC", 80, "FSK").sentCall("G4XYZ"),
                                               qso("G3ABC", 80, "PSK").sentCall("G4XYZ"),
                                               qso("G3ABC", 80, "PSK").sentCall("G4XYZ")});
        // FSK and PSK with the same station are two contacts of 1 point each; the second PSK one
        // is a duplicate and is left out of the count.
        EXPECT_EQ(scored.qsos, 2);
        EXPECT_EQ(scored.total, 2u);
    }
}

// ---- Affiliated Societies ----------------------------------------------------------------

TEST_F(DefinitionsTest, AffiliatedSocietiesCountEachBandOnce)
{
    const auto cw = make("RSGBAFSCW", "RSGB 80-40m CW Affiliated Societies Contest", "G4XYZ");
    ASSERT_TRUE(cw);
    checkRows(*cw, {{qso("G3ABC", 20), false, "Wrong band:", {}, -1}, {qso("G3ABC", 80), true, {}, {}, 10}});
    const ScoredLog scored = score(cw, {qso("G3ABC", 80), qso("G3ABC", 40), qso("G3ABC", 80)});
    // The duplicate stays in the judged list, so positions there match the order of the contacts
    // passed in.
    ASSERT_EQ(scored.judged.size(), 3);
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    // 80 m and 40 m give 10 points each, and the repeat on 80 m gives none.
    EXPECT_EQ(scored.total, 20u);
    EXPECT_EQ(make("RSGBAFSSSB", "RSGB 80-40m SSB Affiliated Societies Contest", "G4XYZ")->contestQsoModeNames(),
              QStringList{"SSB"});

    log.categoryMode = QStringLiteral("DIGI");
    log.modeNames = {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK")};
    const auto data = make("RSGBAFSData", "RSGB 80-40m Data Affiliated Societies Contest", "G4XYZ");
    checkRows(*data, {{qso("G3ABC", 80, "CW"), false, "Invalid QSO", "QSO mode must be FSK or PSK.", -1}});
    const ScoredLog digital = score(data, {qso("G3ABC", 80, "FSK"), qso("G3ABC", 80, "PSK")});
    // Here both contacts are on 80 m, yet each gives 10 points: in the data contest a station
    // counts again in the other mode.
    EXPECT_EQ(digital.total, 20u);

    // The serial line keeps a line break typed into a report on its line.
    TransientQso q = qso("G3ABC", 80).sentCall("G4XYZ").serial("7");
    q.receivedExchange.setReport("5\n99");
    QString line;
    // Uses the CW rules from the start of the test, although the log has been switched to digital
    // modes since then.
    cw->appendCabrillo(line, q);
    EXPECT_EQ(line.count(u'\n'), 1);
}

} // namespace
