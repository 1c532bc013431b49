/*
 * Builds the rules of each contest for a chosen own call, gives them QSOs made with qso(), and
 * compares points, multiplier codes, hashes, error texts and Cabrillo lines with fixed
 * expectations. checkRows() looks at QSOs one at a time, while score() runs a whole list, so that
 * repeats and refused QSOs show in the sums. The rules depend on state outside themselves: the
 * oblast table, the exchange history, the RDA file and the fixture's log. That state has to be in
 * place before the call that reads it.
 */
#include <thread>
#include <QCoreApplication>

#include "DefinitionsFixture.h"
#include "contest/definitions/RussianUkrainian.h"
#include "platform/StatusLog.h"

// The Russian DX, Russian multimode, Ukrainian DX and RDA contests: points by the worked
// station's country and continent, oblasts (districts) of the home country, the refusals, the
// oblast guess and the Cabrillo lines.
namespace {

using namespace ContestKit;

const QString kRdxc = QStringLiteral("Russian DX Contest");
const QString kRusMM = QStringLiteral("Russian World Wide Multimode Contest");
const QString kUrdx = QStringLiteral("Ukrainian DX Contest");
const QString kRdac = QStringLiteral("RDA Contest");

// A line starting with a tab opens an oblast; the lines after it hold a district code, a tab and a
// name. The table writes MO-01 with a dash, while the exchange and the multiplier code in the
// tests are MO01.
const char* kRdaFixture = "\tMoskovskaya   Oblast   MO\n"
                          "MO-01\tBALASHIKHA\n"
                          "MO-02\tVIDNOE\n"
                          "\tMoskva   City   MA\n"
                          "MA-01\tCENTRALNY\n";

// The default own call is German, so by default Russia and Ukraine are foreign countries on the
// own continent. A test passes another call when the own place matters.
class RussianUkrainianTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> rdxc(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("RussianDXContest", kRdxc, own);
    }
    std::shared_ptr<ContestRulesBase> rusmm(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("RussianWWMultimodeContest", kRusMM, own);
    }
    std::shared_ptr<ContestRulesBase> urdx(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("UkrainianDXContest", kUrdx, own);
    }
    std::shared_ptr<ContestRulesBase> rdac(const QString& own = QStringLiteral("DL1ABC"))
    {
        // The district table must be on disk before make() builds the rules that need it. Closing
        // the file flushes Qt's write buffer; without that the rules could find it empty or cut
        // short.
        QFile file(profile.supportFolder() + QStringLiteral("/rda_eng.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kRdaFixture);
        file.close();
        return make("RDAC", kRdac, own);
    }
    // Constructed with the fixture, before a test body runs, so rules made there find the oblast
    // table. Constructing another KitOblasts later changes what new rules see, as the test without
    // oblast lines does.
    KitOblasts oblasts;
};

TEST_F(RussianUkrainianTest, PointsByCountryContinentAndBand)
{
    ASSERT_TRUE(oblasts.loaded());
    struct Case {
        const char* call;
        int band;
        qint64 rdxc, rusmm, urdx;
    };
    // Seen from Germany, RDXC gives 2 for the own country, 3 for the continent, 5 for another
    // continent and 10 for Russia, but 5 for UA3XYZ/MM. RUS-WW-MM gives 1, 3 and 5, doubled in the
    // rows on 160, 80 and 40 m: W1XYZ is 5 on 20 m and 10 on 80 m. UA9OXYZ counts as another
    // continent there, so 5 x 2 = 10 on 40 m, while UA2FXYZ stays at the European 3.
    const Case cases[] = {
        {"UA3XYZ", 20, 10, 3, 2},     {"UA3XYZ/MM", 20, 5, 3, 2}, {"DL2XYZ", 20, 2, 1, 1},
        {"DL2XYZ", 80, 2, 2, 1},      {"W1XYZ", 80, 5, 10, 3},    {"W1XYZ", 20, 5, 5, 3},
        {"UR5XYZ", 20, 3, 3, 10}, {"UA9OXYZ", 40, 10, 10, 3}, {"UA2FXYZ", 20, 10, 3, 2},
        {"F5XYZ", 160, 3, 6, 2},
    };
    const auto a = rdxc(), b = rusmm(), c = urdx();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.call) + " " + std::to_string(k.band));
        const TransientQso q = qso(k.call, k.band).info("001");
        EXPECT_EQ(a->qsoPoints(q), k.rdxc);
        EXPECT_EQ(b->qsoPoints(q), k.rusmm);
        EXPECT_EQ(c->qsoPoints(q), k.urdx);
    }
    // Ukrainian stations score 10 whatever the own place; an unknown own country scores
    // everybody else nothing (RUS-WW-MM: another continent).
    EXPECT_EQ(urdx("JA1ABC")->qsoPoints(qso("UR5XYZ").info("KO")), 10);
    EXPECT_EQ(urdx("XX9ABC")->qsoPoints(qso("DL2XYZ").info("001")), -1);
    EXPECT_EQ(rdxc("XX9ABC")->qsoPoints(qso("DL2XYZ").info("001")), -1);
    EXPECT_EQ(rdxc("XX9ABC")->qsoPoints(qso("UA3XYZ").info("MO")), 10);
    // The 10 is the other continent's 5 doubled for 40 m, not a bonus for the country.
    EXPECT_EQ(rusmm("XX9ABC")->qsoPoints(qso("DL2XYZ", 40).info("001")), 10);
}

TEST_F(RussianUkrainianTest, OblastsArePerBandRegionsOfTheHomeCountryOnly)
{
    const auto a = rdxc();
    // A row holds the QSO, whether it is accepted, the error's heading and detail, the points, the
    // multiplier codes and the hashes. An empty code means that the QSO gives no multiplier of
    // that kind. The hash adds the band, MO20 against MO40, which is what lets one oblast count
    // again on another band.
    checkRows(*a, {
                      {qso("UA3XYZ", 20).info("MO"), true, {}, {}, 10, {{"Region", "MO"}, {"Country", "UA"}},
                       {{"Region", "MO20"}, {"Country", "UA_20"}}},
                      {qso("UA3XYZ", 40).info("MO"), true, {}, {}, 10, {{"Region", "MO"}}, {{"Region", "MO40"}}},
                      {qso("UA3XYZ/MM", 20).info("001"), true, {}, {}, 5, {{"Region", ""}}},
                      {qso("DL2XYZ", 20).info("001"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                      {qso("UA3XYZ", 30).info("MO"), false, "Wrong band:", {}, -1},
                  });
    EXPECT_EQ(a->infoKind(qso("UA3XYZ")), "InfoKindUA");
    EXPECT_TRUE(a->infoKind(qso("UA3XYZ/MM")).isNull());
    EXPECT_TRUE(a->infoKind(qso("DL2XYZ")).isNull());
    // infoKind() answers for this one station and is null for a German call, yet
    // possibleInfoKinds() still lists the oblast kind. The two can't replace each other.
    EXPECT_EQ(a->possibleInfoKinds(qso("DL2XYZ")), QStringList{"InfoKindUA"});
    EXPECT_TRUE(rusmm()->couldBeRegionMultiplier(qso("UA3XYZ/MM").info("MO"))) << "only RDXC sets maritime apart";
    const auto u = urdx();
    checkRows(*u, {{qso("UR5XYZ", 20).info("KO"), true, {}, {}, 10, {{"Region", "KO"}}, {{"Region", "KO20"}}},
                   {qso("UA3XYZ", 20).info("MO"), true, {}, {}, 2, {{"Region", ""}}}});
    EXPECT_EQ(u->infoKind(qso("UR5XYZ")), "InfoKindUR");

    // UA3ABC repeats MO on 20 m, so it adds 10 points but no multiplier: 10 + 10 + 10 + 2 = 32.
    // Regions are MO20 and MO40; countries are UA_20, UA_40 and DL_20.
    const ScoredLog scored = score(a, {qso("UA3XYZ", 20).info("MO"), qso("UA3ABC", 20).info("MO"),
                                       qso("UA3XYZ", 40).info("MO"), qso("DL2XYZ", 20).info("001")});
    EXPECT_EQ(scored.points, 32);
    EXPECT_EQ(scored.multipliers.value("Region"), 2);
    EXPECT_EQ(scored.multipliers.value("Country"), 3);
}

TEST_F(RussianUkrainianTest, TheGuessOfARussianOrUkrainianCallIsItsOblast)
{
    EXPECT_EQ(rdxc()->guessesForQso(qso("UA3XYZ")).value(EntryField::Info), "MO");
    EXPECT_EQ(rusmm()->guessesForQso(qso("UA3AAA")).value(EntryField::Info), "MA");
    EXPECT_EQ(urdx()->guessesForQso(qso("UR4XYZ")).value(EntryField::Info), "OD");
    auto history = std::make_shared<FakeHistory>();
    // The entry is stored under the kind that infoKind() returns for this call; the call alone
    // would give MO, as the first check shows, so MA can only come from the history.
    history->setInfo("UA3XYZ", "InfoKindUA", "MA");
    RulesServices::setExchangeHistory(history);
    EXPECT_EQ(rdxc()->guessesForQso(qso("UA3XYZ")).value(EntryField::Info), "MA") << "the history comes first";
    // The history is set through a static call and is not owned by the rules, so it is taken out
    // again here. A failed EXPECT does not leave the function, so this line still runs.
    RulesServices::setExchangeHistory(nullptr);
}

TEST_F(RussianUkrainianTest, RdaTakesOnlyRussianStationsAndCountsEachDistrictOnce)
{
    const auto r = rdac();
    ASSERT_TRUE(r->hasRegionMultipliers());
    checkRows(*r, {
                      {qso("R3XYZ", 20).info("MO01"), true, {}, {}, 10, {{"Region", "MO01"}}, {{"Region", "MO01"}}},
                      {qso("R3XYZ", 80, "SSB").info("MO01"), true, {}, {}, 10, {{"Region", "MO01"}}},
                      {qso("UA9OXYZ", 10).info("MA01"), true, {}, {}, 10},
                      {qso("DL2XYZ", 20).info("MO01"), false, "Invalid QSO:",
                       "Stations outside Russia may work only stations inside Russia.", -1},
                  });
    // The district kind is returned even for a station that the rules refuse, unlike RDXC, where a
    // German call has none.
    EXPECT_EQ(r->infoKind(qso("DL2XYZ")), "InfoKindRDADistrict");
    // The German QSO is suspect and gives neither points nor its MO02; that district comes from
    // UA3ABC. MO01 on 40 m still earns 10 points, but its hash has no band, so the sums are 3 x 10
    // and two districts.
    const ScoredLog scored = score(r, {qso("R3XYZ", 20).info("MO01"), qso("R3XYZ", 40).info("MO01"),
                                       qso("DL2XYZ", 20).info("MO02"), qso("UA3ABC", 15).info("MO02")});
    EXPECT_TRUE(scored.judged.at(2).isSuspectQso());
    EXPECT_EQ(scored.points, 30);
    EXPECT_EQ(scored.multipliers.value("Region"), 2);
}

TEST_F(RussianUkrainianTest, AnUnknownOblastIsSuspectAndTheRestScoresAsBefore)
{
    const auto a = rdxc();
    QLError error;
    EXPECT_TRUE(a->regionMultiplierCode(qso("UA3XYZ").info("XX"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code XX:");
    // The QSO with XX loses its 10 points as well as its multiplier: 10 for UA3ABC and 2 for
    // DL2XYZ remain.
    const ScoredLog scored =
        score(a, {qso("UA3XYZ", 20).info("XX"), qso("UA3ABC", 20).info("MO"), qso("DL2XYZ", 20).info("001")});
    EXPECT_TRUE(scored.judged.at(0).isSuspectQso());
    EXPECT_FALSE(scored.judged.at(1).isSuspectQso());
    EXPECT_EQ(scored.points, 12);
    EXPECT_EQ(scored.multipliers.value("Region"), 1);
}

TEST_F(RussianUkrainianTest, CabrilloLinesCarryTheTransmitterOfRdxcOnly)
{
    // The transmitter number is the station's position in this list, counted from 0. The first
    // line below has no station name and gets 0; Beta is second and gets 1.
    log.stations = {QStringLiteral("alpha"), QStringLiteral("Beta")};
    TransientQso q = qso("UA3XYZ", 20).at(QDateTime(QDate(2026, 3, 21), QTime(12, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "12").received(Exchange::Report, "599")
                         .info("MO");
    q.setTransmitFrequency(14025000);
    QString line;
    rdxc()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-21 1200 DL1ABC        599 12     UA3XYZ        599 MO     0\n"),
                  line);
    q.stationName = QStringLiteral("Beta");
    // Eight characters against a column of six: the text is cut to 123456, so the transmitter
    // number stays in its column.
    q.receivedExchange.setInfo(QStringLiteral("12345678"));
    line.clear();
    rdxc()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-21 1200 DL1ABC        599 12     UA3XYZ        599 123456 1\n"),
                  line);
    q.stationName = QStringLiteral("alpha");
    q.receivedExchange.setInfo(QStringLiteral("M\nO"));
    // appendCabrillo() adds to the string it is given, so the previous line has to be removed
    // first.
    line.clear();
    urdx()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-21 1200 DL1ABC        599 12     UA3XYZ        599 M O   \n"),
                  line);
    // Control characters in either call, the sent one written at the line's start, become blanks.
    q.sentExchange.setCall(QStringLiteral("DL1\tABC"));
    // U+2028 is a line separator outside ASCII, so a test for ASCII control codes alone would let
    // it through and could break the line in two.
    q.receivedExchange.setCall(QStringLiteral("UA3\u2028XYZ"));
    line.clear();
    rdxc()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-21 1200 DL1 ABC       599 12     UA3 XYZ       599 M O    0\n"),
                  line);
}

TEST_F(RussianUkrainianTest, WithoutOblastLinesThereIsNoOblastTableAndOneStatusLine)
{
    // Must be constructed before rdxc(), since the rules are to be built with this table and not
    // with the fixture's.
    KitOblasts none(KitCountries::fixturePath()); // a country file without "#" lines
    StatusLog::shared().clear();
    const auto a = rdxc();
    // Runs the events queued while the rules were built, before the status log is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(a->hasRegionMultipliers());
    EXPECT_FALSE(a->couldBeRegionMultiplier(qso("UA3XYZ").info("MO")));
    const ScoredLog scored = score(a, {qso("UA3XYZ", 20).info("MO"), qso("DL2XYZ", 20).info("001")});
    // Without a table no oblast can be called unknown, so the QSO keeps its 10 points and the
    // total is 10 + 2.
    EXPECT_FALSE(scored.judged.at(0).isSuspectQso());
    EXPECT_EQ(scored.points, 12);
    EXPECT_EQ(StatusLog::shared().lines().filter(QStringLiteral("oblast")).size(), 1);
}

TEST_F(RussianUkrainianTest, TwoThreadsMakingTheFirstRulesShareOneCodeTableAndOneGenerator)
{
    std::shared_ptr<ContestRulesBase> first, second;
    const QSet<QString>* tables[2] = {};
    // Each thread writes only its own pointer and its own array slot, and these are read after
    // both joins, so the test itself adds no data race. Equal addresses prove one shared table,
    // where equal contents would not.
    std::thread one([&] {
        first = RussianDXContest::create(&log, kRdxc);
        tables[0] = &russianCountryCodes();
    });
    std::thread two([&] {
        second = RussianDXContest::create(&log, kRdxc);
        tables[1] = &russianCountryCodes();
    });
    one.join();
    two.join();
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(russianCountryCodes(), (QSet<QString>{"UA", "UA2", "UA9"}));
    PracticeExchangeGenerator* generators[2] = {};
    // Both threads ask the same rules object, so a generator made on first use must be made once
    // and handed to both.
    std::thread g1([&] { generators[0] = first->practiceGenerator(); });
    std::thread g2([&] { generators[1] = first->practiceGenerator(); });
    g1.join();
    g2.join();
    ASSERT_TRUE(generators[0]);
    EXPECT_EQ(generators[0], generators[1]);
    EXPECT_EQ(generators[0]->generatorName(), "RussianDXContestPracticeGenerator");
    EXPECT_EQ(generators[0]->contestRules(), first.get());
    EXPECT_EQ(first->practiceGeneratorField(), generators[0]);
    EXPECT_FALSE(rusmm()->practiceGenerator());
}

} // namespace
