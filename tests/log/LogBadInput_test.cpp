// Bad input met on the main road: a call far too long for any station, and a log file cut short.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFileInfo>

#include "ExportTestSupport.h"
#include "entry/QsoEntryController.h"
#include "entry/LogDocumentController.h"
#include "model/Callsigns.h"
#include "support/NotificationLog.h"
#include "support/Positions.h"

namespace {

class LogBadInputTest : public ::testing::Test, public ExportFixture {
protected:
    // Closes whatever log the shared controller holds before the fixture's destructor takes the
    // catalogue away.
    void TearDown() override { LogDocumentController::shared().closeCurrentLog(); }

    // An unreadable file gives an empty array, which never equals a real 32-byte digest, so a file
    // that vanished also fails the comparison.
    static QByteArray digestOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
};

// A 40-character call is no call: the run line says so to everyone listening, and it
// pre-fills nothing.
TEST_F(LogBadInputTest, AFortyCharacterCallShowsAsInvalid)
{
    // Three characters of prefix, 26 letters and 11 more make 40.
    const QString call = QStringLiteral("DL1ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK");
    ASSERT_EQ(call.size(), 40);
    EXPECT_FALSE(Callsigns::isValid(call));
    EXPECT_TRUE(Callsigns::isValid(QStringLiteral("DL1ABC")));

    // This contest exchanges a zone, so the last check can tell whether anything was pre-filled
    // from the call.
    LogSession log = catalogueLog(QStringLiteral("long-call.ql-binary"), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    // Must exist before the call is typed, or the notification would be missed.
    NotificationLog notes({QStringLiteral("CallFieldDidChangeNotification")});
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    run->changeCallFieldContent(call);
    const QList<Notification> seen = notes.named(QStringLiteral("CallFieldDidChangeNotification"));
    ASSERT_FALSE(seen.isEmpty());
    // The call arrives whole, not shortened, together with the verdict that it is invalid.
    EXPECT_EQ(seen.last().userInfo.value(QStringLiteral("hisCall")).toString(), call);
    EXPECT_FALSE(seen.last().userInfo.value(QStringLiteral("callIsValid")).toBool());
    EXPECT_TRUE(run->qso().receivedExchange.zone().isEmpty());
}

// A log file cut short is refused through the open command with an error that calls it damaged;
// the file stays as it was and no journal files are left beside it.
TEST_F(LogBadInputTest, ATruncatedLogFileIsDamagedAndLeavesNoJournal)
{
    const QString good = path(QStringLiteral("good.ql-binary"));
    {
        // The session lives in an inner block, so it is gone before the file is measured and
        // copied.
        LogSession log = catalogueLog(QStringLiteral("good.ql-binary"));
        ASSERT_TRUE(log);
        LogContents contents = fixtureContents(*log);
        const PersistentQso model = contents.qsos.first();
        // Distinct calls 30 seconds apart: the last comes 59970 seconds after the first, well
        // inside the 48 hours.
        for (int i = 0; i < 2000; ++i) {
            PersistentQso q = model;
            q.identifier = QUuid::createUuid();
            q.timeStamp = model.timeStamp.addSecs(i * 30);
            q.receivedExchange.setCall(QStringLiteral("K%1AB").arg(i));
            contents.qsos.append(q);
        }
        replace(*log, contents);
    }
    const qint64 size = QFileInfo(good).size();
    // More than 16 pages of 4096 bytes, so every cut below really shortens the file.
    ASSERT_GT(size, 16 * 4096);
    struct Case {
        const char* name;
        qint64 keep;
    };
    // Dividing and multiplying by 4096 rounds down to a page boundary: a size of 200000 would keep
    // 98304 bytes, 24 whole pages.
    const QList<Case> cases = {{"half", size / 2 / 4096 * 4096},
                               {"a page short", size - 4096},
                               {"mid-page", size - 1000},
                               {"header only", 100},
                               {"two pages", 2 * 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = path(QStringLiteral("cut-%1.ql-binary").arg(c.name));
        ASSERT_TRUE(QFile::copy(good, cut));
        ASSERT_TRUE(QFile::resize(cut, c.keep));
        // Taken after the cut and before the open, so it shows any byte the refused open might
        // write.
        const QByteArray digest = digestOf(cut);
        // Cleared for each case, so that the one error expected below belongs to this file.
        profile.alerts().errors.clear();

        EXPECT_EQ(LogDocumentController::shared().openLog(cut), nullptr);
        ASSERT_EQ(profile.alerts().errors.size(), 1);
        const QLError& error = profile.alerts().errors.first();
        EXPECT_TRUE((error.description + error.recoverySuggestion).contains(QStringLiteral("damaged")))
            << error.description.toStdString() << " / " << error.recoverySuggestion.toStdString();
        // The names SQLite gives its write-ahead log, shared memory and rollback journal.
        EXPECT_FALSE(QFile::exists(cut + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(cut + QStringLiteral("-shm")));
        EXPECT_FALSE(QFile::exists(cut + QStringLiteral("-journal")));
        EXPECT_EQ(digestOf(cut), digest);
    }
}

} // namespace
