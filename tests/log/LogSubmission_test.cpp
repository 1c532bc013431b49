// Handing a log in: the upload to the loopback service, the mail launcher (a fake one and a
// stand-in xdg-email on PATH run through QProcess) and the browser page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "log/CabrilloWriter.h"
#include "log/LogSubmission.h"
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "ExportTestSupport.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/LoopbackHttpServer.h"

using namespace LogSubmission;

namespace {
// Sixty-four hex characters, distinctive enough to search for. The key goes into the hash of the
// upload, and the tests below check that its text shows up in no body, header or diagnostic line.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Records the argument list of each launch and gives back `answer` until a test changes it. The
// tests fill `answer` as launched or not, exit code, message.
struct LauncherCall {
    QList<QStringList> calls;
    MailLaunch answer{true, 0, {}};
};
} // namespace

TEST(LogSubmissionBody, HashAndSevenLines)
{
    // The digest is compared as text, so it has to be lower-case hex.
    EXPECT_EQ(sha256HashForText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256HashForText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // The umlauts take two bytes each in UTF-8, so a body built with another encoding would fail
    // the File check below.
    const QString cabrillo = QStringLiteral("START-OF-LOG: 3.0\nNAME: Jörg Müller\nEND-OF-LOG:\n");
    const QByteArray body = uploadBody(cabrillo, kKey);
    const QList<QByteArray> lines = body.split('\n');
    ASSERT_EQ(lines.size(), 8); // seven lines, each ended
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "  \"Version\":   \"1.0\",");
    EXPECT_EQ(lines[2], "  \"Logger\":    \"QuorvelLogger\",");
    EXPECT_TRUE(lines[3].startsWith("  \"Timestamp\": \""));
    // 16 characters up to the opening quote, 19 of timestamp, then the closing quote and comma:
    // 37.
    EXPECT_EQ(lines[3].size(), 16 + 19 + 2);
    // The key comes directly before the log text, with no separator; swapping them or adding a
    // line break changes the hash.
    EXPECT_EQ(lines[4], "  \"Hash\":      \"" + sha256HashForText(kKey + cabrillo).toLatin1() + "\",");
    ASSERT_TRUE(lines[5].startsWith("  \"File\":      \""));
    // File is the last property and has no comma, so 17 characters go: the 16 in front and the
    // closing quote.
    const QByteArray file = lines[5].mid(16, lines[5].size() - 17);
    // With this option a foreign character makes the decoding fail, where the default would skip
    // it and could hide a damaged body.
    EXPECT_EQ(QByteArray::fromBase64(file, QByteArray::AbortOnBase64DecodingErrors), cabrillo.toUtf8());
    EXPECT_EQ(lines[6], "}");
    EXPECT_FALSE(body.contains(kKey.toLatin1()));
}

TEST(LogSubmissionBody, AddressesAndPages)
{
    struct Case {
        const char* text;
        bool plain;
    };
    // A leading dash could be read as an option by the mail tool, so it disqualifies an address
    // just as a space, a semicolon or a missing @ does.
    for (const Case& c : {Case{"logs@example.org", true}, Case{"-oProxyCommand=x@example.org", false},
                          Case{"a b@example.org", false}, Case{"nobody", false}, Case{"", false},
                          Case{"x@y.org;rm", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isPlainAddress(c.text), c.plain);
        // Subject and attachment make four arguments: two option names and two values. A plain
        // address becomes the fifth; one that is not plain is left out, and the mail is still
        // composed.
        EXPECT_EQ(mailArguments("S", "/f.cbr", c.text).size(), c.plain ? 5 : 4);
    }
    // The scheme makes the difference in these four cases: http and https pass, file and
    // javascript do not.
    EXPECT_TRUE(isWebPage(QUrl("https://example.org/submit")));
    EXPECT_TRUE(isWebPage(QUrl("http://example.org/submit")));
    EXPECT_FALSE(isWebPage(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(isWebPage(QUrl("javascript:alert(1)")));
    // The service address is a bare scheme and host, with a port if needed; uploadUrl() appends
    // the path. A refused address comes back as an empty QUrl, so callers have to test for that.
    EXPECT_EQ(uploadUrl("https://scp.example.org"), QUrl("https://scp.example.org/api/v1/cabsubmit"));
    EXPECT_EQ(uploadUrl("http://127.0.0.1:8080"), QUrl("http://127.0.0.1:8080/api/v1/cabsubmit"));
    EXPECT_TRUE(uploadUrl("http://scp.example.org").isEmpty()); // clear text only to this machine
    EXPECT_TRUE(uploadUrl("").isEmpty());
    EXPECT_TRUE(uploadUrl("ftp://scp.example.org").isEmpty());
}

// Gives each test a log and a complete set of working conditions for an upload: key, address,
// setting switched on and question already answered. A test then breaks one condition at a time
// and reads the result from `launcher`, `opened`, the server's requests or the `uploads` spy.
// Counts in these members add up over a whole test, so expected values include the earlier steps.
class LogSubmissionTest : public ::testing::Test, public ExportFixture {
protected:
    InMemorySecretStore secrets;
    LoopbackHttpServer server;
    LauncherCall launcher;
    QList<QUrl> opened;
    // Read on each call of the opener, so a test can switch to failure halfway through.
    bool openerFails = false;

    void SetUp() override
    {
        SecretStore::setShared(&secrets);
        secrets.writeSecret(uploadKeySecret(), kKey, [](bool, const QLError&) {});
        setMailLauncher([this](const QStringList& args) {
            launcher.calls << args;
            return launcher.answer;
        });
        setUrlOpener([this](const QUrl& url, QString* error) {
            opened << url;
            // The caller may pass no error string, so the pointer is checked before it is written.
            if (openerFails && error)
                *error = QStringLiteral("no browser");
            return !openerFails;
        });
        UserDefaults& d = UserDefaults::standard();
        d.setBool(shouldSubmitKey(), true);
        d.setBool(uploadAskedKey(), true);
        d.setString(serviceAddressKey(), server.url().toString(QUrl::RemovePath));
        // Created last in SetUp, so `uploads` and `uploadsSeen` both start from zero for each
        // test.
        uploads = std::make_unique<QSignalSpy>(&UploadMonitor::shared(), &UploadMonitor::uploadFinished);
    }
    // The launcher and opener captured `this`, and the store points to a member; the three must be
    // withdrawn before the fixture goes away.
    void TearDown() override
    {
        setMailLauncher({});
        setUrlOpener({});
        SecretStore::setShared(nullptr);
    }

    // `name` is relative to the test's folder and may contain subfolders, which must exist
    // already. The sent call is set first, because the category copied into `contents` below has
    // to include it.
    LogSession cqwwLog(const QString& name = QStringLiteral("cqww.ql-binary"))
    {
        auto log = catalogueLog(name, QStringLiteral("CQ World Wide DX Contest CW"));
        Exchange sent = log->category().sentExchange;
        sent.setCall(QStringLiteral("K1ABC"));
        QLError error;
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        LogContents contents;
        // Category, event and operator are taken from the log itself, so the replacement changes
        // just the operator's name and the QSO list.
        contents.category = log->category();
        contents.event = log->contestEvent();
        contents.me = log->me();
        contents.me.name = QStringLiteral("Jörg Müller");
        contents.qsos << qso(utc(12, 0, 1), 14025000, "CW", "DL1AA", "14", "a");
        EXPECT_TRUE(log->replaceContents(contents, &error));
        return log;
    }
    // Waits for the reply to the upload that was sent.
    // Replies are counted from the start of the test, so one that arrives while the test drains
    // events before it waits is still seen.
    std::unique_ptr<QSignalSpy> uploads;
    // How many replies waitForUpload() has already handed to the test.
    qsizetype uploadsSeen = 0;
    // Returns at once if a reply is unclaimed: with one signal counted and none seen it does not
    // wait, with one counted and one seen it waits up to five seconds for the next.
    bool waitForUpload()
    {
        if (uploads->count() == uploadsSeen && !uploads->wait(5000))
            return false;
        // Goes up by one rather than to the current count, so two replies that arrive together
        // satisfy two calls.
        ++uploadsSeen;
        return true;
    }
    // Status lines reach the log through the event loop.
    QStringList statusLines()
    {
        testsupport::drainEvents();
        return StatusLog::shared().lines();
    }
    // Counts the status lines that arrive from now on (earlier ones delivered first).
    std::unique_ptr<QSignalSpy> statusSpy()
    {
        testsupport::drainEvents();
        return std::make_unique<QSignalSpy>(&StatusLog::shared(), &StatusLog::lineAppended);
    }
};

TEST_F(LogSubmissionTest, UploadRequestCarriesTheLog)
{
    auto log = cqwwLog();
    server.enqueue(200, "{}", "application/json");
    QSignalSpy done(&UploadMonitor::shared(), &UploadMonitor::uploadFinished);
    // Capturing starts before the upload, so the search for the key at the end covers what is
    // logged while sending.
    DiagnosticCapture diagnostics;
    ASSERT_TRUE(sendLogToScp(*log));
    ASSERT_TRUE(done.wait(5000));
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request& r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/v1/cabsubmit");
    EXPECT_EQ(r.headers.value("content-length"), QByteArray::number(r.body.size()));
    EXPECT_EQ(r.headers.value("accept"), "application/json");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(r.headers.value("user-agent"), "QuorvelLogger");
    // The expected body is built a second time from the log. It contains a timestamp, so the
    // comparison also needs both calls to see the same time.
    const QString cabrillo = CabrilloWriter::constructCabrilloContent(*log);
    // Makes sure the non-ASCII name got into the text, otherwise the comparison would not exercise
    // it.
    EXPECT_TRUE(cabrillo.contains(QStringLiteral("Müller")));
    EXPECT_EQ(r.body, uploadBody(cabrillo, kKey));
    EXPECT_FALSE(r.body.contains(kKey.toLatin1()));
    for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it)
        EXPECT_FALSE(it.value().contains(kKey.toLatin1()));
    EXPECT_TRUE(statusLines().join(u'\n').contains("Current log submitted for Super Check Partial"));
    for (const QString& line : diagnostics.captured())
        EXPECT_FALSE(line.contains(kKey));
}

TEST_F(LogSubmissionTest, RepliesOtherThan200AreOnlyDiagnostics)
{
    auto log = cqwwLog();
    // A port with nobody behind it.
    quint16 closedPort = 0;
    {
        // The server picks a port and gives it up at the end of this block, which leaves a port
        // number where a connection is refused.
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    struct Case {
        // 0 stands for no HTTP reply at all; the monitor reports it in place of a status.
        int status;
        bool closed;
    };
    // The closed port comes last because that case overwrites the service address and does not put
    // it back.
    for (const Case& c : {Case{201, false}, Case{500, false}, Case{0, true}}) {
        SCOPED_TRACE(c.status);
        if (c.closed)
            UserDefaults::standard().setString(serviceAddressKey(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
        else
            server.enqueue(c.status, "nope");
        const qsizetype requests = server.requests().size();
        // Created after the old lines are delivered, so the zero expected below concerns this
        // upload alone.
        auto lines = statusSpy();
        DiagnosticCapture diagnostics;
        QSignalSpy done(&UploadMonitor::shared(), &UploadMonitor::uploadFinished);
        ASSERT_TRUE(sendLogToScp(*log));
        ASSERT_TRUE(done.wait(5000));
        EXPECT_EQ(done.first().first().toInt(), c.status);
        EXPECT_TRUE(diagnostics.contains("SendLogToSCP response status: "));
        // 201 is logged as a status but not as an error; the error text appears from 400 up or
        // when the connection fails.
        EXPECT_EQ(diagnostics.contains("SendLogToSCP error"), c.closed || c.status >= 400);
        // Status lines travel through the event loop, so without this the check for zero lines
        // would pass too early to mean anything.
        testsupport::drainEvents();
        EXPECT_EQ(lines->size(), 0); // the operator is not told
        EXPECT_EQ(server.requests().size(), requests + (c.closed ? 0 : 1)); // no retry
        for (const QString& line : diagnostics.captured())
            EXPECT_FALSE(line.contains(kKey));
    }
}

TEST_F(LogSubmissionTest, ConditionsOfTheUpload)
{
    auto log = cqwwLog();
    UserDefaults& d = UserDefaults::standard();
    // Switched off: neither action uploads.
    d.setBool(shouldSubmitKey(), false);
    // Both actions still do their own part, one mail and one page, although nothing is uploaded.
    submitLogViaEmail(*log);
    submitLogViaBrowser(*log);
    EXPECT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(opened.size(), 1);
    d.setBool(shouldSubmitKey(), true);

    // A log under "Test Logs" is submitted but never uploaded.
    QDir(dir.path()).mkpath(QStringLiteral("Test Logs/2026"));
    // The folder name in the path is what makes isTestLog() true, so the folder has to be created
    // first.
    auto test = cqwwLog(QStringLiteral("Test Logs/2026/test.ql-binary"));
    ASSERT_TRUE(test->isTestLog());
    submitLogViaEmail(*test);
    EXPECT_EQ(launcher.calls.size(), 2);
    EXPECT_FALSE(sendLogToScp(*test));

    // An empty key or address: no upload, one status line.
    secrets.writeSecret(uploadKeySecret(), QString(), [](bool, const QLError&) {});
    auto lines = statusSpy();
    sendLogToScp(*log);
    testsupport::drainEvents();
    EXPECT_EQ(lines->size(), 1);
    secrets.writeSecret(uploadKeySecret(), kKey, [](bool, const QLError&) {});
    d.setString(serviceAddressKey(), QString());
    // Clears the line about the key, so that the next count is for the missing address alone.
    lines->clear();
    EXPECT_FALSE(sendLogToScp(*log));
    testsupport::drainEvents();
    EXPECT_EQ(lines->size(), 1);
    d.setString(serviceAddressKey(), server.url().toString(QUrl::RemovePath));
    testsupport::drainEvents();
    // The server's list covers the whole test so far: setting off, test log, no key and no address
    // have produced no request between them.
    EXPECT_TRUE(server.requests().isEmpty());

    // The first upload asks once; "No" turns the setting off and nothing is sent.
    d.setBool(uploadAskedKey(), false);
    // Button 1 is the second button, the "No" of this question.
    profile.alerts().answerNext(1);
    const qsizetype asked = profile.alerts().alerts.size();
    EXPECT_FALSE(sendLogToScp(*log));
    EXPECT_EQ(profile.alerts().alerts.size(), asked + 1);
    // "No" is kept in two settings: submitting goes off, and the question counts as asked. That is
    // why switching submitting on again below uploads without a new question.
    EXPECT_FALSE(d.boolean(shouldSubmitKey()));
    EXPECT_TRUE(d.boolean(uploadAskedKey()));
    d.setBool(shouldSubmitKey(), true);
    server.enqueue(200, "{}");
    EXPECT_TRUE(sendLogToScp(*log)); // asked already: no second question
    EXPECT_EQ(profile.alerts().alerts.size(), asked + 1);
    EXPECT_TRUE(waitForUpload());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LogSubmissionTest, MailComposition)
{
    auto log = cqwwLog();
    QString path;
    // The path is kept because the last part of this test blocks that same file.
    ASSERT_TRUE(CabrilloWriter::silentlyExportCabrillo(*log, &path));
    ASSERT_TRUE(sendCabrilloTo(*log, path, QStringLiteral("logs@example.org")));
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0],
              QStringList({"--subject", "K1ABC CQ-WW-CW", "--attach", path, "logs@example.org"}));
    ASSERT_FALSE(profile.alerts().alerts.isEmpty());
    EXPECT_EQ(profile.alerts().alerts.last().messageText, "Message Composed.");
    EXPECT_EQ(profile.alerts().alerts.last().informativeText, "Activate Mail to send the message.");

    // The tool fails: the alert with its message.
    launcher.answer = {true, 3, QStringLiteral("no mail client")};
    // Launched but ended with code 3, which is a failure the operator sees; compare the missing
    // launcher below, which raises no alert.
    EXPECT_FALSE(sendCabrilloTo(*log, path, {}));
    EXPECT_EQ(profile.alerts().alerts.last().messageText, "Submit via e-mail failed.");
    EXPECT_EQ(profile.alerts().alerts.last().informativeText, "no mail client");

    // No launcher: a status line, the composition stops, and the mail action still uploads.
    launcher.answer = {false, 0, QStringLiteral("No such file or directory")};
    const qsizetype alerts = profile.alerts().alerts.size();
    server.enqueue(200, "{}");
    submitLogViaEmail(*log);
    EXPECT_EQ(profile.alerts().alerts.size(), alerts);
    EXPECT_TRUE(statusLines().join(u'\n').contains("xdg-email"));
    // Mail and upload are independent: the upload goes out even though no mail could be composed.
    EXPECT_TRUE(waitForUpload());
    EXPECT_EQ(server.requests().size(), 1);

    // A silent export that fails: no mail.
    launcher.answer = {true, 0, {}};
    const qsizetype calls = launcher.calls.size();
    // A folder with the name of the export cannot be opened for writing, which makes the silent
    // export fail.
    QFile::remove(path);
    QDir().mkpath(path); // a folder where the file would go
    server.enqueue(200, "{}");
    submitLogViaEmail(*log);
    EXPECT_EQ(launcher.calls.size(), calls);
    // The upload still succeeds, so its text comes from the log and not from the exported file.
    EXPECT_TRUE(waitForUpload());
}

TEST_F(LogSubmissionTest, StandInXdgEmailGetsTheArgumentsLiterally)
{
    if (!QFileInfo(QStringLiteral("/bin/sh")).isExecutable())
        GTEST_SKIP() << "no /bin/sh";
    setMailLauncher({}); // the real QProcess path
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args.txt"));
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script appends one argument per line, so the record shows exactly where one argument
    // ends and the next begins. arg() fills in %1 and leaves the %s for printf.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit 0\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    // A newly written file is not executable, and the launcher could not start it without this
    // bit.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Placed in front, so this script is found before an installed xdg-email, while the rest of
    // PATH stays usable.
    qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
    // Restores PATH in a destructor, so it happens even when an ASSERT leaves the test early. It
    // also undoes the second change of PATH further down.
    struct Restore {
        QByteArray path;
        ~Restore() { qputenv("PATH", path); }
    } restore{oldPath};

    auto log = cqwwLog();
    Exchange sent = log->category().sentExchange;
    // A shell would run the command in the brackets and split at the semicolon. Passed literally,
    // the text simply becomes part of the subject.
    sent.setCall(QStringLiteral("$(touch x);"));
    QLError error;
    ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
    const QString cwd = QDir::currentPath();
    // If the command did run, its file x would land in the current folder; moving there makes the
    // check for x below meaningful.
    QDir::setCurrent(bin.path());
    // The space in the path must not split it into two arguments.
    EXPECT_TRUE(sendCabrilloTo(*log, QStringLiteral("/tmp/a b.cbr"), QStringLiteral("logs@example.org")));
    QDir::setCurrent(cwd);
    QFile out(record);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()),
              "--subject\n$(touch x); CQ-WW-CW\n--attach\n/tmp/a b.cbr\nlogs@example.org\n");
    EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("x"))));

    // No launcher on PATH at all.
    qputenv("PATH", bin.filePath(QStringLiteral("empty")).toUtf8());
    auto lines = statusSpy();
    // PATH now names a folder that does not exist, so the program cannot be started: the call
    // returns false and leaves one status line.
    EXPECT_FALSE(sendCabrilloTo(*log, QStringLiteral("/tmp/a.cbr"), {}));
    testsupport::drainEvents();
    EXPECT_EQ(lines->size(), 1);
}

TEST_F(LogSubmissionTest, BrowserSubmission)
{
    auto log = cqwwLog();
    // Unlike the mail action, this one asks where to save the Cabrillo file, so an answer is
    // queued first.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("browser.cbr")));
    server.enqueue(200, "{}");
    submitLogViaBrowser(*log);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], log->contestRules()->logSubmissionWebSite());
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("browser.cbr"))));
    EXPECT_TRUE(waitForUpload());

    openerFails = true;
    server.enqueue(200, "{}");
    submitLogViaBrowser(*log);
    // The line combines the page's address with the opener's own message, so the operator can open
    // the page by hand.
    EXPECT_TRUE(statusLines().join(u'\n').contains(
        QStringLiteral("Unable to open contest website %1: no browser").arg(opened[0].toString())));
    // A page that fails to open does not hold back the upload.
    EXPECT_TRUE(waitForUpload());

    // A contest without a submission page opens nothing.
    auto plain = catalogueLog(QStringLiteral("plain.ql-binary"), QStringLiteral("General Logging"));
    // Uploading is switched off so that this part concerns the page alone and needs no queued
    // reply.
    UserDefaults::standard().setBool(shouldSubmitKey(), false);
    submitLogViaBrowser(*plain);
    // Still the two from before; the failed attempt counts because the opener records the address
    // before it reports failure.
    EXPECT_EQ(opened.size(), 2);
}
