#include "model/Bands.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(Bands, FrequencyToBandAndNames)
{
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
    EXPECT_EQ(Bands::bandForBandName("70CM"), 0u);
    EXPECT_EQ(Bands::allBands().size(), 20);
    EXPECT_EQ(Bands::allBandNames().size(), 20);
    EXPECT_EQ(Bands::contestBands().size(), 16);
    EXPECT_EQ(Bands::hfContestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10}));
    EXPECT_EQ(Bands::bandEdgeForBand(5650), 5650000000ULL);
}

TEST(Bands, CabrilloTexts)
{
    const std::pair<quint64, const char*> freqs[] = {
        {3525000, " 3525"},    {14025499, "14025"}, {14025500, "14026"}, {144200000, "  144"},
        {49999499, "49999"},   {49999500, "   50"}, {30000499, "30000"}, {1296000000ULL, " 1.2G"},
        {100000000, "100000"}, {0, "    0"},
    };
    for (const auto& [hz, text] : freqs)
        EXPECT_EQ(Bands::cabrilloFrequencyForFrequency(hz), text) << hz;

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
    EXPECT_FALSE(Bands::isInPhoneSubBand(10120000));
    EXPECT_FALSE(Bands::isInPhoneSubBand(60000000));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(30), 10100000u);
    EXPECT_EQ(Bands::phoneBandEdgeForBand(0), 0u);

    const QString path = profile.root() + "/edges.txt";
    writeFile(path, "# comment 20m : 1\r\n 20m : 14100000 \r\n40m:7150000\r\n20m\r\n\r\n#\r\n");
    EXPECT_TRUE(Bands::loadPhoneBandEdgesFromURL(path));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 14100000u);
    EXPECT_EQ(Bands::phoneBandEdgeForBand(40), 7150000u);
    EXPECT_EQ(Bands::phoneBandEdgeForBand(80), 3600000u); // not mentioned: kept

    // A value that is not a number removes the band's phone sub-band.
    writeFile(path, "20m : abc\n");
    EXPECT_TRUE(Bands::loadPhoneBandEdgesFromURL(path));
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 0u);
    EXPECT_FALSE(Bands::isInPhoneSubBand(14200000));

    // An unreadable file changes nothing.
    const auto before = Bands::phoneTable();
    EXPECT_FALSE(Bands::loadPhoneBandEdgesFromURL(profile.root() + "/missing.txt"));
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
