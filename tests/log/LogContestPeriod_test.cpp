/*
 * Checks how a log decides which QSOs count and what its contest event and check sheets hold. QSOs
 * are placed by hour offsets from one fixed start, so each expected list can be read against the
 * contest's own hours. Most cases call LogContestPeriod's functions directly with tables of input
 * and result. One test goes through a real log instead, where a user setting and the contest rules
 * decide whether the time stamps matter.
 */
#include <gtest/gtest.h>

#include "model/Bands.h"
#include "log/LogContestPeriod.h"
#include "LogTestSupport.h"

namespace {

const QDateTime kStart(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);

// Hours may be fractional or negative: 8.5 becomes 30,600,000 ms after kStart, and -1 lies one
// hour before it.
PersistentQso qsoAt(double hours, const char* call = "K1ABC")
{
    PersistentQso q;
    q.timeStamp = kStart.addMSecs(qint64(hours * 3600 * 1000));
    q.receivedExchange.setCall(QString::fromLatin1(call));
    return q;
}

// The inverse of qsoAt. The lists are compared with exact equality of doubles, so a new test time
// should be a whole number of milliseconds, or the round trip gives a different value.
QList<double> hoursOf(const QList<PersistentQso>& qsos)
{
    QList<double> out;
    for (const PersistentQso& q : qsos)
        out << kStart.msecsTo(q.timeStamp) / 3600000.0;
    return out;
}

TEST(LogContestPeriod, TheQsosThatCountLieInTheOnSpansEachTakenOnce)
{
    ContestEvent event;
    event.startDate = kStart;
    event.duration = 40 * 3600;
    // Each pair is an offset from the start and a length, in seconds. These two leave the on spans
    // 0 to 8, 16 to 24 and 32 to 40 hours. Both ends of a span count, so 8, 16, 24 and 32 stay
    // while 8.5, 15.9, 24.1 and 31.9 drop out.
    const QList<MandatoryOffPeriod> twoOff{{8 * 3600, 8 * 3600}, {24 * 3600, 8 * 3600}};
    // The spans 0 to 8 and 8 to 40 touch here, so the QSO at 8 hours lies in both and must still
    // appear once.
    const QList<MandatoryOffPeriod> zeroLength{{8 * 3600, 0}};
    // -1 and 40.01 lie just outside the 40-hour event; only the case that ignores time stamps
    // returns them.
    const QList<double> times{-1, 0, 4, 8, 8.5, 15.9, 16, 20, 24, 24.1, 31.9, 32, 39, 40, 40.01};
    QList<PersistentQso> qsos;
    for (double h : times)
        qsos << qsoAt(h);

    struct Case {
        const char* what;
        QList<MandatoryOffPeriod> off;
        bool countAll;
        QList<double> counted;
    };
    const Case cases[] = {
        {"no off periods: the whole period, both ends",
         {},
         false,
         {0, 4, 8, 8.5, 15.9, 16, 20, 24, 24.1, 31.9, 32, 39, 40}},
        {"two off periods of 8 h at 8 h and 24 h", twoOff, false, {0, 4, 8, 16, 20, 24, 32, 39, 40}},
        {"a zero-length off period: the shared boundary counts once",
         zeroLength,
         false,
         {0, 4, 8, 8.5, 15.9, 16, 20, 24, 24.1, 31.9, 32, 39, 40}},
        {"time stamps not checked: everything", twoOff, true, times},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hoursOf(LogContestPeriod::qsosWithinOnPeriod(qsos, event, c.off, c.countAll)), c.counted)
            << c.what;
}

TEST(LogContestPeriod, TheLogCountsAllWithTheSettingOrGeneralLogging)
{
    LogFixtureBase f;
    f.rulesTemplate->name = QStringLiteral("Test Contest");
    auto log = f.newLog();
    ContestEvent e = log->contestEvent();
    e.startDate = f.profile.clock().now().addSecs(3600); // the QSOs come before the start
    e.duration = 3600;
    QLError error;
    ASSERT_TRUE(log->setContestEvent(e, &error));
    f.logQso(*log, QStringLiteral("K1ABC"));
    f.logQso(*log, QStringLiteral("W2XY"));
    EXPECT_EQ(log->qsosWithinOnPeriod().size(), 0);
    UserDefaults::standard().setBool(QStringLiteral("DoNotSuspectTimeStamp"), true);
    EXPECT_EQ(log->qsosWithinOnPeriod().size(), 2);
    // Switched back before the rules change, so that the last count of 2 can only come from
    // General Logging.
    UserDefaults::standard().setBool(QStringLiteral("DoNotSuspectTimeStamp"), false);
    log->replaceContestRules(QStringLiteral("General Logging"));
    EXPECT_EQ(log->qsosWithinOnPeriod().size(), 2);
    LogFixtureBase::settle();
}

TEST(LogContestPeriod, MaximumOnTimeAndCategoryBand)
{
    // The category's hours cap the on time, but never above the event's duration: 24 hours is
    // 86400 s, yet an event of 43200 s keeps 43200. A value of 0 before means none was set, so 6
    // hours gives 21600. Without a category limit the old value stays unless it exceeds the
    // duration, as 7200 does in an event of 3600 s.
    struct OnTime {
        const char* time;
        double duration, before, after;
    };
    const OnTime onTimes[] = {
        {"12-Hours", 86400, 86400, 43200},    {"24-Hours", 43200, 43200, 43200},
        {"6-Hours", 172800, 0, 21600},        {"Not Applicable", 86400, 30000, 30000},
        {"Not Applicable", 3600, 7200, 3600},
    };
    for (const OnTime& c : onTimes) {
        ContestEvent e;
        e.duration = c.duration;
        e.maximumOnTime = c.before;
        LogContestPeriod::limitMaximumOnTime(e, QString::fromLatin1(c.time));
        EXPECT_EQ(e.maximumOnTime, c.after) << c.time << " " << c.duration;
    }

    // An empty category takes the event's band, with HF and VHF both becoming All. A single band
    // the contest lacks falls back to the first contest band, so 20m with 80 and 40 gives 80m.
    // Names that are not a single band stay as they are, and an empty contest list rules nothing
    // out.
    struct Band {
        const char* category;
        const char* eventBand;
        QList<uint> contestBands;
        const char* result;
    };
    const Band bands[] = {
        {"", "HF", {}, "All"},
        {"", "VHF", {}, "All"},
        {"", "40m", {}, "40m"},
        {"20m", "", {80, 40}, "80m"},
        {"Three Bands", "", {80, 40}, "Three Bands"},
        {"All", "", {80}, "All"},
        {"40m", "", {80, 40}, "40m"},
        {"20m", "", {}, "20m"},
    };
    for (const Band& c : bands)
        EXPECT_EQ(LogContestPeriod::reconciledCategoryBand(QString::fromLatin1(c.category),
                                                           QString::fromLatin1(c.eventBand), c.contestBands),
                  QString::fromLatin1(c.result))
            << c.category << "/" << c.eventBand;
}

TEST(LogContestPeriod, CheckSheetsAQsoEnters)
{
    TestRulesSettings settings;
    settings.kinds = {QStringLiteral("Country"), QStringLiteral("Zone")};
    settings.bands = {80, 40, 20};
    const auto rules = TestRules::make(nullptr, settings);
    auto qso = [](const char* call, uint band, const char* zone, bool dupe) {
        TransientQso q;
        q.receivedExchange.setCall(QString::fromLatin1(call));
        q.receivedExchange.setZone(QString::fromLatin1(zone));
        // The QSO gets its band through a frequency, here the band's edge.
        q.setTransmitFrequency(Bands::bandEdgeForBand(band));
        if (dupe)
            q.setFlag(QsoFlag::Duplicate);
        return q;
    };
    using E = LogContestPeriod::Entry;
    // An entry pairs a multiplier kind number with its code: 0 is the country and 5 the zone.
    struct Case {
        const char* what;
        TransientQso q;
        QList<E> entries;
    };
    const Case cases[] = {
        {"country and zone", qso("K1ABC", 40, "5", false), {{0, "K"}, {5, "5"}}},
        {"a dupe enters nothing", qso("K1ABC", 40, "5", true), {}},
        {"a band outside the contest enters nothing", qso("K1ABC", 15, "5", false), {}},
        {"maritime mobile skips only the country sheet", qso("K1ABC/MM", 40, "5", false), {{5, "5"}}},
        {"a zone out of range or not a number is ignored", qso("K1ABC", 40, "x", false), {{0, "K"}}},
        {"zone 91", qso("K1ABC", 40, "91", false), {{0, "K"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogContestPeriod::checksheetEntries(c.q, *rules), c.entries) << c.what;

    // One hash for each region, from band to count. Band 40 is in both; band 20 is missing from
    // the second, which is enough for false.
    const QList<QHash<uint, int>> items{{{40, 1}, {20, 2}}, {{40, 3}}};
    EXPECT_TRUE(LogContestPeriod::workedAllRegionsInChecksheetOnBand(items, 40));
    EXPECT_FALSE(LogContestPeriod::workedAllRegionsInChecksheetOnBand(items, 20));
    // A band that appears in no region at all gives true, and so does an empty list, so true alone
    // does not prove that anything was worked.
    EXPECT_TRUE(LogContestPeriod::workedAllRegionsInChecksheetOnBand(items, 222));
    EXPECT_TRUE(LogContestPeriod::workedAllRegionsInChecksheetOnBand({}, 80));
}

} // namespace
