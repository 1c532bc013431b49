// The one downloader of the reference files, over the loopback server: each kind of reply, what
// it leaves on disk (the target and its previous copy untouched on every failure, both written
// by whole-file replacement on success) and how it is told (exactly one status line on failure).
#include "platform/FileDownloader.h"
#include "platform/StatusLog.h"
#include "support/AlertRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <optional>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>

namespace {
using Failure = FileDownloader::Failure;
using Statuses = FileDownloader::Statuses;

// Small enough for a test body to exceed, and far above the 30 bytes of kGood.
constexpr qint64 kCap = 1000;
// Three different contents show which version a file holds: the target starts with kOld, the
// previous copy with kOlder, and a download brings kGood. kOld has four lines, so it also passes
// the check when a test serves it as a download.
const QByteArray kOld = "VER OLD\nW1AW\nK1AR\nN1MM\n";
const QByteArray kOlder = "VER OLDER\nW1AW\n";
const QByteArray kGood = "VER NEW\nW1AW\nK1AR\nN1MM\nDL1ABC\n";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True only when all the bytes were accepted, so a partial write counts as a failure.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The test file's own check: 7-bit text of at least three lines.
QString checkTestFile(const QByteArray& body)
{
    // The cast matters where char is signed: the byte 0xC3 would be negative there and pass as
    // smaller than 0x80.
    for (char c : body)
        if (static_cast<unsigned char>(c) >= 0x80)
            return QStringLiteral("The reply is not 7-bit text.");
    // Counts line ends, so "VER NEW\nW1AW\n" is two lines and is refused, and an empty body is
    // zero lines.
    const qsizetype lines = body.count('\n');
    if (lines < 3)
        return QStringLiteral("The reply is not a test file (%1 lines).").arg(lines);
    return {};
}

// Gives each test its own profile, server and downloader. A test queues replies on the server,
// adjusts a job() and passes it to run(), which reports what that one download did.
class FileDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // The folder has to be there beforehand, because a missing target folder makes a download
        // fail.
        QDir().mkpath(folder());
    }
    QString folder() const { return profile.root() + QStringLiteral("/files"); }
    QString target() const { return folder() + QStringLiteral("/Test.text"); }
    QString previous() const { return folder() + QStringLiteral("/Test.text.previous"); }
    // Puts both files back to known contents, so a row that follows a successful download starts
    // like the first.
    void installOldFiles()
    {
        ASSERT_TRUE(writeAll(target(), kOld));
        ASSERT_TRUE(writeAll(previous(), kOlder));
    }

    // A complete job that would succeed with a good reply; the tests change single fields of it to
    // bring about one effect at a time.
    FileDownloader::Job job(const QUrl& url, Statuses accepted = Statuses::Any2xx) const
    {
        FileDownloader::Job j;
        j.request.url = url;
        j.maxBytes = kCap;
        j.accepted = accepted;
        j.fileKind = QStringLiteral("a test file");
        // Becomes the outcome's detail when the address is refused.
        j.refusedAddressText = QStringLiteral("The address %1 is not an https address.").arg(url.toString());
        j.check = checkTestFile;
        j.targetPath = target();
        j.previousCopyPath = previous();
        // The outcome's detail takes the place of %1 in the status line. In the alert, the second
        // text is the description and the detail is the recovery suggestion.
        j.report = FileDownloader::statusAndAlert(QStringLiteral("Test file download failed: %1"),
                                                  QStringLiteral("Unable to download the test file"));
        return j;
    }

    struct Run {
        // A count and not a flag, so that a second call of the callback would be noticed.
        int doneCalls = 0;
        FileDownloader::Outcome outcome;
        QStringList statusLines; // written by the download
        QList<QLError> alerts;   // shown by the download
    };
    // Runs one download to its end and returns only what it added to the status log and the
    // alerts. It takes the job by value, so the caller can go on using its own.
    Run run(FileDownloader::Job j)
    {
        // The log and the alert list keep their earlier entries, so their sizes are noted here and
        // everything before them is left out afterwards.
        const qsizetype linesBefore = StatusLog::shared().lines().size();
        const qsizetype alertsBefore = profile.alerts().errors.size();
        Run r;
        std::optional<FileDownloader::Outcome> outcome;
        // A refused address also starts successfully and is told through the callback, so start()
        // has to return true here for each job.
        EXPECT_TRUE(downloader.start(std::move(j), [&](const FileDownloader::Outcome& o) {
            ++r.doneCalls;
            outcome = o;
        }));
        const QDeadlineTimer deadline(20000);
        while (!outcome && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(outcome.has_value()) << "the download never ended";
        // The same downloader serves the next run, so it has to be idle once the outcome is known.
        EXPECT_FALSE(downloader.isRunning());
        // Status lines reach the log on a later turn of the event loop; give stray ones a chance.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A default outcome stands in after a timeout, so the rest can be filled in and the
        // failure above is what gets reported.
        r.outcome = outcome.value_or(FileDownloader::Outcome{});
        r.statusLines = StatusLog::shared().lines().mid(linesBefore);
        r.alerts = profile.alerts().errors.mid(alertsBefore);
        return r;
    }

    TestProfile profile;
    LoopbackHttpServer server;
    // Declared last so that it is destroyed first, while the server and the profile still exist.
    FileDownloader downloader;
};

TEST_F(FileDownloaderTest, EveryReplyKindEndsAsExpected)
{
    // The whole body would be 330 bytes, and the connection closes after 20.
    LoopbackHttpServer::Response cut;
    cut.body = kGood + QByteArray(300, 'x');
    cut.closeAfterBodyBytes = 20;
    LoopbackHttpServer::Response shortBody; // announces more than it sends, then closes cleanly
    // Announces 130 bytes and sends 30.
    shortBody.headers = {{"Content-Length", QByteArray::number(kGood.size() + 100)}};
    shortBody.body = kGood;
    LoopbackHttpServer::Response announcedTooLarge;
    // Announces 100000 bytes but sends the 30 of kGood, which are under the cap. TooLarge can
    // therefore come only from the announced length.
    announcedTooLarge.headers = {{"Content-Length", QByteArray::number(kCap * 100)}};
    announcedTooLarge.body = kGood;
    announcedTooLarge.closeAfterBodyBytes = kGood.size();

    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
        Statuses accepted;
        // A broken transfer may be noticed by the network layer or by the length comparison, so
        // those rows accept either kind.
        QList<Failure> failures; // the kinds the case may end as (one but for a cut transfer)
        int status;              // -1: not checked
        const char* detail;      // nullptr: in the network's words (not empty)
    };
    // The order of the checks shows in these rows. A 204 passes where any 2xx is accepted and then
    // fails on its content with 0 lines; where only 200 is accepted it fails on the status first.
    // The body over the cap has 1030 bytes against 1000. The body with the byte past 7 bits has
    // six lines, so the line count can't be what refuses it.
    const Case cases[] = {
        {"200 with a good body", {200, "OK", {}, kGood, -1}, Statuses::Any2xx, {Failure::None}, 200, ""},
        {"203 where any 2xx is accepted",
         {203, "Non-Authoritative Information", {}, kGood, -1},
         Statuses::Any2xx,
         {Failure::None},
         203,
         ""},
        {"203 where only 200 is accepted",
         {203, "Non-Authoritative Information", {}, kGood, -1},
         Statuses::Only200,
         {Failure::Status},
         203,
         "The server answered with status 203."},
        {"500",
         {500, "Internal Server Error", {}, kGood, -1},
         Statuses::Any2xx,
         {Failure::Status},
         500,
         nullptr},
        {"404",
         {404, "Not Found", {}, "<html>Not found</html>", -1},
         Statuses::Any2xx,
         {Failure::Status},
         404,
         nullptr},
        {"204 with no body",
         {204, "No Content", {}, QByteArray(), -1},
         Statuses::Any2xx,
         {Failure::Content},
         204,
         "The reply is not a test file (0 lines)."},
        {"204 where only 200 is accepted",
         {204, "No Content", {}, QByteArray(), -1},
         Statuses::Only200,
         {Failure::Status},
         204,
         "The server answered with status 204."},
        {"200 with an empty body",
         {200, "OK", {}, QByteArray(), -1},
         Statuses::Any2xx,
         {Failure::Content},
         200,
         "The reply is not a test file (0 lines)."},
        {"a body over the cap",
         {200, "OK", {}, kGood + QByteArray(kCap, 'x'), -1},
         Statuses::Any2xx,
         {Failure::TooLarge},
         -1,
         "The reply is larger than a test file can be."},
        {"a length announced over the cap",
         announcedTooLarge,
         Statuses::Any2xx,
         {Failure::TooLarge},
         -1,
         "The reply is larger than a test file can be."},
        {"a connection cut mid-body",
         cut,
         Statuses::Any2xx,
         {Failure::Network, Failure::CutShort},
         -1,
         nullptr},
        {"a body short of its length",
         shortBody,
         Statuses::Any2xx,
         {Failure::Network, Failure::CutShort},
         -1,
         nullptr},
        {"a body refused by the check",
         {200, "OK", {}, "VER NEW\nW1AW\n", -1},
         Statuses::Any2xx,
         {Failure::Content},
         200,
         "The reply is not a test file (2 lines)."},
        {"a body with a byte past 7 bits",
         {200, "OK", {}, kGood + "DL\xc3\xa9X\n", -1},
         Statuses::Any2xx,
         {Failure::Content},
         200,
         "The reply is not 7-bit text."},
    };
    // The server's list grows over all rows, so the expected size rises by one each time. A
    // download that asked twice, or not at all, would break the count.
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installOldFiles();
        server.enqueue(c.response);
        const Run r = run(job(server.url("/Test.text"), c.accepted));
        EXPECT_EQ(server.requests().size(), ++requests);
        EXPECT_EQ(r.doneCalls, 1);
        EXPECT_TRUE(c.failures.contains(r.outcome.failure)) << int(r.outcome.failure);
        if (c.status >= 0) {
            EXPECT_EQ(r.outcome.status, c.status);
        }
        if (c.detail) {
            EXPECT_EQ(r.outcome.detail, QString::fromLatin1(c.detail));
        } else {
            EXPECT_FALSE(r.outcome.detail.isEmpty());
        }

        if (r.outcome.ok()) {
            // The contents move along by one: the download is in the target, the target's former
            // content is in the previous copy, and kOlder is gone.
            EXPECT_EQ(r.outcome.body, kGood);
            EXPECT_EQ(readAll(target()), kGood);
            EXPECT_EQ(readAll(previous()), kOld) << "the copy the target held before is kept";
            EXPECT_TRUE(r.statusLines.isEmpty()) << "success is the caller's to tell";
            EXPECT_TRUE(r.alerts.isEmpty());
        } else {
            // No body is handed on after a failure, even when one arrived whole and was refused by
            // the check.
            EXPECT_TRUE(r.outcome.body.isEmpty());
            EXPECT_EQ(readAll(target()), kOld);
            EXPECT_EQ(readAll(previous()), kOlder);
            // Ends the test when the count is wrong, since first() needs an entry.
            ASSERT_EQ(r.statusLines.size(), 1) << r.statusLines.join(u'|').toStdString();
            // Compares the end of the line only, which leaves room for whatever the log puts in
            // front.
            EXPECT_TRUE(r.statusLines.first().endsWith(QStringLiteral("Test file download failed: ") +
                                                       r.outcome.detail))
                << r.statusLines.first().toStdString();
            ASSERT_EQ(r.alerts.size(), 1);
            EXPECT_EQ(r.alerts.first().description, QStringLiteral("Unable to download the test file"));
            EXPECT_EQ(r.alerts.first().recoverySuggestion, r.outcome.detail);
        }
        // Only the target and its previous copy may remain. Hidden files are listed too, because a
        // temporary file may have a name starting with a dot.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2)
            << "no temporary file is left";
    }
}

TEST_F(FileDownloaderTest, PlainHttpToAnotherComputerIsRefusedWithoutConnecting)
{
    installOldFiles();
    // Reserved names that never resolve; nothing is sent anyway.
    for (const char* address :
         {"http://example.invalid/Test.text", "ftp://127.0.0.1/Test.text", "not an address"}) {
        SCOPED_TRACE(address);
        // job() builds its refusal text from toString() of the same QUrl, so the comparison below
        // holds however QUrl writes the text that is not an address.
        const QUrl url(QString::fromLatin1(address));
        const Run r = run(job(url));
        EXPECT_EQ(r.doneCalls, 1);
        // The ftp address names this very computer, so there it is the scheme that is refused and
        // not the host.
        EXPECT_EQ(r.outcome.failure, Failure::RefusedAddress);
        EXPECT_EQ(r.outcome.detail,
                  QStringLiteral("The address %1 is not an https address.").arg(url.toString()));
        // A refusal is told like any other failure, with one line and one alert, although nothing
        // was requested.
        EXPECT_EQ(r.statusLines.size(), 1);
        EXPECT_EQ(r.alerts.size(), 1);
        EXPECT_EQ(readAll(target()), kOld);
        EXPECT_EQ(readAll(previous()), kOlder);
    }
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(FileDownloaderTest, TheAddressRule)
{
    // https is accepted for an outside host, plain http for this computer: localhost in either
    // case, addresses starting with 127 and the IPv6 loopback, with or without a port.
    for (const char* allowed :
         {"https://www.example.org/file", "http://127.0.0.1:8080/file", "http://127.0.0.2/file",
          "http://localhost/file", "http://LOCALHOST:1/file", "http://[::1]:8080/file"})
        EXPECT_TRUE(FileDownloader::isAllowedAddress(QUrl(QString::fromLatin1(allowed)))) << allowed;
    // A private network address is still another computer, and localhost.example.org merely begins
    // like localhost, so comparing the start of the name would not do. The https address without a
    // host and the empty one are refused as well.
    for (const char* refused : {"http://www.example.org/file", "http://192.0.2.1/file",
                                "http://10.0.0.1/file", "http://localhost.example.org/file",
                                "ftp://127.0.0.1/file", "file:///etc/passwd", "https:///file", ""})
        EXPECT_FALSE(FileDownloader::isAllowedAddress(QUrl(QString::fromLatin1(refused)))) << refused;
}

TEST_F(FileDownloaderTest, SuccessReplacesTheTargetWholeAndKeepsThePreviousCopy)
{
    installOldFiles();
    // A reader that opened the target before keeps reading the old contents: the new file was
    // put in place by one rename, never written over the old one.
    QFile reader(target());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    server.enqueue(200, kGood);
    const Run r = run(job(server.url("/Test.text")));
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.detail.toStdString();
    // Nothing was read from this handle before the download, so the old text can't come from an
    // earlier read.
    EXPECT_EQ(reader.readAll(), kOld);
    EXPECT_EQ(readAll(target()), kGood);
    EXPECT_EQ(readAll(previous()), kOld);
    EXPECT_TRUE(r.statusLines.isEmpty());

    // The first download makes the target; there is no previous copy to keep yet.
    QFile::remove(target());
    // Removed as well, so that a previous copy found afterwards could only have been made by the
    // download.
    QFile::remove(previous());
    server.enqueue(200, kGood);
    ASSERT_TRUE(run(job(server.url("/Test.text"))).outcome.ok());
    EXPECT_EQ(readAll(target()), kGood);
    EXPECT_FALSE(QFile::exists(previous()));

    // A caller that keeps no previous copy gets none.
    server.enqueue(200, kOld);
    // The target now holds kGood, so there is something a copy could be made of; only the empty
    // path prevents it.
    FileDownloader::Job noCopy = job(server.url("/Test.text"));
    noCopy.previousCopyPath.clear();
    ASSERT_TRUE(run(noCopy).outcome.ok());
    EXPECT_EQ(readAll(target()), kOld);
    EXPECT_FALSE(QFile::exists(previous()));
}

TEST_F(FileDownloaderTest, AFailedWriteChangesNothingAndIsToldOnce)
{
    struct Case {
        const char* name;
        QString target, previous;
        const char* detailStart;
    };
    // Never created, so neither a target nor a previous copy can be written there.
    const QString missing = profile.root() + QStringLiteral("/no such folder");
    // In the last row the target itself could be written, but its old content can't be kept. The
    // download then fails and leaves the target as it was, instead of replacing it without a
    // backup.
    const Case cases[] = {
        {"no folder", QString(), previous(), "There is no application folder to keep the file in."},
        {"the target's folder is missing", missing + QStringLiteral("/Test.text"), previous(),
         "Unable to write"},
        {"the previous copy's folder is missing", target(), missing + QStringLiteral("/Test.text.previous"),
         "Unable to keep a backup of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installOldFiles();
        // The reply is a good one in each row, so the failure can come only from writing.
        server.enqueue(200, kGood);
        FileDownloader::Job j = job(server.url("/Test.text"));
        j.targetPath = c.target;
        j.previousCopyPath = c.previous;
        const Run r = run(j);
        EXPECT_EQ(r.outcome.failure, Failure::Write);
        // Only the start of the sentence is fixed here; what follows it is left open.
        EXPECT_TRUE(r.outcome.detail.startsWith(QString::fromLatin1(c.detailStart)))
            << r.outcome.detail.toStdString();
        EXPECT_EQ(readAll(target()), kOld);
        EXPECT_EQ(readAll(previous()), kOlder);
        EXPECT_EQ(r.statusLines.size(), 1);
        EXPECT_EQ(r.alerts.size(), 1);
        // The two installed files are all that is left, so a failed write leaves no temporary file
        // in the folder either.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST_F(FileDownloaderTest, TheCallersReport)
{
    installOldFiles();
    // Without a report of its own, the line is the detail alone.
    server.enqueue(500, "broken");
    FileDownloader::Job plain = job(server.url("/Test.text"));
    // With no report function, a failure still gets its line in the status log, but no alert.
    plain.report = nullptr;
    Run r = run(plain);
    ASSERT_EQ(r.statusLines.size(), 1);
    EXPECT_TRUE(r.statusLines.first().endsWith(r.outcome.detail));
    EXPECT_TRUE(r.alerts.isEmpty());

    // A report of the caller's own words, shown as given, the status window brought forward.
    server.enqueue(404, "missing");
    FileDownloader::Job own = job(server.url("/Test.text"));
    // The function receives the outcome and builds its line from it, here "Not updated: HTTP 404".
    // It sets no alert, so none is shown.
    own.report = [](const FileDownloader::Outcome& o) {
        FileDownloader::Report report;
        report.statusLine = QStringLiteral("Not updated: HTTP %1").arg(o.status);
        report.showStatus = true;
        return report;
    };
    int shown = 0;
    // Counts how often the log is asked to come forward; showStatus has to cause exactly one
    // request.
    QObject::connect(&StatusLog::shared(), &StatusLog::showRequested, &downloader, [&] { ++shown; });
    r = run(own);
    ASSERT_EQ(r.statusLines.size(), 1);
    EXPECT_TRUE(r.statusLines.first().endsWith(QStringLiteral("Not updated: HTTP 404")));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(r.alerts.isEmpty());
    EXPECT_EQ(readAll(target()), kOld);
}

TEST_F(FileDownloaderTest, AFormRequestIsSentAsGiven)
{
    installOldFiles();
    server.enqueue(200, kGood);
    FileDownloader::Job form = job(server.url("/cgi-bin/form?x=1"));
    form.request.method = "POST";
    // Already encoded, and sent unchanged: encoding it again would turn %20 into %2520.
    form.request.body = "key=a%20b";
    // The length is worked out from the body, nine bytes here, and given by the caller like any
    // other header.
    form.request.headers = {{"Content-Type", "application/x-www-form-urlencoded charset=utf-8"},
                            {"Content-Length", QByteArray::number(form.request.body.size())}};
    ASSERT_TRUE(run(form).outcome.ok());
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request& sent = server.requests().first();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    // The query belongs to the path the server records, so this also shows that it was not
    // dropped.
    EXPECT_EQ(sent.path, QByteArray("/cgi-bin/form?x=1"));
    EXPECT_EQ(sent.body, QByteArray("key=a%20b"));
    // Looked up in lower case, although the request gave the names with capitals.
    EXPECT_EQ(sent.headers.value("content-type"),
              QByteArray("application/x-www-form-urlencoded charset=utf-8"));
    EXPECT_EQ(sent.headers.value("content-length"), QByteArray("9"));

    // A plain request is a GET with no body.
    server.enqueue(200, kGood);
    ASSERT_TRUE(run(job(server.url("/Test.text"))).outcome.ok());
    // The second request of this test. It comes from the same downloader, so it also shows that
    // the method and body of the form are not carried over.
    EXPECT_EQ(server.requests().at(1).method, QByteArray("GET"));
    EXPECT_TRUE(server.requests().at(1).body.isEmpty());
}

TEST_F(FileDownloaderTest, OneDownloadAtATime)
{
    installOldFiles();
    server.enqueue(200, kGood);
    int firstDone = 0, secondDone = 0;
    ASSERT_TRUE(downloader.start(job(server.url("/Test.text")),
                                 [&](const FileDownloader::Outcome&) { ++firstDone; }));
    // Running from the moment start() returns, before any event has been handled.
    EXPECT_TRUE(downloader.isRunning());
    // Refused at once with false, not queued for later, and its callback is not called, as the
    // zero count below shows.
    EXPECT_FALSE(downloader.start(job(server.url("/Test.text")),
                                  [&](const FileDownloader::Outcome&) { ++secondDone; }));
    const QDeadlineTimer deadline(20000);
    while (firstDone == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 0);
    // One request in all: the second job did not reach the server, and the first went on
    // undisturbed.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(downloader.isRunning());
}
} // namespace
