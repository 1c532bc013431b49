// The QSO parties of the West, the Great Lakes, the Plains, the South-central states and the
// Midwest: information checks, points, multipliers, bonus stations, dupe keys and Cabrillo
// lines, judged and scored through the kit (the kit's country fixture, and the shared cty.dat).
#include "DefinitionsFixture.h"

#include <QDir>
#include <QFile>

#include "../kit/QsoPartySettingsWestToMidwest.h"
#include "contest/ContestChooserController.h"
#include "contest/ContestInformation.h"
#include "contest/definitions/QsoPartyBases.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "contest/regions/CanadianProvinces.h"
#include "log/LogContestRules.h"
#include "platform/UserDefaults.h"

using namespace ContestKit;

namespace {

// Runs the rules' own check of the received information and hands back the error it filled in. The
// error keeps its default state if the check writes nothing, so a caller that must tell valid from
// invalid passes the optional pointer; null means the verdict is not wanted.
QLError infoError(const ContestRulesBase& rules, const TransientQso& qso, bool* valid = nullptr)
{
    QLError error;
    const bool ok = rules.infoIsValid(qso, &error);
    if (valid)
        *valid = ok;
    return error;
}

// Asks for a region code only after the rules say the QSO could give one, so a QSO turned down at
// that gate and one whose code comes back null both end as an empty string. Tests that want the
// error text call regionMultiplierCode directly instead.
QString regionOf(const ContestRulesBase& rules, const TransientQso& qso)
{
    return rules.couldBeRegionMultiplier(qso) ? rules.regionMultiplierCode(qso) : QString();
}

// Passes the QSOs straight to bonusPoints, with no dupe check or scoring before it, so a QSO that
// would be a dupe in a scored log is still handed over here.
qint64 bonusOf(const ContestRulesBase& rules, const QList<TransientQso>& qsos)
{
    // The pointers refer to elements of the caller's list and are used only during this call. The
    // loop must take each QSO by reference: with a copy, the stored addresses would dangle after
    // each pass.
    QList<const TransientQso*> pointers;
    for (const TransientQso& q : qsos)
        pointers << &q;
    return rules.bonusPoints(pointers);
}

// Short form for a QSO of a party log. The sent information is set only when one is given;
// otherwise the builder keeps its own, which matters where the sent county decides the bonus, as
// in Oklahoma.
ContestKit::QsoBuilder partyQso(const QString& call, int band, const QString& mode, const QString& info,
                                const QString& sent = {})
{
    ContestKit::QsoBuilder b(call);
    b.band(band).mode(mode).info(info);
    if (!sent.isEmpty())
        b.sent(Exchange::Info, sent);
    return b;
}

// The bonus stations of the fixture logs, in the operator's file of the test profile.
const char* const kBonusFile = R"({"format": 1, "parties": {
    "COQP": ["W0YYY", "K0YYY"],
    "MO-QSO-PARTY": ["K0AAA", "K0BBB"],
    "NE-QSO-PARTY": ["K0NEA", "K0NEB", "K0NEC", "K0NED", "K0NEE", "K0NEF", "K0NEG"],
    "SDQSOP": ["K0SDA"],
    "AR-QSO-PARTY": ["W5ARA"],
    "KYQP": ["K4KYA"],
    "LA-QSO-PARTY": ["W5LAA"]}})";

// Returns void because ASSERT_TRUE needs a function without a return value. A failed open ends
// this helper alone and the caller goes on, though the test is marked as failed. The file closes
// when it leaves scope, so the bytes are written out before the rules can read them.
void writeBonusFile(const QString& folder, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Reads the file from the source tree and gives an empty array if it can't be opened. No failure
// is raised here, which is why FixtureLogsScore asserts that the result is not empty.
QByteArray shippedBonusFile()
{
    QFile file(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A scored fixture log: the class, its own station and power, the QSOs and what the score must
// say of them.
struct FixtureLog {
    // A plain C string, since it goes to SCOPED_TRACE to name the failing log.
    const char* name;
    QString className, contestName, ownCall, sentInfo, power;
    QList<TransientQso> qsos;
    // The total stands apart from points and multipliers because it is not just their product.
    // Wisconsin has 7 x 2 = 14 and a total of 21 at Low power; Arkansas has 3 x 1 and a total of
    // 603 with its bonus.
    quint64 total;
    qint64 points, multipliers;
    // Last and with a default, so that the rows of the table can leave it out and still be built
    // as aggregates.
    QString band = QStringLiteral("All");
};

// Thirteen QSOs: K0AAA on five bands in two modes, then three more on CW. That makes 8 CW QSOs at
// 2 points and 5 SSB QSOs at 1, the 21 points expected in the table; the bonus adds 300 to 21 x 3
// = 63, giving 363.
QList<TransientQso> missouriQsos()
{
    QList<TransientQso> qsos;
    for (int band : {80, 40, 20, 15, 10}) {
        qsos << partyQso("K0AAA", band, "CW", "ADR");
        qsos << partyQso("K0AAA", band, "SSB", "ADR");
    }
    qsos << partyQso("K0BBB", 20, "CW", "AND") << partyQso("DL1ABC", 20, "CW", "DL") << partyQso("F1ABC", 20, "CW", "F");
    return qsos;
}

// Nine QSOs: K0NEA on three bands and six other bonus stations once each on 20 m. They all send
// the same county, so there is one multiplier: 27 x 1 plus a bonus of 400 gives 427.
QList<TransientQso> nebraskaQsos()
{
    QList<TransientQso> qsos{partyQso("K0NEA", 80, "CW", "ADMS"), partyQso("K0NEA", 40, "CW", "ADMS")};
    // K0NEA is worked again here, on a third band, which with the two QSOs above brings it to the
    // three that the 100-point bonus is tested with.
    for (const char* call : {"K0NEA", "K0NEB", "K0NEC", "K0NED", "K0NEE", "K0NEF", "K0NEG"})
        qsos << partyQso(call, 20, "CW", "ADMS");
    return qsos;
}

// Two counties with exactly ten QSOs each, the smallest number that earns the activation bonus.
// The calls run from W5AA to W5AJ and from W5BA to W5BJ, so none repeats and all 22 QSOs score: 22
// x 3 x 3 = 198, plus 2 x 500, is 1198.
QList<TransientQso> oklahomaQsos()
{
    QList<TransientQso> qsos;
    for (int i = 0; i < 10; ++i) {
        qsos << partyQso(QStringLiteral("W5A%1").arg(QChar('A' + i)), 20, "CW", "TX", "OKL");
        qsos << partyQso(QStringLiteral("W5B%1").arg(QChar('A' + i)), 20, "CW", "TX", "TUL");
    }
    // The two DX QSOs are sent from XYZ, which earns no county bonus, so they add points and
    // country multipliers without changing the activation count.
    qsos << partyQso("DL1ABC", 20, "CW", "DL", "XYZ") << partyQso("F1ABC", 20, "CW", "F", "XYZ");
    return qsos;
}

// Each row ends with total, points and multipliers, in that order. The total can't always be
// worked out from the other two: the first Colorado log has 11 points and 4 multipliers, but its
// 50 comes from (8 x 3 + 2 x 0) x 2 for CW plus 1 x 1 x 2 for SSB, so points meet only the
// multipliers of their own band and mode.
QList<FixtureLog> fixtureLogs()
{
    return {
        // CW (8 x 3 on 20 m + 2 x 0 on 40 m) x 2 + SSB 1 x 1 x 2.
        {"Colorado inside out", "ColoradoQsoPartyInColorado", "Colorado QSO Party In Colorado", "W0XYZ", "DEN", "Low",
         {partyQso("K1ABC", 20, "CW", "MA"), partyQso("W0ABC", 20, "CW", "DEN"), partyQso("K1ABC", 40, "CW", "MA"),
          partyQso("K1ABC", 20, "SSB", "MA"), partyQso("DL1ABC", 20, "CW", "DL")},
         50, 11, 4},
        // CW 2 x 1 on 20 m + 2 x 0 on 40 m, SSB 1 x 1, and 3 x 500.
        {"Colorado bonus stations", "ColoradoQsoPartyInColorado", "Colorado QSO Party In Colorado", "W0XYZ", "DEN", "High",
         {partyQso("W0YYY", 20, "CW", "DEN"), partyQso("W0YYY", 40, "CW", "DEN"), partyQso("K0YYY", 20, "SSB", "ADA")},
         1503, 5, 2},
        // The Data QSO is a dupe of the CW one; the DX station scores but adds no multiplier.
        {"Wisconsin inside, Low power", "WisconsinQsoPartyInWisconsin", "Wisconsin QSO Party In Wisconsin", "W9XYZ", "MIL",
         "Low",
         {partyQso("K1ABC", 20, "CW", "MA"), partyQso("K1ABC", 20, "Data", "MA"), partyQso("K1ABC", 20, "SSB", "MA"),
          partyQso("W9ABC", 40, "CW", "DAN"), partyQso("DL1ABC", 40, "CW", "DX")},
         21, 7, 2},
        // Three DX countries count as one.
        {"Michigan inside DX", "MichiganQsoPartyInMichigan", "Michigan QSO Party In Michigan", "W8XYZ", "ALCO", "High",
         {partyQso("K1ABC", 20, "CW", "MA"), partyQso("DL1ABC", 20, "CW", "DX"), partyQso("F1ABC", 20, "CW", "DX"),
          partyQso("JA1ABC", 40, "SSB", "DX")},
         14, 7, 2},
        // One county on CW and on SSB.
        {"Ohio multipliers per mode", "OhioQsoPartyInOhio", "Ohio QSO Party In Ohio", "W8XYZ", "FRAN", "High",
         {partyQso("K8ABC", 20, "CW", "ADAM"), partyQso("K8ABC", 20, "SSB", "ADAM")}, 6, 3, 2},
        // 21 points x (ADR, AND, one DX) + 100 + 100 + 100.
        {"Missouri inside", "MissouriQsoPartyInMissouri", "Missouri QSO Party In Missouri", "W0XYZ", "BOO", "High",
         missouriQsos(), 363, 21, 3},
        // 9 CW QSOs x 3 x one county + 100 + 6 x 50.
        {"Nebraska", "NebraskaQsoPartyOutsideNebraska", "Nebraska QSO Party Outside Nebraska", "W1XYZ", "MA", "High",
         nebraskaQsos(), 427, 27, 1},
        // 22 CW QSOs x 3 x (TX, DL, F) + two activated counties.
        {"Oklahoma inside", "OklahomaQsoPartyInOklahoma", "Oklahoma QSO Party In Oklahome", "W5XYZ", "OKL", "High",
         oklahomaQsos(), 1198, 66, 3},
        // (11 points x (ADA, ALL, MA + four in-state QSOs)) x 3 + 100 + 2 x 100.
        {"Kentucky inside, QRP", "KentuckyQsoPartyInKentucky", "Kentucky QSO Party In Kentucky", "W4XYZ", "FRA", "QRP",
         {partyQso("K4KYA", 20, "CW", "ADA"), partyQso("K4KYA", 40, "CW", "ADA"), partyQso("K4ABC/M", 20, "FSK", "ADA"),
          partyQso("K4ABC/M", 20, "FSK", "ALL"), partyQso("K4ABC/M", 20, "FSK", "ALL"), partyQso("W1ABC", 20, "SSB", "MA"),
          partyQso("DL1ABC", 20, "CW", "DX")},
         531, 11, 7},
        // Multipliers per band and mode; three QSOs with the bonus station give 100 once.
        {"Louisiana inside", "LouisianaQsoPartyInLouisiana", "Louisiana QSO Party In Louisiana", "W5XYZ", "ORLE", "High",
         {partyQso("W5LAA", 20, "CW", "ACAD"), partyQso("W5LAA", 40, "CW", "ACAD"), partyQso("W5LAA", 20, "SSB", "ACAD"),
          partyQso("DL1ABC", 20, "CW", "DX"), partyQso("DL1ABC", 40, "CW", "DX")},
         190, 18, 5},
        // Arizona: multipliers per band and mode; an in-state county counts as "AZ".
        {"Arizona inside", "ArizonaQsoPartyInArizona", "Arizona QSO Party In Arizona", "W7XYZ", "MCP", "High",
         {partyQso("K7ABC", 20, "CW", "MCP"), partyQso("K7ABC", 40, "CW", "MCP"), partyQso("K1ABC", 20, "SSB", "MA"),
          partyQso("DL1ABC", 20, "CW", "DL")},
         28, 7, 4},
        // Indiana: counties per mode; a DX station scores but adds no multiplier.
        {"Indiana inside", "IndianaQsoPartyInIndiana", "Indiana QSO Party In Indiana", "W9XYZ", "INALL", "High",
         {partyQso("K9ABC", 20, "CW", "INADA"), partyQso("K9ABC", 20, "SSB", "INADA"), partyQso("W1ABC", 20, "CW", "MA"),
          partyQso("VE3ABC", 40, "SSB", "ON"), partyQso("DL1ABC", 20, "CW", "DX")},
         32, 8, 4},
        // Illinois keeps its own state and counts DX countries.
        {"Illinois inside", "IllinoisQsoPartyInIllinois", "Illinois QSO Party In Illinois", "W9XYZ", "COOK", "High",
         {partyQso("K9ABC", 20, "CW", "ADAM"), partyQso("W9ABC", 20, "SSB", "IL"), partyQso("DL1ABC", 20, "CW", "DL")},
         15, 5, 3},
        // Every mode 1; 3 x 200.
        {"Arkansas", "ArkansasQsoPartyOutsideArkansas", "Arkansas QSO Party Outside Arkansas", "W1XYZ", "MA", "High",
         {partyQso("W5ARA", 20, "CW", "ARK"), partyQso("W5ARA", 40, "PSK", "ARK"), partyQso("W5ARA", 80, "Data", "ARK")},
         603, 3, 1},
    };
}

} // namespace

// Adds bonus station files to the definitions fixture. Tests whose scores depend on a bonus
// station belong here; the others use DefinitionsTest directly. The shipped file goes to the
// resource folder and the test's own list to the support folder, so both are present until a test
// removes the second.
class WestToMidwestPartyTest : public DefinitionsTest {
protected:
    void SetUp() override
    {
        QsoPartyBonusStations::forgetReportedProblemsForTesting();
        writeBonusFile(profile.resourceFolder(), shippedBonusFile());
        writeBonusFile(profile.supportFolder(), kBonusFile);
    }
    // Removes only the file in the support folder and leaves the shipped copy in place. The tests
    // make new rules after this call, so the result doesn't rest on what an earlier rules object
    // may have read.
    void withoutTheOperatorsFile()
    {
        QFile::remove(QDir(profile.supportFolder()).filePath(QsoPartyBonusStations::fileName()));
    }
    // Makes new rules for each log and scores it, so the same table can be run under more than one
    // country file. A failed EXPECT goes on to the next log, while rules that can't be made end
    // the whole run.
    void scoreEveryLog()
    {
        for (const FixtureLog& f : fixtureLogs()) {
            SCOPED_TRACE(f.name);
            // Sent information, power and band are written for every row, before the rules are
            // made. Leaving one out would let the value of the previous log carry over, and Low or
            // QRP power changes the total.
            log.sentInfo = f.sentInfo;
            log.power = f.power;
            log.band = f.band;
            auto rules = make(f.className, f.contestName, f.ownCall);
            ASSERT_TRUE(rules);
            const ScoredLog scored = score(rules, f.qsos);
            EXPECT_EQ(scored.points, f.points);
            EXPECT_EQ(scored.multiplierTotal, f.multipliers);
            EXPECT_EQ(scored.total, f.total);
        }
    }
};

// ---- Western -----------------------------------------------------------------------------

TEST_F(DefinitionsTest, ArizonaAndIdahoCheckCountiesStatesAndDx)
{
    // Both parties accept a county of their own state but give the state's code as the region: MCP
    // becomes AZ and ADA becomes ID. Different in-state counties therefore don't make different
    // region multipliers.
    auto arizona = make("ArizonaQsoPartyInArizona", "Arizona QSO Party In Arizona", "W7XYZ");
    auto idaho = make("IdahoQsoPartyInIdaho", "Idaho QSO Party In Idaho", "W7XYZ");
    // The rules travel with the row, so one table can hold cases of both parties. An empty region
    // means that the log gets no region code, either because the information is invalid or because
    // the station is DX.
    struct Case {
        std::shared_ptr<ContestRulesBase> rules;
        TransientQso qso;
        bool valid;
        QString suggestion;
        QString region;
    };
    // The length of the text picks the message: two characters are judged as a state or province,
    // three as a county, and another length names both forms. The own state's code has a message
    // of its own, with quotes in Arizona and without them in Idaho. Idaho takes free text from a
    // DX station.
    const QList<Case> cases{
        {arizona, qso("K7ABC").info("AZ"), false, "Expecting a 3-character Arizona county code, not 'AZ'.", ""},
        {arizona, qso("K7ABC").info("MCP"), true, "", "AZ"},
        {arizona, qso("K7ABC").info("XYZ"), false, "Expecting a 3-character Arizona county code.", ""},
        {arizona, qso("K7ABC").info("MCPX"), false,
         "Expecting a 2-character state or province code, or a 3-character Arizona county code.", ""},
        {arizona, qso("VE3ABC").info("ON"), true, "", "ON"},
        {arizona, qso("DL1ABC").info("DL"), true, "", ""},
        {idaho, qso("K7ABC").info("ID"), false, "Expecting a 3-character Idaho county code, not ID.", ""},
        {idaho, qso("K7ABC").info("ADA"), true, "", "ID"},
        {idaho, qso("K7ABC").info("ZZ"), false, "Expecting a 2-character state or province code.", ""},
        {idaho, qso("DL1ABC").info("whatever he sent"), true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qso.receivedExchange.info().toStdString());
        bool valid = false;
        const QLError error = infoError(*c.rules, c.qso, &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(error.recoverySuggestion, c.suggestion);
        // The description and the code are compared only for rows that expect a suggestion, as a
        // valid row has no error to describe.
        if (!c.valid && !c.suggestion.isEmpty()) {
            EXPECT_EQ(error.description, QStringLiteral("Invalid info %1:").arg(c.qso.receivedExchange.info()));
            EXPECT_EQ(error.code, 1);
        }
        EXPECT_EQ(regionOf(*c.rules, c.qso), c.region);
    }
    // Arizona makes the check part of viability; its region and country multipliers count per
    // band and mode.
    checkRows(*arizona, {
                            {qso("K7ABC").info("AZ"), false, "Invalid info AZ:",
                             "Expecting a 3-character Arizona county code, not 'AZ'.", -1},
                            {qso("K7ABC", 40, "SSB").info("MCP"), true, {}, {}, 1, {{"Region", "AZ"}}, {{"Region", "AZ40SSB"}}},
                            {qso("DL1ABC").info("DL"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}, {{"Country", "DL_20CW"}}},
                        });
    // The kind is asked for without setting any information on the QSO, so here it follows from
    // the DX call alone.
    EXPECT_EQ(arizona->infoKind(qso("DL1ABC")), QStringLiteral("InfoKindCountryCode"));
    EXPECT_EQ(idaho->infoKind(qso("DL1ABC")), QStringLiteral("InfoKindCountryCode"));
    EXPECT_EQ(idaho->qsoPoints(qso("K7ABC", 20, "Data").info("ADA")), 2);
}

// Pairs the validity of each exchange with its error and region code. All California counties fold
// into the single region CA, so LANG gives CA and not its own code.
TEST_F(DefinitionsTest, CaliforniaInsideInformationRegionsAndPoints)
{
    auto ca = make("CaliforniaQsoPartyInCalifornia", "California QSO Party In California", "N6XYZ");
    struct Case {
        const char* info;
        bool valid;
        const char* suggestion;
        const char* region; // the code the log would ask for
    };
    // Two characters are checked as a state or province, four as a county, and five match neither
    // form, so the last message lists what is accepted, DX included. CA itself is refused because
    // a station in the state must send its county.
    const Case cases[] = {
        {"CA", false, "Expecting a 4-character California county code, not 'CA'.", ""},
        {"ZZ", false, "Expecting a 2-character state or province code.", ""},
        {"LANG", true, "", "CA"},
        {"LANX", false, "Expecting a 4-character California county code.", ""},
        {"SFRAN", false, "Expecting a 2-character state or province code, a 4-character California county code, or 'DX'.", ""},
        {"DX", true, "", "DX"},
        {"MA", true, "", "MA"},
        {"ON", true, "", "ON"},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        bool valid = false;
        const QLError error = infoError(*ca, qso("K6ABC").info(c.info), &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(error.recoverySuggestion, QString::fromUtf8(c.suggestion));
        // An error code of 1 goes together with a suggestion. A row that expects no suggestion
        // expects code 0 even if its information is invalid, so code 0 alone doesn't prove
        // validity.
        EXPECT_EQ(error.code, *c.suggestion ? 1 : 0);
        // The region code is asked for directly, past the couldBeRegionMultiplier gate. That is
        // how DX can show a code of DX here while the check after the loop finds that a DX station
        // gives no region.
        if (c.valid) {
            EXPECT_EQ(ca->regionMultiplierCode(qso("K6ABC").info(c.info)), QString::fromUtf8(c.region));
        }
    }
    // A DX station's "DX" is valid, but the log does not ask for its region code.
    EXPECT_FALSE(ca->couldBeRegionMultiplier(qso("DL1ABC").info("DX")));
    // CW earns 3 points and SSB 2. The DX station earns the same 3 on CW, but its region stays
    // empty.
    checkRows(*ca, {
                       {qso("K6ABC", 20, "CW").info("LANG"), true, {}, {}, 3, {{"Region", "CA"}}},
                       {qso("K6ABC", 20, "SSB").info("LANG"), true, {}, {}, 2},
                       {qso("DL1ABC", 20, "CW").info("DX"), true, {}, {}, 3, {{"Region", ""}}},
                   });
}

// Shows that the limit applies to the multipliers and not to the points: all 60 QSOs score, but
// only 58 regions count.
TEST_F(DefinitionsTest, CaliforniaCountsAtMost58Regions)
{
    log.sentInfo = "LANG";
    auto ca = make("CaliforniaQsoPartyInCalifornia", "California QSO Party In California", "N6XYZ");
    // Starts from the fifty states, drops CA to leave 49, and fills up from the provinces. The
    // list is then cut to 60, two more than the limit.
    QStringList codes = UnitedStatesStates::fiftyStates().keys();
    codes.removeAll("CA");
    codes += CanadianProvinces::provinces().keys();
    codes = codes.mid(0, 60);
    // Guards the numbers below: with fewer than 11 province codes the list would fall short of 60
    // and the limit might not be tested as meant.
    ASSERT_EQ(codes.size(), 60);
    QList<TransientQso> qsos;
    int n = 0;
    for (const QString& code : codes)
    {
        // Builds a different call for each number, from K6AAA for 0 to K6ACH for 59 (59 / 26 = 2,
        // remainder 7), so no QSO is lost as a dupe.
        qsos << partyQso(QStringLiteral("K6A%1%2").arg(QChar('A' + n / 26)).arg(QChar('A' + n % 26)), 20, "CW", code);
        ++n;
    }
    const ScoredLog scored = score(ca, qsos);
    EXPECT_EQ(scored.multipliers.value("Region"), 58);
    // 60 CW QSOs at 3 points are 180, times 58 regions is 10440. With no limit it would be 180 x
    // 60 = 10800.
    EXPECT_EQ(scored.total, 180u * 58u);
}

TEST_F(DefinitionsTest, ColoradoInsidePointsKindsAndCategoryBand)
{
    // A DX QSO is worth twice as much as one with a state, province or county: 4 against 2 on CW
    // and 2 against 1 on SSB. Counties keep their own code as the region, and the multiplier key
    // MASSB joins region and mode without a band, so MA counts again in another mode but not on
    // another band.
    auto co = make("ColoradoQsoPartyInColorado", "Colorado QSO Party In Colorado", "W0XYZ");
    checkRows(*co, {
                       {qso("DL1ABC", 20, "SSB").info("DL"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                       {qso("DL1ABC", 20, "CW").info("DL"), true, {}, {}, 4, {{"Country", "DL"}}},
                       {qso("K1ABC", 20, "SSB").info("MA"), true, {}, {}, 1, {{"Region", "MA"}, {"Country", ""}},
                        {{"Region", "MASSB"}}},
                       {qso("W0ABC", 20, "CW").info("DEN"), true, {}, {}, 2, {{"Region", "DEN"}}},
                       {qso("K3ABC", 20, "CW").info("DC"), true, {}, {}, 2, {{"Region", "DC"}}},
                       {qso("VE3ABC", 20, "CW").info("ON"), true, {}, {}, 2, {{"Region", "ON"}}},
                   });
    // DC has a kind of its own, apart from the states. A Colorado county yields an empty kind,
    // unlike Illinois, whose counties have a named one.
    const QList<std::pair<TransientQso, QString>> kinds{
        {qso("K3ABC").info("DC"), "InfoKindDistrictOfColumbia"}, {qso("K1ABC").info("MA"), "InfoKindState"},
        {qso("VE3ABC").info("ON"), "InfoKindProvince"},          {qso("DL1ABC").info("DL"), "InfoKindCountryCode"},
        {qso("W0ABC").info("DEN"), QString()},
    };
    for (const auto& [q, kind] : kinds)
        EXPECT_EQ(co->infoKind(q), kind) << q.receivedExchange.info().toStdString();

    // A single-band entry: another band is refused; "Three Bands" is no single band.
    struct Band {
        const char* category;
        int band;
        qint64 points;
    };
    // With 20m entered, a 40 m QSO gives -1, which marks a refused QSO, not one worth zero. The
    // other two categories let the same QSO score its usual 2.
    for (const Band& b : {Band{"20m", 40, -1}, Band{"20m", 20, 2}, Band{"Three Bands", 40, 2}, Band{"All", 40, 2}}) {
        SCOPED_TRACE(b.category);
        // The rules object was made before this loop and is not made again, so the expected change
        // in points depends on the rules reading the category from the log at each call.
        log.band = b.category;
        EXPECT_EQ(co->qsoPoints(qso("K1ABC", b.band, "CW").info("MA")), b.points);
    }
}

// ---- Great Lakes -------------------------------------------------------------------------

TEST_F(DefinitionsTest, GreatLakesOwnStateCodesPointsAndDupeKeys)
{
    auto mi = make("MichiganQsoPartyInMichigan", "Michigan QSO Party In Michigan", "W8XYZ");
    auto mn = make("MinnesotaQsoPartyInMinnesota", "Minnesota QSO Party In Minnesota", "W0XYZ");
    auto oh = make("OhioQsoPartyInOhio", "Ohio QSO Party In Ohio", "W8XYZ");
    // Set before the Wisconsin rules are made, because the sent county becomes part of the dupe
    // keys compared further down.
    log.sentInfo = "MIL";
    auto wi = make("WisconsinQsoPartyInWisconsin", "Wisconsin QSO Party In Wisconsin", "W9XYZ");
    auto wiOut = make("WisconsinQsoPartyOutsideWisconsin", "Wisconson QSO Party Outside Wisconsin", "W1XYZ");

    // The own state's code: a region code where the party keeps it, else the two-letter error.
    for (const auto& [rules, info] : {std::pair{mi, "MI"}, std::pair{mn, "MN"}}) {
        SCOPED_TRACE(info);
        QLError error;
        // Called directly so that the error can be seen. This text has no full stop at its end,
        // while the similar one from infoIsValid has one; the two are separate strings and are
        // compared exactly.
        EXPECT_TRUE(rules->regionMultiplierCode(qso("K8ABC").info(info), &error).isNull());
        EXPECT_EQ(error.description, QStringLiteral("Invalid info %1:").arg(QLatin1String(info)));
        EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a 2-character state or province code"));
    }
    // Ohio and Wisconsin keep the code of their own state as a region, where Michigan and
    // Minnesota refuse theirs. The Michigan county below gives its own code, so counties count one
    // by one there.
    EXPECT_EQ(regionOf(*oh, qso("K8ABC").info("OH")), QStringLiteral("OH"));
    EXPECT_EQ(regionOf(*wi, qso("K9ABC").info("WI")), QStringLiteral("WI"));
    EXPECT_EQ(regionOf(*mi, qso("K8ABC").info("ALCO")), QStringLiteral("ALCO"));

    // Under the fixture's starting category FSK has no points in Michigan. The lines that follow
    // open the category to FSK to show that being viable and having points are decided apart.
    EXPECT_EQ(mi->qsoPoints(qso("K8ABC", 20, "FSK").info("ALCO")), -1);
    log.categoryMode = "Other";
    log.modeNames = {"CW", "SSB", "FSK"};
    EXPECT_TRUE(mi->maybeViable(qso("K8ABC", 20, "FSK").info("ALCO")));
    EXPECT_EQ(mi->qsoPoints(qso("K8ABC", 20, "FSK").info("ALCO")), -1) << "viable, but FSK has no points";
    // Put back because the rules look at the log's category when they are asked, so the later
    // checks would otherwise run under Other.
    log.categoryMode = "Mixed";

    // Minnesota: each phone and each digital mode apart. Wisconsin: digital with CW, phone apart.
    struct Dupe {
        std::shared_ptr<ContestRulesBase> rules;
        const char* first;
        const char* second;
        bool same;
    };
    // Wisconsin has two groups: CW with Data, and SSB with FM. A CW QSO followed by a Data QSO
    // with the same station is therefore a dupe there, both inside and outside the state, while
    // Minnesota keeps SSB and FM apart and FSK and PSK too.
    for (const Dupe& d : {Dupe{mn, "SSB", "FM", false}, Dupe{mn, "FSK", "PSK", false}, Dupe{mn, "CW", "CW", true},
                          Dupe{wi, "CW", "Data", true}, Dupe{wi, "CW", "SSB", false}, Dupe{wi, "SSB", "FM", true},
                          Dupe{wiOut, "Data", "CW", true}}) {
        // The first part must be a std::string, since two C strings can't be joined with a plus
        // sign.
        SCOPED_TRACE(std::string(d.first) + " then " + d.second);
        // Both keys are built from the same call, band and information, so a difference between
        // them can come only from the mode.
        const QString a = d.rules->qsoHash(qso("K9ABC", 20, d.first).info("DAN"));
        const QString b = d.rules->qsoHash(qso("K9ABC", 20, d.second).info("DAN"));
        EXPECT_EQ(a == b, d.same) << a.toStdString() << " " << b.toStdString();
    }
    // The key is made from the mode, never from the received text.
    EXPECT_EQ(wi->qsoHash(qso("K9ABC", 20, "Data").info("DAN")), QStringLiteral("K9ABC#20CWMIL_DAN"));
    // The key is made of call, band, mode group, sent information and received information.
    // Receiving the word Digital must leave an SSB QSO in the Phone group, and the word appears
    // only in the last part of the key.
    EXPECT_EQ(wi->qsoHash(qso("K9ABC", 20, "SSB").info("Digital")), QStringLiteral("K9ABC#20PhoneMIL_Digital"));
    // The /M is dropped from the call in the key. A mobile is still told apart when it moves,
    // because the received county is part of the key.
    EXPECT_EQ(wi->qsoHash(qso("K9ABC/M", 20, "CW").info("Digital")), QStringLiteral("K9ABC#20CWMIL_Digital"));
    // Michigan, Minnesota and Ohio count every DX country together as one multiplier.
    const QList<TransientQso> dx{partyQso("DL1ABC", 20, "CW", "DX"), partyQso("F1ABC", 20, "CW", "DX"),
                                 partyQso("JA1ABC", 40, "CW", "DX")};
    for (const auto& [cls, contest] : {std::pair{"MichiganQsoPartyInMichigan", "Michigan QSO Party In Michigan"},
                                       std::pair{"MinnesotaQsoPartyInMinnesota", "Minnesota QSO Party In Minnesota"},
                                       std::pair{"OhioQsoPartyInOhio", "Ohio QSO Party In Ohio"}}) {
        SCOPED_TRACE(cls);
        // The same three DX stations are scored under fresh rules for each party. Two bands and
        // three countries still give a single country multiplier.
        auto rules = make(QString::fromUtf8(cls), QString::fromUtf8(contest), QStringLiteral("W8XYZ"));
        EXPECT_EQ(score(rules, dx).multipliers.value("Country"), 1);
    }
    // In Wisconsin a DX QSO earns its points but is neither a region nor a country multiplier, so
    // it raises the total only through the multipliers of other QSOs.
    EXPECT_EQ(wi->qsoPoints(qso("DL1ABC", 40, "CW").info("DX")), 2);
    EXPECT_FALSE(wi->couldBeRegionMultiplier(qso("DL1ABC", 40, "CW").info("DX")));
    EXPECT_FALSE(wi->couldBeCountryMultiplier(qso("DL1ABC", 40, "CW").info("DX")));
}

// ---- Plains ------------------------------------------------------------------------------

TEST_F(WestToMidwestPartyTest, PlainsBonusStationsAndCountyActivation)
{
    // Checks bonus points on their own, without multipliers or power. Inside and outside rules are
    // both made for Missouri, since its bonus must be the same on either side.
    auto moIn = make("MissouriQsoPartyInMissouri", "Missouri QSO Party In Missouri", "W0XYZ");
    auto moOut = make("MissouriQsoPartyOutsideMissouri", "Missouri QSO Party Outside Missouri", "W1XYZ");
    // Ten QSOs with one bonus station, on five bands in two modes. Together they add 100, not 100
    // each.
    QList<TransientQso> tenWithTheFirst;
    for (int band : {80, 40, 20, 15, 10})
        for (const char* mode : {"CW", "SSB"})
            tenWithTheFirst << partyQso("K0AAA", band, mode, "ADR");
    for (const auto& rules : {moIn, moOut}) {
        // Missouri gives 100 even for an empty log. The first station's ten QSOs raise that to 200
        // and a QSO with the second station to 300. A call in lower case matches no station and
        // leaves the flat 100.
        EXPECT_EQ(bonusOf(*rules, {}), 100);
        EXPECT_EQ(bonusOf(*rules, tenWithTheFirst), 200);
        EXPECT_EQ(bonusOf(*rules, tenWithTheFirst + QList<TransientQso>{partyQso("K0BBB", 20, "CW", "AND")}), 300);
        EXPECT_EQ(bonusOf(*rules, {partyQso("k0aaa", 20, "CW", "ADR")}), 100) << "the call as logged, exactly";
    }

    auto ne = make("NebraskaQsoPartyOutsideNebraska", "Nebraska QSO Party Outside Nebraska", "W1XYZ");
    // Three QSOs with K0NEA give 100 once. K0NEB earns 50 with a single QSO, so the whole list of
    // seven stations comes to 100 + 6 x 50 = 400.
    EXPECT_EQ(bonusOf(*ne, {partyQso("K0NEA", 80, "CW", "ADMS"), partyQso("K0NEA", 40, "CW", "ADMS"),
                            partyQso("K0NEA", 20, "CW", "ADMS")}),
              100);
    EXPECT_EQ(bonusOf(*ne, {partyQso("K0NEB", 20, "CW", "ADMS")}), 50);
    EXPECT_EQ(bonusOf(*ne, nebraskaQsos()), 400);

    auto sd = make("SouthDakotaQsoPartyOutsideSouthDakota", "South Dakota QSO Party Outside South Dakota", "W1XYZ");
    // Working the station on a second band adds nothing: South Dakota pays 100 once. Unlike
    // Missouri, it gives nothing for an empty log.
    EXPECT_EQ(bonusOf(*sd, {partyQso("K0SDA", 20, "CW", "AURO"), partyQso("K0SDA", 40, "CW", "AURO")}), 100);
    EXPECT_EQ(bonusOf(*sd, {}), 0);

    // Oklahoma: 500 for each county sent from in 10 QSOs or more.
    auto ok = make("OklahomaQsoPartyInOklahoma", "Oklahoma QSO Party In Oklahome", "W5XYZ");
    // Builds n QSOs sent from one county, with calls counted up from W5CA. Joined lists repeat the
    // same calls on the same band and mode; they still add up, because bonusOf passes them all on
    // unfiltered. The letters suffice for n up to 26.
    auto sentFrom = [](const QString& county, int n) {
        QList<TransientQso> qsos;
        for (int i = 0; i < n; ++i)
            qsos << partyQso(QStringLiteral("W5C%1").arg(QChar('A' + i)), 20, "CW", "TX", county);
        return qsos;
    };
    // Nine and ten QSOs stand on either side of the threshold. Each county is judged alone, so two
    // counties with ten each give 1000, while an unknown code gives nothing however often it was
    // sent.
    EXPECT_EQ(bonusOf(*ok, sentFrom("OKL", 9)), 0);
    EXPECT_EQ(bonusOf(*ok, sentFrom("OKL", 10)), 500);
    EXPECT_EQ(bonusOf(*ok, sentFrom("OKL", 10) + sentFrom("TUL", 10)), 1000);
    EXPECT_EQ(bonusOf(*ok, sentFrom("XYZ", 12)), 0);
    EXPECT_EQ(bonusOf(*ok, sentFrom("okl", 12)), 0) << "the county as sent, exactly";
    // A county's QSOs count together however the station moved between them.
    EXPECT_EQ(bonusOf(*ok, sentFrom("OKL", 5) + sentFrom("TUL", 3) + sentFrom("OKL", 5)), 500);
    // OKL reaches only 4 + 5 = 9 here and TUL reaches 10, so a single 500 is due. Counting all 19
    // QSOs together, or restarting at each move, would be told apart by this case and the one
    // above.
    EXPECT_EQ(bonusOf(*ok, sentFrom("OKL", 4) + sentFrom("TUL", 10) + sentFrom("OKL", 5)), 500);

    // Without the operator's file the bonus stations are nobody's.
    withoutTheOperatorsFile();
    // New rules after the file is gone. The ten QSOs that gave 200 before now leave just the flat
    // 100.
    auto shipped = make("MissouriQsoPartyInMissouri", "Missouri QSO Party In Missouri", "W0XYZ");
    EXPECT_EQ(bonusOf(*shipped, tenWithTheFirst), 100);
}

// Compares points between the outside and inside classes, which don't accept the same modes: FM is
// worth 2 outside Oklahoma and is refused inside it.
TEST_F(DefinitionsTest, PlainsPointsAndDxMultipliers)
{
    // The log's modes follow the rules made last: the outside class first.
    auto okOut = make("OklahomaQsoPartyOutsideOklahoma", "Oklahoma QSO Party Outside Oklahoma", "W1XYZ");
    checkRows(*okOut, {
                          {qso("K5ABC", 20, "FM").info("OKL"), true, {}, {}, 2},
                          {qso("K5ABC", 20, "CW").info("OKL"), true, {}, {}, 3},
                          {qso("K5ABC", 20, "PSK").info("OKL"), true, {}, {}, 3},
                          {qso("K5ABC", 20, "SSB").info("OKL"), true, {}, {}, 2},
                      });
    auto okIn = make("OklahomaQsoPartyInOklahoma", "Oklahoma QSO Party In Oklahome", "W5XYZ");
    // Oklahoma keeps its own state's code as a region beside the county codes, so OK and OKL are
    // different multipliers. FM is refused with -1 and without an error text.
    checkRows(*okIn, {
                         {qso("K5ABC", 20, "FM").info("OKL"), false, {}, {}, -1},
                         {qso("K5ABC", 20, "PSK").info("OKL"), true, {}, {}, 3, {{"Region", "OKL"}}},
                         {qso("K5ABC", 20, "CW").info("OK"), true, {}, {}, 3, {{"Region", "OK"}}},
                         {qso("DL1ABC", 20, "CW").info("DL"), true, {}, {}, 3, {{"Region", ""}, {"Country", "DL"}}},
                     });
    EXPECT_EQ(okIn->infoKind(qso("DL1ABC").info("DL")), QStringLiteral("InfoKindCountryCode"));
    // Every DX country of Oklahoma counts; Missouri's count as one.
    const QList<TransientQso> dx{partyQso("DL1ABC", 20, "CW", "DL"), partyQso("F1ABC", 20, "CW", "F"),
                                 partyQso("JA1ABC", 20, "CW", "JA")};
    // The same three countries go through both parties, so the difference between 3 and 1 comes
    // from the rules and not from the log.
    EXPECT_EQ(score(okIn, dx).multipliers.value("Country"), 3);
    auto moIn = make("MissouriQsoPartyInMissouri", "Missouri QSO Party In Missouri", "W0XYZ");
    EXPECT_EQ(score(moIn, dx).multipliers.value("Country"), 1);

    auto nd = make("NorthDakotaQsoPartyOutsideNorthDakota", "North Dakota QSO Party Outside North Dakota", "W1XYZ");
    for (const char* mode : {"CW", "SSB", "FSK", "PSK", "Data"})
        EXPECT_EQ(nd->qsoPoints(qso("K0ABC", 20, mode).info("ADM")), 1) << mode;
    auto sd = make("SouthDakotaQsoPartyOutsideSouthDakota", "South Dakota QSO Party Outside South Dakota", "W1XYZ");
    // QList compares element by element, so the order of the bands is checked as well as which
    // bands are present.
    EXPECT_EQ(sd->contestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10, 6, 2, 222, 70}));
}

// ---- South-central -----------------------------------------------------------------------

TEST_F(WestToMidwestPartyTest, KentuckyOtherMultipliersAndBonus)
{
    // Must be set before the rules are used, as FRA appears inside the keys of the Other
    // multipliers below.
    log.sentInfo = "FRA";
    auto ky = make("KentuckyQsoPartyInKentucky", "Kentucky QSO Party In Kentucky", "W4XYZ");
    // An in-state QSO gives two multipliers, its county and an Other entry whose key holds call,
    // band, mode group and both counties. Another state gives only its region, and DX gives
    // neither. FSK is accepted as digital, but PSK is refused.
    checkRows(*ky, {
                       {qso("K4ABC", 20, "FSK").info("ADA"), true, {}, {}, 2,
                        {{"Region", "ADA"}, {"Other", "K4ABC#20DigitalFRA_ADA"}}},
                       {qso("K4ABC", 20, "PSK").info("ADA"), false, {}, {}, -1},
                       {qso("W1ABC", 20, "SSB").info("MA"), true, {}, {}, 1, {{"Region", "MA"}, {"Other", ""}}},
                       {qso("DL1ABC", 20, "CW").info("DX"), true, {}, {}, 2, {{"Region", ""}, {"Other", ""}}},
                   });
    // One mobile from two counties: two entries; a repeat, another state and DX add none.
    for (const TransientQso& q : QList<TransientQso>{qso("K4ABC/M").info("ADA"), qso("K4ABC/M").info("ALL"),
                                                     qso("K4ABC/M").info("ALL"), qso("W1ABC").info("MA"),
                                                     qso("DL1ABC").info("DX")})
        ky->updateOtherMultipliers(q);
    // Stops the test here if the count is wrong, because the next line follows a pointer that
    // would be missing. The county is part of the key, so the mobile gives one entry for ADA and
    // one for ALL, and the repeat from ALL falls on the same key.
    ASSERT_EQ(ky->otherMultipliers()->size(), 2);
    // The key drops the /M, but the entry keeps the call as it was logged.
    EXPECT_EQ(ky->otherMultipliers()->value("K4ABC#20CWFRA_ALL")->name, QStringLiteral("K4ABC/M"));
    ky->resetOtherMultipliers();
    EXPECT_TRUE(ky->otherMultipliers()->isEmpty());

    auto kyOut = make("KentuckyQsoPartyOutsideKentucky", "Kentucky QSO Party Outside Kentucky", "W1XYZ");
    // Shared by the inside and outside checks and used again after the file is removed, so all
    // three results speak of the same two QSOs.
    const QList<TransientQso> two{partyQso("K4KYA", 20, "CW", "ADA"), partyQso("K4KYA", 40, "CW", "ADA")};
    EXPECT_EQ(bonusOf(*kyOut, {}), 100);
    // Kentucky pays for each QSO with its station: 100 + 2 x 100 = 300. Louisiana below pays 100
    // once for three QSOs, and Arkansas pays 200 for each, so three make 600.
    EXPECT_EQ(bonusOf(*kyOut, two), 300);
    EXPECT_EQ(bonusOf(*ky, two), 300);

    auto laIn = make("LouisianaQsoPartyInLouisiana", "Louisiana QSO Party In Louisiana", "W5XYZ");
    EXPECT_EQ(bonusOf(*laIn, {partyQso("W5LAA", 20, "CW", "ACAD"), partyQso("W5LAA", 40, "CW", "ACAD"),
                              partyQso("W5LAA", 80, "CW", "ACAD")}),
              100);
    auto ar = make("ArkansasQsoPartyOutsideArkansas", "Arkansas QSO Party Outside Arkansas", "W1XYZ");
    EXPECT_EQ(bonusOf(*ar, {partyQso("W5ARA", 20, "CW", "ARK"), partyQso("W5ARA", 40, "PSK", "ARK"),
                            partyQso("W5ARA", 80, "Data", "ARK")}),
              600);

    withoutTheOperatorsFile();
    auto shipped = make("KentuckyQsoPartyOutsideKentucky", "Kentucky QSO Party Outside Kentucky", "W1XYZ");
    // Without the operator's file K4KYA is an ordinary station, and only the 100 that an empty log
    // also earns is left.
    EXPECT_EQ(bonusOf(*shipped, two), 100);
}

TEST_F(DefinitionsTest, LouisianaAndArkansasRegionsAndPoints)
{
    // LA is refused as a region because stations in the state send a parish code such as ACAD. The
    // region code is null and the reason is in the error.
    auto la = make("LouisianaQsoPartyInLouisiana", "Louisiana QSO Party In Louisiana", "W5XYZ");
    QLError error;
    EXPECT_TRUE(la->regionMultiplierCode(qso("K5ABC").info("LA"), &error).isNull());
    EXPECT_EQ(error.description, QStringLiteral("Invalid info LA:"));
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a 2-character state or province code"));
    // Keys carry band and mode, so ACAD on 20 m counts once on CW and again on SSB. The DX station
    // sends only DX, and its country DL is found from the call.
    checkRows(*la, {
                       {qso("K5ABC", 20, "CW").info("ACAD"), true, {}, {}, 4, {{"Region", "ACAD"}}, {{"Region", "ACAD20CW"}}},
                       {qso("K5ABC", 20, "SSB").info("ACAD"), true, {}, {}, 2, {}, {{"Region", "ACAD20SSB"}}},
                       {qso("DL1ABC", 40, "FSK").info("DX"), true, {}, {}, 4, {{"Country", "DL"}}, {{"Country", "DL_40FSK"}}},
                   });
    auto ar = make("ArkansasQsoPartyOutsideArkansas", "Arkansas QSO Party Outside Arkansas", "W1XYZ");
    // Points don't depend on the mode here, which leaves the bonus station as the larger part of
    // the Arkansas fixture log: 3 points and 600 bonus.
    for (const char* mode : {"CW", "SSB", "FSK", "PSK", "Data"})
        EXPECT_EQ(ar->qsoPoints(qso("K5ABC", 20, mode).info("ARK")), 1) << mode;
}

// ---- Midwestern --------------------------------------------------------------------------

TEST_F(DefinitionsTest, MidwesternRegionsPointsAndKinds)
{
    // Indiana's county codes begin with IN, but IN alone gives no region.
    auto in = make("IndianaQsoPartyInIndiana", "Indiana QSO Party In Indiana", "W9XYZ");
    QLError error;
    EXPECT_TRUE(in->regionMultiplierCode(qso("K9ABC").info("IN"), &error).isNull());
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a 2-character state or province code"));
    // The key INADACW has no band in it, so a county counts once per mode however many bands it is
    // worked on. FSK is not a mode of this party and gives -1.
    checkRows(*in, {
                       {qso("K9ABC", 20, "CW").info("INADA"), true, {}, {}, 2, {{"Region", "INADA"}}, {{"Region", "INADACW"}}},
                       {qso("K9ABC", 20, "SSB").info("INADA"), true, {}, {}, 1, {}, {{"Region", "INADASSB"}}},
                       {qso("K9ABC", 20, "FSK").info("INADA"), false, {}, {}, -1},
                   });
    EXPECT_EQ(score(in, {partyQso("K9ABC", 20, "CW", "INADA"), partyQso("K9ABC", 20, "SSB", "INADA")})
                  .multipliers.value("Region"),
              2);

    auto ia = make("IowaQsoPartyInIowa", "Iowa QSO Party In Iowa", "W0XYZ");
    // The explicit type on both values lets them form one initializer list that matches the loop
    // variable.
    for (quint64 hz : {quint64(222100000), quint64(1296100000)}) {
        // Given by frequency instead of band, so the test also covers the step from a frequency to
        // a band that Iowa lists. A frequency whose band is missing from that list would fail the
        // first check.
        const TransientQso q = ContestKit::QsoBuilder("K0ABC").frequency(hz).mode("CW").info("ADM");
        EXPECT_TRUE(ia->contestBands().contains(q.band())) << hz;
        EXPECT_EQ(ia->qsoPoints(q), 2) << hz;
    }
    auto ks = make("KansasQsoPartyInKansas", "Kansas QSO Party In Kansas", "W0XYZ");
    EXPECT_EQ(ks->qsoPoints(qso("K0ABC", 20, "SSB").info("ALL")), 2);
    EXPECT_EQ(ks->qsoPoints(qso("K0ABC", 20, "CW").info("ALL")), 3);
    // Kansas gives a null code for its own state, as Indiana does, whereas Illinois below keeps IL
    // as a region.
    EXPECT_TRUE(ks->regionMultiplierCode(qso("K0ABC").info("KS")).isNull());

    auto il = make("IllinoisQsoPartyInIllinois", "Illinois QSO Party In Illinois", "W9XYZ");
    EXPECT_EQ(regionOf(*il, qso("K9ABC").info("IL")), QStringLiteral("IL"));
    // The same DX call has a different kind in the two parties: Illinois expects a country code,
    // Indiana the word DX.
    EXPECT_EQ(il->infoKind(qso("DL1ABC").info("DL")), QStringLiteral("InfoKindCountryCode"));
    EXPECT_EQ(in->infoKind(qso("DL1ABC").info("DX")), QStringLiteral("InfoKindDX"));
    EXPECT_EQ(il->infoKind(qso("K9ABC").info("ADAM")), QStringLiteral("InfoKindIllinoisCounty"));
}

// ---- Scored fixture logs -----------------------------------------------------------------

TEST_F(WestToMidwestPartyTest, FixtureLogsScore)
{
    // SetUp copies the shipped file without checking that it could be read, so an unreadable file
    // would become an empty one in the resource folder. This check makes that visible.
    ASSERT_FALSE(shippedBonusFile().isEmpty());
    scoreEveryLog();
}

TEST_F(WestToMidwestPartyTest, FixtureLogsScoreOverTheSharedCountryFile)
{
    // The shared file lies outside the test's own data, so a machine without it skips the test
    // instead of failing.
    if (!QFile::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "the shared cty.dat is not on this machine";
    // Not handed to scoreEveryLog, so it must be created before the call and is kept alive until
    // the logs are scored. The expected numbers are the same as with the kit's own countries.
    KitCountries shared(KitCountries::sharedCtyPath());
    ASSERT_TRUE(shared.loaded());
    scoreEveryLog();
}

// ---- Cabrillo ----------------------------------------------------------------------------

TEST_F(DefinitionsTest, WestToMidwestGoldenLines)
{
    // Set explicitly so that the expected lines don't depend on a stored preference.
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    // UTC is given on purpose: the times in the expected lines are those entered here, and a local
    // time could shift the hour or even the date.
    auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    };
    // Makes new rules for each line and uses the QSO's sent call as the station's own call, so the
    // header call and the rules agree.
    auto line = [&](const char* cls, const char* contest, const TransientQso& q) {
        auto rules = make(QString::fromUtf8(cls), QString::fromUtf8(contest), q.sentExchange.call());
        QString text;
        rules->appendCabrillo(text, q);
        return text;
    };
    const auto california = ContestKit::QsoBuilder("K1ABC").frequency(14025000).mode("CW").at(at(10, 3, 16, 0))
                                .sentCall("N6XYZ").sent(Exchange::Serial, "7").sent(Exchange::Info, "LANG")
                                .serial("12").info("MA");
    // Serial numbers are filled with zeros to four digits, 7 becoming 0007, and the information is
    // padded to four columns, so MA is followed by two spaces.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-10-03 1600 N6XYZ         0007 LANG K1ABC         0012 MA  \n"),
                  line("CaliforniaQsoPartyInCalifornia", "California QSO Party In California", california));
    const auto californiaLong = ContestKit::QsoBuilder("K1ABC").frequency(14025000).mode("CW").at(at(10, 3, 16, 1))
                                    .sentCall("N6XYZ").sent(Exchange::Serial, "12345").sent(Exchange::Info, "LANG")
                                    .serial("7").info("MA");
    // A five-digit serial is kept whole and pushes the rest of the line one column to the right;
    // cutting it would change the number that was sent.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-10-03 1601 N6XYZ         12345 LANG K1ABC         0007 MA  \n"),
                  line("CaliforniaQsoPartyOutsideCalifornia", "California QSO Party Outside California", californiaLong));
    // Not const, since the loop over the names below sets a new received name on this same
    // builder.
    auto colorado = ContestKit::QsoBuilder("K1ABC").frequency(14025000).mode("CW").at(at(9, 12, 18, 0)).sentCall("W0XYZ")
                        .sent(Exchange::Name, "BOB").sent(Exchange::Info, "DEN").received(Exchange::Name, "JOHN").info("MA");
    const QString coloradoLine =
        QStringLiteral("QSO: 14025 CW 2026-09-12 1800 W0XYZ      BOB        DEN K1ABC      JOHN       MA \n");
    EXPECT_GOLDEN(coloradoLine, line("ColoradoQsoPartyInColorado", "Colorado QSO Party In Colorado", colorado));
    // The Minnesota line is compared with the same string, so the two parties share one layout.
    // Its space before the line break is part of the expected text, while the Wisconsin line ends
    // right after the information.
    EXPECT_GOLDEN(coloradoLine, line("MinnesotaQsoPartyOutsideMinnesota", "Minnesota QSO Party Outside Minnesota", colorado));
    const auto wisconsin = ContestKit::QsoBuilder("K1ABC").frequency(14025000).mode("CW").at(at(4, 5, 14, 0))
                               .sentCall("W9XYZ").sent(Exchange::Info, "MIL").info("MA");
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-04-05 1400 W9XYZ         MIL K1ABC         MA\n"),
                  line("WisconsinQsoPartyInWisconsin", "Wisconsin QSO Party In Wisconsin", wisconsin));

    // A long received name is cut to its ten columns; a tab or a line break in it stays on the
    // line.
    struct Name {
        const char* name;
        const char* expected;
    };
    // The first name is cut from 14 characters to 10. In the second the tab becomes a space and
    // the result is filled up to 10. In the third both line breaks become spaces, which makes
    // exactly 10.
    for (const Name& n : {Name{"BARTHOLOMEW JR", "BARTHOLOME"}, Name{"JO\tHN", "JO HN     "}, Name{"JO\nHN\nQSO:", "JO HN QSO:"}}) {
        SCOPED_TRACE(n.name);
        for (const auto& [cls, contest] : {std::pair{"ColoradoQsoPartyOutsideColorado", "Colorado QSO Party Outside Colorado"},
                                           std::pair{"MinnesotaQsoPartyInMinnesota", "Minnesota QSO Party In Minnesota"}}) {
            const QString text = line(cls, contest, colorado.received(Exchange::Name, QString::fromUtf8(n.name)));
            // The one line break allowed is the one that ends the line. A second would split the
            // QSO, and the rest of the name would read as a QSO line of its own.
            EXPECT_EQ(text.count('\n'), 1) << text.toStdString();
            EXPECT_EQ(text.count('\t'), 0) << text.toStdString();
            EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-09-12 1800 W0XYZ      BOB        DEN K1ABC      %1 MA \n")
                              .arg(QString::fromUtf8(n.expected)),
                          text);
        }
    }
    for (const auto& [cls, contest] : {std::pair{"CaliforniaQsoPartyInCalifornia", "California QSO Party In California"},
                                       std::pair{"WisconsinQsoPartyOutsideWisconsin", "Wisconson QSO Party Outside Wisconsin"}}) {
        SCOPED_TRACE(cls);
        // Works on a copy, as the California QSO is const. The information holds a line break
        // followed by the start of a QSO line, and it must still come out as one line.
        const QString text = line(cls, contest, ContestKit::QsoBuilder(california).info("MA\r\nQSO: 1"));
        EXPECT_EQ(text.count('\n'), 1) << text.toStdString();
    }
}

// The catalogue keeps its own spellings: they make the rules, the correct spellings make none.
TEST_F(DefinitionsTest, CatalogueSpellingsOfOklahomaAndWisconsin)
{
    // Called for its effect and not for its result, so that the catalogue exists before names are
    // looked up in it.
    ContestInformation::sharedContestInformation();
    struct Name {
        const char* name;
        const char* cls; // null: not in the catalogue
    };
    // The two names with a class are the keys as the catalogue spells them. Correcting one there
    // without changing the callers would leave them without rules, since the lookup needs the
    // exact text.
    for (const Name& n : {Name{"Oklahoma QSO Party In Oklahome", "OklahomaQsoPartyInOklahoma"},
                          Name{"Wisconson QSO Party Outside Wisconsin", "WisconsinQsoPartyOutsideWisconsin"},
                          Name{"Oklahoma QSO Party In Oklahoma", nullptr},
                          Name{"Wisconsin QSO Party Outside Wisconsin", nullptr}}) {
        SCOPED_TRACE(n.name);
        const auto cls = ContestInformation::rulesClassForContestName(QString::fromUtf8(n.name));
        if (!n.cls) {
            // The name lookup and the making of rules are both tried, so they can't disagree on
            // which names are known.
            EXPECT_FALSE(cls);
            EXPECT_FALSE(LogContestRules::fromCatalogue(&log, QString::fromUtf8(n.name)));
            continue;
        }
        // Must stop the test on failure, because the next line reads the class name through the
        // result.
        ASSERT_TRUE(cls);
        EXPECT_EQ(cls->className, QString::fromUtf8(n.cls));
        EXPECT_TRUE(LogContestRules::fromCatalogue(&log, QString::fromUtf8(n.name)));
    }
}

// The chooser lists every party under its group, as its rules are built.
TEST_F(DefinitionsTest, ChooserListsThePartiesUnderTheirGroups)
{
    ContestInformation::sharedContestInformation();
    ContestChooserController chooser;
    // Called by hand because the test shows no window, and done before the menu groups are read.
    chooser.windowDidLoad();
    const QList<PartySettingsRow> rows = westToMidwestPartyRows();
    // A row added to or dropped from the settings table has to be matched here, so a party can't
    // drop out of the loop unnoticed.
    ASSERT_EQ(rows.size(), 36);
    for (const PartySettingsRow& row : rows) {
        SCOPED_TRACE(row.contestName.toStdString());
        EXPECT_TRUE(ContestChooserController::rulesAreBuilt(row.contestName));
        // Collects every group that holds the contest, not just the first. A party listed nowhere,
        // under the wrong group or under two groups then differs from the single expected title.
        QStringList groups;
        for (const auto& group : chooser.menuGroups())
            if (group.contestNames.contains(row.contestName))
                groups << group.title;
        EXPECT_EQ(groups, QStringList{row.group});
    }
}
