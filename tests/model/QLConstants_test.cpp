/*
 * Pins the mode, band, date and callsign conversions with tables of literal inputs and results, so
 * that a changed entry shows up as a failing row. The mode tests take a name through its number,
 * its Cabrillo mode, its category and the radio's mode, and back again where a way back exists.
 * The radio mode test also works with a user default, and the date test with the process's time
 * zone and default locale, so there the order of setting and converting matters.
 */
#include "model/QLConstants.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <QLocale>

TEST(QLConstants, ModeNameConversionsFollowTheTables)
{
    struct Row {
        const char* name;
        quint64 mode;
        const char* cabrillo;
        const char* category;
        const char* categoryText; // the CATEGORY-MODE line's
    };
    // The category names differ for each mode, so they can be turned back into the mode. The
    // Cabrillo modes cannot: "PH" stands for both SSB and FM, and "DG" for both NS and Data.
    const Row rows[] = {{"CW", 0, "CW", "CW", "CW"},       {"SSB", 1, "PH", "SSB", "SSB"},
                        {"FSK", 2, "RY", "RTTY", "RTTY"},  {"PSK", 3, "PS", "PSK", "DIGI"},
                        {"NS", 4, "DG", "Mixed", "MIXED"}, {"Data", 5, "DG", "DIGI", "DIGI"},
                        {"FM", 6, "PH", "FM", "FM"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(QLConstants::qsoModeFromQsoModeName(r.name), r.mode);
        EXPECT_EQ(QLConstants::qsoModeNameFromQsoMode(r.mode), r.name);
        EXPECT_EQ(QLConstants::cabrilloModeFromQsoModeName(r.name), r.cabrillo);
        EXPECT_EQ(QLConstants::cabrilloModeNameFromQsoModeName(r.name), r.category);
        EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloCategoryModeName(r.category), r.name);
        EXPECT_EQ(QLConstants::cabrilloCategoryModeText(r.category), r.categoryText);
    }
    // A category line's text is read back as the category a log stores; "DIGI" stays "DIGI".
    const std::pair<const char*, const char*> read[] = {{"MIXED", "Mixed"}, {"DIGI", "DIGI"},
                                                        {"RTTY", "RTTY"},   {"SSB", "SSB"},
                                                        {"Mixed", "Mixed"}, {"XYZ", "XYZ"}};
    for (const auto& [text, category] : read)
        EXPECT_EQ(QLConstants::categoryModeNameFromCabrilloText(text), category) << text;
    // Only the stored category names are accepted here: neither the line's own text "MIXED" nor
    // the mode name "Data" is one, and both give a null string.
    EXPECT_TRUE(QLConstants::cabrilloCategoryModeText("MIXED").isNull());
    EXPECT_TRUE(QLConstants::cabrilloCategoryModeText("Data").isNull());
    // Exact comparison; unknown texts fall back.
    EXPECT_EQ(QLConstants::qsoModeFromQsoModeName("ssb"), 0u);
    // The fallback 0 is also the number of CW, so a caller cannot tell an unknown name from a real
    // "CW" by the result.
    EXPECT_EQ(QLConstants::qsoModeFromQsoModeName("Cw"), 0u);
    EXPECT_TRUE(QLConstants::qsoModeNameFromQsoMode(7).isNull());
    EXPECT_EQ(QLConstants::cabrilloModeFromQsoModeName("XX"), "CW");
    EXPECT_EQ(QLConstants::cabrilloModeNameFromQsoModeName("XX"), "CW");
    // Round trips through the Cabrillo texts do not always come back.
    EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloMode(QLConstants::cabrilloModeFromQsoModeName("FM")),
              "SSB");
    EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloMode(QLConstants::cabrilloModeFromQsoModeName("NS")),
              "Data");
    EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloMode("XX"), "NS");
    EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloCategoryModeName("MIXED"), "NS");
    EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloCategoryModeName("RTTY"), "FSK");
    EXPECT_EQ(QLConstants::qsoModeNameFromCabrilloCategoryModeName("DIGI"), "Data");
    // The shared list offers four names only; NS, Data and FM convert above but are not in it.
    EXPECT_EQ(QLConstants::sharedConstants().qsoModeNames(), (QStringList{"CW", "SSB", "FSK", "PSK"}));
}

TEST(QLConstants, RadioModeConversions)
{
    TestProfile profile;
    // The index is the radio mode and the value the QSO mode. Several radio modes fall together: 1
    // and 2 both give 1 (SSB), 3 and 4 both give 0 (CW).
    const quint64 fromRadio[] = {4, 1, 1, 0, 0, 5, 5, 4, 6, 4, 2, 3, 0};
    for (quint64 i = 0; i < std::size(fromRadio); ++i)
        EXPECT_EQ(QLConstants::qsoModeFromRadioMode(i), fromRadio[i]) << i;

    struct Row {
        qint64 mode;
        quint64 hz;
        quint64 radio;
    };
    // SSB changes radio mode exactly at 14000000 Hz: one hertz below gives 1, the limit itself
    // gives 2. Modes outside 0 to 6, negative ones included, give 0.
    const Row rows[] = {{1, 13999999, 1}, {1, 14000000, 2}, {0, 7000000, 3}, {2, 0, 10}, {3, 0, 11},
                        {4, 0, 9},        {5, 0, 5},        {6, 0, 8},       {7, 0, 0},  {-1, 0, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(QLConstants::radioModeFromQsoMode(r.mode, r.hz), r.radio) << r.mode << " " << r.hz;
    // Set only after the rows above, which expect 3 for CW at 7000000 Hz; with the preference on,
    // the same call gives 4.
    UserDefaults::standard().setBool("PreferCwUpperSideband", true);
    EXPECT_EQ(QLConstants::radioModeFromQsoMode(0, 7000000), 4u);
}

TEST(QLConstants, CabrilloBandAndDateTexts)
{
    // The band numbers do not share one scale with the texts: 70 becomes "432" but 60 becomes
    // "60M". A number that names no band, such as 14, gives an empty text.
    EXPECT_EQ(QLConstants::cabrilloCategoryBandNameFromBandNumber(70), "432");
    EXPECT_EQ(QLConstants::cabrilloCategoryBandNameFromBandNumber(1200), "1.2G");
    EXPECT_EQ(QLConstants::cabrilloCategoryBandNameFromBandNumber(60), "60M");
    EXPECT_EQ(QLConstants::cabrilloCategoryBandNameFromBandNumber(14), "");
    EXPECT_EQ(QLConstants::cabrilloCategoryBandNameFromBandNumber(0), "");

    // Whatever the machine's zone and locale, the text is UTC in en_US digits.
    const QByteArray oldTz = qgetenv("TZ");
    const QLocale oldLocale;
    qputenv("TZ", "Pacific/Auckland");
    tzset();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // In Auckland this moment is already 03:05 on 24 November, so a text built from local fields
    // would get both day and hour wrong. The 59 seconds show that the minute is cut off, not
    // rounded up to 1406.
    const QDateTime t(QDate(2024, 11, 23), QTime(14, 5, 59), Qt::UTC);
    const QString text = QLConstants::dateTimeStringForDate(t);
    const QString fromLocal = QLConstants::dateTimeStringForDate(t.toLocalTime());
    QLocale::setDefault(oldLocale);
    qputenv("TZ", oldTz);
    tzset();
    EXPECT_EQ(text, "2024-11-23 1405");
    EXPECT_EQ(fromLocal, "2024-11-23 1405");
}

TEST(QLConstants, CallsignPatternFindsOnlyCompleteShapes)
{
    const auto& re = QLConstants::sharedConstants().callsignRegex();
    struct Row {
        const char* text;
        const char* match; // nullptr: no match
    };
    const Row rows[] = {
        {"N2QXZ", "N2QXZ"},
        {"4X6QZJ", "4X6QZJ"},
        {"DL/N2QXZ", "DL/N2QXZ"},
        {"3D2/N2QXZ", "3D2/N2QXZ"},
        {"N2QXZ/QRP", "N2QXZ/QRP"},
        {"N2QX?", "N2QX?"},
        {"DL/N2QXZ/P", "DL/N2QXZ"},
        {"N2QXZ/4", "N2QXZ/4"},
        {"N2QXZ/ABCD", nullptr},
        {"4ABC", nullptr},
        {"N2", nullptr},
        {"n2qxz", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto m = re.match(QString::fromLatin1(r.text));
        if (r.match) {
            // An assertion that ends the test, because without a match there is no captured text
            // to compare.
            ASSERT_TRUE(m.hasMatch());
            EXPECT_EQ(m.captured(0), r.match);
        } else {
            EXPECT_FALSE(m.hasMatch());
        }
    }
}
