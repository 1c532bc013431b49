/*
 * Drives four related rules classes with the same kinds of QSO and shows where they part. The
 * received info is either a zone number, which leads to a country multiplier, or a society code,
 * which leads to one of the "Other" kind, so a single QSO never gives both in these rows. The 2014
 * and 2018 rules refuse an info they cannot resolve, while 2022 and 2026 accept it as an unknown
 * society. A headquarters call can also be resolved from the exchange history, which is a global
 * service and is therefore replaced and restored around the checks that need it.
 */
#include "DefinitionsFixture.h"
#include "contest/ContestInformation.h"
#include "contest/RulesServices.h"
#include "contest/definitions/WRTC.h"

// The World Radiosport Team Championships 2014, 2018, 2022 and 2026: the IARU exchange with
// each championship's points and its own reading of society codes.
namespace {

using namespace ContestKit;

class WRTCTest : public DefinitionsTest {
protected:
    // The entrant is DL1ABC for each championship, so points can be compared between years. A year
    // without a case of its own falls through to 2026.
    std::shared_ptr<ContestRulesBase> wrtc(int year)
    {
        switch (year) {
        case 2014: return make("WRTC2014", "WRTC 2014", "DL1ABC");
        case 2018: return make("WRTC2018", "World Radiosport Team Championship 2018", "DL1ABC");
        case 2022: return make("WRTC2022", "World Radiosport Team Championship 2022", "DL1ABC");
        default: return make("WRTC2026", "WRTC 2026", "DL1ABC");
        }
    }
};

// Installs an exchange history for the life of the scope.
class ScopedHistory {
public:
    ScopedHistory() : m_previous(RulesServices::exchangeHistory())
    {
        RulesServices::setExchangeHistory(m_history);
    }
    ~ScopedHistory() { RulesServices::setExchangeHistory(m_previous); }
    FakeHistory& history() { return *m_history; }

private:
    std::shared_ptr<FakeHistory> m_history = std::make_shared<FakeHistory>();
    std::shared_ptr<const ExchangeHistoryLookup> m_previous;
};

TEST_F(WRTCTest, EveryChampionshipIsADayOnEightyToTenMetres)
{
    for (int year : {2014, 2018, 2022, 2026}) {
        SCOPED_TRACE(year);
        const auto r = wrtc(year);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->contestBands(), (QList<quint64>{80, 40, 20, 15, 10}));
        EXPECT_EQ(r->contestQsoModeNames(), (QStringList{"CW", "SSB"}));
        ASSERT_TRUE(r->contestEventTemplate());
        // One day in seconds, 24 × 3600.
        EXPECT_EQ(r->contestEventTemplate()->duration(), 86400);
        EXPECT_EQ(r->activeSentExchangeFieldTags(), (QList<int>{0, 10, 1}));
        EXPECT_EQ(r->activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 2}));
        EXPECT_EQ(r->receivedInfoTip(), "ITU Zone/IARU Society");
        // 2014 differs from the later three in its country list and in sending no preset info; the
        // others derive zone 28 for DL1ABC.
        EXPECT_EQ(r->countryListId(), year == 2014 ? 0 : 1);
        EXPECT_EQ(r->sentInfoString(), year == 2014 ? QString() : QStringLiteral("28"));
        ASSERT_TRUE(r->practiceGenerator());
        EXPECT_EQ(r->practiceGenerator()->generatorName(), "WRTCPracticeGenerator");
        EXPECT_EQ(r->practiceGenerator(), r->practiceGenerator());
    }
    // 2026 is built but offered by no catalogue entry.
    ASSERT_TRUE(RulesRegistry::classNamed("WRTC2026"));
    for (const QString& name : ContestInformation::allContestNames()) {
        const auto cls = ContestInformation::rulesClassForContestName(name);
        EXPECT_FALSE(cls && cls->className == QLatin1String("WRTC2026")) << name.toStdString();
    }
}

TEST_F(WRTCTest, Championship2014ScoresZoneEightSocietiesAndContinents)
{
    const auto r = wrtc(2014);
    // Zone 8 earns 2 points whether W1XYZ or DL2XYZ sends it, while zone 4 from the same W1XYZ
    // earns 3 and zone 28 from DL2XYZ earns 5. A society earns 2 and replaces the country as the
    // multiplier. CARS from 5B4XYZ is refused here, although 2018 accepts the same QSO as CARS-5B.
    checkRows(*r, {
                      {qso("W1XYZ").info("8"), true, {}, {}, 2, {{"Country", "K"}, {"Other", ""}}},
                      {qso("DL2XYZ").info("8"), true, {}, {}, 2},
                      {qso("W1XYZ").info("4"), true, {}, {}, 3},
                      {qso("DL2XYZ").info("28"), true, {}, {}, 5, {{"Country", "DL"}}},
                      {qso("DL2XYZ").info("DARC"), true, {}, {}, 2, {{"Other", "DARC"}, {"Country", ""}},
                       {{"Other", "DARC20"}}},
                      {qso("5B4XYZ").info("CARS"), false, "Illegal info value:",
                       "The info field value CARS is not either an ITU zone or an ITU society code.", -1},
                      {qso("W1XYZ").info("ZZZ"), false, "Illegal info value:",
                       "The info field value ZZZ is not either an ITU zone or an ITU society code.", -1},
                  });
    EXPECT_EQ(r->infoKind(qso("DL2XYZ").info("DARC")), "InfoKindIARUSociety");
    EXPECT_EQ(r->infoKind(qso("DL2XYZ").info("28")), "InfoKindITUZone");

    // A refused info stays in the log, suspect and out of the score; the rest scores as before.
    const QList<TransientQso> qsos{qso("W1XYZ").info("8"), qso("DL2XYZ").info("DARC"), qso("DL2XYZ", 40).info("28")};
    const ScoredLog plain = score(r, qsos);
    const ScoredLog withBad = score(wrtc(2014), qsos + QList<TransientQso>{qso("F5XYZ").info("ZZZ")});
    EXPECT_EQ(plain.points, 9);
    EXPECT_TRUE(withBad.judged.last().isSuspectQso());
    EXPECT_EQ(withBad.points, plain.points);
    EXPECT_EQ(withBad.total, plain.total);
    EXPECT_EQ(plain.total, 9u * 3u); // K and DL per band, DARC
}

// The rows of 2018, over the fixture and over the public country file.
QList<Row> rows2018()
{
    auto q = [](const char* call, const char* info, int band = 20) {
        return QsoBuilder(QString::fromLatin1(call)).band(band).mode("CW").info(QString::fromLatin1(info)).build();
    };
    return {
        {q("5B4XYZ", "CARS"), true, {}, {}, 5, {{"Other", "CARS-5B"}, {"Country", ""}}, {{"Other", "CARS-5B5B20"}}},
        {q("W1XYZ", "R1"), true, {}, {}, 5, {{"Other", "R1"}}, {{"Other", "R120"}}},
        {q("JA1XYZ", "R1"), true, {}, {}, 5, {{"Other", "R1"}}, {{"Other", "R120"}}},
        {q("OE1XYZ", "OV"), true, {}, {}, 2, {{"Other", "OEVSV"}}, {{"Other", "OEVSVOE20"}}},
        {q("DL2XYZ", "DARC", 40), true, {}, {}, 2, {{"Other", "DARC"}}, {{"Other", "DARCDL40"}}},
        {q("W1XYZ", "8"), true, {}, {}, 5, {{"Country", "K"}, {"Other", ""}}, {{"Country", "K_20"}}},
        {q("DL2XYZ", "28"), true, {}, {}, 2, {{"Country", "DL"}}},
        {q("W1XYZ", "XYZ"), false, "Illegal info value:",
         "The info field value XYZ is not either an ITU zone or an ITU society code.", -1},
    };
}

TEST_F(WRTCTest, Championship2018ResolvesSocietiesOnceForEveryUse)
{
    const auto r = wrtc(2018);
    checkRows(*r, rows2018());
    // The classification is a method of this class and not of the base, so the pointer is cast and
    // checked before use.
    auto* w = dynamic_cast<WRTC2018*>(r.get());
    ASSERT_TRUE(w);
    struct Case {
        const char* call;
        const char* info;
        int classification;
    };
    // Known zones and societies are recognised from the info. For an unknown info the ending HQ of
    // the call decides, even when the country itself is unknown as with XX9HQ; without it the
    // result is Other.
    const Case cases[] = {
        {"W1XYZ", "8", WRTC2018::Zone},         {"W1XYZ", "ARRL", WRTC2018::Society},
        {"OE1XYZ", "OV", WRTC2018::Society},    {"5B4XYZ", "CARS", WRTC2018::Society},
        {"9A1HQ", "XYZ", WRTC2018::HeadquartersCall}, {"XX9HQ", "XYZ", WRTC2018::HeadquartersCall},
        {"W1XYZ", "XYZ", WRTC2018::Other},      {"XX9XYZ", "XYZ", WRTC2018::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->isSociety(c.call, c.info), c.classification) << c.call << " " << c.info;

    // A headquarters call's kind follows the history: society, else zone, else none.
    ScopedHistory scoped;
    const TransientQso hq = qso("9A1HQ").info("XYZ");
    EXPECT_TRUE(r->infoKind(hq).isNull());
    scoped.history().setInfo("9A1HQ", "InfoKindITUZone", "28");
    EXPECT_EQ(r->infoKind(hq), "InfoKindITUZone");
    scoped.history().setInfo("9A1HQ", "InfoKindIARUSociety", "HRS");
    EXPECT_EQ(r->infoKind(hq), "InfoKindIARUSociety");
    EXPECT_EQ(r->guessesForQso(hq).value(EntryField::Info), "HRS");

    struct Guess {
        const char* call;
        const char* guess;
    };
    // NU1AW and W1AW get fixed societies, and 5B4HQ gets the plain CARS without the country suffix
    // that its multiplier code has. An ordinary station gets its zone, and an unknown country an
    // empty guess. The fake history is still installed but knows only 9A1HQ, so it supplies none
    // of these.
    for (const Guess& g : {Guess{"NU1AW", "IARU"}, Guess{"W1AW", "ARRL"}, Guess{"5B4HQ", "CARS"},
                           Guess{"JA1XYZ", "45"}, Guess{"XX9XYZ", ""}})
        EXPECT_EQ(r->guessesForQso(qso(g.call)).value(EntryField::Info), g.guess) << g.call;
}

TEST_F(WRTCTest, Championships2022And2026ScoreByContinentAndTakeAnySociety)
{
    struct Case {
        const char* call;
        const char* info;
        const char* mode;
        qint64 points2022, points2026;
    };
    // In 2022 phone earns one point more than CW: 3 against 2 and 6 against 5. In 2026 the mode
    // makes no difference, and both modes earn the CW values.
    const Case cases[] = {
        {"DL2XYZ", "28", "CW", 2, 2}, {"DL2XYZ", "28", "SSB", 3, 2}, {"JA1XYZ", "45", "CW", 5, 5},
        {"JA1XYZ", "45", "SSB", 6, 5}, {"W1XYZ", "8", "SSB", 6, 5},
        // The zone sent decides the continent: zone 14 lies in South America.
        {"DL2XYZ", "14", "CW", 5, 5},
        // A society scores by the station's country.
        {"DL2XYZ", "DARC", "SSB", 3, 2},
    };
    const auto r22 = wrtc(2022);
    const auto r26 = wrtc(2026);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.info + " " + c.mode);
        const TransientQso q = qso(c.call, 20, c.mode).info(c.info);
        EXPECT_EQ(r22->qsoPoints(q), c.points2022);
        EXPECT_EQ(r26->qsoPoints(q), c.points2026);
    }
    for (const auto& r : {r22, r26}) {
        // The rows use CW, where the two years agree on points, so one table serves both. DL2XYZ
        // with zone 14 earns 5 by the zone but still counts DL, the country of its call, as the
        // multiplier.
        checkRows(*r, {
                          {qso("DL2XYZ").info("14"), true, {}, {}, 5, {{"Country", "DL"}, {"Other", ""}}},
                          {qso("W1XYZ").info("XYZ"), true, {}, {}, 5, {{"Other", "XYZ"}, {"Country", ""}}},
                          {qso("5B4XYZ").info("CARS"), true, {}, {}, {}, {{"Other", "CARS-5B"}}},
                          {qso("OE1XYZ").info("OV"), true, {}, {}, {}, {{"Other", "OEVSV"}}},
                      });
        EXPECT_EQ(r->infoKind(qso("W1XYZ").info("XYZ")), "InfoKindIARUSociety");
        EXPECT_EQ(r->infoKind(qso("W1XYZ").info("8")), "InfoKindITUZone");
        // Only the first two leave a record: XYZ is kept although no society of that name is
        // known, and CARS is stored under its resolved code CARS-5B. ABC comes from a call without
        // a known country, and 14 is a zone.
        for (const TransientQso& q : {qso("W1XYZ").info("XYZ").build(), qso("5B4XYZ").info("CARS").build(),
                                      qso("XX9XYZ").info("ABC").build(), qso("DL2XYZ").info("14").build()})
            r->updateOtherMultipliers(q);
        const auto worked = r->otherMultipliers();
        EXPECT_EQ(worked->size(), 2) << "nothing for a number or an unknown country";
        EXPECT_EQ(worked->value("XYZ")->name, "Unknown society code");
        EXPECT_EQ(worked->value("CARS-5B")->name, "Cyprus Amateur Radio Society");
        // Empties the collected societies, so that they do not outlast the log they came from; the
        // table must exist and be empty afterwards, not null.
        r->resetOtherMultipliers();
        EXPECT_TRUE(r->otherMultipliers()->isEmpty());
        EXPECT_EQ(r->guessesForQso(qso("JA1XYZ")).value(EntryField::Info), "45");
    }
}

TEST_F(WRTCTest, Championship2018RowsHoldOverThePublicCountryFile)
{
    if (!QFile::exists(KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "needs " << KitCountries::sharedCtyPath().toStdString();
    // Must come before the rules are made in the last line. The rows are the ones used over the
    // fixture's countries, so a difference here points to the country data and not to the
    // expectations.
    KitCountries real(KitCountries::sharedCtyPath());
    ASSERT_TRUE(real.loaded());
    checkRows(*wrtc(2018), rows2018());
}

} // namespace
