/*
 * Stores calendar rules such as "third Saturday of March at 12:00" in shared templates and
 * resolves a template to a UTC start date in a given year. The create functions record a rule as
 * DateComponents; dateForTemplate() later puts in the year, interprets the special ordinals and
 * corrects dates that leave the month. Deriving one template from another resolves the source
 * first, shifts the date by seconds and encodes it as a weekday rule again. Nothing is kept
 * between calls; the present date and year come from Clock.
 */
#include "contest/ContestEventFactory.h"

#include <QTimeZone>

#include "platform/Clock.h"

namespace {

// In seconds: ten minutes.
constexpr double kDefaultMinimumOffTime = 600.0;

// Weekday numbering of the templates: 1 Sunday ... 7 Saturday.
int weekdayOf(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// Steps from the 1st to the first wanted weekday, then adds whole weeks. An ordinal too large for
// the month runs on into the next one: for the fifth Monday (2) of May 2024 the 1st is a Wednesday
// (4), shift is 5, the first Monday is the 6th and the result is 3 June. Callers that need a date
// inside the month must check for this.
QDate nthWeekday(int year, int month, int weekday, int ordinal)
{
    // Months outside 1...12 roll into the neighbouring years, as calendar arithmetic does.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    // % keeps the sign of a negative difference, so adding 7 and reducing again brings shift into
    // 0...6.
    const int shift = ((weekday - weekdayOf(first)) % 7 + 7) % 7;
    return first.addDays(shift + 7 * qint64(ordinal - 1));
}

// The day of month wins over the weekday; with neither, the result is the 1st. The day is added as
// an offset, so 31 in a 30-day month gives the 1st of the next month.
QDate dateOnly(const DateComponents& c)
{
    const int year = c.year.value_or(1);
    const int month = c.month.value_or(1);
    if (c.day)
        return QDate(year, 1, 1).addMonths(month - 1).addDays(*c.day - 1);
    if (c.weekday)
        return nthWeekday(year, month, *c.weekday, c.weekdayOrdinal.value_or(1));
    return QDate(year, 1, 1).addMonths(month - 1);
}

// Leaves day unset, because dateOnly() would prefer it to the weekday rule. Seconds are dropped.
DateComponents componentsOf(const QDateTime& date)
{
    const QDateTime utc = date.toUTC();
    DateComponents c;
    c.year = utc.date().year();
    c.month = utc.date().month();
    c.hour = utc.time().hour();
    c.minute = utc.time().minute();
    c.weekday = weekdayOf(utc.date());
    // Days 1 to 7 give 1, 8 to 14 give 2, and 29 to 31 give 5.
    c.weekdayOrdinal = (utc.date().day() - 1) / 7 + 1;
    return c;
}

void fill(ContestEventTemplate& t, double duration, const QString& mode, const QString& band)
{
    t.setDuration(duration);
    // Starts out equal to the duration; a contest that allows less operating time needs
    // setMaximumOnTime() afterwards.
    t.setMaximumOnTime(duration);
    t.setMinimumOffTime(kDefaultMinimumOffTime);
    t.setCategoryMode(mode);
    t.setCategoryBand(band);
}

} // namespace

QDateTime ContestEventFactory::referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

int ContestEventFactory::presentYear() { return Clock::shared().now().toUTC().date().year(); }

QDateTime ContestEventFactory::dateFromComponents(const DateComponents& c)
{
    // Months and days out of range roll over in dateOnly(), but hours and minutes do not, so they
    // must be valid clock values.
    return QDateTime(dateOnly(c), QTime(c.hour.value_or(0), c.minute.value_or(0)), Qt::UTC);
}

// Leaves the year unset; dateForTemplate() supplies it, so one template serves any year.
ContestEventTemplatePtr ContestEventFactory::createEvent(int hour, int minute, int weekday, int ordinal, int month,
                                                         double duration, const QString& mode, const QString& band)
{
    auto t = std::make_shared<ContestEventTemplate>();
    DateComponents c;
    c.hour = hour;
    c.minute = minute;
    c.weekday = weekday;
    c.weekdayOrdinal = ordinal;
    c.month = month;
    t->setStartComponents(c);
    fill(*t, duration, mode, band);
    return t;
}

ContestEventTemplatePtr ContestEventFactory::createEvent(int hour, int weekday, int ordinal, int month,
                                                         double duration, const QString& mode, const QString& band)
{
    return createEvent(hour, 0, weekday, ordinal, month, duration, mode, band);
}

ContestEventTemplatePtr ContestEventFactory::createEventOnDayNumber(int hour, int day, int month, double duration,
                                                                    const QString& mode, const QString& band)
{
    auto t = std::make_shared<ContestEventTemplate>();
    DateComponents c;
    c.hour = hour;
    c.day = day;
    c.month = month;
    t->setStartComponents(c);
    fill(*t, duration, mode, band);
    return t;
}

// Records today as a weekday and ordinal, so resolving the rule in the present year gives today at
// the given time, while other years give the matching weekday.
ContestEventTemplatePtr ContestEventFactory::createEventWithNowStartDate(int hour, int minute, double duration,
                                                                         const QString& mode, const QString& band)
{
    auto t = std::make_shared<ContestEventTemplate>();
    DateComponents now = componentsOf(Clock::shared().now());
    DateComponents c;
    c.year = now.year;
    c.month = now.month;
    c.weekday = now.weekday;
    c.weekdayOrdinal = now.weekdayOrdinal;
    c.hour = hour;
    c.minute = minute;
    t->setStartComponents(c);
    fill(*t, duration, mode, band);
    return t;
}

// The reference date is a Monday, so the rule reads "first Monday of January at 00:00". Resolving
// it replaces the year 2001 with the requested one.
ContestEventTemplatePtr ContestEventFactory::createEventWithBogusStartDate(double duration, const QString& mode,
                                                                           const QString& band)
{
    auto t = std::make_shared<ContestEventTemplate>();
    DateComponents ref = componentsOf(referenceDate());
    DateComponents c;
    c.year = ref.year;
    c.month = ref.month;
    c.hour = ref.hour;
    c.weekday = ref.weekday;
    c.weekdayOrdinal = ref.weekdayOrdinal;
    t->setStartComponents(c);
    fill(*t, duration, mode, band);
    return t;
}

// Duration, maximum on time, mode and band keep their defaults of 0 and empty until the caller
// sets them.
ContestEventTemplatePtr ContestEventFactory::createEventTemplateWithStartDate(const QDateTime& date)
{
    auto t = std::make_shared<ContestEventTemplate>();
    t->setStartComponents(componentsOf(date));
    t->setMinimumOffTime(kDefaultMinimumOffTime);
    return t;
}

// Resolves t in the UTC year of afterDate; the day and month of afterDate play no part. Duration,
// mode and band come from t, but the off and on times are set anew by fill().
ContestEventTemplatePtr ContestEventFactory::createEventTemplateFromTemplate(const ContestEventTemplate& t,
                                                                             const QDateTime& afterDate,
                                                                             double offset)
{
    const QDateTime start = dateForTemplate(t, afterDate).addMSecs(qint64(offset * 1000.0));
    const DateComponents c = componentsOf(start);
    // These five parts may be dereferenced unchecked because componentsOf() sets them.
    return createEvent(*c.hour, *c.minute, *c.weekday, *c.weekdayOrdinal, *c.month, t.duration(), t.categoryMode(),
                       t.categoryBand());
}

ContestEventTemplatePtr ContestEventFactory::createEventRelativeTo(const ContestEventTemplate& t, double offset,
                                                                   const QString& mode, const QString& band)
{
    const QDateTime start = dateForTemplate(t, presentYear()).addMSecs(qint64(offset * 1000.0));
    const DateComponents c = componentsOf(start);
    return createEvent(*c.hour, *c.minute, *c.weekday, *c.weekdayOrdinal, *c.month, t.duration(), mode, band);
}

// Ordinals above 5 are codes: 7 is the first such weekday, 6 and 8 the last. With 7 a Sunday, and
// with 6 a Saturday, must also belong to a weekend that lies wholly inside the month.
QDateTime ContestEventFactory::dateForTemplate(const ContestEventTemplate& t, int year)
{
    DateComponents c = t.startComponents();
    // Kept because the weekend checks below need the code as it was before it is mapped to 1 or 5.
    const std::optional<int> ownOrdinal = c.weekdayOrdinal;
    c.year = year;
    if (c.weekdayOrdinal == 7)
        c.weekdayOrdinal = 1;
    if (c.weekdayOrdinal == 6 || c.weekdayOrdinal == 8)
        c.weekdayOrdinal = 5;

    // Brings the month into 1...12 (0 becomes 12, 13 becomes 1) so that it can be compared with
    // the month of the rolled date.
    const int month = ((c.month.value_or(1) - 1) % 12 + 12) % 12 + 1;
    QDateTime date = dateFromComponents(c);
    if (c.weekday && !c.day && date.date().month() != month) {
        // A fifth weekday may not exist, but a fourth does, as a month has at least 28 days.
        c.weekdayOrdinal = 4;
        date = dateFromComponents(c);
    }
    // A Sunday on the 1st has its Saturday in the month before. In September 2024 the first Sunday
    // is the 1st, so the result moves to the 8th.
    if (c.weekday == 1 && ownOrdinal == 7 && date.date().addDays(-1).month() != date.date().month()) {
        c.weekdayOrdinal = 2;
        date = dateFromComponents(c);
    }
    // A Saturday on the last day has its Sunday in the next month. August 2024 goes from the 31st
    // to the 24th; in February 2026 the ordinal has already dropped to 4 (the 28th) and drops to
    // 3, the 21st.
    if (c.weekday == 7 && ownOrdinal == 6 && date.date().addDays(1).month() != date.date().month()) {
        c.weekdayOrdinal = c.weekdayOrdinal.value_or(1) - 1;
        date = dateFromComponents(c);
    }
    return date;
}

QDateTime ContestEventFactory::dateForTemplate(const ContestEventTemplate& t, const QDateTime& afterDate)
{
    return dateForTemplate(t, afterDate.toUTC().date().year());
}

void ContestEventFactory::fillEvent(ContestEventValues& event, const ContestEventTemplate& t)
{
    event.startDate = dateForTemplate(t, presentYear());
    event.duration = t.duration();
    event.minimumOffTime = t.minimumOffTime();
    event.maximumOnTime = t.maximumOnTime();
    event.categoryBand = t.categoryBand();
    event.categoryMode = t.categoryMode();
}

QDateTime ContestEventFactory::getTheNth(int n, int weekday, int month, int year)
{
    return QDateTime(nthWeekday(year, month, weekday, n), QTime(0, 0), Qt::UTC);
}

QMap<int, QDateTime> ContestEventFactory::unitedStatesHolidays()
{
    const int year = presentYear();
    auto fixed = [year](int month, int day) { return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC); };
    // Memorial Day is the last Monday of May. The fifth may fall in June, as on 3 June 2024, and
    // then the fourth, 27 May, is taken.
    QDateTime memorial = getTheNth(5, 2, 5, year);
    if (memorial.date().month() != 5)
        memorial = getTheNth(4, 2, 5, year);
    // Keys follow the calendar order. Holidays with a fixed date stay on it even when it is a
    // weekend day.
    return {
        {0, fixed(1, 1)},
        {1, getTheNth(3, 2, 1, year)},
        {2, getTheNth(3, 2, 2, year)},
        {3, memorial},
        {4, fixed(6, 19)},
        {5, fixed(7, 4)},
        {6, getTheNth(1, 2, 9, year)},
        {7, getTheNth(2, 2, 10, year)},
        {8, fixed(11, 11)},
        {9, getTheNth(4, 5, 11, year)},
        {10, fixed(12, 25)},
    };
}
