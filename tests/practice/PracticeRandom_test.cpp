// The one seeded engine, the weighted choice and the clamped normal and log-normal draws.
#include <gtest/gtest.h>

#include <QList>
#include <cmath>
#include <thread>

#include "model/PracticeRandom.h"
#include "model/WeightedObjectGenerator.h"

namespace {
// A script of 32-bit words; the low 14 bits make the Box-Muller uniforms.
std::function<quint32()> script(QList<quint32> words)
{
    // std::function copies its target, so the words and the position are held by shared pointers
    // and all copies advance through one script.
    auto shared = std::make_shared<QList<quint32>>(std::move(words));
    auto at = std::make_shared<qsizetype>(0);
    // The position wraps round: two words are read as 0, 1, 0, 1 and so on. The list must not be
    // empty, since its size is the divisor.
    return [shared, at]() { return shared->at((*at)++ % shared->size()); };
}
// The 14-bit word that makes u = k / 16384.
constexpr quint32 u14(quint32 k) { return k & 0x3FFF; }
} // namespace

TEST(PracticeRandom, OneSeedReplaysEveryDrawAndAnotherDiffers)
{
    // Collects one result list from each kind of draw in a fixed order, so a change in how many
    // words one kind consumes also shifts what follows it.
    auto draws = [](quint64 seed) {
        PracticeRandom r(seed);
        QList<quint64> out;
        for (int i = 0; i < 4; ++i)
            out.append(r.word());
        out.append(r.below(1000));
        out.append(quint64(r.between(1, 6)));
        QList<int> cards{1, 2, 3, 4, 5, 6, 7, 8};
        r.shuffle(cards);
        for (int c : cards)
            out.append(quint64(c));
        const auto g = r.gaussianPair();
        // The normal draw is rounded to six decimals and shifted so that the unsigned cast sees a
        // positive number: -4.2 becomes -4200000 + 100000000 = 95800000.
        out.append(quint64(std::llround(g.first * 1e6) + 100000000));
        return out;
    };
    const QList<quint64> first = draws(20261215);
    EXPECT_EQ(first, draws(20261215));
    EXPECT_NE(first, draws(20261216));
    // The engine is the standard 64-bit Mersenne twister (low half first): the same words on
    // every build.
    PracticeRandom golden(5489);
    // Joined with the next word as the high half this is 0xC96D191CF6F6AEA6, the first output of
    // the 64-bit twister for its default seed 5489.
    EXPECT_EQ(golden.word(), 0xF6F6AEA6u);
    EXPECT_EQ(golden.word(), 0xC96D191Cu);

    PracticeRandom again(20261215);
    // One word takes up just half of a 64-bit output. The reseed must also drop the other half, or
    // the next word would still come from the old sequence.
    again.word();
    again.reseed(20261215);
    EXPECT_EQ(quint64(again.word()), first.first());
    EXPECT_EQ(again.seed(), 20261215u);
}

TEST(PracticeRandom, BoundedDrawsStayInsideTheirRange)
{
    PracticeRandom r(7);
    // Degenerate ranges give a defined result: a bound of 0 yields 0, and a range whose ends are
    // reversed yields its first argument.
    EXPECT_EQ(r.below(0), 0u);
    EXPECT_EQ(r.between(5, 5), 5);
    EXPECT_EQ(r.between(9, 2), 9);
    QList<int> seen(6, 0);
    for (int i = 0; i < 6000; ++i) {
        const qint64 v = r.between(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        // Both ends are included, so 1 to 6 maps to the indexes 0 to 5. Each face is expected 6000
        // / 6 = 1000 times with a standard deviation of about 29.
        ++seen[int(v - 1)];
    }
    for (int n : seen)
        EXPECT_NEAR(n, 1000, 150);
    // This bound does not fit in 32 bits, so the draw has to work on wider values than a single
    // word.
    EXPECT_LT(r.below(quint64(1) << 40), quint64(1) << 40);
}

TEST(PracticeRandom, TwoThreadsDrawingShareOneEngine)
{
    PracticeRandom r(11);
    // Each list is filled by one thread and read after both joins, so the engine is the sole
    // object the threads share. Their interleaving is not fixed, which is why sizes are compared
    // and not values.
    QList<quint32> a, b;
    std::thread t1([&] {
        for (int i = 0; i < 20000; ++i)
            a.append(r.word());
    });
    std::thread t2([&] {
        for (int i = 0; i < 20000; ++i)
            b.append(quint32(r.below(100)));
    });
    t1.join();
    t2.join();
    EXPECT_EQ(a.size(), 20000);
    EXPECT_EQ(b.size(), 20000);
}

TEST(WeightedObjectGenerator, ChoosesGroupsByWeight)
{
    PracticeRandom r(3);
    // No group at all and a single empty group both give an empty optional instead of a value.
    EXPECT_FALSE(WeightedObjectGenerator().nextValue(r).has_value());
    EXPECT_FALSE(WeightedObjectGenerator(QStringList{}).nextValue(r).has_value());

    WeightedObjectGenerator zeroAndFive;
    zeroAndFive.addArray({QStringLiteral("never")}, 0);
    zeroAndFive.addArray({QStringLiteral("always")}, 5);
    // The sums are running totals: 0, then 0 + 5 = 5. The first group's share has no width, so its
    // object cannot be drawn.
    EXPECT_EQ(zeroAndFive.prefixSums(), (QList<quint64>{0, 5}));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(zeroAndFive.nextValue(r).value(), QStringLiteral("always"));

    WeightedObjectGenerator allZero;
    allZero.addArray({QStringLiteral("x")}, 0);
    // The group holds an object, but with a total weight of 0 there is nothing to draw from.
    EXPECT_FALSE(allZero.nextValue(r).has_value());

    WeightedObjectGenerator ninetyTen;
    ninetyTen.addArray({QStringLiteral("a"), QStringLiteral("b")}, 90);
    ninetyTen.addArray({QStringLiteral("c")}, 10);
    EXPECT_EQ(ninetyTen.arrayWeights(), (QList<quint64>{90, 10}));
    int first = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        first += ninetyTen.nextValue(r).value() != QStringLiteral("c");
    // "a" and "b" share the weight of 90 between them. Over 100000 draws the standard deviation of
    // the share is about 0.001, a tenth of the margin.
    EXPECT_NEAR(double(first) / n, 0.90, 0.01);
}

TEST(RandUtils, ClampedNormalDrawsReachTheirEdgesAndNoFurther)
{
    PracticeRandom r(1);
    // Spread 0: always the centre.
    for (int i = 0; i < 100; ++i)
        ASSERT_DOUBLE_EQ(RandUtils::clampedParameter(30, 0, r), 30);

    struct Case {
        const char* what;
        // The words are consumed in this order: u1 sets the radius, u2 the direction.
        quint32 u1, u2;
        double expected;
    };
    // u1 = 1/16384 gives r = 4.41; u2 = 0 points at +1, u2 = 1/2 at -1.
    const Case cases[] = {
        {"below -3 gives c - w/2", u14(1), u14(8192), 30 - 5},
        {"above 3 gives c + w/2", u14(1), u14(0), 30 + 5},
        {"u1 = 0 reaches the edge", u14(0), u14(0), 30 + 5},
        {"u1 = 0 the other way", u14(0), u14(8192), 30 - 5},
    };
    for (const Case& c : cases) {
        // Each case gets a new script that starts at its first word. For the first case, u2 = 8192
        // / 16384 = 1/2 turns the radius 4.41 into -4.41, which is held at -3, and 30 - 10 / 2 =
        // 25 comes out.
        r.setScript(script({c.u1, c.u2}));
        const double v = RandUtils::clampedParameter(30, 10, r);
        EXPECT_FALSE(std::isnan(v)) << c.what;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.what;
    }
    // u1 = 0 with a direction of a quarter turn: never NaN either.
    r.setScript(script({u14(0), u14(4096)}));
    // At u1 = 0 the logarithm has no finite value, and an infinite radius times a zero sine or
    // cosine would be NaN, so both halves of the pair are checked.
    const auto pair = RandUtils::gaussianPairFromRand(r);
    EXPECT_FALSE(std::isnan(pair.first));
    EXPECT_FALSE(std::isnan(pair.second));
    r.setScript({});
}

TEST(RandUtils, LogNormalDrawsStayInTheirRangeAndTheReverseMirrorsThem)
{
    PracticeRandom r(42);
    // The start values lie outside the possible range of 2 - 0.5 to 2 + 0.5, so the first draw
    // replaces both.
    double low = 10, high = -10;
    for (int i = 0; i < 100000; ++i) {
        const double v = RandUtils::clampedParameterByLogNormal(2, 1, r);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 1.5);
    EXPECT_LE(high, 2.5);

    // The reverse draw is the same draw mirrored about the centre.
    PracticeRandom a(9), b(9);
    for (int i = 0; i < 1000; ++i) {
        const double d = RandUtils::clampedParameterByLogNormal(3, 6, a);
        const double m = RandUtils::clampedParameterByReverseLogNormal(3, 6, b);
        // Equal seeds give both engines the same words, so each pair adds up to twice the centre:
        // a draw of 4.2 has the mirror 1.8. This holds while both functions consume equally many
        // words.
        ASSERT_NEAR(d + m, 6.0, 1e-9) << i;
    }
    // Edges: u1 = 0 never gives NaN, and a centre of 0 or less has no log-normal law.
    r.setScript(script({u14(0), u14(0)}));
    // The two scripted words push the draw to the upper edge, 2 + 1 / 2 = 2.5. The script then
    // wraps, and the mirrored draw lands on 2 - 1 / 2 = 1.5.
    EXPECT_DOUBLE_EQ(RandUtils::clampedParameterByLogNormal(2, 1, r), 2.5);
    EXPECT_DOUBLE_EQ(RandUtils::clampedParameterByReverseLogNormal(2, 1, r), 1.5);
    r.setScript({});
    EXPECT_DOUBLE_EQ(RandUtils::logNormalDraw(0, 1, r), 0);
    EXPECT_DOUBLE_EQ(RandUtils::logNormalDraw(-2, 1, r), -2);
    EXPECT_DOUBLE_EQ(RandUtils::clampedParameterByLogNormal(-2, 1, r), -2);
}
