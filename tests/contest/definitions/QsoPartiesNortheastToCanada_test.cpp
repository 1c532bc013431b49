// The Northeast, Carolinas and Tennessee, Southwest and Washington, Mid-Atlantic, Western
// Canadian and Canadian provincial QSO parties: their checks, points, multipliers, bonus
// stations (from a bonus file in the test profile) and Cabrillo lines.
#include "DefinitionsFixture.h"

#include <QDir>
#include <QFile>

#include "contest/ContestInformation.h"
#include "contest/definitions/CanadianProvincialQsoParties.h"
#include "contest/definitions/CarolinasTennesseeQsoParties.h"
#include "contest/definitions/QsoPartyBases.h"
#include "contest/definitions/SouthwestQsoParties.h"
#include "contest/definitions/WesternCanadianQsoParties.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "log/LogContestRules.h"

using namespace ContestKit;

namespace {

// The bonus stations of the fixture file, one party after another.
const QStringList kNorthCarolinaBonus{"W4NCA", "W4NCB", "W4NCC", "W4NCD", "W4NCE", "W4NCF"};
// The calls here are the ones used as bonus stations in partyLogs and in the bonus tests. Moving a
// call to another party or dropping one changes the expected totals there.
const QByteArray kBonusFile = R"({"format": 1, "parties": {
    "PA-QSO-PARTY": ["W3YYY", "W3ZZZ"],
    "NC-QSO-PARTY": ["W4NCA", "W4NCB", "W4NCC", "W4NCD", "W4NCE", "W4NCF"],
    "SC-QSO-PARTY": ["W4SCA", "W4SCB"],
    "TN-QSO-PARTY": ["W4TNB"],
    "WA-SALMON-RUN": ["W7YYY"],
    "MDC-QSO-PARTY": ["W3MDC"],
    "BC-QSO-PARTY": ["VE7YYY"],
    "ON-QSO-PARTY": ["VE3AAA", "VE3BBB", "VE3CCC", "VE3DDD", "VE3EEE"],
    "QC-QSO-PARTY": ["VE2YYY"]}})";

// Creates the folder if needed and replaces an earlier file, so a test can write its own bonus
// file after SetUp has written one.
void writeBonusFile(const QString& folder, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
    // In a helper a failed ASSERT leaves only the helper: the failure is recorded, but the calling
    // test goes on with whatever file was there before.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a wrong source path shows up as an empty
// file in the profile, not as an error here.
QByteArray shippedBonusFile()
{
    QFile file(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets band, mode and received info in one call, which keeps the log tables short. Without a sent
// text the sent info is left as the builder has it.
QsoBuilder partyQso(const QString& call, int band, const QString& mode, const QString& info, const QString& sent = {})
{
    QsoBuilder b(call);
    b.band(band).mode(mode).info(info);
    if (!sent.isEmpty())
        b.sent(Exchange::Info, sent);
    return b;
}

// Asks the rules for the bonus alone, apart from points and multipliers. No log judges the QSOs
// first, so a duplicate or suspect QSO reaches the rules exactly as the test made it.
qint64 bonusOf(const ContestRulesBase& rules, const QList<TransientQso>& qsos)
{
    QList<const TransientQso*> pointers;
    // The pointers refer to the caller's list, hence the loop by reference: a copy in the loop
    // variable would leave them dangling.
    for (const TransientQso& q : qsos)
        pointers << &q;
    return rules.bonusPoints(pointers);
}

// One party log with its expected result. sentInfo and power go into the fixture's log before
// scoring, while points and multipliers are checked apart from the total, so a failure shows which
// part is wrong. QSOs missing from suspects are expected to be good.
struct PartyLog {
    const char* name;
    QString className, contestName, ownCall, sentInfo, power;
    QList<TransientQso> qsos;
    quint64 total;
    qint64 points, multipliers;
    QList<int> suspects = {};             // indexes of the QSOs the log marks suspect
    QMap<QString, qint64> perKind = {};   // multipliers of a kind, where it matters
};

// Where multipliers and bonus meet, the bonus is added after multiplying: the first Pennsylvania
// log gives 18 x 3 = 54, then 2 x 200 for W3YYY on two bands, 454 in all. Power enters in
// different places. In Pennsylvania it changes the points of a QSO, whereas in New Jersey, Vermont
// and New Mexico it is a factor on the product, as in 8 x 3 x 4 = 96.
QList<PartyLog> partyLogs()
{
    // Twelve different countries, two more than the Salmon Run counts, so that its limit of ten is
    // reached and passed.
    QList<TransientQso> twelveCountries;
    for (const char* call : {"DL1ABC", "F5ABC", "G3ABC", "I2ABC", "EA3ABC", "HA5ABC", "OH2ABC", "SM5ABC", "JA1ABC",
                             "VK2ABC", "ZL2ABC", "PY2ABC"})
        twelveCountries << partyQso(QString::fromUtf8(call), 20, "CW", "DX");
    // The three QSOs with W7YYY test the bonus together with the limit: 44 points x (10 countries
    // + KING) = 484. CW and SSB then bring 500 each, and the second CW QSO adds points but no
    // further bonus, giving 1484.
    QList<TransientQso> salmon = twelveCountries;
    salmon << partyQso("W7YYY", 20, "CW", "KING") << partyQso("W7YYY", 40, "CW", "KING") << partyQso("W7YYY", 20, "SSB", "KING");
    return {
        // ---- Northeast
        {"Pennsylvania outside, QRP", "PennsylvaniaQsoPartyOutsidePennsylvania", "Pennsylvania QSO Party Outside Pennsylvania",
         "K1XYZ", "CT", "QRP",
         {partyQso("W3ABC", 20, "CW", "PHI"), partyQso("W3ABC", 20, "SSB", "PHI"), partyQso("W3DEF", 40, "CW", "ALL"),
          partyQso("W3YYY", 20, "CW", "CEN"), partyQso("W3YYY", 40, "CW", "CEN"), partyQso("W3GHI", 40, "FM", "ADA")},
         // (4 + 2 + 4 + 4 + 4) x 3 counties + 2 x 200; FM is no mode of the log
         454, 18, 3, {5}},
        {"Pennsylvania outside, Low", "PennsylvaniaQsoPartyOutsidePennsylvania", "Pennsylvania QSO Party Outside Pennsylvania",
         "K1XYZ", "CT", "Low", {partyQso("W3ABC", 20, "CW", "PHI"), partyQso("W3ABC", 20, "SSB", "PHI")}, 3, 3, 1},
        {"New Jersey inside, QRP", "NewJerseyQsoPartyInNewJersey", "New Jersey QSO Party In New Jersey", "W2XYZ", "BERG", "QRP",
         {partyQso("K1ABC", 20, "CW", "MA"), partyQso("W2ABC", 20, "SSB", "ATLA"), partyQso("DL1ABC", 20, "CW", "DX"),
          partyQso("F5ABC", 20, "CW", "DX"), partyQso("G3ABC", 40, "SSB", "DX"), partyQso("W2DEF", 40, "CW", "NJ")},
         // (2 + 1 + 2 + 2 + 1) x (MA, ATLA, one for the DX) x 4; "NJ" is no multiplier
         96, 8, 3, {5}, {{"Country", 1}, {"Region", 2}}},
        {"New York inside", "NewYorkQsoPartyInNewYork", "New York QSO Party In New York", "W2XYZ", "ALB", "High",
         {partyQso("K2ABC", 20, "CW", "NY"), partyQso("K2ABC", 20, "Data", "NY"), partyQso("W2DEF", 40, "SSB", "ALL"),
          partyQso("DL1ABC", 20, "CW", "DX")},
         // (2 + 3 + 1 + 2) x (NY, ALL); the DX station adds no multiplier
         16, 8, 2},
        {"Vermont outside, Low", "VermontQsoPartyOutsideVermont", "Vermont QSO Party Outside Vermont", "W1XYZ", "MA", "Low",
         {partyQso("K1ABC", 20, "SSB", "ADD"), partyQso("K1ABC", 20, "CW", "ADD"), partyQso("K1DEF", 40, "SSB", "BEN")},
         // (1 + 2 + 1) x 2 x 1.5
         12, 4, 2},
        // ---- Carolinas and Tennessee
        {"South Carolina outside", "SouthCarolinaQsoPartyOutsideSouthCarolina",
         "South Carolina QSO Party Outside South Carolina", "W1XYZ", "MA", "High",
         {partyQso("W4SCA", 40, "CW", "AIKE"), partyQso("W4SCA", 40, "SSB", "AIKE"), partyQso("W4SCA", 20, "CW", "AIKE")},
         // (2 + 1 + 2) x (AIKE on CW, on SSB) + 3 x 250
         760, 5, 2},
        {"Tennessee outside", "TennesseeQsoPartyOutsideTennessee", "Tennessee QSO Party Outside Tennessee", "W1XYZ", "MA",
         "High",
         {partyQso("W4ABC", 40, "CW", "ANDE"), partyQso("W4ABC", 20, "CW", "ANDE"), partyQso("W4TNB", 20, "Data", "BEDF")},
         // 9 points x (ANDE on 40 and 20, BEDF) + 100
         127, 9, 3},
        {"Tennessee inside", "TennesseeQsoPartyInTennessee", "Tennessee QSO Party In Tennessee", "W4XYZ", "ANDE", "High",
         {partyQso("K1ABC", 40, "CW", "MA"), partyQso("K1ABC", 20, "CW", "MA"), partyQso("KH6ABC", 20, "SSB", "HI"),
          partyQso("KL7ABC", 20, "CW", "AK"), partyQso("W4DEF", 20, "SSB", "TN"), partyQso("W4GHI", 20, "CW", "BEDF")},
         // 15 points x (MA on 40 and 20, BEDF, KH6, KL); "TN" is no multiplier
         75, 15, 5, {4}, {{"Country", 2}, {"Region", 3}}},
        // ---- Southwest and Washington
        {"Nevada outside", "NevadaQsoPartyOutsideNevada", "Nevada QSO Party Outside Nevada", "W1XYZ", "MA", "High",
         {partyQso("K7ABC", 20, "CW", "NVCLA"), partyQso("K7ABC", 40, "CW", "NVCLA"), partyQso("K7ABC", 20, "SSB", "NVCLA")},
         // (3 + 3 + 2) x (NVCLA on 20 and 40)
         16, 8, 2},
        {"Texas inside", "TexasQsoPartyInTexas", "Texas QSO Party In Texas", "W5XYZ", "ANDE", "High",
         {partyQso("K1ABC", 20, "CW", "MA"), partyQso("DL1ABC", 20, "CW", "DL"), partyQso("W5ABC", 40, "SSB", "ANDR")},
         // (3 + 3 + 2) x (MA, ANDR): the DX station scores but adds no multiplier
         16, 8, 2},
        {"Salmon Run inside", "SalmonRunInWashington", "Salmon Run In Washington", "W7XYZ", "KING", "High", salmon,
         // 12 x 3 + 3 + 3 + 2 points x (10 countries + KING) + 1000
         1484, 44, 11, {}, {{"Country", 10}}},
        {"New Mexico inside, QRP", "NewMexicoQsoPartyInNewMexico", "New Mexico QSO Party In New Mexico", "K5XYZ", "SFE", "QRP",
         {partyQso("K5ABC", 20, "CW", "NM"), partyQso("K5ABC", 20, "SSB", "NM"), partyQso("W5ABC", 40, "CW", "BER"),
          partyQso("DL1ABC", 20, "FSK", "DL")},
         // (2 + 1 + 2 + 2) x (NM, BER, DL) x 5
         105, 7, 3},
        // ---- Mid-Atlantic
        {"Delaware outside, QRP", "DelawareQsoPartyOutsideDelaware", "Delaware QSO Party Outside Delaware", "K1XYZ", "CT", "QRP",
         {partyQso("W3ABC", 20, "CW", "NDE"), partyQso("W3ABC", 20, "SSB", "NDE"), partyQso("K3DEF", 40, "CW", "KDE"),
          partyQso("N3GHI", 40, "CW", "SDE")},
         630, 70, 3},
        {"Maryland-DC outside", "MarylandDCQsoPartyOutsideMarylandDC", "Maryland-DC QSO Party Outside Maryland-DC", "W1XYZ",
         "MA", "High",
         {partyQso("W3MDC", 20, "CW", "ALY"), partyQso("W3MDC", 40, "FM", "ALY"), partyQso("K3ABC", 20, "SSB", "ANA"),
          partyQso("K3DEF", 20, "FSK", "ANA"), partyQso("W1ABC", 20, "CW", "MA")},
         // (3 + 1 + 1) x (ALY, ANA) + 50; FSK is no mode of the log; W1ABC is outside Maryland
         60, 5, 2, {3, 4}},
        // ---- Western Canadian
        {"British Columbia inside", "BritishColumbiaQsoPartyInBC", "British Columbia QSO Party In BC", "VE7XYZ", "VIC", "High",
         {partyQso("VE7YYY", 20, "CW", "ABF"), partyQso("VE7YYY", 20, "SSB", "ABF"), partyQso("VE7YYY", 40, "CW", "ABF"),
          partyQso("K1ABC", 20, "CW", "MA"), partyQso("VE3ABC", 20, "CW", "BC"), partyQso("DL1ABC", 20, "CW", "DX")},
         // (4 + 2 + 4 + 4 + 4 + 4) x (ABF 20 CW, 20 SSB, 40 CW; MA; BC) + 3 x 20; the DX
         // station scores but adds no multiplier
         170, 22, 5},
        {"Canadian Prairies inside", "CanadianPrairiesQsoPartyInCP", "Canadian Prairies QSO Party In CP", "VE5XYZ", "RGQ", "High",
         {partyQso("VE5ABC", 20, "CW", "RGQ"), partyQso("VE5DEF", 20, "SSB", "BTL"), partyQso("VE4ABC", 40, "CW", "BRS"),
          partyQso("VE5GHI", 20, "CW", "BRS"), partyQso("W1ABC", 20, "CW", "RGQ"), partyQso("K1ABC", 15, "CW", "AB"),
          partyQso("VE5JKL", 80, "CW", "RGQ")},
         // 1 point each for the four that count x (SK on 20, MB on 40, AB on 15); a district
         // of another province, a district from a call of no Prairies province and 80 m are
         // refused (a text of no code's length is the log's information check: see the log's
         // own test)
         12, 4, 3, {3, 4, 6}},
        // ---- Canadian provincial
        {"Ontario outside", "OntarioQsoPartyOutsideOntario", "Ontario QSO Party Outside Ontario", "W1XYZ", "MA", "High",
         {partyQso("VE3AAA", 80, "CW", "TOR"), partyQso("VE3AAA", 40, "CW", "TOR"), partyQso("VE3AAA", 20, "SSB", "TOR"),
          partyQso("VE3BBB", 20, "CW", "ALG"), partyQso("VE3BBB", 15, "CW", "ALG"), partyQso("VE3ABC", 20, "FM", "TOR"),
          partyQso("VE3ABC", 6, "CW", "TOR")},
         // (2 + 2 + 1 + 2 + 2) x (TOR 80, 40, 20; ALG 20, 15) + 5 x 10; FM and 6 m are refused
         95, 9, 5, {5, 6}},
        {"Quebec inside", "QuebecQsoPartyInQuebec", "Quebec QSO Party In Quebec", "VE2XYZ", "BSA", "High",
         {partyQso("VE2ABC", 20, "CW", "SLS"), partyQso("K1ABC", 20, "FM", "MA"), partyQso("VE3ABC", 20, "SSB", "QC"),
          partyQso("DL1ABC", 20, "CW", "DX"), partyQso("F5ABC", 20, "CW", "DX"), partyQso("VE2YYY", 40, "CW", "SLS")},
         // (2 + 1 + 1 + 2 + 2 + 2) x (SLS 20, MA, QC, SLS 40, one for the DX) + 10
         60, 10, 5, {}, {{"Country", 1}}},
    };
}

} // namespace

// Gives every test a profile with two bonus files and offers short ways to make rules and to score
// the whole table of logs. The log belongs to the fixture and is shared by all rules of a test, so
// settings such as power must be set again for each case.
class PartiesThreeTest : public DefinitionsTest {
protected:
    void SetUp() override
    {
        // The shipped file goes to the resource folder and the test's own to the support folder.
        // The expected bonuses come from the latter, so the support folder has to win over the
        // resources. Both are written before a test makes its rules.
        writeBonusFile(profile.resourceFolder(), shippedBonusFile());
        writeBonusFile(profile.supportFolder(), kBonusFile);
    }
    // The default own call suits the classes for entrants outside a party's area; tests of an
    // inside class pass a call from that area.
    std::shared_ptr<ContestRulesBase> party(const char* cls, const char* contest, const char* ownCall = "W1XYZ")
    {
        return make(QString::fromUtf8(cls), QString::fromUtf8(contest), QString::fromUtf8(ownCall));
    }
    // Scores each row of partyLogs with freshly made rules. Two tests use it with different
    // country data and expect the same results from both.
    void scoreEveryLog()
    {
        for (const PartyLog& p : partyLogs()) {
            SCOPED_TRACE(p.name);
            // Set both for every row, since the log outlives the loop step: a QRP left over from
            // the row before would double the points of a Pennsylvania log or multiply the total
            // of another party.
            log.sentInfo = p.sentInfo;
            log.power = p.power;
            auto rules = make(p.className, p.contestName, p.ownCall);
            // Ends the whole run, not just this row, because the lines below cannot work without
            // rules.
            ASSERT_TRUE(rules);
            const ScoredLog scored = score(rules, p.qsos);
            EXPECT_EQ(scored.points, p.points);
            EXPECT_EQ(scored.multiplierTotal, p.multipliers);
            EXPECT_EQ(scored.total, p.total);
            // Only the kinds a row names are compared; an empty map leaves just the sum of
            // multipliers to check.
            for (auto it = p.perKind.cbegin(); it != p.perKind.cend(); ++it)
                EXPECT_EQ(scored.multipliers.value(it.key()), it.value()) << it.key().toStdString();
            // Compares in both directions: a listed QSO must be suspect and an unlisted one must
            // not be. In the first log only index 5, the FM QSO, may be marked.
            for (int i = 0; i < scored.judged.size(); ++i)
                EXPECT_EQ(scored.judged.at(i).isSuspectQso(), p.suspects.contains(i)) << "QSO " << i;
        }
    }
};

TEST_F(PartiesThreeTest, PartyLogsScore)
{
    scoreEveryLog();
}

// The same logs over the public country file, which names no state or province: every QSO
// above passes by its county, district or information, so the results stay.
TEST_F(PartiesThreeTest, PartyLogsScoreOverTheSharedCountryFile)
{
    // The public file is optional on a test machine, so its absence skips the test instead of
    // failing it.
    if (!QFile::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "the shared cty.dat is not on this machine";
    // Keep this object in scope until the logs are scored: nothing below mentions it, yet it is
    // what puts the other country data in place.
    KitCountries shared(KitCountries::sharedCtyPath());
    ASSERT_TRUE(shared.loaded());
    scoreEveryLog();
}

// ---- Northeast ---------------------------------------------------------------------------

TEST_F(PartiesThreeTest, NortheastRegionCodesAndPoints)
{
    // The own state is no multiplier for an entrant in New Jersey: stations there are to send a
    // county, so NJ gives a null code and an error.
    auto nj = party("NewJerseyQsoPartyInNewJersey", "New Jersey QSO Party In New Jersey", "W2XYZ");
    QLError error;
    EXPECT_TRUE(nj->regionMultiplierCode(qso("W2ABC").info("NJ"), &error).isNull());
    EXPECT_EQ(error.description, QStringLiteral("Invalid info NJ:"));
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a 2-character state or province code"));
    // A county, a province and a foreign country, each filling one kind and leaving the other
    // empty. CW gives 2 points and SSB 1, whoever is worked.
    checkRows(*nj, {
                       {qso("W2ABC").info("ATLA"), true, {}, {}, 2, {{"Region", "ATLA"}, {"Country", ""}}},
                       {qso("VE3ABC", 20, "SSB").info("ON"), true, {}, {}, 1, {{"Region", "ON"}}},
                       {qso("DL1ABC").info("DX"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                   });

    auto ny = party("NewYorkQsoPartyInNewYork", "New York QSO Party In New York", "W2XYZ");
    // New York differs from New Jersey twice: the state's own code NY is a region here, and a
    // foreign station brings no country. FM is refused as a mode, not as an invalid QSO.
    checkRows(*ny, {
                       {qso("K2ABC").info("NY"), true, {}, {}, 2, {{"Region", "NY"}}},
                       {qso("K2ABC", 20, "Data").info("NY"), true, {}, {}, 3},
                       {qso("K2ABC", 20, "FM").info("NY"), false, "Wrong QSO mode:", {}, -1},
                       {qso("DL1ABC").info("DX"), true, {}, {}, 2, {{"Region", ""}, {"Country", ""}}},
                   });
    // FSK and PSK, which the log of this party does not take, keep their 3 points.
    log.categoryMode = QStringLiteral("Digital");
    log.modeNames = {"CW", "SSB", "Data", "FSK", "PSK"};
    EXPECT_EQ(ny->qsoPoints(qso("K2ABC", 20, "FSK").info("NY")), 3);
    EXPECT_EQ(ny->qsoPoints(qso("K2ABC", 20, "PSK").info("NY")), 3);
}

// One rules object serves all cases while the log's power changes under it, so the points must
// read the power at each call and not keep it from when the rules were made.
TEST_F(PartiesThreeTest, PennsylvaniaPointsFollowThePowerAndTheModeList)
{
    auto pa = party("PennsylvaniaQsoPartyOutsidePennsylvania", "Pennsylvania QSO Party Outside Pennsylvania", "K1XYZ");
    struct Case {
        const char* power;
        const char* mode;
        int band;
        qint64 points;
    };
    // QRP doubles the points: CW goes from 2 to 4 and SSB from 1 to 2. Low and High are equal. FM
    // has no points even with QRP, and 160 m pays like 20 m.
    const Case cases[] = {
        {"QRP", "CW", 20, 4}, {"QRP", "SSB", 20, 2}, {"Low", "CW", 20, 2}, {"High", "CW", 20, 2},
        {"High", "SSB", 20, 1}, {"QRP", "FM", 40, -1}, {"QRP", "CW", 160, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.power) + " " + c.mode);
        log.power = QString::fromUtf8(c.power);
        EXPECT_EQ(pa->qsoPoints(qso("W3ABC", c.band, QString::fromUtf8(c.mode)).info("PHI")), c.points);
    }
    // Three QSOs with one bonus station on three bands: 600; the second station counts too.
    const QList<TransientQso> bonus{qso("W3YYY", 20).info("CEN"), qso("W3YYY", 40).info("CEN"), qso("W3YYY", 80).info("CEN")};
    // Each good QSO with a listed station is worth 200, so three bands give 600. W3ZZZ raises it
    // to 800, and the lower-case call adds nothing.
    EXPECT_EQ(bonusOf(*pa, bonus), 600);
    EXPECT_EQ(bonusOf(*pa, bonus + QList<TransientQso>{qso("W3ZZZ").info("ALL"), qso("w3yyy").info("ALL")}), 800)
        << "the calls compare exactly";
    // The cast to a reference throws if the rules do not carry the party interface, so a wrong
    // class fails here instead of passing a null pointer on.
    EXPECT_EQ(*dynamic_cast<const QsoPartyIdentity&>(*pa).bonusCalls(), (QStringList{"W3YYY", "W3ZZZ"}));
}

// ---- Carolinas and Tennessee -------------------------------------------------------------

TEST_F(PartiesThreeTest, CarolinaBonusStations)
{
    // Both sides of the North Carolina party follow the same bonus and points, so the same checks
    // run on each class.
    for (const char* cls : {"NorthCarolinaQsoPartyInNorthCarolina", "NorthCarolinaQsoPartyOutsideNorthCarolina"}) {
        SCOPED_TRACE(cls);
        auto nc = party(cls, "North Carolina QSO Party In North Carolina", "W4XYZ");
        // five and six are filled from one loop: the first five stations go to one list and the
        // sixth to the other, and joining them afterwards makes the full six.
        QList<TransientQso> five, six, tenWithOne;
        for (int i = 0; i < 6; ++i) {
            (i < 5 ? five : six) << qso(kNorthCarolinaBonus.at(i)).info("WAK");
        }
        six = five + six;
        // Ten QSOs with a single station, alternating between 40 m and 20 m, to show that repeated
        // contacts do not raise the number of stations.
        for (int i = 0; i < 10; ++i)
            tenWithOne << qso(kNorthCarolinaBonus.first(), i % 2 ? 20 : 40).info("WAK");
        // Five different stations bring 50 each, 250. The full set of six is worth 500, not 6 x 50
        // = 300.
        EXPECT_EQ(bonusOf(*nc, five), 250);
        EXPECT_EQ(bonusOf(*nc, six), 500);
        // Ten more QSOs with a station already in the set change nothing: 500 is also the ceiling.
        EXPECT_EQ(bonusOf(*nc, six + tenWithOne), 500);
        // One station brings 50 once, however many QSOs or bands it was worked on.
        EXPECT_EQ(bonusOf(*nc, tenWithOne), 50);
        checkRows(*nc, {
                           {qso("K4ABC", 20, "PSK").info("WAK"), true, {}, {}, 5},
                           {qso("K4ABC", 20, "CW").info("WAK"), true, {}, {}, 3},
                           {qso("K4ABC", 20, "FM").info("WAK"), true, {}, {}, 2},
                       });
    }
    auto sc = party("SouthCarolinaQsoPartyOutsideSouthCarolina", "South Carolina QSO Party Outside South Carolina");
    const QList<TransientQso> three{qso("W4SCA", 40, "CW").info("AIKE"), qso("W4SCA", 40, "SSB").info("AIKE"),
                                    qso("W4SCA", 20, "CW").info("AIKE")};
    // Here the bonus goes by call, band and mode: W4SCA on 40 m CW, 40 m SSB and 20 m CW gives 3 x
    // 250 = 750.
    EXPECT_EQ(bonusOf(*sc, three), 750);
    // A second 40 m CW QSO with the same station repeats a counted combination and adds nothing.
    EXPECT_EQ(bonusOf(*sc, three + QList<TransientQso>{qso("W4SCA", 40, "CW").info("AIKE")}), 750);
    // Another bonus station on the same band and mode is a new combination: 4 x 250 = 1000.
    EXPECT_EQ(bonusOf(*sc, three + QList<TransientQso>{qso("W4SCB", 40, "CW").info("AIKE")}), 1000);
    // The multiplier key ends in the mode and holds no band: AIKECW and AIKESSB are two
    // multipliers, while AIKE on CW counts once over all bands.
    checkRows(*sc, {{qso("W4SCA", 40, "CW").info("AIKE"), true, {}, {}, 2, {{"Region", "AIKE"}}, {{"Region", "AIKECW"}}},
                    {qso("W4SCA", 40, "SSB").info("AIKE"), true, {}, {}, 1, {}, {{"Region", "AIKESSB"}}}});
}

TEST_F(PartiesThreeTest, TennesseeInsideCountsHawaiiAndAlaskaAsCountries)
{
    auto tn = party("TennesseeQsoPartyInTennessee", "Tennessee QSO Party In Tennessee", "W4XYZ");
    const auto countries = tn->countryMultipliers();
    // The checks below dereference the table, so a missing one must end the test.
    ASSERT_TRUE(countries);
    EXPECT_TRUE(countries->contains("KH6"));
    EXPECT_TRUE(countries->contains("KL"));
    // The mainland and Canada are left out of the countries because their stations count by state
    // or province; otherwise one QSO could bring both kinds.
    EXPECT_FALSE(countries->contains("K"));
    EXPECT_FALSE(countries->contains("VE"));
    // TN itself is no region for an entrant inside, who is to get a county from Tennessee
    // stations.
    EXPECT_FALSE(tn->regionMultipliers()->contains("TN"));
    // Hawaii and Alaska send a state code but count as countries KH6 and KL, with the region left
    // empty. Each QSO here is worth 3 points, whatever the mode. The keys KH6_20 and ANDE40 show
    // that both kinds count per band.
    checkRows(*tn, {
                       {qso("KH6ABC").info("HI"), true, {}, {}, 3, {{"Region", ""}, {"Country", "KH6"}}, {{"Country", "KH6_20"}}},
                       {qso("KL7ABC", 40, "Data").info("AK"), true, {}, {}, 3, {{"Region", ""}, {"Country", "KL"}}},
                       {qso("W4ABC", 40).info("ANDE"), true, {}, {}, 3, {{"Region", "ANDE"}}, {{"Region", "ANDE40"}}},
                       {qso("W4ABC", 20, "SSB").info("ANDE"), true, {}, {}, 3, {}, {{"Region", "ANDE20"}}},
                       {qso("DL1ABC").info("DL"), true, {}, {}, 3, {{"Region", ""}, {"Country", "DL"}}},
                   });
    // The kind follows the way the station counts, so the state code HI is treated as a country
    // code and must still be accepted as valid info.
    EXPECT_EQ(tn->infoKind(qso("KH6ABC").info("HI")), QStringLiteral("InfoKindCountryCode"));
    EXPECT_EQ(tn->infoKind(qso("W4ABC").info("ANDE")), QStringLiteral("InfoKindTNCounty"));
    EXPECT_TRUE(tn->infoIsValid(qso("KH6ABC").info("HI")));
}

// Tennessee inside lists its counties under "TN Counties" on records of its own: the shared
// county table, and an outside log made afterwards, keep "Tennessee Counties".
TEST_F(PartiesThreeTest, TennesseeTitlesStayWithTheInsideLog)
{
    auto inside = party("TennesseeQsoPartyInTennessee", "Tennessee QSO Party In Tennessee", "W4XYZ");
    // A reference to the table that all rules share: a change made through any of them would be
    // seen in the loop below.
    const RegionTable& shared = UnitedStatesCounties::tennesseeCounties();
    // Fixes the number of counties, so that an empty table cannot pass the loop without a single
    // check.
    ASSERT_EQ(shared.size(), 95);
    const auto regions = inside->regionMultipliers();
    for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // ASSERT before value(): a missing key would give a null record, which the next line
        // dereferences.
        ASSERT_TRUE(regions->contains(it.key()));
        EXPECT_EQ(regions->value(it.key())->area, QStringLiteral("TN Counties"));
        EXPECT_EQ(regions->value(it.key())->name, it.value()->name);
        EXPECT_EQ(it.value()->area, QStringLiteral("Tennessee Counties"));
        // Different pointers prove that the record was copied before its title was changed.
        // Sharing it would put "TN Counties" into the common table as well.
        EXPECT_NE(regions->value(it.key()).get(), it.value().get());
    }
    // Only the counties get the new title; states keep the one they have in their own table.
    EXPECT_EQ(regions->value("MA")->area, UnitedStatesStates::conusStates().value("MA")->area);
    // Made after the inside rules on purpose: a title leaking into shared records would show up
    // here.
    auto outside = party("TennesseeQsoPartyOutsideTennessee", "Tennessee QSO Party Outside Tennessee");
    // Even the inside rules' own county table keeps the long title, so just the region table has
    // the renamed copies.
    for (const auto& table : {outside->counties(), outside->regionMultipliers(), inside->counties()})
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            EXPECT_EQ(it.value()->area, QStringLiteral("Tennessee Counties")) << it.key().toStdString();
}

// ---- Southwest and Washington ------------------------------------------------------------

TEST_F(PartiesThreeTest, NevadaPointsByFrequency)
{
    struct Case {
        quint64 hz;
        const char* mode;
        qint64 points;
    };
    // On 20 m CW and Data give 3 points and SSB 2. At 50 and 144 MHz the mode no longer matters
    // and each QSO gives 1, and 1830 kHz is outside the contest's bands.
    const Case cases[] = {
        {14025000, "CW", 3}, {14250000, "SSB", 2}, {14070000, "Data", 3}, {50125000, "CW", 1},
        {50125000, "SSB", 1}, {144200000, "SSB", 1}, {144200000, "Data", 1}, {1830000, "CW", -1},
    };
    for (const char* cls : {"NevadaQsoPartyInNevada", "NevadaQsoPartyOutsideNevada"}) {
        SCOPED_TRACE(cls);
        auto rules = party(cls, "Nevada QSO Party Outside Nevada");
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.hz).arg(QString::fromUtf8(c.mode)).toStdString());
            // Built from a frequency instead of a band number, so the points are checked from the
            // value the log stores.
            const TransientQso q = QsoBuilder("K7ABC").frequency(c.hz).mode(QString::fromUtf8(c.mode)).info("NVCLA");
            EXPECT_EQ(rules->qsoPoints(q), c.points);
        }
    }
    // Inside, the possessions are home: they send their section.
    auto inside = party("NevadaQsoPartyInNevada", "Nevada QSO Party In Nevada", "K7XYZ");
    // Puerto Rico counts as region PR with no country, while Germany counts as a country with no
    // region.
    checkRows(*inside, {
                           {qso("KP4ABC").info("PR"), true, {}, {}, 3, {{"Region", "PR"}, {"Country", ""}}},
                           {qso("K7ABC").info("NVCLA"), true, {}, {}, 3, {{"Region", "NVCLA"}}},
                           {qso("DL1ABC").info("DL"), true, {}, {}, 3, {{"Region", ""}, {"Country", "DL"}}},
                       });
    auto outside = party("NevadaQsoPartyOutsideNevada", "Nevada QSO Party Outside Nevada");
    checkRows(*outside, {{qso("K7ABC", 40).info("NVCLA"), true, {}, {}, 3, {}, {{"Region", "NVCLA40"}}}});
}

TEST_F(PartiesThreeTest, NewMexicoCountyActivationAndRegions)
{
    auto nm = party("NewMexicoQsoPartyInNewMexico", "New Mexico QSO Party In New Mexico", "K5XYZ");
    // Makes n QSOs sent from one county. The calls are K5A0, K5A1 and so on, and each use starts
    // again at K5A0, so joined lists repeat calls.
    auto sentFrom = [&](const QString& county, int n) {
        QList<TransientQso> qsos;
        for (int i = 0; i < n; ++i)
            qsos << qso(QStringLiteral("K5A%1").arg(i)).info("BER").sent(Exchange::Info, county);
        return qsos;
    };
    // The threshold lies between these two lines: 14 QSOs from a county give nothing and the
    // fifteenth brings 5000.
    EXPECT_EQ(bonusOf(*nm, sentFrom("SFE", 14)), 0);
    EXPECT_EQ(bonusOf(*nm, sentFrom("SFE", 15)), 5000);
    // SFE and BER reach the threshold and give 5000 each. XYZ has 20 QSOs, but it is no county and
    // adds nothing.
    EXPECT_EQ(bonusOf(*nm, sentFrom("SFE", 15) + sentFrom("BER", 20) + sentFrom("XYZ", 20)), 10000)
        << "only New Mexico counties are activated";
    QList<TransientQso> withSuspects = sentFrom("SFE", 15);
    // One suspect QSO leaves 14 that count, one short of the threshold.
    withSuspects[0].setIsSuspectQso(true);
    EXPECT_EQ(bonusOf(*nm, withSuspects), 0);
    // A county's QSOs count together across other counties, a suspect QSO and one sent
    // without a county.
    QList<TransientQso> interrupted = sentFrom("SFE", 7) + sentFrom("BER", 2) + sentFrom("SFE", 1) +
                                      sentFrom("", 1) + sentFrom("SFE", 7);
    // 7 + 1 + 7 QSOs from SFE make 15 although others stand between them, so the count must be
    // kept per county and not restarted when the county changes. The repeated calls in the three
    // runs count too.
    EXPECT_EQ(bonusOf(*nm, interrupted), 5000);
    interrupted[9].setIsSuspectQso(true); // the lone SFE QSO between BER and the blank
    // Indexes 0 to 6 are SFE, 7 and 8 BER, 9 the lone SFE and 10 the blank. Without index 9 there
    // are 14 left.
    EXPECT_EQ(bonusOf(*nm, interrupted), 0);
    // New Mexico accepts its own state code as a region, unlike New Jersey or Tennessee. PSK is
    // paid like CW with 2 points, SSB with 1.
    checkRows(*nm, {
                       {qso("K5ABC").info("NM"), true, {}, {}, 2, {{"Region", "NM"}}},
                       {qso("K5ABC", 20, "SSB").info("BER"), true, {}, {}, 1, {{"Region", "BER"}}},
                       {qso("DL1ABC", 20, "PSK").info("DL"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                   });
    EXPECT_EQ(nm->infoKind(qso("DL1ABC").info("DL")), QStringLiteral("InfoKindCountryCode"));
}

TEST_F(PartiesThreeTest, SalmonRunBonusPerMode)
{
    for (const char* cls : {"SalmonRunInWashington", "SalmonRunOutsideWashington"}) {
        SCOPED_TRACE(cls);
        auto wa = party(cls, "Salmon Run In Washington", "W7XYZ");
        const TransientQso cw = qso("W7YYY", 20, "CW").info("KING");
        const TransientQso cw40 = qso("W7YYY", 40, "CW").info("KING");
        const TransientQso ssb = qso("W7YYY", 20, "SSB").info("KING");
        // The bonus is 500 once per mode: CW on two bands counts one time and SSB another, 1000.
        EXPECT_EQ(bonusOf(*wa, {cw, cw40, ssb}), 1000);
        // Repeating a mode brings no second bonus.
        EXPECT_EQ(bonusOf(*wa, {ssb, ssb}), 500);
        EXPECT_EQ(bonusOf(*wa, {cw}), 500);
        // A station that is not on the party's list gives no bonus, even from a Washington county.
        EXPECT_EQ(bonusOf(*wa, {qso("W7ZZZ").info("KING")}), 0);
    }
}

// ---- Mid-Atlantic ------------------------------------------------------------------------

TEST_F(PartiesThreeTest, MarylandDCRefusalsAndBonus)
{
    auto md = party("MarylandDCQsoPartyOutsideMarylandDC", "Maryland-DC QSO Party Outside Maryland-DC");
    // FM is a mode of this party and gives 1 point like other phone, whereas FSK is refused for
    // its mode. The station in Massachusetts fails on its place, with a message naming both sides.
    checkRows(*md, {
                       {qso("K3ABC", 20, "FM").info("ALY"), true, {}, {}, 1},
                       {qso("K3ABC", 20, "CW").info("ALY"), true, {}, {}, 3},
                       {qso("K3ABC", 20, "FSK").info("ALY"), false, "Wrong QSO mode:", {}, -1},
                       {qso("W1ABC", 20, "CW").info("MA"), false, "Invalid QSO:",
                        "Stations outside Maryland may work only stations inside Maryland.", -1},
                   });
    const TransientQso bonus = qso("W3MDC").info("ALY");
    EXPECT_EQ(bonusOf(*md, {bonus}), 50);
    // The Maryland bonus is paid once for the whole log: a second band leaves it at 50.
    EXPECT_EQ(bonusOf(*md, {bonus, qso("W3MDC", 40).info("ALY")}), 50);
    EXPECT_EQ(bonusOf(*md, {qso("K3ABC").info("ALY")}), 0);
    auto de = party("DelawareQsoPartyOutsideDelaware", "Delaware QSO Party Outside Delaware");
    // Delaware's whole region table is its three counties, which caps the multipliers of an
    // outside entrant.
    EXPECT_EQ(de->regionMultipliers()->size(), 3);
    QLError error;
    // The same refusal as Maryland's, with the state's name put into the sentence.
    EXPECT_FALSE(de->maybeViable(qso("W1ABC").info("MA"), &error));
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Stations outside Delaware may work only stations inside Delaware."));
}

// ---- Western Canadian --------------------------------------------------------------------

TEST_F(PartiesThreeTest, BritishColumbiaDistrictsPerBandAndMode)
{
    auto bc = party("BritishColumbiaQsoPartyInBC", "British Columbia QSO Party In BC", "VE7XYZ");
    // Districts count per band and mode together, as the keys VIC20CW and VIC20SSB show. The
    // province code BC is also a region, and so is DC. A foreign station gets full points but no
    // multiplier.
    checkRows(*bc, {
                       {qso("VE7ABC").info("VIC"), true, {}, {}, 4, {{"Region", "VIC"}}, {{"Region", "VIC20CW"}}},
                       {qso("VE7ABC", 20, "SSB").info("VIC"), true, {}, {}, 2, {}, {{"Region", "VIC20SSB"}}},
                       {qso("VE3ABC", 40).info("BC"), true, {}, {}, 4, {{"Region", "BC"}}},
                       {qso("K1ABC", 40).info("DC"), true, {}, {}, 4, {{"Region", "DC"}}},
                       {qso("DL1ABC").info("DX"), true, {}, {}, 4, {{"Region", ""}, {"Country", ""}}},
                       {qso("VE7ABC", 20, "FSK").info("VIC"), false, "Wrong QSO mode:", {}, -1},
                   });
    EXPECT_EQ(bc->infoKind(qso("DL1ABC").info("DX")), QStringLiteral("InfoKindDX"));
    // The call decides between kinds for the same text: VIC from a Canadian call is a province
    // kind, while from a United States call it is a British Columbia district.
    EXPECT_EQ(bc->infoKind(qso("VE7ABC").info("VIC")), QStringLiteral("InfoKindProvince"));
    EXPECT_EQ(bc->infoKind(qso("K1ABC").info("VIC")), QStringLiteral("InfoKindBritishColumbiaDistrict"));
    for (const char* cls : {"BritishColumbiaQsoPartyInBC", "BritishColumbiaQsoPartyOutsideBC"}) {
        auto rules = party(cls, "British Columbia QSO Party In BC", "VE7XYZ");
        const TransientQso bonus = qso("VE7YYY").info("VIC");
        // The same QSO given three times pays 3 x 20, so this bonus goes by QSO and removes no
        // repeats by itself.
        EXPECT_EQ(bonusOf(*rules, {bonus, bonus, bonus}), 60) << cls;
    }
}

// The Prairies check of the inside class; `fixtureOnly` rows need the fixture's provinces.
void checkPrairiesTable(const ContestRulesBase& cp)
{
    // One call and info with the region they should give. An empty suggestion marks the info as
    // valid; a valid row may still have no region, as DL1ABC with DX does.
    struct Case {
        const char* call;
        const char* info;
        const char* region;     // "" none
        const char* suggestion; // "" valid
    };
    // A three-letter district must belong to the province of the call: BRS passes from VE4 and
    // fails from VE5. VE3 fails as well, being Canadian but outside the Prairies. A two-letter
    // code is taken from any call, so VE4ABC may send ON and K1ABC may send AB. The length decides
    // which of the messages an invalid info gets.
    const Case cases[] = {
        {"VE5ABC", "RGQ", "SK", ""},
        {"VE5ABC", "BRS", "", "Expecting a 3-character district code for SK."},
        {"W1ABC", "RGQ", "", "3-character code for call not in Prairies province."},
        {"VE3ABC", "RGQ", "", "3-character code for call not in Prairies province."},
        {"VE4ABC", "BRS", "MB", ""},
        {"VE6ABC", "BAR", "AB", ""},
        {"K1ABC", "AB", "AB", ""},
        {"VE4ABC", "ON", "ON", ""},
        {"K1ABC", "ZZ", "", "Expecting a 2-character state or province code."},
        {"VE4ABC", "ABCD", "", "Expecting a 2-character state or province code, or a 3-character Prairies district code."},
        {"DL1ABC", "DX", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.info);
        const TransientQso q = QsoBuilder(QString::fromUtf8(c.call)).band(20).mode("CW").info(QString::fromUtf8(c.info));
        QLError error;
        const bool valid = cp.infoIsValid(q, &error);
        // *c.suggestion is the first character of the text and is zero for an empty one, so the
        // negation reads "no complaint expected".
        EXPECT_EQ(valid, !*c.suggestion);
        // Compared for valid rows too, so that a QSO which passes leaves no message behind.
        EXPECT_EQ(error.recoverySuggestion, QString::fromUtf8(c.suggestion));
        if (*c.suggestion) {
            EXPECT_EQ(error.description, QStringLiteral("Invalid info %1:").arg(QString::fromUtf8(c.info)));
            EXPECT_EQ(error.code, 1);
        }
        // Asks in the order of the two queries: a code is requested only if the QSO could bring a
        // region at all. Otherwise the null string stands for no region and compares equal to the
        // empty text in the table.
        const QString region = cp.couldBeRegionMultiplier(q) ? cp.regionMultiplierCode(q) : QString();
        EXPECT_EQ(region, QString::fromUtf8(c.region));
    }
    // Every district, sent from a call of its own province, gives that province.
    const std::pair<const char*, const RegionTable*> provinces[] = {
        {"VE4", &Multipliers::manitobaDistricts()},
        {"VE5", &Multipliers::saskatchewanDistricts()},
        {"VE6", &Multipliers::albertaDistricts()},
    };
    // Counts the districts across the three tables for the check after the loops.
    int districts = 0;
    for (const auto& [prefix, table] : provinces) {
        for (auto it = table->cbegin(); it != table->cend(); ++it, ++districts) {
            SCOPED_TRACE(it.key().toStdString());
            const TransientQso q = QsoBuilder(QString::fromUtf8(prefix) + "ABC").band(20).info(it.key());
            EXPECT_TRUE(cp.infoIsValid(q));
            EXPECT_TRUE(cp.couldBeRegionMultiplier(q));
            // The multiplier is the province and not the district: BRS and each other Manitoba
            // district give MB, so several districts of one province count once per band.
            EXPECT_EQ(cp.regionMultiplierCode(q),
                      QString::fromUtf8(prefix) == "VE4" ? "MB" : QString::fromUtf8(prefix) == "VE5" ? "SK" : "AB");
        }
    }
    // Guards against tables that are empty or have lost rows, which the loops above would pass in
    // silence.
    EXPECT_EQ(districts, 62);
}

TEST_F(PartiesThreeTest, CanadianPrairiesInsideCheck)
{
    auto cp = party("CanadianPrairiesQsoPartyInCP", "Canadian Prairies QSO Party In CP", "VE5XYZ");
    checkPrairiesTable(*cp);
    // The key is SK40, the province with the band. 80 m is refused before the district matters.
    checkRows(*cp, {
                       {qso("VE5ABC", 80).info("RGQ"), false, "Wrong band:", {}, -1},
                       {qso("VE5ABC", 40, "SSB").info("RGQ"), true, {}, {}, 1, {}, {{"Region", "SK40"}}},
                   });
    auto outside = party("CanadianPrairiesQsoPartyOutsideCP", "Canadian Prairies QSO Party Outside CP");
    const QString refusal =
        QStringLiteral("Stations outside Canadian Prairies may work only stations inside Canadian Prairies.");
    // From outside, the district itself is the multiplier, with the key RGQ20, where the inside
    // rules count SK. United States and Ontario stations are refused because neither is in the
    // Prairies.
    checkRows(*outside, {
                            {qso("VE5ABC").info("RGQ"), true, {}, {}, 1, {{"Region", "RGQ"}}, {{"Region", "RGQ20"}}},
                            {qso("W1ABC").info("MA"), false, "Invalid QSO:", refusal, -1},
                            {qso("VE3ABC").info("ON"), false, "Invalid QSO:", refusal, -1},
                            {qso("VE6ABC").info("AB"), true}, // the fixture places VE6 in Alberta
                            {qso("VE5ABC", 80).info("RGQ"), false, "Wrong band:", {}, -1},
                        });
}

// The public country file names no province in its Canadian record: the district check takes
// the province from the call's prefix.
TEST_F(PartiesThreeTest, CanadianPrairiesTableOverTheSharedCountryFile)
{
    // Without the file only this test is skipped; the same table has already run over the
    // fixture's countries.
    if (!QFile::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "the shared cty.dat is not on this machine";
    KitCountries shared(KitCountries::sharedCtyPath());
    ASSERT_TRUE(shared.loaded());
    auto cp = party("CanadianPrairiesQsoPartyInCP", "Canadian Prairies QSO Party In CP", "VE5XYZ");
    checkPrairiesTable(*cp);
}

// ---- Canadian provincial -----------------------------------------------------------------

TEST_F(PartiesThreeTest, OntarioAndQuebec)
{
    auto onIn = party("OntarioQsoPartyInOntario", "Ontario QSO Party In Ontario", "VE3XYZ");
    auto onOut = party("OntarioQsoPartyOutsideOntario", "Ontario QSO Party Outside Ontario");
    auto qcIn = party("QuebecQsoPartyInQuebec", "Quebec QSO Party In Quebec", "VE2XYZ");
    auto qcOut = party("QuebecQsoPartyOutsideQuebec", "Quebec QSO Party Outside Quebec");
    // What the two provinces share on both sides: no points for FSK and no practice generator.
    for (const auto& rules : {onIn, onOut, qcIn, qcOut}) {
        SCOPED_TRACE(rules->contestName().toStdString());
        EXPECT_EQ(rules->qsoPoints(qso("VE3ABC", 20, "FSK").info("TOR")), -1);
        EXPECT_EQ(rules->practiceGenerator(), nullptr);
        // Asked a second time on purpose, so that the answer stays null on later calls as well.
        EXPECT_EQ(rules->practiceGenerator(), nullptr);
        EXPECT_EQ(rules->practiceGeneratorField(), nullptr);
    }
    // The points look at the modes of the log, and those come from the rules the log holds. Each
    // class is therefore put into the log before it is asked about FM: Ontario gives -1, Quebec 1.
    log.rules = onIn;
    EXPECT_EQ(onIn->qsoPoints(qso("VE3ABC", 20, "FM").info("TOR")), -1) << "FM is no mode of the Ontario log";
    log.rules = qcIn;
    EXPECT_EQ(qcIn->qsoPoints(qso("VE2ABC", 20, "FM").info("SLS")), 1);
    log.rules = onIn;
    // The outside rules count districts per band, TOR80 and TOR40. 6 m is refused.
    checkRows(*onOut, {
                          {qso("VE3ABC", 80).info("TOR"), true, {}, {}, 2, {{"Region", "TOR"}}, {{"Region", "TOR80"}}},
                          {qso("VE3ABC", 40).info("TOR"), true, {}, {}, 2, {}, {{"Region", "TOR40"}}},
                          {qso("VE3ABC", 6).info("TOR"), false, "Wrong band:", {}, -1},
                      });
    QList<TransientQso> bonus;
    // VE3AAA on 20, 40 and 80 m, then VE3BBB twice and one station that is not on the list.
    for (int i = 0; i < 3; ++i)
        bonus << qso("VE3AAA", i == 0 ? 20 : i == 1 ? 40 : 80).info("TOR");
    bonus << qso("VE3BBB").info("TOR") << qso("VE3BBB", 40).info("TOR") << qso("VE3ABC").info("TOR");
    // Five QSOs with bonus stations at 10 each; VE3ABC adds nothing. Both sides of the party pay
    // the same.
    EXPECT_EQ(bonusOf(*onIn, bonus), 50);
    EXPECT_EQ(bonusOf(*onOut, bonus), 50);
    // Quebec also pays 10 per QSO, here for one station on two bands.
    EXPECT_EQ(bonusOf(*qcIn, {qso("VE2YYY").info("SLS"), qso("VE2YYY", 40).info("SLS")}), 20);

    // Inside Ontario the home countries stay out of the country table: their stations count
    // their states and provinces.
    for (const char* home : {"K", "VE", "KH6", "KL"})
        EXPECT_FALSE(onIn->countryMultipliers()->contains(home)) << home;
    // Each QSO fills one kind only: a state or a district as region, Germany as country.
    checkRows(*onIn, {
                         {qso("K1ABC").info("MA"), true, {}, {}, 2, {{"Region", "MA"}, {"Country", ""}}},
                         {qso("VE3ABC").info("TOR"), true, {}, {}, 2, {{"Region", "TOR"}}},
                         {qso("DL1ABC").info("DL"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                     });
    checkRows(*qcIn, {{qso("VE3ABC").info("QC"), true, {}, {}, 2, {{"Region", "QC"}}}});
    // With a limit of one, all foreign stations together add a single multiplier, which is why two
    // of them make one country in the Quebec log of partyLogs.
    EXPECT_EQ(qcIn->countryMultiplierLimit(), 1);
}

TEST_F(PartiesThreeTest, OntarioSaysNothingOfItsEmptyEvents)
{
    QStringList lines;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the local
    // list. It reaches it through this static pointer.
    static QStringList* collected = nullptr;
    collected = &lines;
    // Keep the handler that was installed, so that it can be put back after the rules are made.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { collected->append(text); });
    // The rules are thrown away at once: only the messages written while making them matter.
    party("OntarioQsoPartyInOntario", "Ontario QSO Party In Ontario", "VE3XYZ");
    party("OntarioQsoPartyOutsideOntario", "Ontario QSO Party Outside Ontario");
    // Put the old handler back before checking, because a failing check may write messages itself
    // and the list ends with the test. Clearing the pointer comes after, when nothing can use it
    // any more.
    qInstallMessageHandler(previous);
    collected = nullptr;
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("MUST OVERRIDE"))) << lines.join('\n').toStdString();
}

// ---- Cabrillo ----------------------------------------------------------------------------

TEST_F(PartiesThreeTest, GoldenLines)
{
    // Fixed here so that the expected lines do not depend on a stored or default value.
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    // Builds the time in UTC, so the lines are the same in any time zone.
    auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    };
    struct Case {
        const char* cls;
        const char* contest;
        const char* ownCall;
        TransientQso qso;
        const char* line;
    };
    // Three different line builders. Pennsylvania writes serials with four digits, 7 as 0007 and
    // 25 as 0025. North Carolina writes no report or serial and ends right after the info. Ontario
    // writes the reports and pads the info to six characters. The frequency is right-aligned in
    // five places, so 7025 gets an extra space in front.
    const Case cases[] = {
        {"PennsylvaniaQsoPartyOutsidePennsylvania", "Pennsylvania QSO Party Outside Pennsylvania", "K1XYZ",
         QsoBuilder("W3ABC").frequency(7025000).mode("CW").at(at(2026, 10, 10, 16, 0)).sentCall("K1XYZ")
             .sent(Exchange::Serial, "7").sent(Exchange::Info, "CT").serial("25").info("PHI"),
         "QSO:  7025 CW 2026-10-10 1600 K1XYZ         0007 CT   W3ABC         0025 PHI \n"},
        {"NorthCarolinaQsoPartyInNorthCarolina", "North Carolina QSO Party In North Carolina", "W4XYZ",
         QsoBuilder("K1ABC").frequency(14025000).mode("CW").at(at(2027, 2, 27, 15, 0)).sentCall("W4XYZ")
             .sent(Exchange::Info, "WAK").info("MA"),
         "QSO: 14025 CW 2027-02-27 1500 W4XYZ         WAK K1ABC         MA\n"},
        {"OntarioQsoPartyInOntario", "Ontario QSO Party In Ontario", "VE3XYZ",
         QsoBuilder("VE7ABC").frequency(3525000).mode("CW").at(at(2026, 4, 18, 18, 0)).sentCall("VE3XYZ")
             .sent(Exchange::Info, "TOR").sent(Exchange::Report, "599").received(Exchange::Report, "599").info("BC"),
         "QSO:  3525 CW 2026-04-18 1800 VE3XYZ        599 TOR    VE7ABC        599 BC    \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        auto rules = party(c.cls, c.contest, c.ownCall);
        QString line;
        rules->appendCabrillo(line, c.qso);
        EXPECT_GOLDEN(QString::fromUtf8(c.line), line);
    }
    // A received text with a line break stays on one line, whichever line builder writes it.
    for (const char* cls : {"PennsylvaniaQsoPartyOutsidePennsylvania", "NorthCarolinaQsoPartyOutsideNorthCarolina",
                            "NorthCarolinaQsoPartyInNorthCarolina", "OntarioQsoPartyInOntario", "TexasQsoPartyOutsideTexas"}) {
        SCOPED_TRACE(cls);
        auto rules = party(cls, "A QSO Party", "W4XYZ");
        QString line;
        // The received info holds a line feed followed by text that looks like a new record, and
        // the sent info a carriage return. If either came through, one QSO would read as two
        // lines.
        rules->appendCabrillo(line, qso("K1ABC").info("MA\nQSO: 1").sent(Exchange::Info, "WA\rK").sentCall("W4XYZ"));
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_FALSE(line.contains('\r'));
        // The one line break that was counted must be the one closing the line.
        EXPECT_TRUE(line.endsWith('\n'));
    }
}

// A bonus file naming seven North Carolina stations: the rules use the first six.
TEST_F(PartiesThreeTest, NorthCarolinaUsesSixOfSevenBonusCalls)
{
    // Replaces the file SetUp wrote, and does so before the rules are made, so that they are built
    // on the seven calls.
    writeBonusFile(profile.supportFolder(),
                   R"({"format": 1, "parties": {"NC-QSO-PARTY": ["W4NCA", "W4NCB", "W4NCC", "W4NCD", "W4NCE", "W4NCF", "W4NCG"]}})");
    auto nc = party("NorthCarolinaQsoPartyOutsideNorthCarolina", "North Carolina QSO Party Outside North Carolina");
    // The six are taken in the order of the file, so W4NCG in the last place is the one left out.
    EXPECT_EQ(*dynamic_cast<const QsoPartyIdentity&>(*nc).bonusCalls(), kNorthCarolinaBonus);
    // A station beyond the sixth is treated like any other: it brings no 50 points.
    EXPECT_EQ(bonusOf(*nc, {qso("W4NCG").info("WAK")}), 0);
}
