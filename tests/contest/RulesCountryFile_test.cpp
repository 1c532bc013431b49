// The rules over the real public country file, read in place.
#include <gtest/gtest.h>
#include <string_view>

#include "contest/ContestInformation.h"
#include "contest/CallCheck.h"
#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesJudgingPass.h"
#include "contest/definitions/CQWW.h"
#include "contest/definitions/GeneralLogging.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"
#include "RulesTestSupport.h"
#include "support/TestProfile.h"

namespace {
class CountryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = TestProfile::sharedDataPath("cty.dat");
        if (path.isEmpty())
            GTEST_SKIP() << "cty.dat is not present beside the project";
        ASSERT_TRUE(db.loadDatabaseFromPath(path));
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&db));
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
    }
    void TearDown() override
    {
        RulesServices::setCountries(nullptr);
        ContestInformation::destroyForTesting();
    }
    TestProfile profile;
    Countries db;
    FakeLogContext log;
};
} // namespace

TEST_F(CountryFile, GuessesZonesAndOwnCountry)
{
    const auto rules = ContestRulesBase::create(&log, "Generic Info Contest");
    rules->setActiveQsoEntryFieldTags({0, 1, 9});
    const auto qso = makeQso("DL1ABC");
    rules->setZoneKind(0);
    EXPECT_EQ(rules->guessesForQso(qso).value(EntryField::Zone), "14");
    rules->setZoneKind(1);
    const auto guesses = rules->guessesForQso(qso);
    EXPECT_EQ(guesses.value(EntryField::Zone), "28");
    EXPECT_EQ(guesses.value(EntryField::ClubName), "----");

    // No zone given: the zone of the call's country; a zone that is none: no zone at all.
    struct Case {
        const char* zone;
        const char* code;
    } zones[] = {{"", "8"}, {"0", "8"}, {"91", nullptr}};
    for (const Case& c : zones) {
        auto q = makeQso("N2QXZ");
        q.receivedExchange.setZone(c.zone);
        EXPECT_EQ(rules->zoneMultiplierCode(q), c.code ? QString::fromLatin1(c.code) : QString()) << c.zone;
    }

    UserDefaults::standard().registerDefaults({{"SentExchangeCall", QString("")}, {"MyCall", QString("")}});
    UserDefaults::standard().setString("MyCall", "DL1ABC");
    ASSERT_TRUE(rules->myInfo());
    EXPECT_EQ(rules->myInfo()->code, "DL");
}

TEST_F(CountryFile, GeneralLoggingCountsEveryCountryPerBandAndMode)
{
    const auto general = GeneralLogging::create(&log, "General Logging");
    ASSERT_TRUE(general->countryMultipliers());
    EXPECT_EQ(general->countryMultipliers()->size(), 340);
    auto qso = makeQso("N2QXZ");
    EXPECT_EQ(general->countryMultiplierHash(qso), "K_20CW");
    EXPECT_EQ(general->qsoHash(qso), "N2QXZ#20CW");
    EXPECT_EQ(general->qsoHash(makeQso("N2QXZ", 14200000, "SSB")), "N2QXZ#20Phone");
    EXPECT_EQ(general->qsoHash(makeQso("N2QXZ", 14080000, "PSK")), "N2QXZ#20PSK");
    log.modes = general->contestQsoModeNames();
    EXPECT_TRUE(general->maybeViable(makeQso("N2QXZ", 10110000, "FM")));
}

namespace {
class CallSet : public PartialCallSet {
public:
    bool containsCall(const QString& call) const override { return call == QLatin1String("DL3A123"); }
};
} // namespace

// A call is valid when the country file holds it exactly, an alias holds it, the partial calls
// hold it or the parser accepts it; the parser's reason is given only when none does. Asked in
// turns, so that no answer is taken from the call asked before.
TEST_F(CountryFile, CallCheckAsksEverySourceAndGivesTheParsersReason)
{
    RulesServices::setPartialCalls(std::make_shared<CallSet>());
    struct Case {
        const char* call;
        bool valid;
        const char* reason; // the parser's, when refused
    } cases[] = {
        {"DL1ABC", true, nullptr},
        {"3D2AG/P", true, nullptr}, // an exact call of the file
        {"DL3A123", true, nullptr}, // a partial call the parser refuses
        {"DL3A124", false, "The call DL3A124 doesn't have expected structure, [letters][digits][letters] or "
                           "[digit][letters][digits][letters] or [letters][3 or 4 digits]."},
        {"QX1ABC", false, "The call QX1ABC cannot start with Q."},
        {"qx1abc", false, "The call QX1ABC cannot start with Q."},
        {"dl1abc", true, nullptr},
        {"XX", false, "The call XX has less than three characters."},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            EXPECT_EQ(CallCheck::isValidCall(c.call), c.valid) << c.call;
            QLError error = QLError::make("before", "before");
            EXPECT_EQ(CallCheck::isValidCall(c.call, &error), c.valid) << c.call;
            EXPECT_EQ(error.recoverySuggestion, c.reason ? QString::fromLatin1(c.reason) : QString("before"))
                << c.call;
        }
    }
    // An alias makes a refused call valid at once, and its removal refuses it again.
    EXPECT_FALSE(CallCheck::isValidCall("DL3A124"));
    EXPECT_FALSE(db.isExactOrAliasCall("DL3A124"));
    ASSERT_TRUE(db.addAlias("DL3A124", "DL"));
    EXPECT_TRUE(db.isExactOrAliasCall("DL3A124"));
    EXPECT_FALSE(db.isExactCall("DL3A124"));
    EXPECT_TRUE(CallCheck::isValidCall("DL3A124"));
    db.removeAliases({"DL3A124"});
    EXPECT_FALSE(db.isExactOrAliasCall("DL3A124"));
    EXPECT_FALSE(CallCheck::isValidCall("DL3A124"));
    EXPECT_TRUE(db.isExactOrAliasCall("3D2AG/P"));
    EXPECT_TRUE(db.isExactCall("3D2AG/P"));
    RulesServices::setPartialCalls(nullptr);
}

// A pass over a log answers every question as the rules answer it without one, and reads the
// log's records, the settings and the country file once, when it opens: a change made while
// it is open is seen after it closes, and rules with no pass of their own never see it.
TEST_F(CountryFile, AJudgingPassAnswersAsTheRulesDoAndReadsItsValuesWhenItOpens)
{
    log.sentCall = QStringLiteral("DL1ABC");
    log.modes = {QStringLiteral("CW")};
    const auto rules = CQWW::create(&log, QStringLiteral("CQ World Wide DX Contest CW"));
    const auto other = CQWW::create(&log, QStringLiteral("CQ World Wide DX Contest CW"));
    UserDefaults::standard().setBool("DoNotSuspectZones", false);
    struct Case {
        const char* call;
        const char* zone;
        quint64 hz;
        const char* mode;
    } cases[] = {
        {"JA1XYZ", "25", 14025000, "CW"}, {"JA1XYZ", "25", 14025000, "CW"}, {"K1ABC", "5", 7025000, "CW"},
        {"DL2XX", "14", 3530000, "CW"},   {"K1ABC", "3", 21025000, "CW"},   {"VE3XYZ", "", 28025000, "CW"},
        // The same call again with another mode, then another band: judged again.
        {"G4ABC", "14", 14025000, "CW"},  {"G4ABC", "14", 14225000, "SSB"}, {"ZZ1ZZ", "0", 14025000, "CW"},
        {"F5ABC", "14", 10110000, "CW"},  {"F5ABC", "14", 14025000, "CW"},  {"F5ABC", "14", 10110000, "CW"},
        {"K1ABC/MM", "8", 14025000, "CW"}, {"", "5", 14025000, "CW"},
    };
    struct Answers {
        bool viable, zoneMatches, outside, couldBeCountry;
        qint64 points;
        QString countryHash, zoneHash, countryCode;
        bool operator==(const Answers&) const = default;
    };
    const QDateTime start(QDate(2024, 11, 23), QTime(0, 0), Qt::UTC);
    const ContestPeriod period{start, start.addSecs(48 * 3600)};
    auto answers = [&](const ContestRulesBase& r, const TransientQso& q) {
        return Answers{r.maybeViable(q), r.loggedZoneMatchesZoneForCall(q), r.isOutsideContestPeriod(q.timeStamp, period),
                       r.couldBeCountryMultiplier(q), r.qsoPoints(q), r.countryMultiplierHash(q),
                       r.zoneMultiplierHash(q), r.countryMultiplierCode(q)};
    };
    std::vector<TransientQso> qsos;
    std::vector<Answers> without;
    for (const Case& c : cases) {
        TransientQso q = makeQso(QString::fromLatin1(c.call), c.hz, QString::fromLatin1(c.mode));
        q.receivedExchange.setZone(QString::fromLatin1(c.zone));
        qsos.push_back(q);
        without.push_back(answers(*rules, q));
    }
    EXPECT_TRUE(without[0].viable);
    EXPECT_EQ(without[0].points, 3);
    EXPECT_TRUE(without[2].zoneMatches);
    EXPECT_FALSE(without[4].zoneMatches); // K1ABC gives zone 3: not its country's
    EXPECT_TRUE(without[6].viable);
    EXPECT_FALSE(without[7].viable); // SSB in a CW log
    EXPECT_FALSE(without[9].viable); // 30 m
    EXPECT_TRUE(without[10].viable);
    {
        const RulesJudgingPass pass(*rules);
        for (size_t i = 0; i < qsos.size(); ++i)
            EXPECT_EQ(answers(*rules, qsos[i]), without[i]) << cases[i].call << " " << cases[i].zone;
        // Read when the pass opened: a change now is not seen by its rules, and is by others.
        UserDefaults::standard().setBool("DoNotSuspectZones", true);
        log.modes = {QStringLiteral("SSB")};
        EXPECT_FALSE(rules->loggedZoneMatchesZoneForCall(qsos[4]));
        EXPECT_TRUE(rules->maybeViable(qsos[0]));
        EXPECT_TRUE(other->loggedZoneMatchesZoneForCall(qsos[4]));
        EXPECT_FALSE(other->maybeViable(qsos[0]));
    }
    EXPECT_TRUE(rules->loggedZoneMatchesZoneForCall(qsos[4]));
    EXPECT_FALSE(rules->maybeViable(qsos[0]));
    UserDefaults::standard().setBool("DoNotSuspectZones", false);
}

// In a pass, the validation of the QSO whose flags were just judged takes what the rules
// answered of its multipliers then; every other QSO is answered for itself, and once the
// judging is over each QSO is asked again.
TEST_F(CountryFile, AQsoBeingJudgedIsValidatedAsWithoutAPassAndNoOtherTakesItsAnswers)
{
    log.sentCall = QStringLiteral("DL1ABC");
    log.modes = {QStringLiteral("CW")};
    const auto rules = CQWW::create(&log, QStringLiteral("CQ World Wide DX Contest CW"));
    struct Case {
        const char* call;
        const char* zone;
        bool valid;
    } cases[] = {
        {"JA1XYZ", "25", true},
        {"QQ1ABC", "5", false},  // no country: no country code
        {"K1ABC", "55", false},  // no zone 55
        {"K1ABC/MM", "8", true}, // a maritime mobile is no country multiplier
        {"VE3XYZ", "", true},    // no zone given: the country's
    };
    std::vector<TransientQso> qsos;
    for (const Case& c : cases) {
        TransientQso q = makeQso(QString::fromLatin1(c.call), 14025000, QStringLiteral("CW"));
        q.receivedExchange.setZone(QString::fromLatin1(c.zone));
        EXPECT_EQ(rules->validateMultipliers(q), c.valid) << c.call << " " << c.zone;
        qsos.push_back(q);
    }
    RulesJudgingPass pass(*rules);
    for (size_t i = 0; i < qsos.size(); ++i) {
        TransientQso& q = qsos[i];
        // As the log judges a QSO's flags: each kind it could be, and its code.
        RulesJudgingPass::MultiplierAnswers answers;
        for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind) {
            answers.tookCouldBe(kind, rules->couldBeMultiplier(kind, q));
            if (answers.couldBe & (1u << kind))
                answers.tookCode(kind, rules->multiplierCode(kind, q));
        }
        pass.judged(&q, answers);
        EXPECT_EQ(rules->validateMultipliers(q), cases[i].valid) << cases[i].call;
        // The QSO after it in the table, with the other answer where there is one.
        const size_t other = (i + 1) % qsos.size();
        EXPECT_EQ(rules->validateMultipliers(qsos[other]), cases[other].valid) << cases[other].call;
        EXPECT_EQ(rules->couldBeMultiplier(0, qsos[other]), cases[other].call != std::string_view("K1ABC/MM"));
        pass.judged(nullptr, {});
    }
    // A QSO judged before and changed since is asked again.
    qsos[0].receivedExchange.setZone(QStringLiteral("55"));
    EXPECT_FALSE(rules->validateMultipliers(qsos[0]));
}
