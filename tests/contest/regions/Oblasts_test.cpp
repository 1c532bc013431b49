/*
 * Exercises the tables that place a call in an oblast and list one record per oblast. The first
 * tests act as the loader and call reset, addInfo for each prefix, then finishLoad; the later ones
 * write a small country file and let Countries feed the Russian and Ukrainian tables. What is
 * added stays hidden until finishLoad, which replaces the old content as a whole. Two tests reload
 * on a worker while readers poll, and accept only the old or the new state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "contest/regions/Oblasts.h"
#include "model/Countries.h"

namespace {
// Builds the country entry that accompanies a prefix. The oblast's own name and code are passed to
// addInfo separately, so a stored record ends up as Moskva although the name here is European
// Russia.
MultiplierInfo entry(const QString& prefix, double lat = 55.0, double lon = 37.0)
{
    MultiplierInfo m;
    m.code = QStringLiteral("UA");
    m.name = QStringLiteral("European Russia");
    m.prefix = prefix;
    m.cqZone = 16;
    m.ituZone = 29;
    m.continent = QStringLiteral("EU");
    m.latitude = lat;
    m.longitude = lon;
    return m;
}

// The loader's calls for a small European Russia entry.
void loadRussia(OblastTable& t)
{
    t.reset();
    // With no oblast name or code, the prefix UA places nothing: UA9ABC matches only this entry
    // and stays without an oblast.
    t.addInfo(entry("UA"), {}, {}, "European Russia"); // before the first "#" line
    t.addInfo(entry("UA3"), "Moskva", "MA", "European Russia");
    t.addInfo(entry("R3"), "Moskva", "MA", "European Russia");
    t.addInfo(entry("UA1A"), "Sankt-Peterburg", "SP", "European Russia");
    // The leading "=" marks a complete call, not a prefix.
    t.addInfo(entry("=UA3XYZ"), "Kaluzhskaya", "KG", "European Russia");
    t.finishLoad();
}
} // namespace

TEST(Oblasts, CallsArePlacedByExactCallThenLongestPrefix)
{
    Oblasts t;
    EXPECT_TRUE(t.oblastForCall("UA3ABC").isNull()) << "nothing before a load";
    EXPECT_TRUE(t.oblastInfoDict().isEmpty());
    loadRussia(t);

    // The table also covers calls with a slash. UA9ABC/3 is placed like a call from district 3 and
    // gives MA, while UA9ABC alone gives none, and DL/UA3ABC counts as operating from DL.
    struct Case {
        const char* call;
        const char* oblast; // nullptr: none
    } cases[] = {
        {"UA3ABC", "MA"},   {"UA3XYZ", "KG"}, // the exact call beats the shorter prefix UA3
        {"UA1AB", "SP"},    {"R3AA", "MA"},     {"UA9ABC", nullptr},    {"DL1ABC", nullptr},
        {"R1ANA", "R1AN"},  {"R1FJB", "R1FJ"},  {"KA1ABC", nullptr}, // no "KA" prefix: US calls stay out
        {"UA3ABC/P", "MA"}, {"UA9ABC/3", "MA"}, {"DL/UA3ABC", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const QString got = t.oblastForCall(QString::fromLatin1(c.call));
        // QString compares a null string equal to an empty one, so "no oblast" needs the explicit
        // isNull check.
        if (c.oblast)
            EXPECT_EQ(got, QString::fromLatin1(c.oblast));
        else
            EXPECT_TRUE(got.isNull()) << got.toStdString();
    }
}

TEST(Oblasts, CodeMapHoldsOneRecordPerOblastFromTheFirstPrefixInFileOrder)
{
    Oblasts t;
    loadRussia(t);
    const RegionTable dict = t.oblastInfoDict();
    // Three oblasts come from the load, and finishLoad adds three fixed entries that were not
    // passed in.
    EXPECT_EQ(dict.size(), 6); // MA SP KG + R1AN R1FJ KA
    const auto ma = dict.value("MA");
    ASSERT_TRUE(ma);
    // UA3 and R3 both belong to MA. UA3 was added first, so the record keeps its prefix.
    EXPECT_EQ(ma->prefix, QStringLiteral("UA3"));
    EXPECT_EQ(ma->name, QStringLiteral("Moskva"));
    EXPECT_EQ(ma->area, QStringLiteral("European Russia"));
    EXPECT_EQ(ma->cqZone, 16u);
    EXPECT_EQ(ma->continent, QStringLiteral("EU"));

    const auto ka = dict.value("KA");
    ASSERT_TRUE(ka);
    EXPECT_EQ(ka->name, QStringLiteral("Kaliningradskaya"));
    // East is positive in these records, so R1AN below has a negative longitude.
    EXPECT_DOUBLE_EQ(ka->longitude, 20.5);
    EXPECT_DOUBLE_EQ(dict.value("R1FJ")->longitude, 56.2);
    EXPECT_DOUBLE_EQ(dict.value("R1AN")->longitude, -58.56);
    EXPECT_EQ(dict.value("R1AN")->area, QStringLiteral("Special"));
}

TEST(Oblasts, ACountryFileWithoutOblastLinesLeavesTheTablesEmpty)
{
    Oblasts t;
    // The first load gives the second something to clear; on a new object the empty tables would
    // prove nothing.
    loadRussia(t);
    t.reset();
    t.addInfo(entry("UA"), {}, {}, "European Russia");
    t.finishLoad();
    // The fixed entries are left out too: they are added only when the file brought oblasts, so
    // even R1ANA finds nothing.
    EXPECT_TRUE(t.oblastInfoDict().isEmpty());
    EXPECT_TRUE(t.oblastForCall("R1ANA").isNull());
}

TEST(Oblasts, ReadersKeepTheOldTablesUntilTheNewLoadFinishes)
{
    Oblasts t;
    loadRussia(t);
    // Reset starts a new collection but leaves the published tables alone, so UA3ABC still answers
    // MA below.
    t.reset();
    t.addInfo(entry("UA3"), "Tverskaya", "TV", "European Russia");
    EXPECT_EQ(t.oblastForCall("UA3ABC"), QStringLiteral("MA"));
    EXPECT_TRUE(t.oblastInfoDict().contains("SP"));
    t.finishLoad();
    EXPECT_EQ(t.oblastForCall("UA3ABC"), QStringLiteral("TV"));
    // A load replaces the tables and does not merge into them: SP was not added again, so it is
    // gone.
    EXPECT_FALSE(t.oblastInfoDict().contains("SP"));
}

TEST(Oblasts, ReloadOnAWorkerThreadNeverShowsAPartialTable)
{
    Oblasts t;
    // Loaded before any thread starts, so a reader can expect 6 entries at the least and an empty
    // table counts as an error.
    loadRussia(t);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int round = 0; round < 200; ++round) {
            // Each round adds prefixes R0 to R19 with codes O0 to O19, so a finished load holds 20
            // + 3 = 23 entries.
            t.reset();
            for (int i = 0; i < 20; ++i)
                t.addInfo(entry(QStringLiteral("R%1").arg(i)), QStringLiteral("Oblast %1").arg(i),
                          QStringLiteral("O%1").arg(i), "European Russia");
            t.finishLoad();
        }
        done = true;
    });
    std::vector<std::thread> readers;
    // Readers only count mismatches; the main thread judges the total after joining them.
    std::atomic<int> bad{0};
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!done) {
                const qsizetype n = t.oblastInfoDict().size();
                if (n != 6 && n != 23) // the first load's table, or a whole new one (20 + 3 fixed)
                    ++bad;
                // The first load has no prefix for R5ABC, so null is right until the first round
                // is published; from then on the answer is O5.
                const QString o = t.oblastForCall("R5ABC");
                if (!o.isNull() && o != QStringLiteral("O5"))
                    ++bad;
            }
        });
    // The loader must be joined first: the readers loop until it has set the flag.
    loader.join();
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(t.oblastInfoDict().size(), 23);
}

TEST(UkrainianOblasts, NamesCarryTheLetterAndTheCityEntriesAreAdded)
{
    UkrainianOblasts t;
    MultiplierInfo ur = entry("UR");
    ur.code = QStringLiteral("UR");
    // Copies the Ukrainian entry and changes only its prefix, so the calls below differ just in
    // prefix and oblast.
    auto at = [&](const char* prefix) {
        MultiplierInfo m = ur;
        m.prefix = QString::fromLatin1(prefix);
        return m;
    };
    t.reset();
    t.addInfo(at("UT5"), "Kyivska", "KO", {});
    t.addInfo(at("UW3U"), "Kyivska", "KO", {});
    t.addInfo(at("UT5J"), "Krym", "KR", {});
    t.addInfo(at("UR4"), "Odeska", "OD", {});
    // XX is a code without a letter; its name must come through unchanged.
    t.addInfo(at("UR9"), "Nowhere", "XX", {});
    t.finishLoad();

    const RegionTable dict = t.oblastInfoDict();
    // The letter is put in front of the name: Kyivska with code KO becomes "(U) Kyivska".
    EXPECT_EQ(dict.value("KO")->name, QStringLiteral("(U) Kyivska"));
    EXPECT_EQ(dict.value("OD")->name, QStringLiteral("(F) Odeska"));
    // KV was not added above. The Ukrainian table supplies it, with its own code in the record.
    EXPECT_EQ(dict.value("KV")->name, QStringLiteral("(U) Kiev City"));
    EXPECT_EQ(dict.value("KV")->code, QStringLiteral("KV"));
    // The city entry takes the place of the loaded one: KR went in as Krym and comes out as
    // Sevastopol City.
    EXPECT_EQ(dict.value("KR")->name, QStringLiteral("(J) Sevastopol City"));
    EXPECT_EQ(dict.value("XX")->name, QStringLiteral("Nowhere"));
    // The fixed entries of the Russian table do not appear in the Ukrainian one.
    EXPECT_FALSE(dict.contains("R1AN"));
    EXPECT_EQ(t.oblastForCall("UW3UA"), QStringLiteral("KO"));
    EXPECT_EQ(UkrainianOblasts::letters().size(), 27);
}

TEST(Oblasts, SharedInstancesAreSingletons)
{
    EXPECT_EQ(&Oblasts::sharedOblasts(), &Oblasts::sharedOblasts());
    EXPECT_EQ(&UkrainianOblasts::sharedUkrainianOblasts(), &UkrainianOblasts::sharedUkrainianOblasts());
    // Both addresses are taken as OblastSink pointers, which gives them a common type to compare.
    OblastSink* sink = &Oblasts::sharedOblasts();
    EXPECT_NE(sink, static_cast<OblastSink*>(&UkrainianOblasts::sharedUkrainianOblasts()));
}

// ---- through the country-file loader ----

namespace {
// Returns the path of the written file. The QFile is closed when it goes out of scope, which
// flushes the text before the caller loads it. The directory object must outlive the use of the
// path, since it removes its files when destroyed.
QString writeCountryFile(QTemporaryDir& dir, const QString& name, const QString& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

// Gives a country file of four entries. A "# name (code)" line applies to the prefixes after it,
// up to the next such line or the semicolon that ends the entry, so UA and R before the first one
// have no oblast. Only Moskva's code varies, which lets two files differ in a single key.
// Longitudes in this format are positive to the west.
QString oblastCountryFile(const QString& moscowCode)
{
    return QStringLiteral("European Russia:          16:  29:  EU:   53.65:   -41.37:    -4.0:  UA:\n"
                          "    UA,R,\n"
                          "# Moskva (%1)\n"
                          "    R3,UA3,\n"
                          "# Kaluzhskaya (KG)\n"
                          "    =UA3XYZ,R3K;\n"
                          "Asiatic Russia:           17:  30:  AS:   55.88:   -84.08:    -7.0:  UA9:\n"
                          "# Novosibirskaya (NS)\n"
                          "    UA9O,R9O;\n"
                          "Ukraine:                  16:  29:  EU:   50.00:   -30.00:    -2.0:  UR:\n"
                          "    UR,UT,\n"
                          "# Kyivska (KO)\n"
                          "    UT5,UW3U,\n"
                          "# Krym (KR)\n"
                          "    UT5J;\n"
                          "United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:\n"
                          "    K,W,KA;\n")
        .arg(moscowCode);
}

// The sinks are declared before the Countries object that is given pointers to them. Members are
// destroyed in reverse order, so the sinks outlive it.
struct LoaderFixture {
    QTemporaryDir dir;
    Oblasts russian;
    UkrainianOblasts ukrainian;
    Countries countries;
    LoaderFixture() { countries.setOblastSinks(&russian, &ukrainian); }
};
} // namespace

TEST(Oblasts, FilledByTheCountryFileLoader)
{
    LoaderFixture f;
    EXPECT_TRUE(f.russian.oblastForCall("UA3ABC").isNull());
    ASSERT_TRUE(
        f.countries.loadDatabaseFromPath(writeCountryFile(f.dir, "cty.dat", oblastCountryFile("MA"))));

    // R3KAA matches both R3 and R3K, and the longer prefix gives KG. UA1ABC matches only UA, which
    // stands before the first oblast line, and UT5AA belongs to the other sink.
    struct Case {
        const char* call;
        const char* oblast;
    } cases[] = {
        {"UA3ABC", "MA"},    {"UA3XYZ", "KG"},    {"R3KAA", "KG"},   {"UA9OAA", "NS"},
        {"UA1ABC", nullptr}, {"KA1ABC", nullptr}, {"W1AW", nullptr}, {"UT5AA", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const QString got = f.russian.oblastForCall(QString::fromLatin1(c.call));
        if (c.oblast)
            EXPECT_EQ(got, QString::fromLatin1(c.oblast));
        else
            EXPECT_TRUE(got.isNull()) << got.toStdString();
    }
    const RegionTable russia = f.russian.oblastInfoDict();
    EXPECT_EQ(russia.value("MA")->area, QStringLiteral("European Russia"));
    EXPECT_EQ(russia.value("NS")->area, QStringLiteral("Asiatic Russia"));
    // Zone 17 comes from the header of Asiatic Russia, so each record takes its values from the
    // country it is listed under.
    EXPECT_EQ(russia.value("NS")->cqZone, 17u);
    EXPECT_DOUBLE_EQ(russia.value("KA")->longitude, 20.5);

    const RegionTable ukraine = f.ukrainian.oblastInfoDict();
    EXPECT_EQ(f.ukrainian.oblastForCall("UT5ABC"), QStringLiteral("KO"));
    EXPECT_EQ(f.ukrainian.oblastForCall("UT5JAB"), QStringLiteral("KR"));
    EXPECT_EQ(ukraine.value("KO")->name, QStringLiteral("(U) Kyivska"));
    EXPECT_EQ(ukraine.value("KV")->name, QStringLiteral("(U) Kiev City"));
    EXPECT_EQ(ukraine.value("KR")->name, QStringLiteral("(J) Sevastopol City"));
    // Each sink receives only its own country's oblasts, although one load fills both.
    EXPECT_FALSE(ukraine.contains("MA"));
    EXPECT_FALSE(russia.contains("KO"));
}

TEST(Oblasts, TheRealCountryFileHasNoOblastLines)
{
    const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
    // The shared data file may be absent where the tests run; then the test is skipped, not
    // failed.
    if (!QFile::exists(cty))
        GTEST_SKIP() << "needs " << cty.toStdString();
    // A file with oblasts is loaded first, so that the empty tables below show that the second
    // load cleared them.
    LoaderFixture f;
    ASSERT_TRUE(
        f.countries.loadDatabaseFromPath(writeCountryFile(f.dir, "first.dat", oblastCountryFile("MA"))));
    ASSERT_FALSE(f.russian.oblastInfoDict().isEmpty());
    ASSERT_TRUE(f.countries.loadDatabaseFromPath(cty));
    EXPECT_TRUE(f.russian.oblastInfoDict().isEmpty());
    EXPECT_TRUE(f.ukrainian.oblastInfoDict().isEmpty());
    EXPECT_TRUE(f.russian.oblastForCall("UA3ABC").isNull());
    EXPECT_TRUE(f.ukrainian.oblastForCall("UT5ABC").isNull());
}

TEST(Oblasts, ReadersSeeWholeTablesWhileTheLoaderReloadsOnAWorker)
{
    LoaderFixture f;
    const QString a = writeCountryFile(f.dir, "a.dat", oblastCountryFile("MA"));
    const QString b = writeCountryFile(f.dir, "b.dat", oblastCountryFile("MB"));
    ASSERT_TRUE(f.countries.loadDatabaseFromPath(a));
    // The two key sets differ only in MA and MB. A table with both, or with neither, would be a
    // mixture or a partial load.
    const QSet<QString> keysA = QSet<QString>({"MA", "KG", "NS", "R1AN", "R1FJ", "KA"});
    const QSet<QString> keysB = QSet<QString>({"MB", "KG", "NS", "R1AN", "R1FJ", "KA"});
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread loader([&] {
        // Even rounds load b and odd rounds a. The last round is 39, so the final state is that of
        // a, which the closing check relies on.
        for (int i = 0; i < 40; ++i)
            f.countries.loadDatabaseFromPath(i % 2 ? a : b);
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!done) {
                // One copy is taken and both iterators come from it; two separate calls could
                // return tables of different loads.
                const RegionTable t = f.russian.oblastInfoDict();
                const QSet<QString> keys(t.keyBegin(), t.keyEnd());
                if (keys != keysA && keys != keysB)
                    ++bad;
                // This call may already see a later load than the copy above, so either code is
                // accepted whatever the keys were.
                const QString o = f.russian.oblastForCall("UA3ABC");
                if (o != QStringLiteral("MA") && o != QStringLiteral("MB"))
                    ++bad;
                if (f.ukrainian.oblastInfoDict().size() != 3) // KO, KR, KV
                    ++bad;
            }
        });
    loader.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(f.russian.oblastForCall("UA3ABC"), QStringLiteral("MA"));
}

TEST(Oblasts, SinksSetAfterALoadReceiveThatLoad)
{
    QTemporaryDir dir;
    Countries countries;
    ASSERT_TRUE(countries.loadDatabaseFromPath(writeCountryFile(dir, "cty.dat", oblastCountryFile("MA"))));
    Oblasts russian;
    UkrainianOblasts ukrainian;
    // Attaching the sinks is enough to fill them: no load follows, yet both answer from the file
    // read before they existed.
    countries.setOblastSinks(&russian, &ukrainian);
    EXPECT_EQ(russian.oblastForCall("UA3ABC"), QStringLiteral("MA"));
    EXPECT_EQ(ukrainian.oblastForCall("UW3UA"), QStringLiteral("KO"));
}
