// The running program's File menu: the two submit actions and the ten import and merge
// actions act on the current log (fake chooser, opener and launcher; loopback service).
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/LogDocumentController.h"
#include "log/LogImporters.h"
#include "log/LogSubmission.h"
#include "platform/SecretStore.h"
#include "ui/MenuRouter.h"
#include "ui/log/LogTableModel.h"
#include "ui/log/LogWindow.h"
#include "LogTestSupport.h"
#include "support/EventWait.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Runs the program's real File menu against fakes. SetUp builds the shared controller and its
// commands, then points the secret store, mail launcher, URL opener and service address at members
// of this fixture, so a triggered action leaves its trace in `mails`, `opened` or the loopback
// server. The single test grows one log through imports and merges and then submits that same log,
// so its later checks depend on the earlier steps. Those hooks are process-wide and refer to the
// fixture, which is why TearDown takes them out again.
class SubmissionProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        SecretStore::setShared(&secrets);
        // An upload needs a non-empty key. Its value does not matter here because the hash is not
        // checked in this test.
        secrets.writeSecret(LogSubmission::uploadKeySecret(), QString(64, u'f'), [](bool, const QLError&) {});
        // The answer means: launched, exit code 0, no message.
        LogSubmission::setMailLauncher([this](const QStringList& args) {
            mails << args;
            return LogSubmission::MailLaunch{true, 0, {}};
        });
        LogSubmission::setUrlOpener([this](const QUrl& url, QString*) {
            opened << url;
            return true;
        });
        UserDefaults& d = UserDefaults::standard();
        d.setBool(LogSubmission::shouldSubmitKey(), true);
        // Marked as already asked, otherwise the first upload would stop to put its question.
        d.setBool(LogSubmission::uploadAskedKey(), true);
        // Dropping the path leaves scheme, host and port, to which the upload adds its own path.
        d.setString(LogSubmission::serviceAddressKey(), server.url().toString(QUrl::RemovePath));
    }
    // Runs before the members are destroyed, so neither the lambdas that captured `this` nor the
    // pointer to `secrets` outlive their target.
    void TearDown() override
    {
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser(nullptr);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        LogSubmission::setMailLauncher({});
        LogSubmission::setUrlOpener({});
        SecretStore::setShared(nullptr);
        LogFixtureBase::settle();
    }
    // A failed ASSERT here leaves only this helper. The test is marked as failed, but its caller
    // goes on.
    void trigger(const QString& title)
    {
        QAction* a = app->menuRouter().action(QStringLiteral("File"), title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
        LogFixtureBase::settle();
    }
    // WriteOnly truncates, so steps may reuse a name such as a.log. The QFile closes on return,
    // which flushes the bytes before the path is used.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TestProfile profile;
    QTemporaryDir dir;
    InMemorySecretStore secrets;
    LoopbackHttpServer server;
    QList<QStringList> mails;
    QList<QUrl> opened;
    AppController* app = nullptr;
};

TEST_F(SubmissionProgramTest, FileMenuSubmitsImportsAndMerges)
{
    // The same day as the QSOs below and later than their times, 0001 to 0007.
    profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(10, 0), Qt::UTC));
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ABC"));
    LogDocumentController& documents = LogDocumentController::shared();
    documents.setContestChooser([] { return QStringLiteral("CQ World Wide DX Contest CW"); });
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("cqww.ql-binary")));
    Log* log = documents.newLog();
    ASSERT_TRUE(log);
    Exchange sent = log->category().sentExchange;
    sent.setCall(QStringLiteral("K1ABC"));
    QLError error;
    ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
    auto* window = qobject_cast<LogWindow*>(documents.currentWindow());
    ASSERT_TRUE(window);

    // Imports and merges, each through its menu item and the file chooser.
    struct Step {
        // `count` is the total in the log after the step, not the number of QSOs added.
        QString title, file;
        QByteArray content;
        int count;
    };
    const QByteArray line = "QSO: 14025 CW 2026-11-28 0001 K1ABC 599 05 DL1AA 599 14 0\n"
                            "QSO: 7025 CW 2026-11-28 0002 K1ABC 599 05 G4BBB 599 14 1\n";
    // The order matters because the log carries over. CQWW twice gives 2, then 4, with no
    // duplicate check. The next importers bring it back to the size of their file: 2, and 1 for
    // Winter Field Day. Field Day ADIF adds one (2), WRTC starts over (1), and the two merges add
    // one each (2, 3).
    const QList<Step> steps = {
        {"Import CQWW Cabrillo QSOs…", "a.log", line, 2},
        {"Import CQWW Cabrillo QSOs…", "a.log", line, 4},
        {"Import ARRL DX Cabrillo QSOs…", "a.log", line, 2},
        {"Import RDXC Cabrillo QSOs…", "a.log", line, 2},
        {"Import WPX Cabrillo QSOs…", "a.log", line, 2},
        {"Import Generic Cabrillo QSOs…", "a.log", line, 2},
        {"Import Winter Field Day Cabrillo…", "w.log", "QSO: 7030 CW 2026-11-28 0003 K1ABC 2I EMA W2XYZ 1O NNJ\n", 1},
        {"Import Field Day ADIF…", "fd.adi",
         "<CALL:5>W1AAA <QSO_DATE:8>20261128 <TIME_ON:6>000400 <BAND:3>40M <MODE:2>CW <EOR>\n", 2},
        {"Import WRTC 2018 Log…", "wrtc.txt", "1 14025 CW 28-11-26 00:05 A Y81A 599 14 K1ABC 599 05 3\n", 1},
        {"Merge WSJT-X ADIF…", "w.adi",
         "<call:5>W3CCC <qso_date_off:8>20261128 <time_off:6>000600 <freq:6>14.074 <contest_id:8>CQ-WW-CW <eor>\n", 2},
        {"Merge RoverLog Cabrillo…", "r.log", "QSO: 144 PH 2026-11-28 0007 K1ABC FN42 W1AW FN31\n", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.title.toStdString());
        // Queued before the trigger, because the action asks for its file while it runs.
        profile.alerts().answerNextFile(write(s.file, s.content));
        trigger(s.title);
        EXPECT_EQ(log->qsoCount(), s.count);
        EXPECT_EQ(window->tableModel()->rowCount(), s.count); // the table follows
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("wrtc.csv"))));

    // Submission: the mail launcher, the browser page, and an upload after each.
    server.enqueue(200, "{}");
    // Created before the action, so that the signal cannot fire unobserved.
    QSignalSpy uploads(&LogSubmission::UploadMonitor::shared(), &LogSubmission::UploadMonitor::uploadFinished);
    trigger(QStringLiteral("Submit Log via E-mail…"));
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].mid(0, 2), QStringList({"--subject", "K1ABC CQ-WW-CW"}));
    // Index 3 is the value after --attach; the file is named after the call set above.
    EXPECT_TRUE(mails[0][3].endsWith("K1ABC.cbr"));
    ASSERT_TRUE(uploads.wait(5000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, "/api/v1/cabsubmit");
    EXPECT_TRUE(QByteArray::fromBase64(server.requests()[0].body.split('\n')[5].mid(16).chopped(1)).contains("W1AW"));

    server.enqueue(200, "{}");
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("submit.cbr")));
    trigger(QStringLiteral("Submit Log via Browser…"));
    EXPECT_EQ(opened.size(), 1);
    // Tests the total instead of waiting for a new signal, so a reply delivered while trigger()
    // settled counts too.
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploads.size() == 2; }, 5000));
    EXPECT_EQ(server.requests().size(), 2);
}

} // namespace
