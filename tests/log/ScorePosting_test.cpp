// Live score posting: the decisions of a pass, the form posts against a loopback HTTP server,
// the settings that name the services and the members, and the posting in the running program.
#include <gtest/gtest.h>

#include <QDir>
#include <QUrlQuery>

#include "../radio/RadioTestSupport.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "app/wiring/ScorePostingProgram.h"
#include "contest/kit/ContestKit.h"
#include "entry/LogDocumentController.h"
#include "log/LogScoreXml.h"
#include "log/ScorePosting.h"
#include "platform/StatusLog.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/LoopbackHttpServer.h"
#include "ExportTestSupport.h"
#include "support/Positions.h"

namespace {

// Switches the simulator for one scope.
struct PracticeGuard {
    // The setting lives in the shared Practice object, so it would reach later cases if it were
    // not put back. The destructor always switches it off and does not restore an earlier value,
    // so a guard inside another guard's scope leaves the simulator off for the rest of the outer
    // one.
    explicit PracticeGuard(bool on) { Practice::sharedPractice().setEnabled(on); }
    ~PracticeGuard() { Practice::sharedPractice().setEnabled(false); }
};

// The body is plain ASCII after percent-encoding, so reading it as Latin-1 loses nothing; the
// decoding then turns sequences such as %3C back into "<". QUrlQuery leaves "+" alone, and a body
// without an "xml" field gives an empty string.
QString formDocument(const QByteArray& body)
{
    return QUrlQuery(QString::fromLatin1(body)).queryItemValue(QStringLiteral("xml"), QUrl::FullyDecoded);
}

// Cuts four characters without looking at them, so it must be given a document that still has its
// form prefix. The field value returned by formDocument has none, and both sides of a comparison
// must be in the same form.
QString xmlOf(const QString& document)
{
    return document.mid(4); // without "xml="
}

// The poster here is built by hand, with lambdas in place of the program's log, simulator and
// member list. Each test sets the state behind those lambdas, then either asks for the decisions
// or runs a pass and looks at what reached the loopback server.
class ScorePostingTest : public ::testing::Test, public ExportFixture {
protected:
    // TestLog is the same contest as Contest and differs in its folder alone; General and Generic
    // differ in the contest chosen.
    enum class Kind { Contest, General, TestLog, Generic };

    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    // Declared ahead of the poster, so it is destroyed after the poster whose environment reads
    // it.
    LogSession current;
    bool member = true;
    std::unique_ptr<ScorePoster> poster;

    void SetUp() override
    {
        ScorePoster::Environment e;
        // The lambdas read the fixture's members when they are called, so a test can swap the log
        // or the membership after SetUp and the same poster sees the new state.
        e.currentLog = [this] { return current.get(); };
        e.practiceEnabled = [] { return Practice::sharedPractice().enabled(); };
        e.isMember = [this] { return member; };
        poster = std::make_unique<ScorePoster>(std::move(e));
    }

    // The moment the event opens; the tests give their times as an offset from here.
    static QDateTime start() { return utc(12, 0, 0); }

    // A catalogue log whose event runs 48 h from 12 December 00:00.
    LogSession makeLog(Kind kind, const QString& name)
    {
        QString file = name + QStringLiteral(".ql-binary");
        if (kind == Kind::TestLog) {
            // The folder has to exist before the log file is created in it. The folder name in the
            // path is what marks this kind of log.
            QDir(dir.path()).mkpath(QStringLiteral("Test Logs"));
            file = QStringLiteral("Test Logs/") + file;
        }
        // TestLog has no branch of its own and takes the last one, so it would be posted if it
        // were not for its folder.
        const QString contest = kind == Kind::General   ? QStringLiteral("General Logging")
                                : kind == Kind::Generic ? QStringLiteral("Generic Info Contest")
                                                        : QStringLiteral("CQ World Wide DX Contest CW");
        LogSession log = catalogueLog(file, contest);
        if (!log)
            return nullptr;
        QLError error;
        // An ASSERT_ macro returns no value and cannot be used in a function with a result. A
        // refused event is therefore recorded as a failure while the log is still returned.
        EXPECT_TRUE(log->setContestEvent(event48h(*log), &error));
        ExportFixture::settle();
        return log;
    }

    // Writes both keys each time, so nothing set by an earlier table row carries over to the next
    // one.
    void setBoth(bool postScore, bool distribute)
    {
        UserDefaults::standard().setBool(QLatin1String(ScorePoster::kPostScoreKey), postScore);
        UserDefaults::standard().setBool(QLatin1String(ScorePoster::kDistributeScoreKey), distribute);
    }

    // Both services share one server and are told apart by the request path. A failed ASSERT_
    // leaves this helper but not the test that called it.
    void pointAt(const LoopbackHttpServer& server)
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        ASSERT_TRUE(ScorePoster::setServiceAddress(ScorePoster::Service::Scoreboard, base));
        ASSERT_TRUE(ScorePoster::setServiceAddress(ScorePoster::Service::Distributor, base));
    }

    // Posts finish through the event loop, so the count falls to zero some time after the pass
    // returns. It is also zero when nothing was started, so callers check the received requests as
    // well.
    bool waitForPosts() const
    {
        return testsupport::waitUntil([this] { return poster->postsInFlight() == 0; });
    }
};

// Asks for the two decisions without running a pass, so no service address or server is needed.
// Rows differ from "inside the event" in the one or two conditions they are about.
TEST_F(ScorePostingTest, PostingConditions)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    struct Case {
        const char* name;
        bool hasLog;
        Kind kind;
        bool postScore, distribute, isMember, practice;
        // Counted from the event start and negative before it; -1 becomes -1000 ms when the clock
        // is set.
        double secondsFromStart;
        bool toScoreboard, toDistributor;
    };
    // The event lasts 172800 s. Posting is still allowed at 172859 s and refused at 172861 s, so
    // the rows close in on a limit about a minute after the end.
    const double end = 48 * 3600;
    const Case cases[] = {
        {"no log", false, Kind::Contest, true, true, true, false, 60, false, false},
        {"both settings off", true, Kind::Contest, false, false, true, false, 60, false, false},
        {"inside the event", true, Kind::Contest, true, true, true, false, 60, true, true},
        {"simulator on", true, Kind::Contest, true, true, true, true, 60, false, false},
        {"general logging", true, Kind::General, true, true, true, false, 60, false, false},
        {"under Test Logs", true, Kind::TestLog, true, true, true, false, 60, false, false},
        {"before the start", true, Kind::Contest, true, true, true, false, -1, false, false},
        {"at the start", true, Kind::Contest, true, true, true, false, 0, true, true},
        {"59 s after the end", true, Kind::Contest, true, true, true, false, end + 59, true, true},
        {"61 s after the end", true, Kind::Contest, true, true, true, false, end + 61, false, false},
        {"generic before the start", true, Kind::Generic, true, true, true, false, -86400, true, true},
        {"generic long after the end", true, Kind::Generic, true, true, true, false, end + 86400, true, true},
        // The member list decides the first service alone; "PostScore" cannot open it.
        {"not a member", true, Kind::Contest, true, true, false, false, 60, false, true},
        {"only distributing", true, Kind::Contest, false, true, true, false, 60, false, true},
        {"only posting", true, Kind::Contest, true, false, true, false, 60, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number goes up for rows that make a log, giving log1, log2 and so on, because the
        // logs of one test share a folder.
        current = c.hasLog ? makeLog(c.kind, QStringLiteral("log%1").arg(++n)) : LogSession();
        // Tells a log that could not be made from a row that wants none; otherwise a failed
        // creation would look like the "no log" case.
        ASSERT_TRUE(!c.hasLog || current);
        setBoth(c.postScore, c.distribute);
        member = c.isMember;
        // Lives for one turn of the loop, so the "simulator on" row does not silence the rows
        // after it.
        PracticeGuard practice(c.practice);
        // Set for each row, since the clock keeps the time the previous row gave it. The seconds
        // become milliseconds before the cast to a whole number.
        profile.clock().setNow(start().addMSecs(qint64(c.secondsFromStart * 1000)));
        // The two methods are checked one by one because a row may open one service and not the
        // other; shouldPostToBCOps answers for the Scoreboard service.
        EXPECT_EQ(poster->shouldPostToBCOps(), c.toScoreboard);
        EXPECT_EQ(poster->shouldPostToDistributor(), c.toDistributor);
        // Closed before the next row puts another log in its place.
        if (current)
            current->close();
    }
}

// Follows one pass from the log to the wire: two documents are built, made ASCII, encoded as forms
// and sent to two paths, and the received bodies are then decoded and compared with the documents.
TEST_F(ScorePostingTest, PassPostsEachDocumentAsAnEncodedFormToItsService)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    pointAt(server);
    current = makeLog(Kind::Contest, QStringLiteral("cqww"));
    ASSERT_TRUE(current);
    // A name outside ASCII and the characters a form or a document would trip over.
    ContestCategory category = current->category();
    // "ü" can be split into "u" and an accent while "ø" cannot, so the two take different ways to
    // ASCII. "&", "+" and "%" each mean something in a form body, and "&" does in XML too.
    category.station = QStringLiteral("Müller & Søn + 5%");
    category.sentExchange.setCall(QStringLiteral("W1AW"));
    QLError error;
    ASSERT_TRUE(current->setCategory(category, &error));
    setBoth(true, true);
    // One hour into the event, where both decisions are yes for a member with both settings on.
    profile.clock().setNow(start().addSecs(3600));
    // One reply for each of the two posts expected from the pass.
    server.enqueue(200, "ok");
    server.enqueue(200, "ok");

    // Starts the posts and returns before the replies are in, so the requests can be read only
    // after the wait below.
    poster->doPostScore();
    ASSERT_TRUE(waitForPosts());
    ASSERT_EQ(server.requests().size(), 2);

    struct Expected {
        QByteArray path;
        QString document;
    };
    // Built again from the same log after the pass. Neither the log nor the test clock has changed
    // in between, so the texts can be compared with what was sent.
    const Expected expected[] = {
        {"/submitscore.php", LogScoreXml::scoreXml(*current)},
        {"/", LogScoreXml::distributeScoreXmlWithBreakdown(*current, false)},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path.toStdString());
        // Searched by path and not by position, so the test does not depend on which of the two
        // connections the server handled first.
        const auto it = std::find_if(server.requests().cbegin(), server.requests().cend(),
                                     [&](const LoopbackHttpServer::Request& r) { return r.path == e.path; });
        ASSERT_NE(it, server.requests().cend());
        EXPECT_EQ(it->method, "POST");
        EXPECT_EQ(it->headers.value("content-type"), "application/x-www-form-urlencoded");
        // The length is that of the encoded body in bytes, not of the document it was made from.
        EXPECT_EQ(it->headers.value("content-length"), QByteArray::number(it->body.size()));
        // "<?xml" appears as %3C%3Fxml, while the "=" after the field name stays as it is because
        // it separates name and value.
        EXPECT_TRUE(it->body.startsWith("xml=%3C%3Fxml"));
        // Only the one field: "&", "=" and "+" of the document are encoded.
        EXPECT_EQ(it->body.count('&'), 0);
        // A form decoder commonly reads a bare "+" as a space, so the one in the station name has
        // to travel as %2B.
        EXPECT_EQ(it->body.count('+'), 0);
        EXPECT_EQ(QUrlQuery(QString::fromLatin1(it->body)).queryItems().size(), 1);
        // The document comes back exactly, made ASCII.
        const QString ascii = ScorePoster::lossyAscii(xmlOf(e.document));
        EXPECT_EQ(formDocument(it->body), ascii);
        // The station's "&" was written as "&amp;" in the XML before the form encoding, and
        // decoding the form takes off the outer layer alone. The second half of the condition lets
        // the scoreboard document pass without the station text.
        EXPECT_TRUE(ascii.contains(QStringLiteral("Muller &amp; S?n + 5%")) || e.path == "/submitscore.php");
    }
    // The distributor goes second, so its body is the last posted.
    EXPECT_EQ(poster->lastPostedData(), ScorePoster::formBody(expected[1].document));
}

// An accented letter that splits into a plain letter and a mark keeps the letter. A character with
// no such split becomes a single "?".
TEST_F(ScorePostingTest, LossyAsciiKeepsLettersAndMarksTheRest)
{
    // The radio symbol takes two UTF-16 units but must give one "?", whereas the six Cyrillic
    // letters give six.
    const QList<QPair<QString, QString>> cases = {
        {"W1AW", "W1AW"}, {"Müller", "Muller"}, {"Søn", "S?n"}, {"Œuvre", "?uvre"},
        {"José Ñandú", "Jose Nandu"}, {"Москва", "??????"}, {"📻 73", "? 73"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScorePoster::lossyAscii(c.first), c.second) << c.first.toStdString();
    // The first "=" ends the field name and is kept; the later one in "b=c" becomes %3D. A space
    // is written as %20 and not as "+", and the line end is encoded as well.
    EXPECT_EQ(ScorePoster::formBody(QStringLiteral("xml=<a>1&2 b=c+d</a>\n")),
              QByteArray("xml=%3Ca%3E1%262%20b%3Dc%2Bd%3C%2Fa%3E%0A"));
}

// Covers two kinds of failure, a reply with an error status and no reply at all. In both the count
// of posts in flight must return to zero.
TEST_F(ScorePostingTest, FailedDistributorPostsLeaveDiagnosticsOnlyAndAreNotRetried)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    current = makeLog(Kind::Contest, QStringLiteral("cqww"));
    ASSERT_TRUE(current);
    // With the scoreboard off a pass makes a single post, so the request count shows directly
    // whether anything was sent twice.
    setBoth(false, true);
    profile.clock().setNow(start().addSecs(60));

    // A reply of 500.
    {
        LoopbackHttpServer server;
        pointAt(server);
        server.enqueue(500, "database down");
        // Created before the pass, so that the messages written while the post runs are collected.
        DiagnosticCapture diagnostics;
        poster->doPostScore();
        ASSERT_TRUE(waitForPosts());
        // Runs the events still queued before the requests are counted, so that a repeat queued by
        // the failed reply would be seen.
        testsupport::drainEvents();
        EXPECT_EQ(server.requests().size(), 1);
        // The status line gives the reason phrase, while the number 500 and the reply's body are
        // in the response message checked next.
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("Distribute Score POST response status: Internal Server Error")));
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("Distribute Score POST response\n500")));
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("database down")));
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("Distribute Score POST error\n")));
    }
    // A port nobody listens on (the server is gone).
    quint16 closedPort = 0;
    {
        // Listening gives a real port number, and the end of this scope frees it again, so the
        // connection below finds no listener there.
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    ASSERT_TRUE(ScorePoster::setServiceAddress(ScorePoster::Service::Distributor,
                                               QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
    // A new capture, so the messages of the 500 case cannot satisfy the checks for the closed
    // port.
    DiagnosticCapture diagnostics;
    poster->doPostScore();
    ASSERT_TRUE(waitForPosts());
    testsupport::drainEvents();
    // Without a connection there is no HTTP status to name, and the message says "no response" in
    // its place.
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Distribute Score POST response status: no response")));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Distribute Score POST error\n")));
    // Nothing is shown to the operator, and nothing is sent again.
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
    EXPECT_EQ(poster->postsInFlight(), 0);
}

// An address is judged when it is set: a refused one returns false with an error text and must not
// reach the stored setting.
TEST_F(ScorePostingTest, ServiceAddressesAreCheckedWhereTheyAreSet)
{
    struct Case {
        const char* address;
        bool accepted;
    };
    // An http or https address with a host is taken, and so is an empty one, which stands for no
    // service. Refused are other schemes, a missing scheme, a missing host and an address that
    // carries a query.
    const Case cases[] = {
        {"https://scores.example.org", true}, {"http://127.0.0.1:8080", true}, {"", true},
        {"ftp://scores.example.org", false},  {"scores.example.org", false},  {"http://", false},
        {"javascript:alert(1)", false},       {"http://h.example/?q=1", false}, {"file:///etc/passwd", false},
    };
    // Set before the loop, which changes the other service alone, to show afterwards that the two
    // addresses are stored apart.
    ASSERT_TRUE(ScorePoster::setServiceAddress(ScorePoster::Service::Distributor, QStringLiteral("http://kept.example")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QString error;
        EXPECT_EQ(ScorePoster::setServiceAddress(ScorePoster::Service::Scoreboard, QString::fromLatin1(c.address), &error),
                  c.accepted);
        // The error text is filled exactly when the address is refused.
        EXPECT_EQ(error.isEmpty(), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(UserDefaults::standard().string(QLatin1String(ScorePoster::kScoreboardAddressKey)),
                      QString::fromLatin1(c.address));
        }
    }
    // The stored address is a base to which the service's path is added: "/" for the distributor
    // and "/submitscore.php" for the scoreboard.
    EXPECT_EQ(ScorePoster::serviceUrl(ScorePoster::Service::Distributor), QUrl(QStringLiteral("http://kept.example/")));
    ASSERT_TRUE(ScorePoster::setServiceAddress(ScorePoster::Service::Scoreboard, QStringLiteral("https://s.example")));
    EXPECT_EQ(ScorePoster::serviceUrl(ScorePoster::Service::Scoreboard),
              QUrl(QStringLiteral("https://s.example/submitscore.php")));
}

// All other conditions for the distributor are met here, so the missing address alone holds the
// post back.
TEST_F(ScorePostingTest, AnEmptyAddressPostsNothingAndSaysSoOnce)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    current = makeLog(Kind::Contest, QStringLiteral("cqww"));
    ASSERT_TRUE(current);
    setBoth(false, true);
    profile.clock().setNow(start().addSecs(60));
    // The status log is shared by the whole process; clearing it makes the count below start from
    // nothing.
    StatusLog::shared().clear();
    poster->doPostScore();
    // The second pass meets the same missing address and must add no further line, or a timer
    // running each minute would fill the log.
    poster->doPostScore();
    testsupport::drainEvents();
    EXPECT_EQ(poster->postsInFlight(), 0);
    // A body is recorded as posted only when there is an address to send it to.
    EXPECT_TRUE(poster->lastPostedData().isEmpty());
    EXPECT_EQ(StatusLog::shared().lines().filter(QStringLiteral("score distributor")).size(), 1)
        << StatusLog::shared().text().toStdString();
}

// The membership follows "MyCall" and the member list; the application's score timer runs the
// program's posting pass once a tick.
class ScorePostingProgramTest : public ::testing::Test {
protected:
    // The hooks are cleared before the components connect theirs, so none left by an earlier test
    // runs beside them. The connections are in place before awakeFromNib, as the controller
    // reaches the other parts of the program through them.
    void SetUp() override
    {
        // The registry is a member of this fixture, so TearDown has to take the pointer back
        // before the member is destroyed.
        SerialPortRegistry::setShared(&registry);
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        ProgramComponents::connectAll();
        app = AppController::sharedInstance();
        // TearDown asks the application to quit; an empty terminator keeps that from ending the
        // test process.
        app->setTerminator([] {});
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        profile.clock().setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
    }
    void TearDown() override
    {
        // The log is closed while the controller still exists, and the shared instance is dropped
        // before the hooks are cleared for the next test.
        LogDocumentController::shared().closeCurrentLog();
        app->requestQuit(false);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        SerialPortRegistry::setShared(nullptr);
    }

    // The total QSO count of a posted distributor body.
    static int postedQsos(const QByteArray& body)
    {
        // Finds the opening tag of the total line and reads the text up to the next "<": from
        // "<qso band='total' mode='ALL'>1</qso>" it gets 1. A body without that line also gives 0.
        const QString doc = formDocument(body);
        const QString open = QStringLiteral("<qso band='total' mode='ALL'>");
        const qsizetype at = doc.indexOf(open);
        return at < 0 ? 0 : doc.mid(at + open.size()).section(u'<', 0, 0).toInt();
    }

    TestProfile profile;
    SerialPortRegistry registry{std::make_unique<FakeEnumerator>()};
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    QTemporaryDir dir;
    AppController* app = nullptr;
};

// Goes through the membership flag before the launch, at the launch and after it, counting the
// passes asked for at each stage.
TEST_F(ScorePostingProgramTest, MyCallDecidesMembershipAndRunsAPassOnceTheTimerExists)
{
    int passes = 0;
    // Joins the program point that a pass runs through, so passes are counted whether or not they
    // post anything.
    ProgramRegistry::shared().at(ProgramPoint::DoPostScore, [&](const QVariantMap&) { ++passes; });
    UserDefaults& d = UserDefaults::standard();
    // The mixed case is deliberate in the table: "K3LR" matches "k3lr", and " w1aw " matches
    // "W1AW", so case and outer spaces do not count.
    d.setValue(QLatin1String(ScorePoster::kMemberCallsKey), QStringList{"W1AW", "k3lr"});
    struct Case {
        const char* call;
        bool member;
    };
    // Before the launch there is no timer: only the flag changes.
    for (const Case& c : {Case{"K3LR", true}, Case{"N0CALL", false}, Case{" w1aw ", true}, Case{"", false}}) {
        SCOPED_TRACE(c.call);
        d.setString(QStringLiteral("MyCall"), QString::fromLatin1(c.call));
        // Called by hand at this stage; after the launch, writing the setting is enough to bring
        // about the same update.
        app->myCallDidChange();
        EXPECT_EQ(app->isBlackCloudOp(), c.member);
        // The setting that shows the option is kept equal to the membership flag, in both
        // directions.
        EXPECT_EQ(d.boolean(QLatin1String(ScorePoster::kShowOptionKey)), c.member);
    }
    EXPECT_EQ(passes, 0);
    // No calls are members until the operator lists them.
    d.removeValue(QLatin1String(ScorePoster::kMemberCallsKey));
    d.setString(QStringLiteral("MyCall"), QStringLiteral("W1AW"));
    app->myCallDidChange();
    EXPECT_FALSE(app->isBlackCloudOp());

    d.setValue(QLatin1String(ScorePoster::kMemberCallsKey), QStringList{"W1AW"});
    app->applicationDidFinishLaunching(); // the launch step recomputes, then the timer fires once
    EXPECT_TRUE(app->isBlackCloudOp());
    EXPECT_EQ(passes, 1);
    // The clock has not moved here, so the second pass comes from the change itself and not from a
    // tick.
    d.setString(QStringLiteral("MyCall"), QStringLiteral("K1ABC")); // a change of the setting
    EXPECT_FALSE(app->isBlackCloudOp());
    EXPECT_EQ(passes, 2);
    // One full tick of 60 s brings exactly one more pass.
    profile.clock().advance(60);
    EXPECT_EQ(passes, 3);
}

// The same decisions as in the fixture above, now driven by the program's own timer, log documents
// and poster, with the server's request list as the record of what was sent.
TEST_F(ScorePostingProgramTest, TheRunningProgramPostsEachMinuteWhileTheLogIsInsideItsEvent)
{
    ASSERT_TRUE(countries.loaded()) << "needs the shared country file";
    // Ten replies are more than the three expected posts need, so an extra post would be answered
    // and show up in the counts.
    LoopbackHttpServer server;
    for (int i = 0; i < 10; ++i)
        server.enqueue(200, "ok");
    UserDefaults& d = UserDefaults::standard();
    ASSERT_TRUE(ScorePoster::setServiceAddress(ScorePoster::Service::Distributor,
                                               QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
    // Only the distributor is on, so a pass sends one request. No member list is set here, and
    // this service does not need one.
    d.setBool(QLatin1String(ScorePoster::kDistributeScoreKey), true);
    d.setString(QStringLiteral("MyCall"), QStringLiteral("W1AW"));

    LogDocumentController& documents = LogDocumentController::shared();
    // This answers the choice of contest and answerNextFile the choice of file, so newLog runs
    // through without an operator.
    documents.setContestChooser([] { return QStringLiteral("CQ World Wide DX Contest CW"); });
    const QString path = dir.filePath(QStringLiteral("cqww.ql-binary"));
    profile.alerts().answerNextFile(path);
    Log* log = documents.newLog();
    ASSERT_TRUE(log);
    ContestEvent event = log->contestEvent();
    // The event started an hour before the test clock's time and lasts 48 h, so the minutes the
    // test moves forward all fall inside it.
    event.startDate = profile.clock().now().addSecs(-3600);
    event.duration = 48 * 3600;
    QLError error;
    ASSERT_TRUE(log->setContestEvent(event, &error));
    testsupport::drainEvents();

    // The poster the program itself made, as its count of posts in flight is the one that matters
    // here.
    ScorePoster* poster = ScorePostingProgram::poster();
    ASSERT_TRUE(poster);
    // The number is the total received since the start, not since the last call. Both conditions
    // are needed: nothing is in flight before a post begins either. More requests than asked for
    // also pass here, so exact counts are checked separately.
    const auto settle = [&](int requests) {
        return testsupport::waitUntil(
            [&] { return server.requests().size() >= requests && poster->postsInFlight() == 0; });
    };
    app->applicationDidFinishLaunching(); // the first pass at once
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(postedQsos(server.requests().at(0).body), 0);

    // A QSO logged through the run line shows in the next minute's post.
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    run->qso().receivedExchange.setCall(QStringLiteral("DL1ABC"));
    run->qso().receivedExchange.setZone(QStringLiteral("14"));
    run->qso().setTransmitFrequency(14025000);
    positionOf(log)->logQsoForController(run);
    LogFixtureBase::settle();
    // Checked before the clock moves, so a QSO that was not logged is not mistaken for a fault in
    // the post.
    ASSERT_EQ(log->qsoCount(), 1);
    // 59 s and then 1 s make up the 60 s of a tick, which shows that the post comes on the full
    // minute and not earlier.
    profile.clock().advance(59);
    EXPECT_EQ(server.requests().size(), 1);
    profile.clock().advance(1);
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(1).path, "/");
    EXPECT_EQ(postedQsos(server.requests().at(1).body), 1);
    // Nothing was logged since the last post, and the score is still sent again.
    profile.clock().advance(60);
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(server.requests().size(), 3);

    // The same log kept under "Test Logs" is never posted.
    documents.closeCurrentLog();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Test Logs")));
    const QString moved = dir.filePath(QStringLiteral("Test Logs/cqww.ql-binary"));
    // The log has been closed before its file is moved, and the target folder must exist because a
    // rename does not create it.
    ASSERT_TRUE(QFile::rename(path, moved));
    ASSERT_TRUE(documents.openLog(moved));
    // Two full ticks with the event still running, so the folder is the one thing that holds the
    // posts back.
    profile.clock().advance(120);
    testsupport::drainEvents();
    EXPECT_EQ(poster->postsInFlight(), 0);
    EXPECT_EQ(server.requests().size(), 3);
}

} // namespace
