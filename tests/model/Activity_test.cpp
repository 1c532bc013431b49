/*
 * Checks how an Activity compares, ages and reads a sending speed out of its info text, and what
 * survives when it is built from a QSO, copied or archived. Each test creates a TestProfile first,
 * and the first one fixes that profile's clock so that ages follow from known times. Archives must
 * return the same fields, while foreign or mistyped ones are refused.
 */
#include "model/Activity.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QSet>

TEST(Activity, EqualityHashAgeAndSpeed)
{
    TestProfile profile;
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    profile.clock().setNow(now);
    Activity a, b, c;
    a.receivedExchange.setCall("N2QXZ");
    b.receivedExchange.setCall("N2QXZ");
    c.receivedExchange.setCall("N2QXZ");
    a.setTransmitFrequency(14025000);
    b.setTransmitFrequency(7025000);
    c.setMode("SSB");
    // Frequency plays no part in equality, but mode does, so the set below keeps 2 of the 3.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == c);
    QSet<Activity> set{a, b, c};
    EXPECT_EQ(set.size(), 2);

    a.timeStamp = now.addSecs(-119);
    // Whole minutes, rounded down: 119 s gives 1. A time in the future gives 0, not -1.
    EXPECT_EQ(a.age(), 1);
    a.timeStamp = now.addSecs(60);
    EXPECT_EQ(a.age(), 0);

    // Only a number, one blank and then WPM counts; two blanks already give 0.
    const std::pair<const char*, qint64> speeds[] = {
        {"24 dB 26 WPM CQ", 26}, {"24 dB CQ", 0}, {"24 dB 26WPM CQ", 0}, {"WPM 26", 0}, {"5  WPM", 0},
    };
    for (const auto& [info, wpm] : speeds) {
        a.info = QString::fromLatin1(info);
        EXPECT_EQ(a.wpm(), wpm) << info;
    }
    a.info.reset();
    EXPECT_EQ(a.wpm(), 0);
}

TEST(Activity, FromQsoCopyAndArchive)
{
    TestProfile profile;
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.operatorCall = "OP";
    q.setTransmitFrequency(21025000);
    q.setMode("SSB");
    q.receivedExchange.setCall("JA1ABC");
    q.flags = 5;
    Activity a(q);
    // Identity and operator stay behind with the QSO.
    EXPECT_TRUE(a.identifier.isNull());
    EXPECT_EQ(a.operatorCall, "");
    EXPECT_EQ(a.band(), 15u);
    EXPECT_EQ(a.mode(), "SSB");
    EXPECT_EQ(a.receivedExchange.call(), "JA1ABC");
    EXPECT_EQ(a.flags, 5u);
    a.sourceCall = "DX1ABC";
    a.info = "CQ 20 WPM";
    a.signalLevel = 12.5;
    a.bearing = 45;
    a.spottedByMe = true;
    const Activity c = a.copy();
    EXPECT_EQ(c.sourceCall, a.sourceCall);
    EXPECT_EQ(c.bearing, a.bearing);
    EXPECT_TRUE(c.spottedByMe);

    QLError err;
    const auto back = Activity::unarchive(a.archive(), &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sourceCall, a.sourceCall);
    EXPECT_EQ(back->info, a.info);
    EXPECT_EQ(back->signalLevel, a.signalLevel);
    EXPECT_EQ(back->bearing, a.bearing);
    EXPECT_TRUE(back->spottedByMe);
    EXPECT_EQ(back->receivedExchange.call(), "JA1ABC");
    // A QSO archive is not an Activity archive.
    EXPECT_FALSE(Activity::unarchive(q.archive(), &err));
    QCborMap m = a.toCbor();
    // Text in place of a boolean rejects the whole map.
    m.insert(QStringLiteral("spottedByMe"), QStringLiteral("yes"));
    EXPECT_FALSE(Activity::fromCbor(m, &err));
}
