// Which caller the operator's typed call designates.
#include <gtest/gtest.h>

#include "platform/UserDefaults.h"
#include "practice/PracticeSettings.h"
#include "practice/PracticeStationUtils.h"
#include "support/TestProfile.h"

namespace {
// Finds the caller in a pile that a typed call refers to, using stations that hold just a call, a
// frequency and a pitch offset. callers() wraps such stations in entries keyed by call,
// closestCallerTo() picks one for a band, and found() turns the result into text to compare. The
// cases show the order of the searches: exact call, wildcard pattern, the character search when it
// is switched on, containment, and last the edit distance. The band is decided before all of
// these.
class Station : public PracticeStation {
public:
    Station(QString call, quint64 hz, double cents = 0) : m_call(std::move(call)), m_hz(hz), m_cents(cents) {}
    QString call() const override { return m_call; }
    quint64 txFrequency() const override { return m_hz; }
    double pitchOffsetInCents() const override { return m_cents; }

private:
    QString m_call;
    quint64 m_hz;
    double m_cents;
};

QrzStations callers(const QList<std::pair<QString, quint64>>& list)
{
    QrzStations out;
    for (const auto& [call, hz] : list)
        out.insert(call, QrzStationEntry::entryForCallingStation(std::make_shared<Station>(call, hz), nullptr));
    return out;
}

// A null entry and an entry without a station both read as "(none)", so an unexpected miss shows
// up as a text difference and not as a crash.
QString found(const QrzStationEntryPtr& e) { return e && e->station ? e->station->call() : QStringLiteral("(none)"); }

class ClosestCaller : public ::testing::Test {
protected:
    // The search reads its options from the settings, so they must be registered before a test
    // runs.
    void SetUp() override { PracticeSettings::registerDefaults(); }
    TestProfile profile;
};
} // namespace

TEST_F(ClosestCaller, FindsTheCallerTheTypedCallDesignates)
{
    // The stations carry a frequency in hertz while the search takes a band in metres: 14025000
    // lies in the 20 metre band, 7025000 in the 40 metre band.
    constexpr quint64 k20 = 14025000, k40 = 7025000;
    const QrzStations pile = callers({{QStringLiteral("K1ABC"), k20},
                                      {QStringLiteral("K1ABD"), k20},
                                      {QStringLiteral("W1AW"), k20},
                                      {QStringLiteral("DL1ZZ"), k40}});
    struct Case {
        const char* typed;
        quint64 band;
        const char* expected;
    };
    // The distance cases by number: W1AX is one replaced letter from W1AW, and K1.BC is one from
    // K1ABC but two from K1ABD.
    const Case cases[] = {
        {"DL1ZZ", 15, "(none)"},   // exact call, but every caller is on another band
        {"K1ABD", 20, "K1ABD"},    // the exact key wins over earlier pattern matches
        {"K1A?C", 20, "K1ABC"},    // "?" one character
        {"k1*", 20, "K1ABC"},      // "*" any run, any case, the first in order
        {"*AW", 20, "W1AW"},
        {"K1AB", 20, "K1ABC"},     // contained: the partial search, first in order
        {"XW1AWX", 20, "W1AW"},    // contains a caller's call
        {"W1AX", 20, "W1AW"},      // least edit distance
        {"K1.BC", 20, "K1ABC"},    // a "." is no pattern: distance decides
        {"DL1ZZ", 40, "DL1ZZ"},
        {"", 15, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(PracticeStationUtils::closestCallerTo(QString::fromLatin1(c.typed), c.band, pile)),
                  QString::fromLatin1(c.expected))
            << c.typed << " on " << c.band;
    EXPECT_EQ(found(PracticeStationUtils::closestCallerTo(QStringLiteral("K1ABC"), 20, {})), QStringLiteral("(none)"));
    // The typed call is in the list exactly, yet with the whole pile on 40 metres a search on 20
    // finds none.
    const QrzStations on40 = callers({{QStringLiteral("K1ABC"), k40}, {QStringLiteral("W1AW"), k40}});
    EXPECT_EQ(found(PracticeStationUtils::closestCallerTo(QStringLiteral("K1ABC"), 20, on40)), QStringLiteral("(none)"));
}

TEST_F(ClosestCaller, WildcardsAreLiteralApartFromQuestionMarkAndStar)
{
    using PracticeStationUtils::matchesWildcard;
    EXPECT_TRUE(matchesWildcard(QStringLiteral("K1A?C"), QStringLiteral("K1ABC")));
    // "?" stands for exactly one character, so a pattern of five characters cannot match a call of
    // four.
    EXPECT_FALSE(matchesWildcard(QStringLiteral("K1A?C"), QStringLiteral("K1AC")));
    EXPECT_TRUE(matchesWildcard(QStringLiteral("*"), QStringLiteral("ANY")));
    // Accents and case are both ignored: "é" matches "E", and "*" takes the remaining "1X".
    EXPECT_TRUE(matchesWildcard(QStringLiteral("é*"), QStringLiteral("E1X")));
    EXPECT_FALSE(matchesWildcard(QStringLiteral("K1.BC"), QStringLiteral("K1ABC")));
    // Brackets and parentheses count as ordinary characters. As a regular expression this pattern
    // would match, and the unclosed "(" below would be invalid.
    EXPECT_FALSE(matchesWildcard(QStringLiteral("[K]1ABC"), QStringLiteral("K1ABC")));
    EXPECT_FALSE(matchesWildcard(QStringLiteral("(K1ABC"), QStringLiteral("K1ABC")));
    // The parts are K, then "K" for the first star, 1, then "1AB" for the second star, and C.
    EXPECT_TRUE(matchesWildcard(QStringLiteral("K*1*C"), QStringLiteral("KK11ABC")));
}

TEST_F(ClosestCaller, CharacterMatchSearchDecidesOnlyAboveItsThreshold)
{
    constexpr quint64 k20 = 14025000;
    const QrzStations pile = callers({{QStringLiteral("K1ABC"), k20}, {QStringLiteral("N2XYZ"), k20}});
    UserDefaults& d = UserDefaults::standard();
    // The character search takes part in closestCallerTo() when this is on, with the threshold
    // stored next to it.
    d.setBool(QStringLiteral("PracticeMaxMatchedCallsign"), true);
    d.setInteger(QStringLiteral("PracticeMaxMatchedThreshold"), 3);
    // "N2XY" matches four characters of N2XYZ: the character search finds it.
    EXPECT_EQ(found(PracticeStationUtils::closestCallerTo(QStringLiteral("N2XY"), 20, pile)), QStringLiteral("N2XYZ"));
    // Called directly, the search takes its threshold as an argument, so it has to be passed again
    // to match the stored setting.
    EXPECT_EQ(found(PracticeStationUtils::generatorForMaximumMatchedToCall(QStringLiteral("N2XY"), 3, pile)),
              QStringLiteral("N2XYZ"));
    // A threshold above every score: nothing from that search, the partial search decides.
    d.setInteger(QStringLiteral("PracticeMaxMatchedThreshold"), 11);
    EXPECT_EQ(PracticeStationUtils::generatorForMaximumMatchedToCall(QStringLiteral("N2XY"), 11, pile), nullptr);
    // "1AB" is part of K1ABC and not of N2XYZ, so containment alone settles it.
    EXPECT_EQ(found(PracticeStationUtils::closestCallerTo(QStringLiteral("1AB"), 20, pile)), QStringLiteral("K1ABC"));
    // ... and without a partial match the distance.
    EXPECT_EQ(found(PracticeStationUtils::closestCallerTo(QStringLiteral("N2XQZ"), 20, pile)), QStringLiteral("N2XYZ"));
    // A tie keeps the first in order.
    const QrzStations twins = callers({{QStringLiteral("K1AAA"), k20}, {QStringLiteral("K1AAB"), k20}});
    // K1AAX is one replaced letter from either call, a true tie.
    EXPECT_EQ(found(PracticeStationUtils::generatorForMinimumDistanceToCall(QStringLiteral("K1AAX"), twins)),
              QStringLiteral("K1AAA"));
    EXPECT_EQ(found(PracticeStationUtils::generatorForMaximumMatchedToCall(QStringLiteral("K1AA"), 1, twins)),
              QStringLiteral("K1AAA"));
    // An empty pile gives a null entry, not an entry with an empty station.
    EXPECT_EQ(PracticeStationUtils::generatorForMinimumDistanceToCall(QStringLiteral("K1"), {}), nullptr);
}

TEST_F(ClosestCaller, AnEntryRemembersTheCallerAsItCalled)
{
    auto caller = std::make_shared<Station>(QStringLiteral("K1ABC"), 14025000, 35.5);
    const QrzStationEntryPtr e = QrzStationEntry::entryForCallingStation(caller, nullptr);
    // This compares pointers: the entry shares the caller object and does not hold a copy of it.
    EXPECT_EQ(e->station, caller);
    EXPECT_EQ(e->callingFrequency, 14025000u);
    EXPECT_DOUBLE_EQ(e->pitchOffsetInCents, 35.5);
    EXPECT_EQ(e->band(), 20u);
}
