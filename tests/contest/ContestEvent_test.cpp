#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>

#include "contest/ContestEventFactory.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

// Runs the body with the process in a far-away time zone, so local-time slips show.
struct AucklandZone {
    AucklandZone()
    {
        setenv("TZ", "Pacific/Auckland", 1);
        tzset();
    }
    ~AucklandZone()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

} // namespace

TEST(ContestEventFactory, WeekdayOrdinalRulesGiveGregorianUtcDates)
{
    TestProfile profile;
    AucklandZone zone;
    struct Case {
        int weekday, ordinal, month, year;
        QDate expected;
    } cases[] = {
        {7, 6, 8, 2024, QDate(2024, 8, 24)},   // last full weekend: Aug 31 is a Saturday without Sunday
        {1, 7, 9, 2024, QDate(2024, 9, 8)},    // first full weekend: Sep 1 is a Sunday without Saturday
        {1, 5, 4, 2025, QDate(2025, 4, 27)},   // no fifth Sunday: the fourth
        {7, 6, 10, 2024, QDate(2024, 10, 26)}, // last full weekend of October
        {7, 6, 10, 2025, QDate(2025, 10, 25)},
        {7, 6, 10, 2026, QDate(2026, 10, 24)},
        {7, 6, 10, 2027, QDate(2027, 10, 30)},
        {7, 8, 2, 2025, QDate(2025, 2, 22)},   // ordinal 8: the last Saturday
        {2, 3, 1, 2025, QDate(2025, 1, 20)},   // third Monday
    };
    for (const Case& c : cases) {
        auto t = ContestEventFactory::createEvent(12, c.weekday, c.ordinal, c.month, 86400, "CW", "All");
        const QDateTime date = ContestEventFactory::dateForTemplate(*t, c.year);
        EXPECT_EQ(date, QDateTime(c.expected, QTime(12, 0), Qt::UTC))
            << "weekday " << c.weekday << " ordinal " << c.ordinal << " month " << c.month << " " << c.year;
        EXPECT_EQ(date.timeSpec(), Qt::UTC);
    }
}

TEST(ContestEventFactory, TemplateDescribesItselfInThePresentYear)
{
    TestProfile profile;
    AucklandZone zone;
    profile.clock().setNow(utc(2025, 7, 1, 23, 30));
    auto t = ContestEventFactory::createEvent(9, 1, 1, 4, 10800, "Mixed", "4m");
    EXPECT_EQ(t->description(), "2025-04-06 0900Z Mixed 4m");
    EXPECT_EQ(t->duration(), 10800);
    EXPECT_EQ(t->maximumOnTime(), 10800);
    EXPECT_EQ(t->minimumOffTime(), 600);
}

TEST(ContestEventFactory, StartDateTemplateKeepsWeekdayAndOrdinalNotTheDay)
{
    TestProfile profile;
    AucklandZone zone;
    auto t = ContestEventFactory::createEventTemplateWithStartDate(utc(2026, 2, 14, 12, 0));
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*t, 2027), utc(2027, 2, 13, 12, 0));
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*t, utc(2027, 12, 30)), utc(2027, 2, 13, 12, 0));
    EXPECT_EQ(t->duration(), 0);
    EXPECT_EQ(t->minimumOffTime(), 600);
}

TEST(ContestEventFactory, MakersFillTheirFields)
{
    TestProfile profile;
    profile.clock().setNow(utc(2025, 3, 19, 10, 0));  // third Wednesday of March

    auto onDay = ContestEventFactory::createEventOnDayNumber(0, 1, 1, 5.184e6, "Mixed", "All");
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*onDay, 2025), utc(2025, 1, 1));

    auto now = ContestEventFactory::createEventWithNowStartDate(14, 30, 3600, "CW", "20m");
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*now, 2025), utc(2025, 3, 19, 14, 30));

    auto bogus = ContestEventFactory::createEventWithBogusStartDate(172800, "Mixed", "All");
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*bogus, 2001), utc(2001, 1, 1));
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*bogus, 2025), utc(2025, 1, 6));  // first Monday

    auto base = ContestEventFactory::createEvent(12, 7, 2, 2, 86400, "SSB", "All");
    auto moved = ContestEventFactory::createEventTemplateFromTemplate(*base, utc(2025, 6, 1), 86400);
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*moved, 2025), utc(2025, 2, 9, 12, 0));
    EXPECT_EQ(moved->categoryMode(), "SSB");
    auto relative = ContestEventFactory::createEventRelativeTo(*base, -3600, "CW", "40m");
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*relative, 2025), utc(2025, 2, 8, 11, 0));
    EXPECT_EQ(relative->categoryBand(), "40m");
    EXPECT_EQ(relative->duration(), 86400);

    ContestEventValues event;
    ContestEventFactory::fillEvent(event, *base);
    EXPECT_EQ(event.startDate, utc(2025, 2, 8, 12, 0));
    EXPECT_EQ(event.duration, 86400);
    EXPECT_EQ(event.maximumOnTime, 86400);
    EXPECT_EQ(event.minimumOffTime, 600);
    EXPECT_EQ(event.categoryMode, "SSB");

    EXPECT_LT(relative->compare(*base), 0);
    EXPECT_GT(base->compare(*relative), 0);
    EXPECT_EQ(base->compare(*base), 0);
}

TEST(ContestEventFactory, UnitedStatesHolidaysInUtc)
{
    TestProfile profile;
    AucklandZone zone;
    profile.clock().setNow(utc(2024, 3, 1));
    const auto days = ContestEventFactory::unitedStatesHolidays();
    ASSERT_EQ(days.size(), 11);
    EXPECT_EQ(days[0], utc(2024, 1, 1));
    EXPECT_EQ(days[1], utc(2024, 1, 15));
    EXPECT_EQ(days[2], utc(2024, 2, 19));
    EXPECT_EQ(days[3], utc(2024, 5, 27));  // May 2024 has four Mondays
    EXPECT_EQ(days[6], utc(2024, 9, 2));
    EXPECT_EQ(days[7], utc(2024, 10, 14));
    EXPECT_EQ(days[9], utc(2024, 11, 28));
    EXPECT_EQ(days[10], utc(2024, 12, 25));
    profile.clock().setNow(utc(2021, 3, 1));
    EXPECT_EQ(ContestEventFactory::unitedStatesHolidays()[3], utc(2021, 5, 31));  // the fifth Monday
}
