/*
 * Exercises the rules objects of four contests from the home station's point of view. A contest
 * entry name and an own call go into make(), inherited from the fixture base; single QSOs then go
 * through checkRows() for validity, points and multipliers, and short logs through score() for
 * duplicates and totals. The entry name selects exchange, bands and multiplier types, while the
 * own call decides which stations count and for how much. The tests also change state outside the
 * rules object, namely the log, the profile clock, the stored defaults and the status log, so the
 * order of steps inside a test matters.
 */
#include "DefinitionsFixture.h"

#include <QCoreApplication>
#include <thread>

#include "contest/definitions/AsianOceanianContests.h"
#include "platform/StatusLog.h"

// The All Asian, JIDX, Oceania and WAPC contests, each from either side.
namespace {

using namespace ContestKit;

const QString kAAInCW = QStringLiteral("All Asian DX Contest CW In Asia");
const QString kAAOutCW = QStringLiteral("All Asian DX Contest CW Outside Asia");
const QString kAAInSSB = QStringLiteral("All Asian Dx Contest SSB In Asia");
const QString kJidxInCW = QStringLiteral("Japan International DX Contest CW In Japan");
const QString kJidxOutCW = QStringLiteral("Japan International DX Contest CW Outside Japan");
const QString kJidxInSSB = QStringLiteral("Japan International DX Contest SSB In Japan");
const QString kJidxOutSSB = QStringLiteral("Japan International DX Contest SSB Outside Japan");
const QString kOceaniaCW = QStringLiteral("Oceania DX Contest CW");
const QString kWapcIn = QStringLiteral("Worked All Provinces of China In China");
const QString kWapcOut = QStringLiteral("Worked All Provinces of China Outside China");

// The helpers fix the class name for each contest, so a test varies only the entry name and the
// own call. The class name must match the entry: kAAInCW belongs with aa() and kJidxInCW with
// jidx().
class AsianOceanianTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> aa(const QString& name, const QString& own)
    {
        return make("AllAsianDxContest", name, own);
    }
    std::shared_ptr<ContestRulesBase> jidx(const QString& name, const QString& own)
    {
        return make("JapanInternationalDXContest", name, own);
    }
    std::shared_ptr<ContestRulesBase> oceania(const QString& own) { return make("OceaniaDXContest", kOceaniaCW, own); }
    std::shared_ptr<ContestRulesBase> wapc(const QString& name, const QString& own)
    {
        return make("WorkedAllProvincesChinaContest", name, own);
    }
    // The age travels in the Check field of the received exchange, not in Info. The builder is
    // returned, so a test can go on chaining reports, sent fields and a time.
    static QsoBuilder age(const QString& call, int band, const QString& years)
    {
        return qso(call, band).received(Exchange::Check, years);
    }
};

TEST_F(AsianOceanianTest, EachEntrySetsItsExchangeModesAndBands)
{
    using namespace EntryField;
    // sentTags is what the operator sends and entryTags what is typed in for the other station.
    // They differ where the two sides exchange different things: the JIDX entry for Japan sends
    // Info and receives Zone, and the one for outside Japan is the reverse.
    struct Case {
        const char* cls;
        QString name;
        QList<int> sentTags, entryTags;
        QStringList modes;
        QList<quint64> bands;
        bool country, region, zone, prefix;
    };
    const QList<quint64> six{160, 80, 40, 20, 15, 10};
    // Used for JIDX SSB and both WAPC entries, which have no 160 m. The comparison is on lists, so
    // the order from 80 down to 10 is checked as well.
    const QList<quint64> five{80, 40, 20, 15, 10};
    const QList<Case> cases{
        {"AllAsianDxContest", kAAInCW, {Call, SentReport, Check}, {Call, SentReport, ReceivedReport, Check}, {"CW"}, six, true, false, false, false},
        {"AllAsianDxContest", kAAOutCW, {Call, SentReport, Check}, {Call, SentReport, ReceivedReport, Check}, {"CW"}, six, false, false, false, true},
        {"AllAsianDxContest", kAAInSSB, {Call, SentReport, Check}, {Call, SentReport, ReceivedReport, Check}, {"SSB"}, six, true, false, false, false},
        {"JapanInternationalDXContest", kJidxInCW, {Call, SentReport, Info}, {Call, SentReport, ReceivedReport, Zone}, {"CW"}, six, true, false, true, false},
        {"JapanInternationalDXContest", kJidxOutSSB, {Call, SentReport, Zone}, {Call, SentReport, ReceivedReport, Info}, {"SSB"}, five, false, true, false, false},
        {"OceaniaDXContest", kOceaniaCW, {Call, SentReport, Serial}, {Call, SentReport, ReceivedReport, Serial}, {"CW"}, six, false, false, false, true},
        {"OceaniaDXContest", "Oceania DX Contest SSB", {Call, SentReport, Serial}, {Call, SentReport, ReceivedReport, Serial}, {"SSB"}, six, false, false, false, true},
        {"WorkedAllProvincesChinaContest", kWapcIn, {Call, SentReport, Info}, {Call, SentReport, ReceivedReport, Info}, {"CW", "SSB"}, five, true, true, false, false},
        {"WorkedAllProvincesChinaContest", kWapcOut, {Call, SentReport, Serial}, {Call, SentReport, ReceivedReport, Info}, {"CW", "SSB"}, five, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The own call is JA1XYZ for the "Outside" entries too. Their rows still expect the
        // outside settings, for example prefix multipliers for kAAOutCW, so these properties
        // follow the entry name and not the own call.
        const auto rules = make(QString::fromLatin1(c.cls), c.name, "JA1XYZ");
        ASSERT_TRUE(rules);
        // QList equality also compares order, so a reordering of the entry fields fails here even
        // if the set of fields is unchanged.
        EXPECT_EQ(rules->activeSentExchangeFieldTags(), c.sentTags);
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), c.entryTags);
        EXPECT_EQ(rules->contestQsoModeNames(), c.modes);
        EXPECT_EQ(rules->contestBands(), c.bands);
        EXPECT_EQ(rules->hasCountryMultipliers(), c.country);
        EXPECT_EQ(rules->hasRegionMultipliers(), c.region);
        EXPECT_EQ(rules->hasZoneMultipliers(), c.zone);
        EXPECT_EQ(rules->hasPrefixMultipliers(), c.prefix);
        EXPECT_TRUE(rules->multipliersArePerBand());
    }
    EXPECT_EQ(aa(kAAOutCW, "DL1ABC")->receivedCheckTip(), "Age");
    EXPECT_TRUE(aa(kAAOutCW, "DL1ABC")->checkIsAge());
    // The sizes pin the whole region tables, so adding or removing a region needs a change here as
    // well.
    EXPECT_EQ(jidx(kJidxOutCW, "DL1ABC")->regionMultipliers()->size(), 50);
    EXPECT_EQ(wapc(kWapcOut, "DL1ABC")->regionMultipliers()->size(), 34);
}

TEST_F(AsianOceanianTest, AllAsianInAndOutsideAsia)
{
    const auto in = aa(kAAInCW, "JA1XYZ");
    // A row reads: QSO, whether it is valid, error title, error detail, points, multiplier codes
    // and, where given, the multiplier keys with the band. From Japan the value depends on both
    // continent and band: DL earns 3 on 20 m, 6 on 10 m and 9 on 160 m, while HL, also in Asia,
    // earns 1 on 15 m, 2 on 80 m and 3 on 160 m. The own country is refused outright.
    checkRows(*in, {
                       {age("JA2XYZ", 20, "30"), false, "Invalid QSO:", "QSOs with country code JA have no value."},
                       {age("DL1ABC", 10, "30"), true, {}, {}, 6, {{"Country", "DL"}}},
                       {age("DL1ABC", 160, "30"), true, {}, {}, 9},
                       {age("DL1ABC", 20, "30"), true, {}, {}, 3},
                       {age("HL1XYZ", 160, "30"), true, {}, {}, 3, {{"Country", "HL"}}},
                       {age("HL1XYZ", 80, "30"), true, {}, {}, 2},
                       {age("HL1XYZ", 15, "30"), true, {}, {}, 1},
                   });
    const auto out = aa(kAAOutCW, "DL1ABC");
    // From outside Asia the multiplier is the prefix, and its key is the prefix followed directly
    // by the band: JA1 on 15 m becomes JA115. A41XYZ is refused with the same text as W1XYZ, so a
    // call not recognised as Asian counts as outside Asia.
    checkRows(*out, {
                        {age("W1XYZ", 15, "30"), false, "Invalid QSO:", "Non-Asians may work only stations in Asia."},
                        {age("JA1XYZ", 15, "30"), true, {}, {}, 1, {{"Prefix", "JA1"}}, {{"Prefix", "JA115"}}},
                        {age("JA1XYZ", 160, "30"), true, {}, {}, 3},
                        {age("JA1XYZ", 10, "30"), true, {}, {}, 2},
                        {age("A41XYZ", 15, "30"), false, "Invalid QSO:", "Non-Asians may work only stations in Asia."},
                    });
    EXPECT_EQ(out->infoKind(age("JA1XYZ", 15, "30")), "InfoKindAABirthyear");
    // Three QSOs at one point each give 3. JA1ABC shares prefix and band with the first QSO, so it
    // adds a point but no multiplier.
    const ScoredLog scored = score(out, {age("JA1XYZ", 15, "30"), age("JA1ABC", 15, "40"), age("JA1XYZ", 20, "30")});
    EXPECT_EQ(scored.points, 3);
    EXPECT_EQ(scored.multiplierTotal, 2); // JA1 on 15 m and on 20 m
}

TEST_F(AsianOceanianTest, TheSentAgeIsTakenAtTheContestStart)
{
    // The birthday falls one day after the event start set below, so a correct age is 29 on 20
    // June 2020 and would be 30 a day later. This catches a plain subtraction of years.
    UserDefaults::standard().setValue("SentExchangeBirthDate", QDate(1990, 6, 21));
    // The event started in 2020: the age then, whatever the clock says now.
    log.eventStart = QDateTime(QDate(2020, 6, 20), QTime(0, 0), Qt::UTC);
    const auto rules = aa(kAAOutCW, "DL1ABC");
    EXPECT_EQ(rules->sentInfoString(), "29");
    profile.clock().setNow(QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC));
    // The test calls reset() after each change of clock, event or birth date and before reading
    // the string again. Here it shows that even a fresh computation keeps to the event start.
    rules->reset();
    EXPECT_EQ(rules->sentInfoString(), "29");
    // No event: the injected clock.
    log.eventStart = QDateTime();
    rules->reset();
    // On 1 January 2031 the birthday of that year is still ahead, so the result is 40 and not 41.
    EXPECT_EQ(rules->sentInfoString(), "40");
    // No birth date: "00".
    UserDefaults::standard().removeValue("SentExchangeBirthDate");
    rules->reset();
    EXPECT_EQ(rules->sentInfoString(), "00");

    struct Case {
        QDate birth;
        QDateTime when;
        qint64 years;
    };
    // The cases sit on the edges: a birthday on the day itself already counts (26), one two days
    // ahead does not (25), and a birth date in the future or an invalid date gives 0 and never a
    // negative age.
    const Case cases[] = {
        {QDate(2000, 1, 1), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), 26},
        {QDate(2000, 1, 3), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), 25},
        {QDate(2027, 1, 1), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), 0},
        {QDate(), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllAsianDxContest::ageAt(c.birth, c.when), c.years) << c.birth.toString().toStdString();
}

TEST_F(AsianOceanianTest, AllAsianWithAnUnknownOwnCountryExcludesNothingAndSaysSo)
{
    // Queued events are delivered before the clear, so a status line still pending from earlier
    // work cannot arrive afterwards and spoil the count below. The second processEvents() lets the
    // lines of this test arrive before they are read.
    QCoreApplication::processEvents();
    StatusLog::shared().clear();
    const auto rules = aa(kAAInCW, "A41XYZ");
    ASSERT_TRUE(rules);
    // Either a null pointer or an empty collection is accepted as "nothing excluded", so code that
    // uses this accessor has to cope with both.
    EXPECT_FALSE(rules->excludedQsoCountryCodes() && !rules->excludedQsoCountryCodes()->isEmpty());
    // The same JA2XYZ QSO is refused when the own call is JA1XYZ. Here it is valid and earns the
    // one point of a contact within Asia on 20 m.
    checkRows(*rules, {{age("JA2XYZ", 20, "30"), true, {}, {}, 1}});
    QCoreApplication::processEvents();
    const QStringList lines = StatusLog::shared().lines();
    // Exactly one line is expected although the rules were both created and used for judging, so
    // the notice must not be repeated for each QSO.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains("A41XYZ")) << lines.first().toStdString();
}

TEST_F(AsianOceanianTest, AllAsianLineWritesAgesInSixColumns)
{
    const auto rules = aa(kAAOutCW, "DL1ABC");
    // The received age is the single digit 7, which must come out as 07. The sent age 00 must be
    // kept as two digits and not dropped as a zero.
    TransientQso q = age("JA1XYZ", 15, "7")
                         .received(Exchange::Report, "599")
                         .sentCall("DL1ABC")
                         .sent(Exchange::Report, "599")
                         .sent(Exchange::Check, "00")
                         .at(QDateTime(QDate(2026, 6, 20), QTime(0, 0), Qt::UTC));
    // The frequency is given in hertz and written in kilohertz: 21025000 becomes 21025.
    q.setTransmitFrequency(21025000);
    QString line;
    rules->appendCabrillo(line, q);
    const QString expected =
        QStringLiteral("QSO: 21025 CW 2026-06-20 0000 DL1ABC        599 00     JA1XYZ        599 07    \n");
    EXPECT_GOLDEN(expected, line);
    // 79 characters and the newline. The trailing blanks after 07 belong to the six-column field,
    // so trimming the line would break the format.
    EXPECT_EQ(line.size(), 80);
}

TEST_F(AsianOceanianTest, AllAsianGeneratorIsMadeOnce)
{
    const auto rules = aa(kAAOutCW, "DL1ABC");
    PracticeExchangeGenerator* first = nullptr;
    PracticeExchangeGenerator* second = nullptr;
    // Two threads ask for the generator at the same time to exercise its first creation. Each
    // writes only its own pointer, and both are joined before the pointers are read, so the test
    // itself adds no data race.
    std::thread a([&] { first = rules->practiceGenerator(); });
    std::thread b([&] { second = rules->practiceGenerator(); });
    a.join();
    b.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->generatorName(), "AllAsianDXPracticeGenerator");
    // The generator refers back to the rules that made it, so rules must stay alive while the raw
    // pointers are in use.
    EXPECT_EQ(first->contestRules(), rules.get());
}

TEST_F(AsianOceanianTest, JidxJapanWorksTheWorldAndTheWorldWorksJapan)
{
    const auto in = jidx(kJidxInCW, "JA1XYZ");
    QLError error;
    // The two JD1 calls are treated as Japan just like JA2XYZ. A refusal here is silent:
    // maybeViable() returns false but leaves the description empty, and the points are -1. The
    // error is renewed on each round so that no text carries over.
    for (const char* call : {"JD1ABC", "JD1BIC", "JA2XYZ"}) {
        SCOPED_TRACE(call);
        error = QLError();
        EXPECT_FALSE(in->maybeViable(qso(call, 20), &error));
        EXPECT_TRUE(error.description.isEmpty()) << error.description.toStdString();
        EXPECT_EQ(in->qsoPoints(qso(call, 20)), -1);
    }
    // Since Japanese stations cannot be worked from this side, none of their codes may stand in
    // the country list, or the operator would see multipliers that can never be reached.
    EXPECT_FALSE(in->countryMultipliers()->contains("JA"));
    EXPECT_FALSE(in->countryMultipliers()->contains("JD/o"));
    EXPECT_FALSE(in->countryMultipliers()->contains("JD/m"));
    // 160 m earns 4 points, 80 m and 10 m earn 2, and 40 m earns 1. In the last row the received
    // zone is empty and the multiplier is still zone 14, so the zone is then derived from the
    // call.
    checkRows(*in, {
                       {qso("DL1ABC", 160).zone("14"), true, {}, {}, 4, {{"Country", "DL"}, {"Zone", "14"}},
                        {{"Country", "DL_160"}, {"Zone", "14160"}}},
                       {qso("DL1ABC", 80).zone("14"), true, {}, {}, 2},
                       {qso("DL1ABC", 40).zone("14"), true, {}, {}, 1},
                       {qso("DL1ABC", 10).zone(""), true, {}, {}, 2, {{"Zone", "14"}}},
                   });
    const auto out = jidx(kJidxOutCW, "DL1ABC");
    // From outside Japan the prefecture number is the region multiplier, keyed with the band: 13
    // on 40 m becomes 1340. W1XYZ is refused with empty error texts, and both JD1 calls count like
    // JA.
    checkRows(*out, {
                        {qso("W1XYZ", 40).info("13"), false, "", ""},
                        {qso("JA1XYZ", 40).info("13"), true, {}, {}, 1, {{"Region", "13"}}, {{"Region", "1340"}}},
                        {qso("JD1ABC", 40).info("13"), true, {}, {}, 1},
                        {qso("JD1BIC", 20).info("13"), true, {}, {}, 1},
                    });
    const auto ssb = jidx(kJidxOutSSB, "DL1ABC");
    // The SSB entry has no 160 m, and a QSO there is turned down with -1 rather than scored as 0.
    checkRows(*ssb, {{qso("JA1XYZ", 160, "SSB").info("13"), false, "Wrong band:", {}, -1},
                     {qso("JA1XYZ", 80, "SSB").info("13"), true, {}, {}, 2}});
    EXPECT_FALSE(jidx(kJidxInSSB, "JA1XYZ")->contestBands().contains(160));
    for (const char* code : {"JA", "JD/o", "JD/m", "JD1/o", "JD1/m"})
        EXPECT_TRUE(JapanInternationalDXContest::isJapaneseCode(code)) << code;
    EXPECT_FALSE(JapanInternationalDXContest::isJapaneseCode("JT"));
}

TEST_F(AsianOceanianTest, OceaniaStationsWorkAnyoneOthersOnlyOceania)
{
    const auto vk = oceania("VK2XYZ");
    // The points depend on the band alone: 20 on 160 m, 10 on 80 m, 5 on 40 m, 1 on 20 m, 2 on 15
    // m and 3 on 10 m. A VK station may also work VK3ABC in its own country for full value.
    checkRows(*vk, {
                       {qso("DL1ABC", 160).serial("1"), true, {}, {}, 20, {{"Prefix", "DL1"}}, {{"Prefix", "DL1160"}}},
                       {qso("JA1XYZ", 80).serial("1"), true, {}, {}, 10},
                       {qso("VK3ABC", 40).serial("1"), true, {}, {}, 5},
                       {qso("ZL1ABC", 20).serial("1"), true, {}, {}, 1},
                       {qso("W1XYZ", 15).serial("1"), true, {}, {}, 2},
                       {qso("W1XYZ", 10).serial("1"), true, {}, {}, 3},
                   });
    const auto dl = oceania("DL1ABC");
    // The band values are the same from Europe; only the choice of partners is narrower. JA1XYZ,
    // worth 10 to VK2XYZ on 80 m, is refused here with -1.
    checkRows(*dl, {
                       {qso("JA1XYZ", 20).serial("1"), false, "Invalid QSO:",
                        "Stations outside Oceania work only stations in Oceania.", -1},
                       {qso("VK2XYZ", 160).serial("1"), true, {}, {}, 20},
                       {qso("VK2XYZ", 20).serial("1"), true, {}, {}, 1},
                       {qso("VK2XYZ", 15).serial("1"), true, {}, {}, 2},
                   });
    // The QSO's own sent call decides before the log's.
    checkRows(*dl, {{qso("JA1XYZ", 20).serial("1").sentCall("VK2XYZ"), true, {}, {}, 1}});
}

TEST_F(AsianOceanianTest, WapcScoresChinaTenAndCountsItsProvinces)
{
    const auto in = wapc(kWapcIn, "BY1ABC");
    // The Info field carries a province for BY stations and something else for others, so the "5"
    // sent by JA1XYZ must give an empty region code. BY also counts as a country for a station
    // that is itself in China.
    checkRows(*in, {
                       {qso("BY1XYZ", 20).info("BJ"), true, {}, {}, 10, {{"Region", "BJ"}, {"Country", "BY"}}},
                       {qso("JA1XYZ", 20).info("5"), true, {}, {}, 3, {{"Region", ""}, {"Country", "JA"}}},
                       {qso("W1XYZ", 20).info("5"), true, {}, {}, 5},
                   });
    const auto out = wapc(kWapcOut, "DL1ABC");
    // Seen from DL, the own country earns 1, another European country 3, another continent 5, and
    // China 10 whatever the distance.
    checkRows(*out, {
                        {qso("BY1XYZ", 20).info("BJ"), true, {}, {}, 10, {{"Region", "BJ"}}},
                        {qso("DL2XYZ", 20).info("5"), true, {}, {}, 1},
                        {qso("F1XYZ", 20).info("5"), true, {}, {}, 3},
                        {qso("JA1XYZ", 20).info("5"), true, {}, {}, 5},
                    });
    EXPECT_EQ(out->infoKind(qso("BY1XYZ").info("BJ")), "InfoKindChineseProvince");
    // infoKind() judges the QSO at hand and returns null for a Japanese station, while
    // possibleInfoKinds() still lists the province kind.
    EXPECT_TRUE(out->infoKind(qso("JA1XYZ").info("5")).isNull());
    EXPECT_EQ(out->possibleInfoKinds(qso("JA1XYZ")), QStringList{"InfoKindChineseProvince"});

    // CW and SSB with one station on one band both count; the province once per band.
    const ScoredLog scored = score(out, {qso("BY1XYZ", 20, "CW").info("BJ"), qso("BY1XYZ", 20, "SSB").info("BJ"),
                                         qso("BY1XYZ", 20, "CW").info("BJ")});
    ASSERT_EQ(scored.judged.size(), 3);
    // The third QSO repeats call, band and mode of the first and is the only one expected to be
    // flagged as a duplicate here. Two QSOs at 10 points give 20, and 20 times 2 multipliers gives
    // 40.
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_EQ(scored.points, 20);
    EXPECT_EQ(scored.multiplierTotal, 2); // BJ and BY on 20 m
    EXPECT_EQ(scored.total, 40u);
}

} // namespace
