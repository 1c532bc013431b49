/*
 * Checks the conversion between Maidenhead locators and coordinates, then the bearings, distances
 * and midpoints worked out from them, and that a coordinate can be read while another thread sets
 * it. Locators and points are converted in both directions, mostly with values that can be worked
 * out by hand. The last test covers separate text helpers: splitting into fields and lines, cut
 * numbers, the order of operator calls and lenient integer reading.
 */
#include "model/QLLocation.h"
#include "model/QLRegex.h"
#include "model/StringUtilities.h"

#include <gtest/gtest.h>
#include <QtConcurrent/QtConcurrentRun>

TEST(QLLocation, LocatorValidity)
{
    // Letters and digits must come in complete pairs and in alternation, in either case, so
    // lengths 5 and 7 fail. The first pair goes up to X: "XX99" passes, "YN42" does not.
    const std::pair<const char*, bool> rows[] = {
        {"FN42", true},  {"fn42", true},     {"FN42ab", true}, {"FN42AB12", true},
        {"XX99", true},  {"FN4", false},     {"FN42A", false}, {"FN42ABC1", false},
        {"FNX2", false}, {"FN42ab1", false}, {"YN42", false},  {"", false},
    };
    for (const auto& [text, valid] : rows)
        EXPECT_EQ(QLLocation::isValidLocator(text), valid) << text;
}

TEST(QLLocation, PointsAndSquares)
{
    struct Row {
        const char* locator;
        double lat, lon;
    };
    // A locator gives the centre of its square. For FN42 the longitude is 5 * 20 - 180 + 4 * 2 + 1
    // = -71 and the latitude 13 * 10 - 90 + 2 + 0.5 = 42.5. An invalid locator gives 0, 0, the
    // same as the real point there.
    const Row rows[] = {{"FN42", 42.5, -71.0},
                        {"JO01", 51.5, 1.0},
                        {"FN42ab", 42.0625, -71.958333},
                        {"AA00", -89.5, -179.0},
                        {"FN42Z", 0, 0}};
    for (const auto& r : rows) {
        const auto c = QLLocation(QString::fromLatin1(r.locator)).coordinate();
        EXPECT_NEAR(c.latitude, r.lat, 1e-6) << r.locator;
        EXPECT_NEAR(c.longitude, r.lon, 1e-6) << r.locator;
    }
    // The point lies in the middle of its smallest cell, so rounding cannot move it into a
    // neighbouring one.
    const QLLocation p(42.05208333, -71.9875);
    EXPECT_EQ(p.extendedSquare(), "FN42ab12");
    EXPECT_EQ(p.field(), "FN");
    EXPECT_EQ(p.square(), "FN42");
    EXPECT_EQ(p.subSquare(), "FN42ab");
    EXPECT_EQ(QLLocation(0, 0).extendedSquare(), "JJ00aa00");
    EXPECT_EQ(QLLocation(-90, -180).extendedSquare(), "AA00aa00");
    // The centre of FN42 is the lower corner of subsquare mm, hence the digits 00.
    EXPECT_EQ(QLLocation(QStringLiteral("FN42")).extendedSquare(), "FN42mm00");
    EXPECT_EQ(QLLocation(0, 180).field(), "SJ");
}

TEST(QLLocation, BearingDistanceMidpoint)
{
    const QLLocation origin(0, 0), east(0, 10), south(-10, 0);
    // The bearing runs from the argument to the object it is called on, and lies in 0 to 360: the
    // reverse of 90 is 270, not -90.
    EXPECT_NEAR(east.bearingFromLocation(origin), 90, 1e-9);
    EXPECT_NEAR(origin.bearingFromLocation(east), 270, 1e-9);
    EXPECT_NEAR(south.bearingFromLocation(origin), 180, 1e-9);
    EXPECT_EQ(origin.bearingFromLocation(origin), 0);
    EXPECT_EQ(origin.arcLengthFromLocation(origin), 0);

    const QLLocation boston(QStringLiteral("FN42"));
    EXPECT_DOUBLE_EQ(boston.arcLengthFromLocation(QLLocation(QStringLiteral("JO01"))),
                     boston.arcLengthToLocator("JO01"));
    EXPECT_DOUBLE_EQ(boston.arcLengthFromLocator("JO01"), boston.arcLengthToLocator("JO01"));
    EXPECT_NEAR(boston.arcLengthToLocator("JO01") / 1000, 5300, 150); // roughly Boston to London
    EXPECT_NEAR(boston.bearingToLocator("JO01"),
                QLLocation(QStringLiteral("JO01")).bearingFromLocation(boston), 1e-9);

    const auto mid = origin.midpointOnGreatCirclePathTo(east).coordinate();
    EXPECT_NEAR(mid.latitude, 0, 1e-9);
    EXPECT_LT(mid.longitude, 5.0);
    EXPECT_GT(mid.longitude, 4.9);
}

TEST(QLLocation, CoordinateIsOneUnitAcrossThreads)
{
    QLLocation shared(0, 0);
    std::atomic<bool> mixed{false};
    auto reader = QtConcurrent::run([&] {
        for (int i = 0; i < 20000; ++i) {
            const auto c = shared.coordinate();
            // The writer only stores pairs of the form (k, -k), so any other pair joins halves of
            // two different writes.
            if (c.latitude != -c.longitude)
                mixed = true;
        }
    });
    for (int i = 0; i < 20000; ++i)
        shared.setCoordinate({double(i % 90), -double(i % 90)});
    // The reader holds references to locals of this test, so it must finish before they are read
    // or destroyed.
    reader.waitForFinished();
    EXPECT_FALSE(mixed);
}

TEST(Utilities, FieldsLinesAndDecutify)
{
    EXPECT_TRUE(QLRegex::fields("").isEmpty());
    EXPECT_TRUE(QLRegex::fields("   ").isEmpty());
    EXPECT_EQ(QLRegex::fields("  K1AR\tN2QXZ"), (QStringList{"K1AR", "N2QXZ"}));
    EXPECT_EQ(QLRegex::fields("a \n b\n"), (QStringList{"a", "b"}));
    EXPECT_EQ(QLRegex::lines("one\n\nthree"), (QStringList{"one", "", "three"}));

    // T and O become 0, A becomes 1, E becomes 5 and N becomes 9, in capitals only; other
    // characters stay.
    const std::pair<const char*, const char*> cuts[] = {
        {"5NN", "599"}, {"1T", "10"},   {"ENN", "599"}, {"A", "1"},
        {"TOO", "000"}, {"5nn", "5nn"}, {"B7", "B7"},
    };
    for (const auto& [in, out] : cuts)
        EXPECT_EQ(StringUtilities::decutify(in), out) << in;

    EXPECT_LT(compareOperatorCalls("N2QXZ", "n2qxz"), 0);
    EXPECT_LT(compareOperatorCalls("N2QX", "N2QXZ"), 0);
    EXPECT_EQ(compareOperatorCalls("K1AR", "K1AR"), 0);

    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit. Without digits the result is 0, just as for a real zero.
    const std::pair<const char*, qint64> values[] = {
        {"  12A", 12}, {"-5", -5}, {"+7x", 7}, {"x1", 0}, {"", 0}};
    for (const auto& [text, v] : values)
        EXPECT_EQ(StringUtilities::integerValue(QString::fromLatin1(text)), v) << text;
}
