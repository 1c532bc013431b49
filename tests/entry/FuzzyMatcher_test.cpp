/*
 * Pins down the costs, match counts and flags that DruxFuzzyMatcher reports for a typed call
 * against a candidate, under its simple, Morse and customised models. Settings and the JSON pair
 * file live outside the matcher, so a test that needs special costs puts them in place first and
 * builds its matcher afterwards. The pair file tests cover a file that is missing, well formed or
 * unusable. The remaining ones feed calls longer than the 15 positions the matcher counts.
 */
#include "entry/FuzzyMatcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

namespace {

// gtest builds a new fixture for each test, so m_profile exists before the test body creates a
// matcher, and a pair file left by one test is not meant to reach the next.
class FuzzyMatcherTest : public ::testing::Test {
protected:
    QString pairFile() const { return m_profile.supportFolder() + "/" + DruxFuzzyMatcher::pairFileName(); }
    // WriteOnly truncates, so this also replaces a pair file that an earlier matcher generated.
    // The QFile destructor closes the file on return, so a matcher built afterwards reads the
    // complete bytes. A failed ASSERT here leaves only this helper, and the test goes on.
    void writePairFile(const QByteArray& bytes)
    {
        QFile f(pairFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TestProfile m_profile;
};

TEST_F(FuzzyMatcherTest, CostsWithDefaultSettings)
{
    DruxFuzzyMatcher matcher;
    enum Model { Simple, Morse };
    struct Case {
        Model model;
        const char* typed;
        const char* candidate;
        quint64 distance;
    };
    const Case cases[] = {
        {Simple, "ABC", "XABCY", 2}, // a run inside a longer call pays 1 per extra character
        {Simple, "ABC", "ABCD", 1},  {Simple, "K1AR", "K1AR", 0}, // identical, 3+ characters
        {Simple, "ABC", "ABC", 0},   {Simple, "AB", "AB", 1},     // identical, 2 characters
        {Morse, "K1AR", "K1AR", 0},  {Morse, "AB", "AB", 1},
        {Morse, "1", "J", 4}, // duration 20 against 16, adjacent codes cost nothing more
        {Morse, "A", "N", 3}, // same duration, inverse codes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.candidate);
        const FuzzyMatch r = c.model == Simple ? matcher.simpleCostFrom(c.typed, c.candidate)
                                               : matcher.morseCodeCostFrom(c.typed, c.candidate);
        EXPECT_EQ(r.distance, c.distance);
        EXPECT_EQ(r.call, QString(c.candidate));
    }
    // lengthDifference is typed minus candidate, 3 - 5 = -2, so it has to stay signed. The Morse
    // comparison reports 0 for the same two calls.
    EXPECT_EQ(matcher.simpleCostFrom("ABC", "XABCY").lengthDifference, -2);
    EXPECT_EQ(matcher.morseCodeCostFrom("ABC", "XABCY").lengthDifference, 0);
    EXPECT_EQ(matcher.simpleCostFrom("ABC", "XABCY").totalMatched, 3u);
    EXPECT_EQ(matcher.simpleCostFrom("ABC", "XABCY").maxNumberOfConsecutiveMatched, 3u);

    // The expected values for E, T, A, 0 and / fit a dot as 2, a dash as 4 and 2 more per
    // character: A is 2 + 4 + 2 = 8, and 0 with its five dashes is 5 * 4 + 2 = 22.
    struct Duration {
        char16_t c;
        quint64 units;
    };
    // Lower-case letters and characters without a code give 0, so callers have to pass upper case
    // to get a duration.
    for (const Duration& d : {Duration{u'E', 4},
                              {u'T', 6},
                              {u'A', 8},
                              {u'0', 22},
                              {u'/', 16},
                              {u'?', 13},
                              {u'a', 0},
                              {u'#', 0},
                              {u'\u00e9', 0}})
        EXPECT_EQ(DruxFuzzyMatcher::morseDuration(d.c), d.units) << char(d.c);

    // "?" matches only itself: against any other character it is a substitution.
    EXPECT_GT(matcher.morseCodeCostFrom("K?AR", "K1AR").distance, 0u);
    EXPECT_EQ(matcher.morseCodeCostFrom("K?AR", "K?AR").distance, 0u);
    EXPECT_EQ(matcher.morseCodeCostFrom("K?AR", "K1AR").totalMatched, 3u);
}

TEST_F(FuzzyMatcherTest, CustomisedModelTakesALongRunAsTheSameCall)
{
    // With the insert cost at 3, a candidate taken as the same call costs 3 in total, not 3 per
    // extra character: DL1ABCQQQ is two longer than DL1ABCD and still costs 3. The loop below
    // recognises the rule by that number, so changing it here means changing it there.
    UserDefaults::standard().setInteger("FuzzyMatchCustomizedInsertCost", 3);
    DruxFuzzyMatcher matcher;
    struct Case {
        const char* typed;
        const char* candidate;
        bool treatedAsLonger;
    };
    const Case cases[] = {
        {"DL1ABCD", "DL1ABCQQQ", true},  // run of 6, 6 of 7 matched (85 %)
        {"DL1ABXC", "DL1ABYC/P", true},  // run of 5 is enough with "/"
        {"DL1ABXC", "DL1ABYCQP", false}, // without "/" a run of 5 is not
        {"DL1AXCD", "DL1AYCQQQ", false}, // run of 4
        {"DL1", "DL1ABCQQQ", false},     // short typed calls never
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.candidate);
        const FuzzyMatch r = matcher.customizedCostFrom(c.typed, c.candidate, true);
        EXPECT_EQ(r.distance == 3, c.treatedAsLonger) << r.distance;
        EXPECT_EQ(r.lengthDifference, qint64(strlen(c.typed)) - qint64(strlen(c.candidate)));
    }
    // equal lengths: the diagonal takes the pair table; a near pair counts in totalMatched only
    writePairFile(R"({"J?1": 1})");
    // The first matcher was built before this file was written, so a second one is needed to read
    // it. In the key J?1 the candidate's character comes first and the typed one last, which fits
    // K1AR typed against KJAR.
    DruxFuzzyMatcher custom;
    const FuzzyMatch near = custom.customizedCostFrom("K1AR", "KJAR", true);
    EXPECT_EQ(near.distance, 1u);
    EXPECT_EQ(near.totalMatched, 4u);
    EXPECT_EQ(near.totalRealMatched, 3u);
}

TEST_F(FuzzyMatcherTest, MarkMatchedFlagsAtMostFifteenPositions)
{
    DruxFuzzyMatcher matcher;
    quint8 buffer[18];
    // The fill is neither 0 nor 1, so a byte that markMatched leaves untouched fails the check.
    // All 18 bytes must be written: 15 flags, then three zeros, although 20 characters match.
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_TRUE(matcher.markMatched("AAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAA", buffer));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(buffer[i], i < 15 ? 1 : 0) << i;

    struct Case {
        const char* typed;
        const char* candidate;
        const char* marks; // "1" for a flagged candidate position
    };
    const Case cases[] = {
        {"K1A", "K1AR", "1110"},
        {"1AR", "K1AR", "0111"},
        {"W1AW", "K1AR", "0110"},
        {"ABC", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.candidate);
        // The buffer is reused without clearing, so a flag left over from the previous case would
        // show up in the marks. An empty candidate still returns true.
        ASSERT_TRUE(matcher.markMatched(c.typed, c.candidate, buffer));
        std::string got;
        for (size_t i = 0; i < strlen(c.candidate); ++i)
            got += buffer[i] ? '1' : '0';
        EXPECT_EQ(got, c.marks);
    }
}

TEST_F(FuzzyMatcherTest, MissingPairFileIsWrittenWithBothOrders)
{
    ASSERT_FALSE(QFile::exists(pairFile()));
    // Building the matcher is what creates the file; no other call is needed.
    DruxFuzzyMatcher matcher;
    QFile f(pairFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\n    \"")); // pretty-printed
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // There are 25 pairs, each stored in both orders, which makes 50 keys. A JSON object holds a
    // key once, so the count also shows that no pair is listed twice.
    EXPECT_EQ(object.size(), 2 * (14 + 2 + 9));
    for (auto it = object.begin(); it != object.end(); ++it) {
        ASSERT_EQ(it.key().size(), 2);
        const QString reversed = QString(it.key().at(1)) + it.key().at(0);
        EXPECT_EQ(object.value(reversed), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(object.value("1J").toInt(), 1);
    EXPECT_EQ(object.value("O0").toInt(), 2);
    EXPECT_EQ(object.value("NA").toInt(), 3);
    // The file now decides; the next matcher reads the same costs.
    DruxFuzzyMatcher again;
    // The stored number is not always the cost returned: 1J is stored as 1 and comes back as 0,
    // while NA is stored as 3 and comes back as 3.
    EXPECT_EQ(again.expandCost(u'1', u'J'), 0);
    EXPECT_EQ(again.expandCost(u'A', u'N'), 3);
    EXPECT_EQ(again.expandCost(u'E', u'T'), 2); // special codes are off: the plain surcharge
    EXPECT_EQ(again.expandCost(u'K', u'Q'), 2);
}

TEST_F(FuzzyMatcherTest, PairFileKeys)
{
    // Keys with "?" set the customised cost and two-character keys the expand cost, each for one
    // direction only. Customised values are held to 1..255, so 0 becomes 1 and 300 becomes 255.
    // The four-character key does not keep the others from being read.
    writePairFile(R"({"A?B": 0, "C?D": 300, "E?F": 7, "GH": 3, "ABCD": 1})");
    DruxFuzzyMatcher matcher;
    EXPECT_EQ(matcher.customizedCost(u'B', u'A'), 1); // typed B, candidate A
    EXPECT_EQ(matcher.customizedCost(u'D', u'C'), 255);
    EXPECT_EQ(matcher.customizedCost(u'F', u'E'), 7);
    EXPECT_EQ(matcher.customizedCost(u'A', u'B'), 4); // the other order keeps the default
    EXPECT_EQ(matcher.expandCost(u'G', u'H'), 3);
    EXPECT_EQ(matcher.expandCost(u'H', u'G'), 2);
}

TEST_F(FuzzyMatcherTest, BadPairFilesLeaveTheCostsUniform)
{
    const QByteArray files[] = {
        QByteArray("{\"\xc3\xa9N\": 3, \"A\xc3\xa9\": 3}"), // character codes of 128 and more
        QByteArray("[1, 2, 3]"),                            // not an object
        QByteArray("this is not JSON"),
    };
    // An existing but unusable file does not bring back the default pairs: 1 against J costs 2
    // here, but 0 with the generated file.
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        writePairFile(bytes);
        DruxFuzzyMatcher matcher;
        for (char16_t a : {u'1', u'A', u'N', u'J'})
            for (char16_t b : {u'1', u'A', u'N', u'J'})
                EXPECT_EQ(matcher.expandCost(a, b), 2);
        EXPECT_EQ(matcher.expandCost(u'\u00e9', u'N'), 2);
        EXPECT_EQ(matcher.customizedCost(u'A', u'B'), 4);
    }
}

TEST_F(FuzzyMatcherTest, LongCallsCompareWithoutOverflow)
{
    DruxFuzzyMatcher matcher;
    const QString forty = QString(40, u'W');
    // Sixteen characters is one more than the 15 positions that are counted, and forty is far
    // beyond them.
    const QString sixteen = "AB1CDEFGHIJKLMNO";
    for (const FuzzyMatch& r :
         {matcher.simpleCostFrom(forty, sixteen), matcher.morseCodeCostFrom(forty, sixteen),
          matcher.customizedCostFrom(forty, sixteen, false), matcher.simpleCostFrom(sixteen, forty),
          matcher.simpleCostFrom(forty, forty)}) {
        EXPECT_LE(r.totalMatched, 15u);
        EXPECT_LE(r.maxNumberOfConsecutiveMatched, 15u);
    }
    EXPECT_EQ(matcher.simpleCostFrom(forty, sixteen).lengthDifference, 24); // full lengths
    EXPECT_EQ(matcher.simpleCostFrom(forty, forty).distance, 0u);
    // An empty side is a valid input: four characters against none cost 16, whichever side is
    // empty.
    EXPECT_EQ(matcher.simpleCostFrom("", "K1AR").distance, 16u);
    EXPECT_EQ(matcher.simpleCostFrom("K1AR", "").distance, 16u);
}

} // namespace
