/*
 * Scores a fixed table of small logs and compares points and totals with literal numbers. Each row
 * of the table pairs a contest and an own call with a lambda that builds its QSOs; the class below
 * puts a district list in the profile's support folder, then hands the table to
 * expectFamilyTotals, which makes fresh rules for each row. The first two tests run the same table
 * and differ in the country data loaded at that moment. The last one makes two oblast contests
 * over the real file and watches the shared status log. Tests on the real file are skipped when it
 * is absent.
 */
#include "DefinitionsFixture.h"

#include <functional>
#include <QCoreApplication>

#include "platform/StatusLog.h"

// One small log of each Russian/Ukrainian, Gagarin/Black Sea Cup, European championship,
// memorial and key, Makrothen/JARTS, RTTY and digital, Scandinavian and URE/Naval contest,
// scored as the log scores it over the kit's country fixture and over the real country file:
// the totals are the same. The real file has no oblast lines: the oblast contests then say so
// once and count no oblast.
namespace {

using namespace ContestKit;

using FamilyLog = FamilyTotals;

// The lambdas in the table belong to a free function and cannot reach the fixture's protected
// qso(), hence this twin. The band has no default here, so a row has to name it.
QsoBuilder q(const QString& call, int band, const QString& mode = QStringLiteral("CW"))
{
    return QsoBuilder(call).band(band).mode(mode);
}
// The sent grid comes before the received one: the World Wide Digi row sends FN42 and receives
// FN31.
QsoBuilder grid(const QString& call, int band, const QString& mode, const QString& sent, const QString& received)
{
    return q(call, band, mode).sent(Exchange::Grid, sent).received(Exchange::Grid, received);
}

const QList<FamilyLog>& familyLogs()
{
    // The table is built once, at the first call, but its QSOs are not: expectFamilyTotals calls
    // each lambda after make() has set the own call and the rules for that row. Some totals are
    // written as products to keep the multiplier count visible, such as 22 * 3 for 22 points and
    // three multipliers.
    static const QList<FamilyLog> logs{
        {"RussianDXContest", "Russian DX Contest", "DL1ABC",
         [] {
             return QList<TransientQso>{q("UA3XYZ", 20).info("MO"), q("DL2XYZ", 20).info("001"),
                                        q("W1XYZ", 40).info("002"), q("UA3XYZ/MM", 40).info("003")};
         },
         22, 22 * 3},
        {"RDAC", "RDA Contest", "DL1ABC",
         [] { return QList<TransientQso>{q("R3XYZ", 20).info("MO01"), q("DL2XYZ", 20).info("MO02")}; }, 10, 10},
        {"GCDX", "Yuri Gagarin DX Contest", "DL1ABC",
         [] {
             return QList<TransientQso>{q("W1XYZ", 160).zone("8"), q("DL2XYZ", 20).zone("28"),
                                        q("R65GC", 40).zone("29")};
         },
         20, 20 * 4},
        {"BlackSeaCup", "Black Sea Cup", "DL1ABC",
         [] {
             // The last QSO repeats the call, band and mode of the first with another info, so the
             // 25 points also depend on how a repeated contact is judged.
             return QList<TransientQso>{q("W1XYZ", 20).info("BS123"), q("LZ1XYZ", 40).info("20"),
                                        q("W1ABC", 20).info("8"), q("W1XYZ", 20).info("ABC")};
         },
         25, 25 * 4},
        {"EuropeanHFChampionship", "European HF Championship", "DL1ABC",
         [] {
             // F5XYZ gives one point on each of two bands, and year 85 counts once per band: 2
             // points times 2 is 4. W1XYZ is outside Europe and adds neither points nor its year
             // 70.
             return QList<TransientQso>{q("F5XYZ", 20).received(Exchange::Check, "85"),
                                        q("F5XYZ", 40).received(Exchange::Check, "85"),
                                        q("W1XYZ", 20).received(Exchange::Check, "70")};
         },
         2, 4},
        {"ESOpenHFChampionship", "ES-Open HF Championship", "DL1ABC",
         [] { return QList<TransientQso>{q("ES5XYZ", 80).serial("1"), q("ES5XYZ", 80, "SSB").serial("2")}; }, 3, 6},
        {"MemorialCWContest", "Memorial CW Contest", "DL1ABC",
         [] { return QList<TransientQso>{q("DL2XYZ", 80).serial("1"), q("F5XYZ", 40).serial("2")}; }, 2, 4},
        {"CroatianCwContest", "Croatian CW Contest", "DL1ABC",
         [] { return QList<TransientQso>{q("9A3XYZ", 80).serial("1"), q("W1XYZ", 15).serial("2")}; }, 13, 26},
        {"TeslaHFCWContest", "Tesla HF CW Contest", "DL1ABC",
         [] { return QList<TransientQso>{grid("S51XYZ", 80, "CW", "JN75", "JN76")}; }, 10, 10},
        {"JARTSWWRTTYContest", "JARTS WW RTTY Contest", "DL1ABC",
         [] { return QList<TransientQso>{q("K6XYZ", 20, "FSK").info("45"), q("DL2XYZ", 20, "FSK").info("50")}; },
         5, 10},
        {"SARTGWWRTTY", "SARTG WW RTTY Contest", "DL1ABC",
         [] { return QList<TransientQso>{q("W1XYZ", 20, "FSK").serial("1"), q("DL2XYZ", 20, "FSK").serial("2")}; },
         20, 60},
        {"YBDXRTTYContest", "YB DX RTTY Contest", "DL1ABC",
         [] { return QList<TransientQso>{q("YB2XYZ", 20, "FSK").serial("1"), q("DL2XYZ", 20, "FSK").serial("2")}; },
         11, 22},
        {"MexicoInternationalRTTYContest", "Mexico International RTTY Contest Outside Mexico", "DL1ABC",
         [] { return QList<TransientQso>{q("XE1XYZ", 20, "FSK").info("JAL"), q("DL2XYZ", 20, "FSK").info("3")}; },
         6, 12},
        {"WorldWideDigiDXContest", "World Wide Digi DX Contest", "W1ABC",
         [] { return QList<TransientQso>{grid("W2XYZ", 20, "Data", "FN42", "FN31")}; }, 1, 1},
        {"ScandinavianActivityContest", "Scandinavian Activity Contest CW Outside Scandinavia", "DL1ABC",
         [] { return QList<TransientQso>{q("SM5XYZ", 20).serial("1"), q("OH0XYZ", 20).serial("2")}; }, 2, 4},
        {"ScandinavianActivityContest", "Scandinavian Activity Contest CW In Scandinavia", "SM5ABC",
         [] { return QList<TransientQso>{q("DL2XYZ", 20).serial("1"), q("OZ1XYZ", 20).serial("2")}; }, 2, 2},
        {"SwedishMonthlyTest", "Swedish Monthly Test CW", "SM5ABC",
         [] {
             // The received grids fall in two squares, JO67 and JO89, the second being the
             // sender's own. The total equals the 4 points, so no factor above one is applied.
             return QList<TransientQso>{grid("SM6XYZ", 80, "CW", "JO89QA", "JO67BQ").serial("1"),
                                        grid("SM5XYZ", 80, "CW", "JO89QA", "JO89QB").serial("2")};
         },
         4, 4},
        {"Concurso80mCWURE", "Concurso 80 m CW URE Manises", "EA4ABC",
         [] {
             // Three QSOs give 2 points, and the total of 8 is four times that.
             return QList<TransientQso>{q("C31XYZ", 80).info("C3"), q("CT1XYZ", 80).info("AV"),
                                        q("F5XYZ", 80).info("M")};
         },
         2, 8},
        {"InternationalNavalContest", "International Naval Contest Member", "DL1ABC",
         [] {
             // The total equals the points, so working RN1234 again on 40 m brings no further
             // factor.
             return QList<TransientQso>{q("G4XYZ", 20).info("RN1234"), q("G4XYZ", 40).info("RN1234"),
                                        q("F5XYZ", 20).info("001")};
         },
         21, 21},
    };
    return logs;
}

class EuropeWorldwideLogsTest : public DefinitionsTest {
protected:
    void scoreEveryFamily()
    {
        // The file has to be on disk before the table runs, because the rules are made inside
        // expectFamilyTotals. The RDAC row enters the districts MO-01 and MO-02 without the dash,
        // as MO01 and MO02.
        QFile rda(profile.supportFolder() + QStringLiteral("/rda_eng.txt"));
        // A failed ASSERT leaves just this function, not the test. Both callers call it as their
        // last step, so nothing is scored after such a failure.
        ASSERT_TRUE(rda.open(QIODevice::WriteOnly));
        // Tabs separate the columns: the oblast heading starts with one, while a district line has
        // its code, a tab and its name.
        rda.write("\tMoskovskaya   Oblast   MO\nMO-01\tBALASHIKHA\nMO-02\tVIDNOE\n");
        // Closing flushes QFile's buffer; a reader that opened the file earlier could find it
        // empty.
        rda.close();
        expectFamilyTotals(familyLogs());
    }
};

TEST_F(EuropeWorldwideLogsTest, TotalsOverTheCountryFixture)
{
    // A missing fixture fails the test, whereas the missing shared file below merely skips it.
    ASSERT_TRUE(countries.loaded());
    scoreEveryFamily();
}

TEST_F(EuropeWorldwideLogsTest, TotalsOverTheRealCountryFile)
{
    // A named local, so the real country data stays loaded until the test ends. It is created
    // after the fixture's own countries member and destroyed before it.
    KitCountries real(KitCountries::sharedCtyPath());
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body; inside
    // a helper the test would carry on.
    if (!real.loaded())
        GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
    scoreEveryFamily();
}

TEST_F(EuropeWorldwideLogsTest, WithTheRealFileTheOblastContestsSayOnceThatTheyCountNoOblast)
{
    KitCountries real(KitCountries::sharedCtyPath());
    if (!real.loaded())
        GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
    // Not referred to again, but it must live as long as the loop, so it needs a name; an unnamed
    // temporary would be gone at the end of this statement.
    KitOblasts oblasts(KitCountries::sharedCtyPath());
    for (const char* cls : {"RussianDXContest", "UkrainianDXContest"}) {
        SCOPED_TRACE(cls);
        // The status log is shared, so without clearing it the second contest would also count the
        // line left by the first.
        StatusLog::shared().clear();
        const auto rules = make(QString::fromLatin1(cls),
                                QString::fromLatin1(cls) == QLatin1String("RussianDXContest") ? "Russian DX Contest"
                                                                                              : "Ukrainian DX Contest",
                                "DL1ABC");
        // Runs the events already posted, so that a message delivered through the event queue is
        // in the log before the lines are counted.
        QCoreApplication::processEvents();
        // Exactly one: zero would mean that the contest stayed silent, two that it repeated
        // itself.
        EXPECT_EQ(StatusLog::shared().lines().filter(QStringLiteral("oblast lines")).size(), 1);
        EXPECT_FALSE(rules->hasRegionMultipliers());
        // With no oblast list, the codes MO and KO bring no Region multiplier, yet the QSOs must
        // not become suspect because of that.
        const ScoredLog scored = score(rules, {q("UA3XYZ", 20).info("MO"), q("UR5XYZ", 20).info("KO")});
        EXPECT_FALSE(scored.judged.at(0).isSuspectQso());
        EXPECT_FALSE(scored.judged.at(1).isSuspectQso());
        EXPECT_EQ(scored.multipliers.value("Region"), 0);
    }
}

} // namespace
