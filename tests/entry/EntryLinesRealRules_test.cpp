// What the entry lines ask of a contest, answered by the catalogue's own rules classes: a real
// log made through the catalogue, its run line and the rules the line asks, the shared country
// file read in place and the real exchange history.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>

#include "contest/ContestInformation.h"
#include "contest/RulesServices.h"
#include "contest/kit/ContestKit.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "log/LogContestRules.h"
#include "log/LogTestSupport.h"
#include "model/QLLocation.h"
#include "support/Positions.h"

namespace {

// Keeps one log per contest for the length of a test. The rules and the line are both reached
// through that cached log, so a test that asks for them separately still gets a matching pair.
class EntryLinesRealRulesTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        // Saved before anything can skip or fail, because TearDown runs in those cases too and
        // puts this value back.
        m_previousHistory = RulesServices::exchangeHistory();
        // Without the country file the expected zones and places cannot be worked out, so the test
        // is skipped instead of failing.
        if (TestProfile::sharedDataPath(QStringLiteral("cty.dat")).isEmpty())
            GTEST_SKIP() << "cty.dat is not present beside the project";
        m_countries = std::make_unique<ContestKit::KitCountries>(ContestKit::KitCountries::sharedCtyPath());
        ASSERT_TRUE(m_countries->loaded());
        ContestInformation::sharedContestInformation();
        history().possiblyLoadDatabase();
        // From here on the rules consult the same archiver that the tests fill through history(),
        // so a value stored there can come back as a guess in the line.
        ExchangeArchiver::installAsRulesHistory();
    }
    void TearDown() override
    {
        // Some tests install callbacks that capture their local variables by reference. Those
        // variables are gone by now, so the callbacks are dropped before closing the logs could
        // run them.
        EntryServices::shared().reset();
        RulesServices::setExchangeHistory(m_previousHistory);
        // The logs are closed, and their remaining events handled, while the contest information
        // and the country file still exist; both are released afterwards.
        m_logs.clear();
        settle();
        ContestInformation::destroyForTesting();
        m_countries.reset();
    }

    static ExchangeArchiver& history() { return ExchangeArchiver::sharedExchangeArchiver(); }

    // The run line's rules of a new log of the contest (one log per contest and test), the
    // station being K1ZZ.
    ContestRulesBase& rulesFor(const QString& contest)
    {
        // The rules are taken from the line's host and not from the log, so the tests see exactly
        // what the line sees, including after a change of contest.
        ContestRulesBase* rules = lineOf(logFor(contest)).host()->rules();
        EXPECT_TRUE(rules);
        return *rules;
    }
    // Creates the log on the first request for a contest and returns the same one afterwards, so
    // state left in its line by one table row is still there for the next row of that contest.
    Log& logFor(const QString& contest)
    {
        auto it = m_logs.find(contest);
        if (it == m_logs.end()) {
            UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
            LogEnvironment e = env();
            // Makes the log take its rules from the catalogue, which is the point of these tests,
            // by contest name.
            e.rulesFactory = &LogContestRules::fromCatalogue;
            QLError error;
            // The file name uses the number of logs made so far, giving log 0, log 1 and so on.
            // The map does not shrink during a test, so no name comes twice.
            LogSession log =
                Log::createNew(path(QStringLiteral("log %1.ql-binary").arg(m_logs.size())), contest, e, &error);
            EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
            it = m_logs.emplace(contest, std::move(log)).first;
        }
        // Adding further contests does not move the entries of a std::map, and the log itself is
        // held by pointer, so references handed out earlier stay valid.
        return *it->second;
    }
    static QsoEntryController& lineOf(Log& log) { return *positionOf(log)->entryControllerForRun(); }

    // Builds a received QSO without going through a line, for asking the rules directly. The time
    // is fixed so that results do not depend on when the test runs.
    static TransientQso qso(const QString& call, const QString& info = {}, uint band = 20)
    {
        TransientQso q;
        q.receivedExchange.setCall(call);
        q.receivedExchange.setInfo(info);
        q.setModeKeepingReports(QStringLiteral("CW"));
        // Band 10 gives 28.025 MHz and 40 gives 7.025 MHz; every other value falls through to
        // 14.025 MHz, so a new band needs its own case here.
        q.setTransmitFrequency(band == 10 ? 28025000 : band == 40 ? 7025000 : 14025000);
        q.mainReceiveFrequency = q.transmitFrequency();
        q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(12, 0), Qt::UTC);
        return q;
    }

    std::unique_ptr<ContestKit::KitCountries> m_countries;
    std::shared_ptr<const ExchangeHistoryLookup> m_previousHistory;
    std::map<QString, LogSession> m_logs;
};

// These names are the keys under which the catalogue is asked for rules, so they must match its
// spelling. The tables below hold references to them.
const QString kCqww = QStringLiteral("CQ World Wide DX Contest CW");
const QString kCqwwRtty = QStringLiteral("CQ World Wide DX Contest RTTY Outside K/VE");
const QString kWpx = QStringLiteral("CQ World Wide WPX Contest CW");
const QString kTenInDx = QStringLiteral("ARRL 10 Meter Contest In DX");
const QString kTenInKVE = QStringLiteral("ARRL 10 Meter Contest In K/VE");
const QString kSweepstakes = QStringLiteral("ARRL Sweepstakes CW");
const QString kNaqp = QStringLiteral("North American QSO Party CW");
const QString kRoundup = QStringLiteral("ARRL RTTY Roundup In K/VE");
const QString kGeneral = QStringLiteral("General Logging");
const QString kFieldDay = QStringLiteral("ARRL Field Day");
const QString kIota = QStringLiteral("RSGB Islands On The Air Contest");

} // namespace

TEST_F(EntryLinesRealRulesTest, TheCountryOfRealCallsReachesTheInformationLine)
{
    // The three W calls share the code K but differ in zones by their digit: W1 gives 5 and 8, W5
    // gives 4 and 7, W6 gives 3 and 6. W1XYZ/KH6 is placed by its suffix, in Hawaii with zones 31
    // and 61, and not by the W1 in front.
    struct Row {
        const char* call;
        const char* code;
        const char* continent;
        int cq, itu;
        const char* name;
    } rows[] = {
        {"DL1ABC", "DL", "EU", 14, 28, "Fed. Rep. of Germany"},
        {"JA1XYZ", "JA", "AS", 25, 45, "Japan"},
        {"VK2ABC", "VK", "OC", 30, 59, "Australia"},
        {"W1XYZ", "K", "NA", 5, 8, "United States"},
        {"W5ABC", "K", "NA", 4, 7, "United States"},
        {"W6ABC", "K", "NA", 3, 6, "United States"},
        {"W1XYZ/KH6", "KH6", "OC", 31, 61, "Hawaii"},
    };
    const ContestRulesBase& rules = rulesFor(kCqww);
    QsoEntryController& line = lineOf(logFor(kCqww));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        const MultiplierInfoPtr place = rules.infoForQso(qso(QString::fromLatin1(r.call)));
        ASSERT_TRUE(place);
        EXPECT_EQ(place->code, QString::fromLatin1(r.code));
        EXPECT_EQ(place->continent, QString::fromLatin1(r.continent));
        EXPECT_EQ(place->cqZone, quint64(r.cq));
        EXPECT_EQ(place->ituZone, quint64(r.itu));
        EXPECT_EQ(place->name, QString::fromLatin1(r.name));
        // The line shows them: code, continent, zones first, the country's name last.
        line.callFieldTextDidChange(QString());
        // The call was emptied just before, so each row is a fresh entry and nothing of the
        // previous row's country can remain.
        line.callFieldTextDidChange(QString::fromLatin1(r.call));
        const QString shown = line.informationForQso();
        // For W1XYZ the line must begin with "K NA 5 8 ". The closing blank keeps a zone of 8 from
        // also accepting 80, and the history holds no name for these calls that would come before
        // the code.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("%1 %2 %3 %4 ").arg(r.code, r.continent).arg(r.cq).arg(r.itu)))
            << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QString::fromLatin1(r.name))) << shown.toStdString();
    }
    // An empty call gives a null record, so callers have to test the pointer before they read a
    // country from it.
    EXPECT_FALSE(rules.infoForQso(qso(QString())));
}

// The information line: the name and state the history knows, the country record, bearing and
// distance from the station's grid to where the rules place the call (the rotators set to turn
// are turned), the sub-square, the QSO's points and the country's name.
TEST_F(EntryLinesRealRulesTest, TheInformationLineShowsWhatTheHistoryAndTheRulesKnow)
{
    ExchangeArchiver& h = history();
    // These three facts supply the name, the state and the exact grid in the expected line; the
    // country file supplies the code, continent, zones and country name.
    h.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("Hiram"), QStringLiteral("W1AW"));
    h.updateInfoField(QStringLiteral("InfoKindState"), QStringLiteral("CT"), QStringLiteral("W1AW"));
    h.updatePrimaryField(QStringLiteral("Grid"), QStringLiteral("FN31pr"), QStringLiteral("W1AW"));
    EntryServices::shared().myLocation = [](EntryLocation* mine) {
        *mine = EntryLocation{41.7, -71.7, QStringLiteral("FN41"), false};
        return true;
    };
    bool targetSet = false;
    // The pointer itself carries the message: a location means there is a target and null means
    // there is none, so converting it to bool is enough here.
    EntryServices::shared().setTargetLocation = [&targetSet](const EntryLocation* where) { targetSet = where; };
    // Records each turn with its rotator number and bearing, so the test can count the turns.
    struct Rotators : EntryRotators {
        QList<QPair<int, double>> turns;
        void setBearing(int r, double d) override { turns.append({r, d}); }
    };
    auto rotators = std::make_shared<Rotators>();
    EntryServices::shared().rotators = rotators;
    // Just this rotator is switched on, which is why exactly one turn, for number 2, is expected
    // below.
    UserDefaults::standard().setBool(QStringLiteral("AutomaticallyTurnRotator2"), true);

    ContestRulesBase& rules = rulesFor(kCqww);
    QsoEntryController& line = lineOf(logFor(kCqww));
    line.qso().mainReceiveFrequency = 14'025'000;
    line.qso().setTransmitFrequency(14'025'000);
    line.callFieldTextDidChange(QStringLiteral("W1AW"));
    // The points are asked from the rules and put into the expected text, so the test checks that
    // the line shows them without fixing their number. A result of -1 is ruled out first.
    const qint64 points = rules.qsoPoints(line.qso());
    EXPECT_NE(points, -1);
    // W1AW's grid lies near 41.73 north and 72.71 west, about one degree of longitude west of the
    // station. At this latitude a degree is about 83 km, which with the small step north gives 84
    // km at 273°.
    EXPECT_EQ(line.informationForQso().toStdString(),
              QStringLiteral("(Hiram) K CT NA 5 8 273° 84km FN31pr %1 United States").arg(points).toStdString());
    EXPECT_TRUE(targetSet);
    ASSERT_EQ(rotators->turns.size(), 1);
    EXPECT_EQ(rotators->turns[0].first, 2);
    // The rotator receives the bearing as a fraction while the line shows whole degrees, hence the
    // tolerance of one degree.
    EXPECT_NEAR(rotators->turns[0].second, 273, 1);

    // Shortening the call to W1 has to undo both effects: the text goes, and the map is told with
    // a null pointer that there is no target any more.
    line.callFieldTextDidChange(QStringLiteral("W1"));
    EXPECT_TRUE(line.informationForQso().isEmpty());
    EXPECT_FALSE(targetSet);
}

TEST_F(EntryLinesRealRulesTest, GuessesFillTheContestsOwnFieldsFromHistoryAndCountryFile)
{
    ExchangeArchiver& h = history();
    // Zone 4 is chosen to disagree with the country file, which puts first-district calls such as
    // W1XYZ in zone 5. The guess therefore shows which source won.
    h.updatePrimaryField(QStringLiteral("CQZone"), QStringLiteral("4"), QStringLiteral("K1ABC"));
    h.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("JOE"), QStringLiteral("W1XYZ"));
    h.updateInfoField(QStringLiteral("InfoKindState"), QStringLiteral("CT"), QStringLiteral("W1XYZ"));
    h.updatePrimaryField(QStringLiteral("Check"), QStringLiteral("72"), QStringLiteral("K1SS"));
    h.updatePrimaryField(QStringLiteral("Precedence"), QStringLiteral("A"), QStringLiteral("K1SS"));
    h.updateInfoField(QStringLiteral("InfoKindSection"), QStringLiteral("CT"), QStringLiteral("K1SS"));
    h.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("BOB"), QStringLiteral("K1NA"));
    h.updateInfoField(QStringLiteral("InfoKindState"), QStringLiteral("CT"), QStringLiteral("K1NA"));

    // The guesses are keyed by field tag: 1 is the zone, 2 the info, 4 the precedence, 5 the check
    // and 6 the name. VE3ABC has nothing in the history, so its ON must be worked out from the
    // call, and DL1ABC on ten metres must get no guess at all.
    struct Row {
        const QString& contest;
        const char* call;
        QHash<int, QString> guesses;
    } rows[] = {
        {kCqww, "DL1ABC", {{1, "14"}}},
        {kCqww, "W6ABC", {{1, "3"}}},
        {kCqww, "W1XYZ/KH6", {{1, "31"}}},
        // What the station sent last time beats the country file.
        {kCqww, "K1ABC", {{1, "4"}}},
        {kTenInDx, "W1XYZ", {{2, "CT"}}},
        {kTenInDx, "VE3ABC", {{2, "ON"}}},
        {kTenInDx, "DL1ABC", {}},
        {kSweepstakes, "K1SS", {{4, "A"}, {5, "72"}, {2, "CT"}}},
        {kNaqp, "K1NA", {{6, "BOB"}, {2, "CT"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString() + " " + r.call);
        // The call typed into the run line: the guessed fields are filled and shown as guesses.
        QsoEntryController& line = lineOf(logFor(r.contest));
        // Rows of the same contest share one line, so the call is emptied to drop the guesses of
        // the row before.
        line.callFieldTextDidChange(QString());
        line.callFieldTextDidChange(QString::fromLatin1(r.call));
        QHash<int, QString> shown;
        // Collects the fields marked as guesses and compares the whole set, so a guess too many
        // fails the test just as a missing one does.
        for (int tag : line.fieldLayout())
            if (line.fieldIsHighlighted(tag))
                shown.insert(tag, line.fieldText(tag));
        EXPECT_EQ(shown, r.guesses);
    }
}

TEST_F(EntryLinesRealRulesTest, GuessedLocationsPlaceTheStation)
{
    // With a grid in the history K1ABC gets an exact place, while the calls known through the
    // country file alone get an approximate one.
    history().updatePrimaryField(QStringLiteral("Grid"), QStringLiteral("FN31pr"), QStringLiteral("K1ABC"));
    // DL1ABC appears twice: without a grid it falls on the country's position, JO51aa, and with
    // JO62qm received in the QSO it moves there and is no longer approximate. A received grid thus
    // beats the country file.
    struct Row {
        const char* call;
        const char* grid; // received in the QSO
        double latitude, longitude;
        const char* subSquare;
        bool approximate;
    } rows[] = {
        // cty.dat gives longitudes positive to the west; the map's are positive to the east.
        {"DL1ABC", "", 51.0, 10.0, "JO51aa", true},
        {"JA1XYZ", "", 36.40, 138.38, "PM96ej", true},
        {"VK2ABC", "", -23.70, 132.33, "PG66dh", true},
        {"W1XYZ/KH6", "", 21.12, -157.48, "BL11gc", true},
        {"K1ABC", "", 41.73, -72.71, "FN31pr", false},
        {"DL1ABC", "JO62qm", 52.52, 13.38, "JO62qm", false},
    };
    // The line hands the place it guesses to the map.
    std::optional<EntryLocation> target;
    // The location is copied, since the pointer is not kept after the call. Null becomes an empty
    // optional, so a cleared target can be told from a real one.
    EntryServices::shared().setTargetLocation = [&target](const EntryLocation* where) {
        target = where ? std::optional<EntryLocation>(*where) : std::nullopt;
    };
    QsoEntryController& line = lineOf(logFor(kCqww));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.call) + " " + r.grid);
        line.callFieldTextDidChange(QString());
        // Proves that the emptied call withdrew the previous target, so the one read below belongs
        // to this row.
        EXPECT_FALSE(target);
        // The grid has to be set before the call is typed, because typing the call makes the
        // guess. A row with no grid also wipes the one left by an earlier row.
        line.qso().receivedExchange.setGrid(QString::fromLatin1(r.grid));
        line.callFieldTextDidChange(QString::fromLatin1(r.call));
        const std::optional<EntryLocation> where = target;
        ASSERT_TRUE(where);
        // A grid stands for the middle of its sub-square, which is 2.5 minutes high and 5 minutes
        // wide. FN31pr begins at 41.708 north and 72.75 west, so its middle is 41.73 and -72.71,
        // and 0.05 degrees is about half a sub-square's width.
        EXPECT_NEAR(where->latitude, r.latitude, 0.05);
        EXPECT_NEAR(where->longitude, r.longitude, 0.05);
        EXPECT_EQ(where->subSquare, QString::fromLatin1(r.subSquare));
        EXPECT_EQ(where->isApproximate, r.approximate);
    }
    EXPECT_FALSE(rulesFor(kCqww).guessLocation(qso(QString())));
}

TEST_F(EntryLinesRealRulesTest, TheEntrantsSideDecidesTheSerialAndTheChecksFormat)
{
    // The two ten-metre rows are one contest seen from two sides: entrants outside K/VE send a
    // serial, those inside do not. Outside, the received info can be a state such as CT or a
    // number such as 123, so that is the one row where it might be a serial.
    struct Row {
        const QString& contest;
        bool sentSerial, infoMightBeSerial, checkIsNumeric;
    } rows[] = {
        {kTenInDx, true, true, true},
        {kTenInKVE, false, false, true},
        {kCqww, false, false, true},
        {kWpx, true, false, true},
        {kSweepstakes, true, false, true},
        {kRoundup, false, false, true},
        {kNaqp, false, false, true},
        {kGeneral, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString());
        const ContestRulesBase& rules = rulesFor(r.contest);
        EXPECT_EQ(rules.hasSentSerial(), r.sentSerial);
        EXPECT_EQ(rules.infoMightBeSerial(), r.infoMightBeSerial);
        EXPECT_EQ(rules.checkIsNumeric(), r.checkIsNumeric);
        // The line shows the serial box exactly when the rules send one.
        EXPECT_EQ(lineOf(logFor(r.contest)).showsSentSerial(), r.sentSerial);
    }
}

TEST_F(EntryLinesRealRulesTest, RegionMultipliersComeFromTheCallsCountry)
{
    // On ten metres W, VE and XE calls can bring a region, and so can W1XYZ/KH6 although its
    // country is Hawaii; DL and JA cannot. In the CQ contest even a W call gives false, so the
    // answer depends on the contest as well as on the country.
    struct Row {
        const QString& contest;
        const char* call;
        bool region;
    } rows[] = {
        {kTenInDx, "W1XYZ", true},     {kTenInDx, "VE3ABC", true}, {kTenInDx, "XE1ABC", true},
        {kTenInDx, "W1XYZ/KH6", true}, {kTenInDx, "DL1ABC", false}, {kTenInDx, "JA1XYZ", false},
        {kNaqp, "W6ABC", true},        {kNaqp, "VK2ABC", false},   {kCqww, "W1XYZ", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString() + " " + r.call);
        EXPECT_EQ(rulesFor(r.contest).couldBeRegionMultiplier(qso(QString::fromLatin1(r.call))), r.region);
    }
}

TEST_F(EntryLinesRealRulesTest, InfoKindsNameWhatTheReceivedInfoIs)
{
    // The kind is the key under which the history files the info, and an empty kind means there is
    // none. W1XYZ/KH6 has no info yet and still gives a state, so there the call decides and not
    // the text. DL1ABC's 123 is a number and has no kind.
    struct Row {
        const QString& contest;
        const char* call;
        const char* info;
        const char* kind;
    } rows[] = {
        {kTenInDx, "W1XYZ", "CT", "InfoKindState"},
        {kTenInDx, "W1XYZ/KH6", "", "InfoKindState"},
        {kTenInDx, "VE3ABC", "ON", "InfoKindProvince"},
        {kTenInDx, "XE1ABC", "JAL", "InfoKindXEState"},
        {kTenInDx, "DL1ABC", "123", ""},
        {kNaqp, "W6ABC", "CA", "InfoKindState"},
        {kCqww, "W1XYZ", "CT", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString() + " " + r.call);
        const QString kind =
            rulesFor(r.contest).infoKind(qso(QString::fromLatin1(r.call), QString::fromLatin1(r.info)));
        EXPECT_EQ(kind, QString::fromLatin1(r.kind));
    }
}

// The history files each received field under the key the contest gives it: the zone by the
// contest's zone kind, the info by its info kind, the check as a check outside field days.
TEST_F(EntryLinesRealRulesTest, TheHistoryLearnsEachFieldUnderTheContestsKey)
{
    // A zone kind of 0 files the zone under CQZone and 1 under ITUZone. Tag 5 serves two meanings:
    // 72 in Sweepstakes is a check, while 2A in Field Day is a class.
    struct Row {
        const QString& contest;
        const char* call;
        int tag;
        const char* value;
        int zoneKind;
        bool fieldDay;
        const char* member; // "Info/<kind>" for the info record
    } rows[] = {
        {kCqww, "DL1ABC", 1, "14", 0, false, "CQZone"},
        {kCqwwRtty, "W1XYZ", 1, "5", 0, false, "CQZone"},
        {kWpx, "JA1XYZ", 1, "45", 1, false, "ITUZone"},
        {kGeneral, "VK2ABC", 1, "59", 1, false, "ITUZone"},
        {kSweepstakes, "K1SS", 5, "72", 1, false, "Check"},
        {kTenInDx, "W1XYZ", 2, "CT", 1, false, "Info/InfoKindState"},
        {kTenInDx, "VE3ABC", 2, "ON", 1, false, "Info/InfoKindProvince"},
        {kNaqp, "W6ABC", 2, "CA", 1, false, "Info/InfoKindState"},
        {kFieldDay, "K1FD", 5, "2A", 1, true, "FieldDayClass"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString() + " " + r.call);
        const ContestRulesBase& rules = rulesFor(r.contest);
        EXPECT_EQ(rules.zoneKind(), r.zoneKind);

        history().possiblyLoadDatabase();
        // The ten-metre contests need a QSO on their own band, so their rows use 28 MHz and the
        // others 14 MHz.
        TransientQso q = qso(QString::fromLatin1(r.call), {}, r.contest.startsWith(u"ARRL 10") ? 10 : 20);
        // Every field the contest may ask for, so the exchange is complete.
        Exchange& x = q.receivedExchange;
        x.setReport(QStringLiteral("599"));
        q.sentExchange.setReport(QStringLiteral("599"));
        x.setSerial(QStringLiteral("1"));
        x.setPrecedence(QStringLiteral("A"));
        x.setName(QStringLiteral("BOB"));
        x.setCheck(QStringLiteral("72"));
        x.setInfo(QStringLiteral("CT"));
        // This must come after the general values, because it overwrites the field under test:
        // Field Day's 2A replaces the 72 set above, and ON replaces CT.
        EntryTags::setValueForTag(q, r.tag, QString::fromLatin1(r.value));
        QLError error;
        // The rules must accept the exchange before it is handed to the history; on failure the
        // two error texts name what is missing.
        ASSERT_TRUE(rules.isExchangeComplete(q, &error))
            << error.localizedDescription().toStdString() << " " << error.recoverySuggestion.toStdString();
        history().update(q, &rules);

        const QString member = QString::fromLatin1(r.member);
        const QJsonObject entry = history().entry(q.receivedExchange.call());
        // Info values sit in a record of their own, keyed by kind. Dropping the five characters of
        // "Info/" from "Info/InfoKindState" leaves the key to look up.
        const QString stored = member.startsWith(u"Info/")
                                   ? history().info(q.receivedExchange.call()).value(member.mid(5)).toString()
                                   : entry.value(member).toString();
        EXPECT_EQ(stored, QString::fromLatin1(r.value)) << QJsonDocument(entry).toJson().toStdString();
        if (r.tag == 5) {
            // A field day's check is the class; any other contest's check is no class.
            EXPECT_EQ(history().fieldDayClass(q.receivedExchange.call()), r.fieldDay ? stored : QString());
            EXPECT_EQ(history().check(q.receivedExchange.call()), r.fieldDay ? QString() : stored);
        }
        // The zone must not be filed under the other kind as well: W1XYZ's 5 belongs to CQZone,
        // and an ITUZone entry would later bring up a wrong guess.
        if (r.tag == 1) {
            EXPECT_FALSE(entry.contains(r.zoneKind == 0 ? QStringLiteral("ITUZone") : QStringLiteral("CQZone")));
        }
    }
}

// Readying a line's QSO for the log lets the contest rewrite the received info in place, and
// nothing else of the QSO.
TEST_F(EntryLinesRealRulesTest, ReformattingTheInfoKeepsTheRestOfTheQso)
{
    // The island reference is the one that changes: EU-5 loses its hyphen and its number is padded
    // to three digits, giving EU005. In eu005 the number already has three digits, and the text is
    // left alone, lower case included.
    struct Row {
        const QString& contest;
        const char* info;
        const char* reformatted;
    } rows[] = {
        {kTenInDx, "CT", "CT"}, {kCqww, "CT", "CT"},     {kSweepstakes, "CT", "CT"},
        {kNaqp, "CT", "CT"},    {kIota, "EU-5", "EU005"}, {kIota, "eu005", "eu005"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString() + " " + r.info);
        QsoEntryController& line = lineOf(logFor(r.contest));
        TransientQso& q = line.qso();
        // q refers to the line's own QSO, so this assignment replaces its contents in place and
        // prepareToCommitQso below works on these values.
        q = qso(QStringLiteral("W1XYZ"), QString::fromLatin1(r.info));
        q.receivedExchange.setSerial(QStringLiteral("12"));
        q.receivedExchange.setName(QStringLiteral("BOB"));
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.sentExchange.setReport(QStringLiteral("599"));
        q.sentExchange.setSerial(QStringLiteral("7"));
        q.notes = QStringLiteral("loud");
        // Set 1 kHz away from the transmit frequency, so that copying one over the other would
        // show up in the comparisons.
        q.mainReceiveFrequency = 14026000;
        // A copy by value, taken after the last change and before the commit step; a reference
        // would follow the changes and prove nothing.
        const TransientQso before = q;
        line.prepareToCommitQso();
        EXPECT_EQ(q.receivedExchange.info(), QString::fromLatin1(r.reformatted));
        EXPECT_EQ(q.receivedExchange.serial(), before.receivedExchange.serial());
        EXPECT_EQ(q.receivedExchange.name(), before.receivedExchange.name());
        EXPECT_EQ(q.sentExchange.serial(), before.sentExchange.serial());
        EXPECT_EQ(q.notes, before.notes);
        EXPECT_EQ(q.mainReceiveFrequency, 14026000u);
        EXPECT_EQ(q.transmitFrequency(), before.transmitFrequency());
        EXPECT_EQ(q.timeStamp, before.timeStamp);
    }
}

// The other-radio test asks the lines' rules for multiplier keys on another band: they are the
// keys the log itself keeps for a QSO on that band.
TEST_F(EntryLinesRealRulesTest, MultiplierKeysOnAnotherBandAreTheLogsOwn)
{
    struct Row {
        const QString& contest;
        const char* call;
        const char* info;
        uint band;
    } rows[] = {
        {kCqww, "DL1ABC", "", 40},
        {kCqww, "W6ABC", "", 20},
        {kTenInDx, "W1XYZ", "CT", 10},
        {kNaqp, "W6ABC", "CA", 40},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contest.toStdString() + " " + r.call);
        Log& log = logFor(r.contest);
        const ContestRulesBase& rules = rulesFor(r.contest);
        // The line's rules get a QSO on 20 metres plus the wanted band and mode, the log's rules a
        // QSO already on that band. For DL1ABC that means a 14 MHz QSO asked about 40 metres
        // against one at 7 MHz, and both must give the same key.
        const TransientQso onTwenty = qso(QString::fromLatin1(r.call), QString::fromLatin1(r.info), 20);
        const TransientQso onBand = qso(QString::fromLatin1(r.call), QString::fromLatin1(r.info), r.band);
        int kinds = 0;
        for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind) {
            const QString name = ContestRulesBase::multiplierKindNames().at(kind);
            // Kinds that the contest does not count are passed over, since there is no key of the
            // log to compare with.
            if (!log.contestRules()->contestMultTypeNames().contains(name))
                continue;
            ++kinds;
            EXPECT_EQ(rules.multiplierHash(kind, onTwenty, r.band, QStringLiteral("CW")),
                      log.contestRules()->multiplierHash(kind, onBand))
                << name.toStdString();
        }
        // If every kind were passed over the loop would compare nothing and still pass, so at
        // least one must have been checked.
        EXPECT_GT(kinds, 0);
    }
}

TEST_F(EntryLinesRealRulesTest, ALogWhoseContestChangesGivesTheLinesTheNewRules)
{
    Log& log = logFor(kCqww);
    // Taken before the contest changes and used again afterwards: the same line object has to
    // answer by the new rules.
    QsoEntryController& line = lineOf(log);
    EXPECT_EQ(line.host()->rules()->zoneKind(), 0);
    EXPECT_FALSE(line.showsSentSerial());
    // The rules are asked from the host again after this call and not kept in a variable, because
    // the log now has different ones.
    log.replaceContestRules(kTenInDx);
    EXPECT_TRUE(line.host()->rules()->hasSentSerial());
    EXPECT_TRUE(line.showsSentSerial());
    // The order counts in this comparison; it is the order in which the contest wants its fields.
    EXPECT_EQ(line.host()->rules()->activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 2}));
    EXPECT_EQ(line.host()->rules()->infoKind(qso(QStringLiteral("VE3ABC"), QStringLiteral("ON"))),
              QStringLiteral("InfoKindProvince"));
}
