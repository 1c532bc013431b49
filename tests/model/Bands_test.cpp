/*
 * Checks the Bands lookups and the phone sub-band edges against literal values. The first two
 * tests read fixed data: frequency to band, band to name and back, and the texts used in Cabrillo
 * files. The last two change the edge table, which outlives a single test, so both create a
 * TestProfile first and then call Bands::reinitializeForTesting() to begin from that profile's
 * folder. Edge files are written under the profile's root, loaded, and the resulting edges read
 * back by band.
 */
#include "model/Bands.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
// An ASSERT leaves this helper, not the calling test, which is why it must return void. The QFile
// closes on return, so the bytes are on disk before the next load reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(Bands, FrequencyToBandAndNames)
{
    // Both edges belong to the band: 1800000 and 2000000 give 160, while one hertz outside gives
    // 0, the answer for no band.
    const std::pair<quint64, quint64> rows[] = {
        {1799999, 0},  {1800000, 160}, {2000000, 160},        {2000001, 0},       {14350000, 20},
        {14350001, 0}, {0, 0},         {5925000000ULL, 5650}, {5925000001ULL, 0}, {432100000, 70},
    };
    for (const auto& [hz, band] : rows)
        EXPECT_EQ(Bands::bandForFrequency(hz), band) << hz;
    EXPECT_EQ(Bands::bandNameForBand(222), "125cm");
    EXPECT_EQ(Bands::bandNameForBand(70), "70cm");
    EXPECT_TRUE(Bands::bandNameForBand(0).isNull());
    EXPECT_EQ(Bands::bandForBandName("70cm"), 70u);
    // Names are matched with their case, so this spelling gets the same 0 as an unknown name.
    EXPECT_EQ(Bands::bandForBandName("70CM"), 0u);
    EXPECT_EQ(Bands::allBands().size(), 20);
    EXPECT_EQ(Bands::allBandNames().size(), 20);
    // The contest bands are the twenty less 60, 30, 17 and 12.
    EXPECT_EQ(Bands::contestBands().size(), 16);
    EXPECT_EQ(Bands::hfContestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10}));
    EXPECT_EQ(Bands::contestBands(),
              (QList<quint64>{160, 80, 40, 20, 15, 10, 6, 4, 2, 222, 70, 902, 1200, 2300, 3300, 5650}));
    EXPECT_EQ(Bands::contestBandsTo23cm(), Bands::contestBands().mid(0, 13));
    EXPECT_EQ(Bands::bandEdgeForBand(5650), 5650000000ULL);
}

TEST(Bands, CabrilloTexts)
{
    // Every band's CATEGORY-BAND text, and the QSO lines' designator from 6 m up.
    const QStringList cabrillo = {"160M", "80M", "60M", "40M", "30M", "20M", "17M",  "15M",  "12M",  "10M",
                                  "6M",   "4M",  "2M",  "222", "432", "902", "1.2G", "2.3G", "3.4G", "5.7G"};
    // Both lists run in the order of allBands(), so an index means the same band in all three. An
    // empty expected text also matches a null QString.
    const QStringList designators = {"",   "",   "",    "",    "",    "",    "",     "",     "",     "",
                                     "50", "70", "144", "222", "432", "902", "1.2G", "2.3G", "3.4G", "5.7G"};
    // Stops here if the counts differ, since at(i) below would run past the shorter list.
    ASSERT_EQ(Bands::allBands().size(), cabrillo.size());
    for (qsizetype i = 0; i < cabrillo.size(); ++i) {
        const quint64 band = Bands::allBands().at(i);
        EXPECT_EQ(Bands::cabrilloBandForBand(band), cabrillo.at(i)) << band;
        EXPECT_EQ(Bands::cabrilloDesignatorForFrequency(Bands::bandEdgeForBand(band)), designators.at(i))
            << band;
    }
    EXPECT_TRUE(Bands::cabrilloBandForBand(0).isNull());
    // Below 30 MHz, and outside every band, a frequency has no designator.
    for (quint64 hz : {0ULL, 28000000ULL, 30000499ULL, 49999499ULL, 100000000ULL})
        EXPECT_TRUE(Bands::cabrilloDesignatorForFrequency(hz).isNull()) << hz;
    EXPECT_EQ(Bands::cabrilloDesignatorForFrequency(49999500), "50"); // 50000 kHz once rounded

    // Only the designators that are no number stand for a frequency.
    const std::pair<const char*, quint64> designated[] = {{"1.2G", 1296000000ULL},
                                                          {"2.3g", 2304000000ULL},
                                                          {"3.4G", 3400000000ULL},
                                                          {"5.7G", 5760000000ULL},
                                                          {"144", 0},
                                                          {"10G", 0},
                                                          {"", 0}};
    for (const auto& [text, hz] : designated)
        EXPECT_EQ(Bands::frequencyForCabrilloDesignator(text), hz) << text;

    // Bands that are not contest bands, such as 60M, and unknown words both fall back to "All";
    // the case of the word does not matter.
    const std::pair<const char*, const char*> cats[] = {
        {"all", "All"}, {"40m", "40m"}, {"1.2g", "23cm"}, {"60M", "All"}, {"30M", "All"},
        {"17M", "All"}, {"12M", "All"}, {"432", "70cm"},  {"xyz", "All"},
    };
    for (const auto& [in, out] : cats)
        EXPECT_EQ(Bands::categoryBandNameForCabrilloBand(in), out) << in;
}

TEST(Bands, PhoneEdgesDefaultsAndFileReading)
{
    TestProfile profile;
    Bands::reinitializeForTesting();
    EXPECT_FALSE(Bands::isInPhoneSubBand(14149999));
    EXPECT_TRUE(Bands::isInPhoneSubBand(14150000));
    // 10120000 lies above the 30 m edge of 10100000 and is still not phone, so the stored edge
    // alone does not decide the answer.
    EXPECT_FALSE(Bands::isInPhoneSubBand(10120000));
    EXPECT_FALSE(Bands::isInPhoneSubBand(60000000));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(30), 10100000u);
    EXPECT_EQ(Bands::phoneBandEdgeForBand(0), 0u);

    const QString path = profile.root() + "/edges.txt";
    // The commented "20m : 1" must not count, and the later bare "20m" has no value and must leave
    // 14100000 in place. Blanks and CR line ends are tolerated.
    writeFile(path, "# comment 20m : 1\r\n 20m : 14100000 \r\n40m:7150000\r\n20m\r\n\r\n#\r\n");
    EXPECT_TRUE(Bands::loadPhoneBandEdgesFromURL(path));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 14100000u);
    EXPECT_EQ(Bands::phoneBandEdgeForBand(40), 7150000u);
    EXPECT_EQ(Bands::phoneBandEdgeForBand(80), 3600000u); // not mentioned: kept

    // A value that is not a number removes the band's phone sub-band.
    writeFile(path, "20m : abc\n");
    EXPECT_TRUE(Bands::loadPhoneBandEdgesFromURL(path));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 0u);
    // 14200000 was phone under the default edge of 14150000; an edge of 0 means no sub-band, not
    // one starting at zero.
    EXPECT_FALSE(Bands::isInPhoneSubBand(14200000));

    // An unreadable file changes nothing.
    const auto before = Bands::phoneTable();
    EXPECT_FALSE(Bands::loadPhoneBandEdgesFromURL(profile.root() + "/missing.txt"));
    // Compares the contents of the tables, not the pointers to them.
    EXPECT_EQ(*Bands::phoneTable(), *before);
    Bands::reinitializeForTesting();
}

TEST(Bands, ImportsPersistAcrossRestartAndExportRoundTrips)
{
    TestProfile profile;
    Bands::reinitializeForTesting();
    const QString first = profile.root() + "/first.txt", second = profile.root() + "/second.txt";
    writeFile(first, "20m : 14111000\n");
    writeFile(second, "20m : 14222000\n");
    // Unlike loadPhoneBandEdgesFromURL(), this call also has to store the edges. Importing twice
    // shows that the second import replaces the stored first one.
    EXPECT_TRUE(Bands::changePhoneBandEdgesFromURL(first));
    EXPECT_TRUE(Bands::changePhoneBandEdgesFromURL(second));
    Bands::reinitializeForTesting(); // a fresh start over the same application folder
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 14222000u);

    const QString exported = profile.root() + "/out.txt";
    ASSERT_TRUE(Bands::exportPhoneBandEdgesToURL(exported));
    QFile f(exported);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], "# Phone Subband lower edges for each QuorvelLogger band, in Hz");
    EXPECT_EQ(lines[5], "30m : 10100000");
    EXPECT_EQ(lines[6], "20m : 14222000");
    EXPECT_EQ(lines.size(), 22); // 21 lines, each ended by a line feed
    Bands::reinitializeForTesting();
    ASSERT_TRUE(Bands::loadPhoneBandEdgesFromURL(exported));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 14222000u);
}
