/*
 * Runs the contest calendar download against a local HTTP server and checks what reaches
 * ContestInformation, the cache file, the status log and the alerts. The fixture points the
 * calendar settings at that server and makes ContestInformation anew for each test. Tests queue a
 * reply, call download(), which waits for the finished signal, and then ask for the dates by
 * contest name. Where the fallback is tested, a good reply must come first, since it makes the
 * cache used later. Other tests pass records straight to the parser or check the text conversions
 * alone.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>

#include "contest/ContestCalendar.h"
#include "contest/ContestInformation.h"
#include "platform/AppFolders.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestProfile.h"

namespace {

// Pending events run first, so status text still waiting in the event loop is included.
QString statusText()
{
    QCoreApplication::processEvents();
    return StatusLog::shared().text();
}

// One record carries four one-hour sessions, which belong to four contest names told apart by
// their start hour. The last two fall on the next day, so a session's date can't be taken from the
// first entry.
const char* kReply = R"json({
  "Errors": ["one"],
  "Metadata": {"creation_date": "2024-11-20T04:00:12"},
  "Contests": [
    {"contestid": 498, "cabname": "CW-OPS", "mode": "CW", "weblog": "https://example.org/upload",
     "emaillog": "(none)", "logdue": "2024-11-27T23:59:00",
     "dates": [{"start": "2024-11-20T13:00:00", "finish": "2024-11-20T14:00:00"},
               {"start": "2024-11-20T19:00:00", "finish": "2024-11-20T20:00:00"},
               {"start": "2024-11-21T03:00:00", "finish": "2024-11-21T04:00:00"},
               {"start": "2024-11-21T07:00:00", "finish": "2024-11-21T08:00:00"}]}
  ]
})json";

class ContestCalendarTest : public ::testing::Test {
protected:
    // ContestInformation is destroyed and made again so that no dates are left from an earlier
    // test. The two settings are written after the defaults are registered and take their place.
    void SetUp() override
    {
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
        ContestCalendar::registerDefaults();
        UserDefaults::standard().setString(QStringLiteral("CalendarServiceAddress"), server.url().toString());
        UserDefaults::standard().setString(QStringLiteral("CalendarAccessKey"), QString::fromLatin1(kTestKey));
    }
    static constexpr const char* kTestKey = "0b7f4e2c-5a1d-4c3e-9f8a-6d2b1e0c7a94";
    void TearDown() override { ContestInformation::destroyForTesting(); }
    // Gives the flag carried by the finished signal, which is also true when a saved copy was used
    // in place of a reply. QSignalSpy::wait counts only signals that come after it starts, so
    // finished must arrive through the event loop even when no request is sent; one emitted inside
    // the call would fail here after 20 seconds.
    bool download()
    {
        ContestCalendar calendar;
        QSignalSpy done(&calendar, &ContestCalendar::finished);
        calendar.constructContestDatesForContestNamesDictionary();
        EXPECT_TRUE(done.wait(20000));
        return !done.isEmpty() && done.first().first().toBool();
    }
    // The text must carry its own "Z": without it Qt reads an ISO date as local time, whatever
    // this function is called.
    static QDateTime utc(const char* text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    }

    // Both members exist before SetUp runs, which needs the server's address, and are still there
    // in TearDown. The server is destroyed before the profile.
    TestProfile profile;
    LoopbackHttpServer server;
};

TEST_F(ContestCalendarTest, TheRequestAndAGoodReplyFillTheDatesAndTheCache)
{
    server.enqueue(200, kReply, "application/json");
    ASSERT_TRUE(download());
    ASSERT_EQ(server.requests().size(), 1);
    const auto& r = server.requests().first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.path, QByteArray("/cgi-bin/ql-calendar"));
    EXPECT_EQ(r.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded charset=utf-8"));
    const QString key = UserDefaults::standard().string(QStringLiteral("CalendarAccessKey"));
    EXPECT_EQ(key.size(), 36);
    // The key has only letters, digits and hyphens, so form encoding leaves it as it is and the
    // body can be compared with the plain text.
    EXPECT_EQ(r.body, "key=" + key.toUtf8());
    EXPECT_EQ(r.headers.value("content-length"), QByteArray::number(r.body.size()));

    // The 13Z contest takes the first session and the 03Z contest the third, dated a day later.
    EXPECT_EQ(ContestInformation::startDateForContestName(QStringLiteral("13Z CWOps Mini-CWT")),
              utc("2024-11-20T13:00:00Z"));
    EXPECT_EQ(ContestInformation::startDateForContestName(QStringLiteral("03Z CWOps Mini-CWT")),
              utc("2024-11-21T03:00:00Z"));
    EXPECT_EQ(ContestInformation::durationForContestName(QStringLiteral("07Z CWOps Mini-CWT")), 3600.0);
    // A time of 23:59:00 stands for the end of the day: the due time of 27 November 23:59 becomes
    // 28 November 00:00, plus 100 ms.
    EXPECT_EQ(ContestInformation::logDueDateForContestName(QStringLiteral("19Z CWOps Mini-CWT")),
              utc("2024-11-28T00:00:00.100Z"));
    // The reply has "(none)" as its address, which must be read as no address.
    EXPECT_TRUE(
        ContestInformation::logSubmissionEmailForContestName(QStringLiteral("13Z CWOps Mini-CWT")).isEmpty());
    EXPECT_TRUE(QFile::exists(ContestCalendar::cacheFilePath()));
    EXPECT_TRUE(statusText().contains(QStringLiteral("Calendar version 2024-11-20 04:00")));
    // The key is sent in the request but must not show up in the status log.
    EXPECT_FALSE(statusText().contains(key));
}

TEST_F(ContestCalendarTest, BadRepliesKeepTheGoodCacheInUse)
{
    // A good reply first: its copy is the cache.
    server.enqueue(200, kReply, "application/json");
    ASSERT_TRUE(download());
    QFile cache(ContestCalendar::cacheFilePath());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    // These bytes are the measure for each bad reply below: the cache must stay the same to the
    // byte.
    const QByteArray good = cache.readAll();
    cache.close();

    struct Case {
        const char* what;
        int status;
        QByteArray body;
    };
    // The rows fail at different stages: the HTTP status, the JSON parsing, and a "Contests" value
    // that parses but is no array.
    const Case cases[] = {
        {"an error page", 500, "<html>Internal Server Error</html>"},
        {"a reply that is not JSON", 200, "<html>maintenance</html>"},
        {"JSON without contests", 200, "{\"Contests\": 3}"},
    };
    for (const Case& c : cases) {
        // Without this the dates of the previous load would still be in memory, and the start time
        // below would prove nothing about the cache.
        ContestInformation::clearDates();
        server.enqueue(c.status, c.body, "text/html");
        // A bad reply still counts as success, since the dates come from the cache.
        EXPECT_TRUE(download()) << c.what;
        ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
        EXPECT_EQ(cache.readAll(), good) << c.what;
        cache.close();
        EXPECT_EQ(ContestInformation::startDateForContestName(QStringLiteral("13Z CWOps Mini-CWT")),
                  utc("2024-11-20T13:00:00Z"))
            << c.what;
    }
}

TEST_F(ContestCalendarTest, NoServerAndNoCacheGivesTheAlertAndTheDefaults)
{
    // The probe takes a free port and gives it up when the block ends, so nothing should be
    // listening there and the connection is refused at once.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    UserDefaults::standard().setString(QStringLiteral("CalendarServiceAddress"),
                                       QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    // This test has had no good reply, so there is no copy to fall back on and the download
    // reports failure, with one error alert.
    EXPECT_FALSE(download());
    EXPECT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_TRUE(statusText().contains(
        QStringLiteral("Unable to download calendar data and backup copy doesn't exist.")));
    const QString name = QStringLiteral("13Z CWOps Mini-CWT");
    // A contest without dates starts at the profile clock's present time and lasts 172800 seconds,
    // which is 48 hours. The maximum on time is the same, so no off periods are needed.
    EXPECT_EQ(ContestInformation::startDateForContestName(name), profile.clock().now());
    EXPECT_EQ(ContestInformation::durationForContestName(name), 172800.0);
    EXPECT_EQ(ContestInformation::maximumOnTimeForContestName(name), 172800.0);
    EXPECT_TRUE(ContestInformation::mandatoryOffPeriodsForContestName(name).isEmpty());
    EXPECT_FALSE(ContestInformation::logDueDateForContestName(name).isValid());
}

TEST_F(ContestCalendarTest, RecordsAreAppliedByTheSessionRules)
{
    // Record 681 has three sessions, on a Monday, a Friday and a Sunday, and the checks below
    // expect each of the two contest names to get the session of its own weekday. Other records
    // carry a script in place of a web address, a changed Cabrillo name, a number as mode and a
    // text that is no mail address.
    const char* records = R"json([
      {"contestid": 681, "mode": "CW",
       "dates": [{"start": "2024-11-18T00:00:00", "finish": "2024-11-18T01:00:00"},
                 {"start": "2024-11-22T20:00:00", "finish": "2024-11-22T21:00:00"},
                 {"start": "2024-11-24T20:00:00", "finish": "2024-11-24T21:00:00"}]},
      {"contestid": 583, "mode": "CW", "weblog": "javascript:alert(1)", "emaillog": "logs@example.org",
       "dates": [{"start": "2024-11-20T20:00:00", "finish": "2024-11-20T21:00:00"}]},
      {"contestid": 470, "cabname": "CHANGED", "mode": "SSB",
       "dates": [{"start": "2024-11-20T20:00:00", "finish": "2024-11-20T21:00:00"}]},
      {"contestid": 720, "mode": 7, "emaillog": "not an address",
       "dates": [{"start": "2024-06-01T00:00:00", "finish": "2024-06-01T08:00:00"},
                 {"start": "2024-06-01T16:00:00", "finish": "2024-06-01T23:59:00"},
                 {"start": "2024-06-02T08:00:00", "finish": "2024-06-02T16:00:00"}]}
    ])json";
    // Read before the records are applied, so the comparison at the end shows that they left the
    // name alone.
    const QString blackSeaName =
        ContestInformation::cabrilloContestNameForContestName(QStringLiteral("Black Sea Cup"));
    ContestCalendar::parseCalendarRecords(QJsonDocument::fromJson(records).array());

    EXPECT_EQ(ContestInformation::startDateForContestName(QStringLiteral("K1USN Slow Speed Test Monday")),
              utc("2024-11-18T00:00:00Z"));
    EXPECT_EQ(ContestInformation::startDateForContestName(QStringLiteral("K1USN Slow Speed Test Friday")),
              utc("2024-11-22T20:00:00Z"));
    EXPECT_TRUE(ContestInformation::datesForContestName(QStringLiteral("UKEICC 80m CW Contest")));
    EXPECT_FALSE(ContestInformation::datesForContestName(QStringLiteral("UKEICC 80m SSB Contest")));
    // The SSB contest has no dates here, and its category mode is expected to be CW all the same.
    EXPECT_EQ(
        ContestInformation::cabrilloCategoryModeForContestName(QStringLiteral("UKEICC 80m SSB Contest")),
        QStringLiteral("CW"));
    // A "javascript:" address is refused, but only that field: the mail address of the same record
    // is kept.
    EXPECT_TRUE(
        ContestInformation::logSubmissionWebSiteForContestName(QStringLiteral("UKEICC 80m CW Contest"))
            .isEmpty());
    EXPECT_EQ(ContestInformation::logSubmissionEmailForContestName(QStringLiteral("UKEICC 80m CW Contest")),
              QStringLiteral("logs@example.org"));
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName(QStringLiteral("Black Sea Cup")),
              blackSeaName);
    EXPECT_FALSE(ContestInformation::datesForContestName(QStringLiteral("Black Sea Cup")));
}

TEST_F(ContestCalendarTest, AContestIdThatIsNoWholeNumberInRangeRefusesOnlyItsRecord)
{
    // Each bad id sits in a record with the dates of 681; a good record (583) follows it.
    const char* badIds[] = {"1e19", "-1e19", "9.3e18", "681.5", "1.5", "\"681\"", "\"NaN\"", "null", "[681]"};
    // Each text is put into the JSON as it stands, so the quoted ones become strings and "[681]"
    // an array. 1e19 and 9.3e18 are beyond a signed 64-bit number, whose limit is about 9.22e18,
    // and 681.5 would become the valid id 681 if its fraction were cut off.
    for (const char* badId : badIds) {
        ContestInformation::clearDates();
        // The first piece must be a QByteArray for + to join the parts; two plain character
        // pointers can't be added.
        const QByteArray records = QByteArray(R"json([
          {"contestid": )json") + badId + R"json(, "mode": "CW",
           "dates": [{"start": "2024-11-18T00:00:00", "finish": "2024-11-18T01:00:00"}]},
          {"contestid": 583, "mode": "CW", "emaillog": "logs@example.org",
           "dates": [{"start": "2024-11-20T20:00:00", "finish": "2024-11-20T21:00:00"}]}
        ])json";
        const QJsonDocument document = QJsonDocument::fromJson(records);
        // Makes sure the text is valid JSON, so that missing dates below mean a refused id and not
        // a failed parse.
        ASSERT_TRUE(document.isArray()) << badId;
        ContestCalendar::parseCalendarRecords(document.array());
        EXPECT_FALSE(ContestInformation::datesForContestName(QStringLiteral("K1USN Slow Speed Test Monday")))
            << badId;
        // The good record comes after the bad one, so its dates show that parsing went on.
        EXPECT_TRUE(ContestInformation::datesForContestName(QStringLiteral("UKEICC 80m CW Contest"))) << badId;
    }
}

TEST_F(ContestCalendarTest, WithoutAServiceNothingIsSentAndTheSavedCopyIsUsed)
{
    // A good reply first, so there is a saved copy.
    server.enqueue(200, kReply, "application/json");
    ASSERT_TRUE(download());
    // This one request is the base count: the rows below must leave it at 1.
    ASSERT_EQ(server.requests().size(), 1);

    struct Case {
        const char* what;
        const char* address;
        const char* key;
    };
    const QString here = server.url().toString();
    // A null address means that both settings are removed, and "loopback" is replaced by the
    // running server's address, whose port is known only at run time. In that row the server could
    // be reached, so only the missing key holds the request back.
    const Case cases[] = {
        {"the built-in settings", nullptr, nullptr},
        {"no access key", "loopback", ""},
        {"no address", "", kTestKey},
        {"plain http to another computer", "http://192.0.2.1:8080", kTestKey},
        {"not a web address", "ftp://127.0.0.1/", kTestKey},
    };
    for (const Case& c : cases) {
        UserDefaults& d = UserDefaults::standard();
        if (!c.address) {
            d.removeValue(QStringLiteral("CalendarServiceAddress"));
            d.removeValue(QStringLiteral("CalendarAccessKey"));
            // With the stored values removed, the registered defaults show through, and they are
            // empty.
            EXPECT_TRUE(d.string(QStringLiteral("CalendarServiceAddress")).isEmpty());
            EXPECT_TRUE(d.string(QStringLiteral("CalendarAccessKey")).isEmpty());
        } else {
            d.setString(QStringLiteral("CalendarServiceAddress"),
                        qstrcmp(c.address, "loopback") == 0 ? here : QString::fromLatin1(c.address));
            d.setString(QStringLiteral("CalendarAccessKey"), QString::fromLatin1(c.key));
        }
        ContestInformation::clearDates();
        // Remembers where the log ends, so that only the lines of this round are searched and an
        // earlier round's message can't be counted.
        const qsizetype before = StatusLog::shared().lines().size();
        // Sending nothing is no failure: the saved copy is used, with a status line in place of an
        // alert.
        EXPECT_TRUE(download()) << c.what;
        EXPECT_EQ(server.requests().size(), 1) << c.what;
        EXPECT_TRUE(profile.alerts().errors.isEmpty()) << c.what;
        QCoreApplication::processEvents();
        const QStringList lines = StatusLog::shared().lines().mid(before);
        EXPECT_EQ(lines.filter(QStringLiteral("calendar service is not configured")).size(), 1) << c.what;
        EXPECT_EQ(ContestInformation::startDateForContestName(QStringLiteral("13Z CWOps Mini-CWT")),
                  utc("2024-11-20T13:00:00Z"))
            << c.what;
    }
}

TEST(ContestCalendarText, ModesDatesAndFormEncoding)
{
    struct Mode {
        const char* text;
        const char* name;
    };
    // The text is matched without trimming, so " CW" with its leading space is Mixed while "CW" is
    // CW. Lists of modes are Mixed as well, and longer names go to their family: "75 Baud RTTY"
    // gives RTTY and "FT8/4" gives DIGI.
    const Mode modes[] = {{"", "Mixed"},
                          {"CW,SSB", "Mixed"},
                          {"CW, SSB", "Mixed"},
                          {" CW", "Mixed"},
                          {"CW", "CW"},
                          {"SSB", "SSB"},
                          {"RTTY", "RTTY"},
                          {"FSK441", "RTTY"},
                          {"BPSK31", "PSK"},
                          {"FT4", "DIGI"},
                          {"FT8/4", "DIGI"},
                          {"Any", "Mixed"},
                          {"(not specified)", "Mixed"},
                          {"75 Baud RTTY", "RTTY"},
                          {"Digital", "DIGI"}};
    for (const Mode& m : modes)
        EXPECT_EQ(ContestCalendar::cabrilloCategoryModeNameForCalendarMode(QString::fromLatin1(m.text)),
                  QString::fromLatin1(m.name))
            << m.text;
    // Moving 23:59:00 to the end of the day must carry into the next month: 30 June becomes 1 July
    // 00:00:00.100. One minute earlier, 23:58:00 stays as it is.
    EXPECT_EQ(ContestCalendar::dateForCalendarDateString(QStringLiteral("2024-06-30T23:59:00")),
              QDateTime::fromString(QStringLiteral("2024-07-01T00:00:00.100Z"), Qt::ISODate));
    EXPECT_EQ(ContestCalendar::dateForCalendarDateString(QStringLiteral("2024-06-30T23:58:00")),
              QDateTime::fromString(QStringLiteral("2024-06-30T23:58:00Z"), Qt::ISODate));
    EXPECT_FALSE(ContestCalendar::dateForCalendarDateString(QStringLiteral("30/06/2024")).isValid());
    // Dates of the right shape but impossible values are refused too.
    for (const char* bad : {"2024-13-01T10:00:00", "2024-02-30T10:00:00", "2024-06-30T24:00:00",
                            "2024-06-3xT10:00:00", "2024-06-30T10:00:0"})
        EXPECT_FALSE(ContestCalendar::dateForCalendarDateString(QString::fromLatin1(bad)).isValid()) << bad;
    // A space becomes %20, not a plus sign, and "&" and "=" inside the value are escaped, so the
    // value can't be read as a second pair.
    EXPECT_EQ(ContestCalendar::encodeDictionaryForPOST({{QStringLiteral("key"), QStringLiteral("a b&c=d")}}),
              QByteArray("key=a%20b%26c%3Dd"));
}

} // namespace
