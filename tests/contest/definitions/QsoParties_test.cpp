/*
 * Exercises QSO party contest rules from the base classes up to whole scored logs and finished
 * Cabrillo lines. A test builds a rules object from a class name, contest name and own call, then
 * feeds it built QSOs and compares information kinds, refusals, points, multiplier codes and
 * duplicate keys with written-out expectations. Most rules depend on the fixture's log, so its
 * sent information, power and rover calls are set before the rules are made. The scored-log
 * fixture also writes the bonus station files first, because a rules object keeps the bonus calls
 * it was made with. Two tests run threads against a single rules object to check lazy creation and
 * reads during changes.
 */
#include "DefinitionsFixture.h"

#include <algorithm>
#include <atomic>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <thread>

#include "contest/definitions/GenericQsoParties.h"
#include "contest/definitions/NewEnglandSeventhAreaQsoParties.h"
#include "contest/definitions/QsoPartyBases.h"
#include "contest/definitions/SoutheasternQsoParties.h"
#include "contest/definitions/VirginiaQsoParty.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

using namespace ContestKit;

namespace {

// An inside party that keeps every hook of the inside base: Florida's counties, states and
// provinces as region multipliers.
class PlainInsideParty : public QsoPartyInside {
    QL_RULES_CLASS(PlainInsideParty)
protected:
    using QsoPartyInside::QsoPartyInside;
    // The base runs first, so whatever it sets cannot overwrite the values below.
    void initialize() override
    {
        QsoPartyInside::initialize();
        setStateCode(QStringLiteral("FL"));
        setStateName(QStringLiteral("Florida"));
        setCountyInfoKind(QStringLiteral("InfoKindFLCounty"));
        setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::floridaCounties()));
        // The joined table holds states and provinces but no counties. That is why ALC is a valid
        // county for the information kind and still gets a null region code in the tests below.
        setRegionMultipliers(
            DefinitionSupport::joinedTables({&UnitedStatesStates::fiftyStates(), &CanadianProvinces::provinces()}));
    }
    // Does not call the base version, which logs a warning that it must be overridden. The list
    // has to contain 20, the band a test QSO gets when none is named.
    void configureEvents() override { setContestBands({40, 20}); }
};

// The same without its own configureEvents.
class ForgetfulInsideParty : public QsoPartyInside {
    QL_RULES_CLASS(ForgetfulInsideParty)
protected:
    using QsoPartyInside::QsoPartyInside;
};

// An outside party of a state and a province.
class TwoRegionOutsideParty : public QsoPartyOutside {
    QL_RULES_CLASS(TwoRegionOutsideParty)
protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override
    {
        QsoPartyOutside::initialize();
        // One state and one province, so that both ways of matching a region code are exercised:
        // NH can only match as a state and ON only as a province.
        setRegionCodes({QStringLiteral("NH"), QStringLiteral("ON")});
        setStateName(QStringLiteral("Two Regions"));
        setCountyInfoKind(QStringLiteral("InfoKindNEQPStateCounty"));
        setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::neqpCounties()));
        // Reads back the table set on the line above, so the order of these two calls matters.
        // Counties and region multipliers then share one table.
        setRegionMultipliers(counties());
    }
};

// Collects the program's warnings for the life of the scope.
class WarningCollector {
public:
    // Clears what an earlier collector left and keeps the handler it replaces. The list is static
    // because Qt takes a plain function pointer, and only a lambda without captures converts to
    // one. It follows that two collectors cannot be alive together without mixing their lines. The
    // message type is ignored, so debug output is gathered along with warnings.
    WarningCollector()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            s_lines << text;
        });
    }
    // Puts the earlier handler back, so messages of later tests go where they went before. The
    // collected lines stay readable until the next collector clears them.
    ~WarningCollector() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Returns the error that infoIsValid fills in, and hands its verdict to valid when the caller
// passes a pointer. Accepted information is expected to leave the error's suggestion empty, and so
// is a plain empty exchange, so the verdict has to be checked on its own.
QLError infoError(const ContestRulesBase& rules, const TransientQso& qso, bool* valid = nullptr)
{
    QLError error;
    const bool ok = rules.infoIsValid(qso, &error);
    if (valid)
        *valid = ok;
    return error;
}

} // namespace

// ---- The inside and outside bases --------------------------------------------------------

TEST_F(DefinitionsTest, InsideBaseInfoKindsCodesAndErrors)
{
    auto rules = ContestRulesBase::create<PlainInsideParty>(&log, QStringLiteral("Test QSO Party In Florida"));
    log.rules = rules;
    // The call decides first and the received text second. DL1ABC, VE3ABC and KH6ABC get their
    // kind from the country whatever they send, which is why VE3ABC with the Florida county ALC is
    // still a province and KH6ABC with the unknown XYZ is still a state. For K1ABC the text is
    // looked up: ALC is a county, MA a state, and XYZ gives a null kind.
    const QList<std::pair<TransientQso, QString>> kinds{
        {qso("DL1ABC").info("DL"), "InfoKindDX"},
        {qso("VE3ABC").info("ALC"), "InfoKindProvince"}, // Canada before counties
        {qso("KH6ABC").info("XYZ"), "InfoKindState"},
        {qso("K1ABC").info("ALC"), "InfoKindFLCounty"},
        {qso("K1ABC").info("MA"), "InfoKindState"},
        {qso("K1ABC").info("XYZ"), QString()},
    };
    for (const auto& [q, kind] : kinds)
        EXPECT_EQ(rules->infoKind(q), kind) << q.receivedExchange.call().toStdString();
    // The exchange setting changes only what a DX station is filed under: the same QSO moves from
    // InfoKindDX to InfoKindCountryCode.
    rules->setDxExchange(1);
    EXPECT_EQ(rules->infoKind(qso("DL1ABC").info("DL")), QStringLiteral("InfoKindCountryCode"));
    EXPECT_EQ(rules->possibleInfoKinds(qso("K1ABC")), (QStringList{"InfoKindFLCounty", "InfoKindState"}));

    // Region codes: states and provinces by two letters; counties only when the region table
    // holds them; a DX station is no region candidate (it counts its country).
    QLError error;
    EXPECT_EQ(rules->regionMultiplierCode(qso("K1ABC").info("MA")), QStringLiteral("MA"));
    // A refused code comes back as a null string with the reason in the error. The length of the
    // text picks the suggestion: two letters such as ZZ are taken for a mistyped state or
    // province, while ABCD gets the wording that also mentions county codes.
    EXPECT_TRUE(rules->regionMultiplierCode(qso("K1ABC").info("ZZ"), &error).isNull());
    EXPECT_EQ(error.description, QStringLiteral("Invalid info ZZ:"));
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a 2-character state or province code"));
    EXPECT_EQ(error.code, 1);
    EXPECT_TRUE(rules->regionMultiplierCode(qso("K1ABC").info("ABCD"), &error).isNull());
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a county code or a 2-character state or province code."));
    EXPECT_EQ(error.code, 1);
    EXPECT_TRUE(rules->regionMultiplierCode(qso("K1ABC").info("ALC"), &error).isNull()) << "counties are not regions here";
    EXPECT_TRUE(rules->couldBeRegionMultiplier(qso("K1ABC").info("MA")));
    EXPECT_TRUE(rules->couldBeRegionMultiplier(qso("VE3ABC").info("ON")));
    EXPECT_FALSE(rules->couldBeRegionMultiplier(qso("DL1ABC").info("DX")));

    // The home countries send states and counties; they are not refused QSOs.
    EXPECT_TRUE(rules->maybeViable(qso("K1ABC").info("MA")));
    EXPECT_TRUE(rules->maybeViable(qso("VE3ABC").info("ON")));
    // The base accepts even ZZZZ, which is in none of the tables. Refusing unknown codes is added
    // by party classes such as the Florida and Georgia ones tested further down.
    EXPECT_TRUE(rules->infoIsValid(qso("K1ABC").info("ZZZZ")));
}

TEST_F(DefinitionsTest, InsideBaseWithoutItsOwnEventsSaysSo)
{
    // Must exist before the rules are created, because the warning is logged during creation.
    WarningCollector warnings;
    auto rules = ContestRulesBase::create<ForgetfulInsideParty>(&log, QStringLiteral("Test QSO Party In Nowhere"));
    // The base's configureEvents warns but does not stop creation, so a usable object is still
    // expected. The assertion ends the test here if there is none, since the last line
    // dereferences it.
    ASSERT_TRUE(rules);
    EXPECT_TRUE(WarningCollector::lines().join('\n').contains(QStringLiteral("configureEvents() MUST OVERRIDE")))
        << WarningCollector::lines().join('\n').toStdString();
    EXPECT_TRUE(rules->hasRovers()) << "the base's settings still follow";
}

TEST_F(DefinitionsTest, OutsideBaseWorksOnlyStationsInside)
{
    // The log's rover list alone lets K1ROV through: it sends MA, is not signed as a mobile and is
    // not a Florida call, just like W1ABC, which is refused below.
    log.roverCalls = {"K1ROV"};
    log.workedCalls = {"K1WKD"};
    auto florida = make(QStringLiteral("FloridaQsoPartyOutsideFlorida"), QStringLiteral("Florida QSO Party Outside Florida"),
                        QStringLiteral("W1XYZ"));
    const QString refusal = QStringLiteral("Stations outside Florida may work only stations inside Florida.");
    // A station counts as inside if any one sign says so: the log's rovers, a county as
    // information, a mobile suffix, or the country file. W1ABC with MA has none of them, so it is
    // refused, earns -1 points and has an empty region code. The band is judged as well: ALC would
    // pass on 20 but is refused on 80.
    checkRows(*florida, {
                            {qso("K1ROV").info("MA"), true},                          // a rover of the log
                            {qso("K1WKD").info("ALC"), true},                         // worked, with a county
                            {qso("K1ABC/M").info("MA"), true},                        // a mobile
                            {qso("K1ABC").info("ALC"), true, {}, {}, 2, {{"Region", "ALC"}}}, // a county
                            {qso("W4ABC").info("MA"), true},                          // the country file says Florida
                            {qso("W1ABC").info("MA"), false, "Invalid QSO:", refusal, -1, {{"Region", ""}}},
                            {qso("W1ABC", 80).info("ALC"), false, "Wrong band:"},
                        });
    QLError error;
    florida->maybeViable(qso("W1ABC").info("MA"), &error);
    // Refusing a station leaves the error code at 0, whereas refusing its information sets it to
    // 1, as the county checks below expect.
    EXPECT_EQ(error.code, 0);

    // A party of several regions tries each as a state, then as a province.
    auto two = ContestRulesBase::create<TwoRegionOutsideParty>(&log, QStringLiteral("Two Regions QSO Party Outside"));
    // XX is no code of any table, so only the call can place these stations. VE3ABC is found in ON
    // and passes; VE7ABC and W4ABC lie in neither NH nor ON.
    EXPECT_TRUE(two->maybeViable(qso("VE3ABC").info("XX")));
    EXPECT_FALSE(two->maybeViable(qso("VE7ABC").info("XX")));
    EXPECT_FALSE(two->maybeViable(qso("W4ABC").info("XX")));

    // The exchange history files nothing for a rover.
    TransientQso rover = qso("K1ABC").info("ALC");
    EXPECT_EQ(florida->infoKind(rover), QStringLiteral("InfoKindFLCounty"));
    // The flag alone silences infoKind, although the QSO still carries the valid county ALC. The
    // list of possible kinds does not depend on it and stays the same.
    rover.setIsRover(true);
    EXPECT_TRUE(florida->infoKind(rover).isNull());
    EXPECT_EQ(florida->possibleInfoKinds(rover), QStringList{"InfoKindFLCounty"});
}

// ---- Southeastern ------------------------------------------------------------------------

TEST_F(DefinitionsTest, CountyOrStateCheckOfFloridaAndGeorgia)
{
    auto florida = make(QStringLiteral("FloridaQsoPartyInFlorida"), QStringLiteral("Florida QSO Party In Florida"),
                        QStringLiteral("W4XYZ"));
    auto georgia = make(QStringLiteral("GeorgiaQsoPartyInGeorgia"), QStringLiteral("Georgia QSO Party In Georgia"),
                        QStringLiteral("W4XYZ"));
    // One received exchange with everything expected of it. An empty region stands both for a
    // station that is no region candidate and for a code that was refused.
    struct Case {
        std::shared_ptr<ContestRulesBase> rules;
        TransientQso qso;
        bool valid;
        QString suggestion; // of the refusal ("" none)
        QString region;     // "" no region code
    };
    const QString either = QStringLiteral("Expecting a 2-character state or province code, or a 3-character Florida county code.");
    // A four-character code of the table, the same on every run (a hash's first key is not).
    const QString georgiaCounty = [] {
        QStringList codes = UnitedStatesCounties::georgiaCounties().keys();
        codes.sort();
        const auto it = std::find_if(codes.cbegin(), codes.cend(), [](const QString& c) { return c.size() == 4; });
        return it == codes.cend() ? QString() : *it;
    }();
    // The length of the text selects the suggestion. For Florida, two letters are read as a state,
    // three as a county, and any other length, as in ALCX, gets the combined wording. Georgia
    // counties have four letters, so there it is the three-letter ABC that gets the combined one.
    // The party's own state is refused because a county is wanted, yet a valid county counts as
    // the region of the whole state: ALC gives FL. Empty text is invalid without a suggestion, and
    // DX text is not checked at all.
    const QList<Case> cases{
        {florida, qso("W4ABC").info("FL"), false, "Expecting a 3-character Florida county code, not 'FL'.", ""},
        {florida, qso("W4ABC").info("ALC"), true, "", "FL"},
        {florida, qso("VE3ABC").info("ON"), true, "", "ON"},
        {florida, qso("K1ABC").info("ZZ"), false, "Expecting a 2-character state or province code.", ""},
        {florida, qso("K1ABC").info("XYZ"), false, "Expecting a 3-character Florida county code.", ""},
        {florida, qso("K1ABC").info("ALCX"), false, either, ""},
        {florida, qso("K1ABC").info(""), false, "", ""},
        {florida, qso("DL1ABC").info("anything at all"), true, "", ""},
        {georgia, qso("W4ABC").info("GA"), false, "Expecting a 4-character Georgia county code, not GA.", ""},
        {georgia, qso("W4ABC").info("XYZW"), false, "Expecting a 4-character Georgia county code.", ""},
        {georgia, qso("W4ABC").info("ABC"), false,
         "Expecting a 2-character state or province code, or a 4-character Georgia county code.", ""},
        {georgia, qso("W4ABC").info(georgiaCounty), true, "", "GA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qso.receivedExchange.info().toStdString());
        bool valid = false;
        const QLError error = infoError(*c.rules, c.qso, &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(error.recoverySuggestion, c.suggestion);
        // Rows without a suggestion are skipped here, because an empty exchange is refused without
        // the description and code that a wrong one gets.
        if (!c.suggestion.isEmpty()) {
            EXPECT_EQ(error.description, QStringLiteral("Invalid info %1:").arg(c.qso.receivedExchange.info()));
            EXPECT_EQ(error.code, 1);
        }
        // Asks whether the QSO is a candidate before asking for the code, so DL1ABC yields a null
        // string without a lookup. Qt treats a null and an empty string as equal, so both compare
        // equal to the "" of the table.
        const QString region = c.rules->couldBeRegionMultiplier(c.qso) ? c.rules->regionMultiplierCode(c.qso) : QString();
        EXPECT_EQ(region, c.region);
    }
    // The two parties file DX stations differently, as the base does with its exchange setting at
    // 1 and at its initial value.
    EXPECT_EQ(florida->infoKind(qso("DL1ABC")), QStringLiteral("InfoKindCountryCode"));
    EXPECT_EQ(georgia->infoKind(qso("DL1ABC")), QStringLiteral("InfoKindDX"));
    // Received text is quoted, never read as a format.
    EXPECT_EQ(infoError(*florida, qso("K1ABC").info("%1%n")).description, QStringLiteral("Invalid info %1%n:"));
}

TEST_F(DefinitionsTest, GeorgiaDataIsLoggedButScoresNothing)
{
    auto georgia = make(QStringLiteral("GeorgiaQsoPartyInGeorgia"), QStringLiteral("Georgia QSO Party In Georgia"),
                        QStringLiteral("W4XYZ"));
    // Viability and points are separate answers: the data QSO may be logged, yet qsoPoints returns
    // -1, the same value refused QSOs get in other tests. Code that only asks maybeViable would
    // not notice.
    EXPECT_TRUE(georgia->maybeViable(qso("K1ABC", 20, "Data").info("MA")));
    EXPECT_EQ(georgia->qsoPoints(qso("K1ABC", 20, "Data").info("MA")), -1);
    auto alabama = make(QStringLiteral("AlabamaQsoPartyOutsideAlabama"), QStringLiteral("Alabama QSO Party Outside Alabama"),
                        QStringLiteral("W1XYZ"));
    EXPECT_FALSE(alabama->maybeViable(qso("W4ABC").info("MA"))) << "the country file does not place W4 in Alabama";
}

// ---- Scored party logs (the kit's country fixture and, below, the shared country file) ---

namespace {

// A log with its expected score. The total is written out instead of being computed from the other
// two numbers, because low power and bonus points also enter into it. In the Florida row 8 points
// x 5 multipliers gives 40 and the total is 80.
struct PartyLog {
    const char* name;
    QString className, contestName, ownCall, sentInfo, power;
    QList<TransientQso> qsos;
    quint64 total;
    qint64 points, multipliers;
    QList<int> suspects = {}; // indexes of the QSOs the log marks suspect
};

// Builds one QSO of a party log. The sent information is set only when given; otherwise the QSO
// carries none of its own and the log's sentInfo is left to speak for it.
ContestKit::QsoBuilder partyQso(const QString& call, int band, const QString& mode, const QString& info,
                                const QString& sent = {})
{
    ContestKit::QsoBuilder b(call);
    b.band(band).mode(mode).info(info);
    if (!sent.isEmpty())
        b.sent(Exchange::Info, sent);
    return b;
}

// The expected figures can be retraced from the single QSOs. Florida gives 2 points for CW and 1
// for SSB: 2 + 1 + 2 + 2 + 1 = 8, and the sixth QSO, index 5, adds nothing because FL is refused
// where a county is wanted. Hawaii gives 8 points for three QSOs, and its one county HIL counts
// once on 20 and once on 40, so 8 x 2 = 16.
QList<PartyLog> partyLogs()
{
    // A mobile in a Virginia county earns 3 points on SSB instead of 1. The Virginia row is then 1
    // + 2 + 3 + 2 + 2 = 10 points and the multipliers RIX, ALX, MA and DL, which makes 40. The
    // QSOs were sent from two counties, FFX and ARL, which adds 200 for a total of 240.
    const TransientQso mobile = partyQso("K4XYZ/M", 40, "SSB", "ALX", "FFX");
    // The seventh area row shows how county codes shrink to states: ORMUL, AZAPH and NDE count as
    // OR, AZ and DE, and with MA and the country DL that makes 5 multipliers. CW and SSB earn 3
    // points and FSK 4, so five QSOs at 3 and one at 4 give 19, and 19 x 5 = 95.
    return {
        {"Florida inside, Low power", "FloridaQsoPartyInFlorida", "Florida QSO Party In Florida", "W4XYZ", "ORA", "Low",
         {partyQso("K1ABC", 20, "CW", "MA"), partyQso("K1ABC", 20, "SSB", "MA"), partyQso("W4ABC", 40, "CW", "ALC"),
          partyQso("DL1ABC", 20, "CW", "DL"), partyQso("VE3ABC", 40, "SSB", "ON"), partyQso("W4DEF", 15, "CW", "FL")},
         80, 8, 5, {5}},
        {"Generic", "GenericQsoParty", "Generic QSO Party", "W1XYZ", "MA", "High",
         {partyQso("K2ABC", 20, "CW", "NYALB"), partyQso("K2DEF", 20, "CW", "NYALB"), partyQso("K2GHI", 40, "CW", "ALBNY"),
          partyQso("VE3ABC", 20, "CW", "ON"), partyQso("DL1ABC", 20, "CW", "DX")},
         // regions NY, ON; others NYALB, ALBNY; country DL
         25, 5, 5},
        {"Maine", "MaineQsoParty", "Maine QSO Party Outside Maine", "W1XYZ", "MA", "High",
         {partyQso("K1ABC", 20, "CW", "AND"), partyQso("K1ABC", 20, "SSB", "AND"), partyQso("DL1ABC", 20, "CW", "")},
         25, 5, 5},
        {"Hawaii", "HawaiiQsoParty", "Hawaii QSO Party Outside Hawaii", "W1XYZ", "MA", "High",
         {partyQso("KH6ABC", 20, "SSB", "HIL"), partyQso("KH6ABC", 20, "CW", "HIL"), partyQso("KH6ABC", 40, "Data", "HIL")},
         16, 8, 2},
        {"Seventh call area inside", "SeventhCallAreaQsoPartyInW7", "Seventh Call Area QSO Party In W7", "W7XYZ", "WAKNG",
         "High",
         {partyQso("K7ABC", 20, "CW", "ORMUL"), partyQso("K7ABC", 20, "SSB", "ORMUL"), partyQso("W1ABC", 40, "CW", "MA"),
          partyQso("N7DEF", 20, "FSK", "AZAPH"), partyQso("DL1ABC", 40, "CW", "DX"), partyQso("K3ABC", 40, "CW", "NDE")},
         95, 19, 5},
        {"Virginia inside from two counties", "VirginiaQsoPartyInVirginia", "Virginia QSO Party In Virginia", "W4XYZ", "",
         "High",
         {partyQso("K4ABC", 20, "SSB", "RIX", "FFX"), partyQso("K4ABC", 20, "CW", "RIX", "FFX"), mobile,
          partyQso("W1ABC", 40, "CW", "MA", "ARL"), partyQso("DL1ABC", 20, "CW", "DX", "ARL")},
         240, 10, 4},
        {"West Virginia with the bonus station", "WestVirginiaQsoPartyOutsideWestVirginia",
         "West Virginia QSO Party Outside West Virginia", "W1XYZ", "MA", "High",
         {partyQso("W8YYY", 20, "CW", "MON"), partyQso("W8YYY", 20, "SSB", "MON"), partyQso("W8YYY", 40, "CW", "MON")},
         // (2 + 1 + 2) points x 1 county + 3 x 100
         305, 5, 1},
    };
}

// Creates the folder if needed and replaces an existing file of that name. It returns nothing
// because ASSERT_TRUE may only be used in a function returning void. The file is flushed and
// closed when the object goes out of scope, before a rules object can read it.
void writeBonusFile(const QString& folder, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Reads the real resource file from the source tree, so the tests follow its current content. An
// unreadable file gives an empty array, the same as an empty file, which is why the first scoring
// test asserts that it is not empty.
QByteArray shippedBonusFile()
{
    QFile file(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Prepares both places the bonus stations are read from: the shipped file in the resource folder
// and the operator's copy in the support folder. Both must be there before a rules object is made,
// since an object made earlier would not pick them up.
class PartyLogsTest : public DefinitionsTest {
protected:
    void SetUp() override
    {
        writeBonusFile(profile.resourceFolder(), shippedBonusFile());
        // The call is written in lower case with blanks around it on purpose. The tests expect
        // W8YYY, so they also cover the trimming and the change to upper case.
        writeBonusFile(profile.supportFolder(),
                       R"({"format": 1, "parties": {"WVQP": [" w8yyy "]}})");
    }
    // Scores each party log with a new rules object and compares points, multipliers, total and
    // suspect marks. It is shared by two tests, so the expected numbers have to hold for the kit's
    // country fixture and for the public country file alike.
    void scoreEveryLog()
    {
        for (const PartyLog& p : partyLogs()) {
            SCOPED_TRACE(p.name);
            // Sent information and power belong to the log, which all rows share. Both are set for
            // each row before its rules are made, so no value of the previous party carries over.
            log.sentInfo = p.sentInfo;
            log.power = p.power;
            auto rules = make(p.className, p.contestName, p.ownCall);
            ASSERT_TRUE(rules);
            const ScoredLog scored = score(rules, p.qsos);
            EXPECT_EQ(scored.points, p.points);
            EXPECT_EQ(scored.multiplierTotal, p.multipliers);
            EXPECT_EQ(scored.total, p.total);
            // Compares every QSO, not just the listed ones, so a QSO marked suspect by mistake
            // fails as well as one that should have been marked.
            for (int i = 0; i < scored.judged.size(); ++i)
                EXPECT_EQ(scored.judged.at(i).isSuspectQso(), p.suspects.contains(i)) << "QSO " << i;
        }
    }
};

TEST_F(PartyLogsTest, PartyLogsScore)
{
    ASSERT_FALSE(shippedBonusFile().isEmpty());
    scoreEveryLog();
}

TEST_F(PartyLogsTest, PartyLogsScoreOverTheSharedCountryFile)
{
    if (!QFile::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "the shared cty.dat is not on this machine";
    // Lives to the end of the test, and the logs are scored and the rules below made while it
    // does. The fixture and the public file disagree about W4ABC: with MA as information it counts
    // as inside Florida in the earlier test and is refused here.
    KitCountries shared(KitCountries::sharedCtyPath());
    ASSERT_TRUE(shared.loaded());
    scoreEveryLog();

    // The public file places no call in a state or province (the fixture's W4 is in Florida):
    // an outside station's QSO passes the inside test only by a county, a mobile or a rover.
    auto florida = make(QStringLiteral("FloridaQsoPartyOutsideFlorida"), QStringLiteral("Florida QSO Party Outside Florida"),
                        QStringLiteral("W1XYZ"));
    EXPECT_FALSE(florida->maybeViable(qso("W4ABC").info("MA")));
    EXPECT_TRUE(florida->maybeViable(qso("W4ABC").info("ALC")));
    EXPECT_TRUE(florida->maybeViable(qso("W4ABC/M").info("MA")));
}

TEST_F(PartyLogsTest, WestVirginiaBonusComesFromTheFile)
{
    auto wv = make(QStringLiteral("WestVirginiaQsoPartyOutsideWestVirginia"),
                   QStringLiteral("West Virginia QSO Party Outside West Virginia"), QStringLiteral("W1XYZ"));
    // The reference form of dynamic_cast throws if the rules do not carry the party identity, so a
    // wrong class fails here and not through a null pointer.
    EXPECT_EQ(*dynamic_cast<const QsoPartyIdentity&>(*wv).bonusCalls(), QStringList{"W8YYY"});
    EXPECT_FALSE(wv->maybeViable(qso("W8YYY", 160).info("MON")));
    const QList<TransientQso> three{qso("W8YYY").info("MON"), qso("W8YYY", 20, "SSB").info("MON"),
                                    qso("W8YYY", 40).info("MON")};
    // The pointers refer to the elements of the constant list above, which is never changed, so
    // they stay valid for all the bonus calls below.
    QList<const TransientQso*> pointers;
    for (const TransientQso& q : three)
        pointers << &q;
    // The bonus is 100 for each QSO with the station, not once per station: three QSOs on
    // different bands or modes give 300.
    EXPECT_EQ(wv->bonusPoints(pointers), 300);

    // Without the operator's copy the shipped file names nobody: no bonus. An edit counts at
    // the next rules object, not in one already made.
    QFile::remove(QDir(profile.supportFolder()).filePath(QsoPartyBonusStations::fileName()));
    auto shipped = make(QStringLiteral("WestVirginiaQsoPartyOutsideWestVirginia"),
                        QStringLiteral("West Virginia QSO Party Outside West Virginia"), QStringLiteral("W1XYZ"));
    EXPECT_EQ(shipped->bonusPoints(pointers), 0);
    EXPECT_EQ(wv->bonusPoints(pointers), 300);
}

// ---- Generic, Maine and Hawaii -----------------------------------------------------------

TEST_F(DefinitionsTest, GenericRegionsAndLearntCounties)
{
    auto generic = make(QStringLiteral("GenericQsoParty"), QStringLiteral("Generic QSO Party"), QStringLiteral("W1XYZ"));
    EXPECT_EQ(generic->infoKind(qso("K2ABC")), QStringLiteral("InfoKindDashDash"));
    // A five-letter code is searched for a state at either end: NYALB and ALBNY both give NY,
    // while XXALB has none and only counts as an other multiplier. Each different spelling is its
    // own other multiplier. A Canadian station's text is used whole as the region, even ONTAR, and
    // a DX station counts its country.
    checkRows(*generic, {
                            {qso("K2ABC").info("NYALB"), true, {}, {}, 1, {{"Region", "NY"}, {"Other", "NYALB"}}},
                            {qso("K2ABC").info("ALBNY"), true, {}, {}, 1, {{"Region", "NY"}, {"Other", "ALBNY"}}},
                            {qso("K2ABC").info("XXALB"), true, {}, {}, 1, {{"Region", ""}, {"Other", "XXALB"}}},
                            {qso("K2ABC").info("ALB"), true, {}, {}, 1, {{"Region", ""}, {"Other", "ALB"}}},
                            {qso("VE3ABC").info("ON"), true, {}, {}, 1, {{"Region", "ON"}, {"Other", ""}}},
                            {qso("VE3ABC").info("ONTAR"), true, {}, {}, 1, {{"Region", "ONTAR"}}},
                            {qso("DL1ABC").info("DX"), true, {}, {}, 1, {{"Region", ""}, {"Country", "DL"}}},
                        });
    QLError error;
    EXPECT_TRUE(generic->regionMultiplierCode(qso("K2ABC").info("XXALB"), &error).isNull());
    // The blank before the code belongs to the expected text; this party words its refusal
    // differently from the "Invalid info" of the others.
    EXPECT_EQ(error.description, QStringLiteral(" XXALB:"));
    EXPECT_TRUE(error.recoverySuggestion.startsWith(QStringLiteral("The QSO info field is not a valid code")));

    // One county from two stations is one other multiplier; a reset and a replay rebuild it.
    const QList<TransientQso> counties{qso("K2ABC").info("NYALB"), qso("K2DEF").info("NYALB")};
    // The generic party has no county table of its own; the codes are learnt from the QSOs fed in
    // here. Two stations sending NYALB share one key, so the table grows by one.
    for (const TransientQso& q : counties)
        generic->updateOtherMultipliers(q);
    EXPECT_EQ(generic->otherMultipliers()->size(), 1);
    generic->resetOtherMultipliers();
    EXPECT_TRUE(generic->otherMultipliers()->isEmpty());
    for (const TransientQso& q : counties)
        generic->updateOtherMultipliers(q);
    // Asserted, not just expected, because the next line dereferences the value found, and a
    // lookup in an empty table would give none.
    ASSERT_EQ(generic->otherMultipliers()->size(), 1);
    EXPECT_EQ(generic->otherMultipliers()->value("NYALB")->name, QStringLiteral("NYALB"));
}

TEST_F(DefinitionsTest, MaineAndHawaiiPointsAndRegions)
{
    auto maine = make(QStringLiteral("MaineQsoParty"), QStringLiteral("Maine QSO Party Outside Maine"), QStringLiteral("W1XYZ"));
    // The region key is code, band and mode, AND20CW, so a county counts again on another band or
    // in another mode. A Maine county earns 2 points on CW and MA only 1. An unknown code such as
    // ZZZ is still a valid QSO, but without a region, and AND sent by a DX station is not taken
    // for the county. FM is refused.
    checkRows(*maine, {
                          {qso("K1ABC").info("AND"), true, {}, {}, 2, {{"Region", "AND"}, {"Country", "K"}}, {{"Region", "AND20CW"}}},
                          {qso("K1ABC").info("MA"), true, {}, {}, 1, {{"Region", "MA"}}},
                          {qso("K1ABC").info("ZZZ"), true, {}, {}, 1, {{"Region", ""}}},
                          {qso("DL1ABC").info("AND"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                          {qso("K1ABC", 20, "FM").info("AND"), false, {}, {}, -1},
                      });
    const QList<std::pair<TransientQso, QString>> kinds{{qso("K1ABC").info("AND"), "InfoKindMaineCounty"},
                                                        {qso("K1ABC").info("MA"), QString()}};
    for (const auto& [q, kind] : kinds)
        EXPECT_EQ(maine->infoKind(q), kind);

    auto hawaii = make(QStringLiteral("HawaiiQsoParty"), QStringLiteral("Hawaii QSO Party Outside Hawaii"), QStringLiteral("W1XYZ"));
    // Here the key is HIL20, without a mode, so changing from SSB to CW on one band brings no new
    // multiplier.
    checkRows(*hawaii, {
                           {qso("KH6ABC", 20, "SSB").info("HIL"), true, {}, {}, 2, {{"Region", "HIL"}}, {{"Region", "HIL20"}}},
                           {qso("W1ABC", 20, "CW").info("MA"), false, "Invalid QSO:",
                            "Stations outside Hawaii may work only stations inside Hawaii.", -1},
                       });
}

// ---- New England and the seventh call area -----------------------------------------------

TEST_F(DefinitionsTest, NewEnglandInsideKeysAndRegions)
{
    // Set before the rules are made. The sent county is part of the duplicate key, as MEPIS in the
    // keys below shows.
    log.sentInfo = "MEPIS";
    auto neqp = make(QStringLiteral("NewEnglandQsoPartyInNewEngland"), QStringLiteral("New England QSO Party In New England"),
                     QStringLiteral("W1XYZ"));
    EXPECT_EQ(neqp->counties()->size(), 422);
    EXPECT_EQ(QsoPartySupport::sameWeekendCounties().size(), 422);
    // The key is call, band, mode, sent county and received code. Counties outside New England are
    // cut to their state, so AZAPH and AZGLA from K7ABC share this key and the second is a
    // duplicate. New England counties stay whole: CTCAP and CTGBR give two keys, although both
    // count as region CT.
    const QString key = QStringLiteral("K7ABC#20CWMEPIS_AZ");
    checkRows(*neqp, {
                         {qso("K7ABC").info("AZAPH"), true, {}, {}, 2, {{"Region", "AZ"}}, {}, key},
                         {qso("K7ABC").info("AZGLA"), true, {}, {}, 2, {{"Region", "AZ"}}, {}, key},
                         {qso("K1ABC").info("CTCAP"), true, {}, {}, 2, {{"Region", "CT"}}, {}, QString("K1ABC#20CWMEPIS_CTCAP")},
                         {qso("K1ABC").info("CTGBR"), true, {}, {}, 2, {{"Region", "CT"}}, {}, QString("K1ABC#20CWMEPIS_CTGBR")},
                         {qso("K3ABC").info("NDE"), true, {}, {}, 2, {{"Region", "DE"}}, {}, QString("K3ABC#20CWMEPIS_DE")},
                         {qso("VE3ABC", 20, "SSB").info("ON"), true, {}, {}, 1, {{"Region", "ON"}}},
                         {qso("DL1ABC").info("DX"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                     });
    // A QSO's own sent county wins over the log's.
    EXPECT_EQ(neqp->qsoHash(qso("K7ABC").info("AZAPH").sent(Exchange::Info, "MEYOR")), QStringLiteral("K7ABC#20CWMEYOR_AZ"));
    QLError error;
    // Again the length decides the wording: a five-letter text is taken for a state-county code
    // and gets the names of the four parties, two letters get the state and province message.
    EXPECT_TRUE(neqp->regionMultiplierCode(qso("K1ABC").info("XXABC"), &error).isNull());
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a state-county code for 7QP, DEQP, INQP or NEQP"));
    EXPECT_EQ(error.description, QStringLiteral("Invalid info XXABC:"));
    EXPECT_TRUE(neqp->regionMultiplierCode(qso("K1ABC").info("ZZ"), &error).isNull());
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Expecting a 2-character state or province code"));
    // A code of any of the four tables is one of the party's counties; a station without
    // information is known by what the exchange history holds of it.
    EXPECT_EQ(neqp->infoKind(qso("K7ABC").info("AZAPH")), QStringLiteral("InfoKindNEQPStateCounty"));
    EXPECT_EQ(neqp->infoKind(qso("K3ABC").info("NDE")), QStringLiteral("InfoKindNEQPStateCounty"));
    EXPECT_EQ(neqp->infoKind(qso("DL1ABC").info("NDE")), QStringLiteral("InfoKindDX"));
    auto history = std::make_shared<FakeHistory>();
    history->setInfo("K7ABC", "InfoKind7QP", "AZAPH");
    history->setInfo("K3ABC", "InfoKindDelawareCountyState", "NDE");
    // The exchange history is shared by the whole program, so the current one is fetched before
    // the fake takes its place. The guard puts it back on every way out of the test, including a
    // failed assertion; otherwise later tests would look calls up in the fake.
    const auto previous = RulesServices::exchangeHistory();
    RulesServices::setExchangeHistory(history);
    const auto restore = qScopeGuard([previous] { RulesServices::setExchangeHistory(previous); });
    EXPECT_EQ(neqp->infoKind(qso("K7ABC")), QStringLiteral("InfoKind7QP"));
    EXPECT_EQ(neqp->infoKind(qso("K3ABC")), QStringLiteral("InfoKindDelawareCountyState"));
    // K1ABC sends nothing and the history holds nothing about it, so no kind is guessed.
    EXPECT_TRUE(neqp->infoKind(qso("K1ABC")).isEmpty());

    // Both outside classes refuse stations outside their area by its name.
    for (const auto& [cls, name, area] : {std::tuple{"NewEnglandQsoPartyOutsideNewEngland",
                                                     "New England QSO Party Outside New England", "New England"},
                                          std::tuple{"SeventhCallAreaQsoPartyOutsideW7",
                                                     "Seventh Call Area QSO Party Outside W7", "7QP"}}) {
        auto outside = make(QString::fromUtf8(cls), QString::fromUtf8(name), QStringLiteral("W4XYZ"));
        QLError refused;
        // The template's %1 occurs twice, and one arg() call fills both places. The seventh area
        // names itself 7QP in the message, not by the longer contest name.
        EXPECT_FALSE(outside->maybeViable(qso("W4ABC").info("FL"), &refused));
        EXPECT_EQ(refused.recoverySuggestion,
                  QStringLiteral("Stations outside %1 may work only stations inside %1.").arg(QString::fromUtf8(area)));
    }
}

TEST_F(DefinitionsTest, SeventhCallAreaInsideKindsAndPoints)
{
    auto w7 = make(QStringLiteral("SeventhCallAreaQsoPartyInW7"), QStringLiteral("Seventh Call Area QSO Party In W7"),
                   QStringLiteral("W7XYZ"));
    // Unlike the New England rules above, which file a code of any of the four tables under one
    // kind, these rules keep a separate kind for each: ORMUL, CTCAP and NDE give three different
    // answers. A DX station gets a null kind.
    const QList<std::pair<TransientQso, QString>> kinds{
        {qso("K7ABC").info("ORMUL"), "InfoKind7QP"},      {qso("K1ABC").info("CTCAP"), "InfoKindNEQPStateCounty"},
        {qso("K3ABC").info("NDE"), "InfoKindDelawareCountyState"}, {qso("K1ABC").info("MA"), "InfoKindState"},
        {qso("VE3ABC").info("ON"), "InfoKindProvince"},  {qso("DL1ABC").info("DX"), QString()},
    };
    for (const auto& [q, kind] : kinds)
        EXPECT_EQ(w7->infoKind(q), kind) << q.receivedExchange.info().toStdString();
    // Points depend on the mode alone in these rows: 3 for SSB and CW, 4 for FSK and Data.
    checkRows(*w7, {
                       {qso("K7ABC", 20, "FSK").info("AZAPH"), true, {}, {}, 4, {{"Region", "AZ"}}},
                       {qso("K7ABC", 20, "SSB").info("AZAPH"), true, {}, {}, 3},
                       {qso("K7ABC", 20, "Data").info("AZAPH"), true, {}, {}, 4},
                       {qso("K3ABC", 20, "CW").info("NDE"), true, {}, {}, 3, {{"Region", "DE"}}},
                   });
}

// ---- Virginia ----------------------------------------------------------------------------

TEST_F(DefinitionsTest, VirginiaInsideInformationAndPoints)
{
    auto va = make(QStringLiteral("VirginiaQsoPartyInVirginia"), QStringLiteral("Virginia QSO Party In Virginia"),
                   QStringLiteral("W4XYZ"));
    struct Case {
        const char* info;
        bool valid;
        const char* suggestion;
    };
    // VA is a valid state elsewhere but is refused here, because a Virginia station must send its
    // county. Two and three letters get their own messages and other lengths the combined one. DX
    // is accepted as text even from K4ABC, a domestic call. The empty exchange is invalid with no
    // suggestion.
    const Case cases[] = {
        {"VA", false, "Expecting a 3-character Virginia county code, not 'VA'."},
        {"ZZ", false, "Expecting a 2-character state or province code."},
        {"ZZZ", false, "Expecting a 3-character Virginia county code."},
        {"ABCD", false, "Expecting a 2-character state or province code, a 3-character Virginia county code, or 'DX'."},
        {"MD", true, ""},
        {"DX", true, ""},
        {"RIX", true, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        bool valid = false;
        const QLError error = infoError(*va, qso("K4ABC").info(c.info), &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(error.recoverySuggestion, QString::fromUtf8(c.suggestion));
        // Tests the first character of the expected suggestion: the code is 1 when there is one
        // and 0 for accepted or empty information.
        EXPECT_EQ(error.code, *c.suggestion ? 1 : 0);
    }
    // Carries a state, not a county, and still earns 3 points on SSB in the rows below. The mobile
    // K4ABC/M earns 3 only with the Virginia county ALX and falls to 1 with MD, so the rover flag
    // and the suffix are not treated alike.
    TransientQso rover = qso("K4ABC", 20, "SSB").info("MD");
    rover.setIsRover(true);
    checkRows(*va, {
                       {qso("K4ABC", 20, "SSB").info("RIX"), true, {}, {}, 1, {{"Region", "RIX"}}},
                       {qso("K4ABC", 20, "CW").info("RIX"), true, {}, {}, 2},
                       {qso("K4ABC/M", 20, "SSB").info("ALX"), true, {}, {}, 3, {{"Region", "ALX"}}},
                       {qso("K4ABC/M", 20, "SSB").info("MD"), true, {}, {}, 1, {{"Region", "MD"}}},
                       {rover, true, {}, {}, 3},
                       {qso("DL1ABC").info("DX"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                   });
    // County activation: one county gives nothing, two give 200, five 500.
    auto sentFrom = [&](const QStringList& counties) {
        QList<TransientQso> qsos;
        for (const QString& c : counties)
            qsos << qso("K1ABC").info("MA").sent(Exchange::Info, c);
        QList<const TransientQso*> pointers;
        for (const TransientQso& q : qsos)
            pointers << &q;
        return va->bonusPoints(pointers);
    };
    EXPECT_EQ(sentFrom({"FFX", "FFX"}), 0);
    EXPECT_EQ(sentFrom({"FFX", "ARL", "FFX"}), 200);
    // Repeated counties count once: six QSOs from four different counties give 4 x 100. A single
    // county is the exception and earns nothing.
    EXPECT_EQ(sentFrom({"FFX", "ARL", "ALX", "RIX", "FFX", "ARL"}), 400);
    // Which five keys come first does not matter, since only the number of different counties
    // counts.
    QStringList five = UnitedStatesCounties::virginiaCounties().keys().mid(0, 5);
    EXPECT_EQ(sentFrom(five), 500);
}

// ---- Cabrillo ----------------------------------------------------------------------------

TEST_F(DefinitionsTest, QsoPartyGoldenLines)
{
    // Pinned so that the expected lines do not depend on the default of this setting.
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    struct Case {
        const char* cls;
        const char* contest;
        const char* ownCall;
        TransientQso qso;
        const char* line;
    };
    // Times are in UTC so the printed date and hour are the same in every time zone the test runs
    // in.
    auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    };
    // Adds the signal reports of both directions to a QSO. The Virginia row does without it,
    // because that party exchanges serial numbers instead.
    auto report = [](ContestKit::QsoBuilder b, const char* sent, const char* received) {
        return b.sent(Exchange::Report, sent).received(Exchange::Report, received);
    };
    // Whole lines are compared, padding included. 14025000 Hz is printed as 14025 and 7025000 as
    // 7025 with a blank in front, since the field is five wide. SSB becomes PH, and the report 59
    // is padded to three places. Information takes six places in the Florida and New England lines
    // and four in Virginia's, where the serials 7 and 123 are printed as 0007 and 0123.
    const Case cases[] = {
        {"FloridaQsoPartyInFlorida", "Florida QSO Party In Florida", "W4XYZ",
         report(ContestKit::QsoBuilder("K1ABC").frequency(14025000).mode("CW").at(at(4, 25, 16, 0)).sentCall("W4XYZ")
                    .sent(Exchange::Info, "ORA").info("MA"), "599", "599"),
         "QSO: 14025 CW 2026-04-25 1600 W4XYZ         599 ORA    K1ABC         599 MA    \n"},
        {"FloridaQsoPartyInFlorida", "Florida QSO Party In Florida", "W4XYZ",
         report(ContestKit::QsoBuilder("VE3ABC").frequency(14250000).mode("SSB").at(at(4, 25, 16, 1)).sentCall("W4XYZ")
                    .sent(Exchange::Info, "ORA").info("ON"), "59", "59"),
         "QSO: 14250 PH 2026-04-25 1601 W4XYZ         59  ORA    VE3ABC        59  ON    \n"},
        {"NewEnglandQsoPartyInNewEngland", "New England QSO Party In New England", "W1XYZ",
         report(ContestKit::QsoBuilder("K7ABC").frequency(7025000).mode("CW").at(at(5, 2, 20, 0)).sentCall("W1XYZ")
                    .sent(Exchange::Info, "MEPIS").info("AZAPH"), "599", "599"),
         "QSO:  7025 CW 2026-05-02 2000 W1XYZ         599 MEPIS  K7ABC         599 AZAPH \n"},
        {"VirginiaQsoPartyInVirginia", "Virginia QSO Party In Virginia", "W4XYZ",
         ContestKit::QsoBuilder("K4ABC").frequency(14025000).mode("CW").at(at(3, 21, 14, 5)).sentCall("W4XYZ")
             .sent(Exchange::Serial, "7").sent(Exchange::Info, "FFX").serial("123").info("RIX"),
         "QSO: 14025 CW 2026-03-21 1405 W4XYZ         0007 FFX  K4ABC         0123 RIX \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto rules = make(QString::fromUtf8(c.cls), QString::fromUtf8(c.contest), QString::fromUtf8(c.ownCall));
        QString line;
        rules->appendCabrillo(line, c.qso);
        EXPECT_GOLDEN(QString::fromUtf8(c.line), line);
    }
    // A received text with a line break stays on one line.
    for (const char* cls : {"FloridaQsoPartyInFlorida", "VirginiaQsoPartyInVirginia", "FloridaQsoPartyOutsideFlorida"}) {
        SCOPED_TRACE(cls);
        auto rules = make(QString::fromUtf8(cls), QStringLiteral("Florida QSO Party In Florida"), QStringLiteral("W4XYZ"));
        QString line;
        // The received text itself contains the start of another QSO line. Copied unchanged, it
        // would put a second, invented entry into the submitted log.
        rules->appendCabrillo(line, qso("K1ABC").info("MA\nQSO: 1").sentCall("W4XYZ"));
        // One line break in all, which the next check finds at the very end, proves that none is
        // left inside the line.
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
    }
}

// ---- Generators and threads --------------------------------------------------------------

TEST_F(DefinitionsTest, PartyGeneratorMadeOnceAndKeepsItsSettings)
{
    auto georgia = make(QStringLiteral("GeorgiaQsoPartyInGeorgia"), QStringLiteral("Georgia QSO Party In Georgia"),
                        QStringLiteral("W4XYZ"));
    PracticeExchangeGenerator* first = nullptr;
    PracticeExchangeGenerator* second = nullptr;
    // Both threads may be the first to ask for the generator, which is made on demand. Equal
    // pointers show that only one was made and that both callers received it.
    std::thread a([&] { first = georgia->practiceGenerator(); });
    std::thread b([&] { second = georgia->practiceGenerator(); });
    // The threads write the two pointers through references, so both must have finished before the
    // values are read.
    a.join();
    b.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(georgia->practiceGeneratorField(), first);
    EXPECT_EQ(first->generatorName(), QStringLiteral("QsoPartyPracticeGenerator"));

    auto florida = make(QStringLiteral("FloridaQsoPartyInFlorida"), QStringLiteral("Florida QSO Party In Florida"),
                        QStringLiteral("W4XYZ"));
    auto& inside = dynamic_cast<QsoPartyInside&>(*florida);
    auto* generator = inside.partyPracticeGenerator();
    EXPECT_EQ(generator->dxExchange(), 1u);
    // The generator took the setting 1 when it was made, and the change to 0 reaches the rules but
    // not the generator.
    inside.setDxExchange(0);
    EXPECT_EQ(inside.partyPracticeGenerator()->dxExchange(), 1u) << "made with the rules; later changes stay out";
    EXPECT_EQ(generator->partyStates(), QStringList{"FL"});
}

TEST_F(DefinitionsTest, GenericOtherMultipliersChangeWhileTheScoreReads)
{
    auto generic = make(QStringLiteral("GenericQsoParty"), QStringLiteral("Generic QSO Party"), QStringLiteral("W1XYZ"));
    // Tells the reading thread to stop. It is atomic because one thread writes it while the other
    // polls it.
    std::atomic<bool> done{false};
    std::atomic<qint64> reads{0};
    // Stands for the score calculation, which reads the learnt multipliers while QSOs are still
    // being entered. The sum in reads is never checked; it only puts the results to use. What
    // matters is that reading survives the changes made by the main thread.
    std::thread scoreQueue([&] {
        const TransientQso q = qso("K2ABC").info("NYALB");
        while (!done.load()) {
            // Fetched once per pass, so the null check and the later size() look at the same table
            // even if a reset happens in between.
            const auto table = generic->otherMultipliers();
            if (table && generic->couldBeOtherMultiplier(q))
                reads += table->size() + generic->otherMultiplierCode(q).size() + generic->qsoPoints(q);
        }
    });
    // Each round learns twenty different codes, CTY0 to CTY19, and then clears them, so the reader
    // meets both a growing and a just emptied table: 1000 updates and 50 resets in all.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 20; ++i)
            generic->updateOtherMultipliers(qso("K2ABC").info(QStringLiteral("CTY%1").arg(i)));
        generic->resetOtherMultipliers();
    }
    // Must come before the join, because the reading loop ends only on this flag and the join
    // would otherwise wait forever.
    done = true;
    scoreQueue.join();
    // The last action of the final round was a reset, so nothing may be left, however the reads
    // fell in between.
    EXPECT_TRUE(generic->otherMultipliers()->isEmpty());
}
