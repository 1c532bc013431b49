/*
 * Checks a record that holds texts, zones, a position and one worked count for each band slot.
 * Texts and numbers pass through a CBOR archive and back, while the counts stay behind and read as
 * zero afterwards. Null and empty texts are told apart both in a new record and after decoding.
 */
#include "model/MultiplierInfo.h"
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>
#include <QCborMap>

TEST(MultiplierInfo, NewRecordAndWorkedCounts)
{
    MultiplierInfo m;
    EXPECT_EQ(m.name, "Unknown");
    EXPECT_EQ(m.continent, "Unknown");
    EXPECT_TRUE(m.area.isEmpty() && !m.area.isNull());
    EXPECT_TRUE(m.iota.isEmpty() && !m.iota.isNull());
    EXPECT_TRUE(m.code.isNull());
    EXPECT_EQ(m.totalWorkedCount(), 0u);

    // Slot i gets i + 1, so a count tells its slot: 160 reads 1 from slot 0 and 5650 reads 19 from
    // the last. The sum of 1 to 19 is 190. Bands without a slot, such as 60 or -1, read 0.
    for (int i = 0; i < MultiplierInfo::kBandCount; ++i)
        m.workedCounts[i] = quint64(i + 1);
    const std::pair<int, quint64> rows[] = {{160, 1}, {222, 13}, {902, 15}, {5650, 19},
                                            {60, 0},  {0, 0},    {-1, 0}};
    for (const auto& [band, count] : rows)
        EXPECT_EQ(m.workedCountForBand(band), count) << band;
    EXPECT_EQ(m.totalWorkedCount(), 190u);

    // In the copy 30, 17 and 12 read 0, while 20 keeps the 5 of slot 4.
    const MultiplierInfo c = m.copy();
    EXPECT_EQ(c.workedCountForBand(30), 0u);
    EXPECT_EQ(c.workedCountForBand(17), 0u);
    EXPECT_EQ(c.workedCountForBand(12), 0u);
    EXPECT_EQ(c.workedCountForBand(20), 5u);
}

TEST(MultiplierInfo, RegionCode)
{
    // The first pair of brackets decides, and two or three characters inside are a code. Four or
    // none give null, as does a closing bracket that comes before the opening one.
    const std::pair<const char*, const char*> rows[] = {
        {"Ontario (ON)", "ON"},        {"Some Oblast (ABC)", "ABC"}, {"Four (ABCD)", nullptr},
        {"Empty ()", nullptr},         {"No brackets", nullptr},     {"Two (AB) (CD)", "AB"},
        {"Backwards) x (AB", nullptr},
    };
    for (const auto& [name, code] : rows) {
        MultiplierInfo m;
        m.name = QString::fromLatin1(name);
        if (code)
            EXPECT_EQ(m.regionCode(), code) << name;
        else
            EXPECT_TRUE(m.regionCode().isNull()) << name;
    }
}

TEST(MultiplierInfo, ArchiveRoundTripAndStrictDecoding)
{
    MultiplierInfo m;
    m.code = "DL";
    m.prefix = "DL1";
    m.name = "Fed. Rep. of Germany";
    m.cqZone = 14;
    m.ituZone = 28;
    m.continent = "EU";
    m.area = "North";
    m.iota = "EU-001";
    m.latitude = 51;
    m.longitude = 10;
    m.utOffset = -1;
    m.isWaeCountry = true;
    m.setWorkedCountForBand(20, 4);
    QLError err;
    const auto back = MultiplierInfo::unarchive(m.archive(), &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->description(), m.description());
    EXPECT_EQ(back->area, "North");
    EXPECT_EQ(back->totalWorkedCount(), 0u);

    // A missing name reads back as null, not as the Unknown of a new record, so the default does
    // not hide the gap. A zone given as the text 14 is refused, not converted.
    QCborMap map = m.toCbor();
    map.remove(QStringLiteral("name"));
    auto noName = MultiplierInfo::fromCbor(map, &err);
    ASSERT_TRUE(noName);
    EXPECT_TRUE(noName->name.isNull());

    map.insert(QStringLiteral("cqzone"), QStringLiteral("14"));
    EXPECT_FALSE(MultiplierInfo::fromCbor(map, &err));
    EXPECT_FALSE(err.recoverySuggestion.isEmpty());
    EXPECT_FALSE(MultiplierInfo::unarchive(QByteArray("garbage"), &err));
}

// Empty texts stay empty and absent ones absent through the archive, so a record of the country
// file (area and IOTA empty) archives to the same bytes after a round trip.
TEST(MultiplierInfo, ArchiveKeepsEmptyAndAbsentTextsApart)
{
    MultiplierInfo m; // area and IOTA empty, code and prefix absent
    m.name = QStringLiteral("");
    const QByteArray first = m.archive();
    const auto back = MultiplierInfo::unarchive(first);
    ASSERT_TRUE(back);
    for (const QString* text : {&back->area, &back->iota, &back->name}) {
        EXPECT_TRUE(text->isEmpty());
        EXPECT_FALSE(text->isNull());
    }
    EXPECT_TRUE(back->code.isNull());
    EXPECT_TRUE(back->prefix.isNull());
    EXPECT_EQ(back->archive(), first);
}
