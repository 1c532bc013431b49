// Reference databases are used from the application folder and refreshed from the shipped
// copy only when the shipped one is newer (modification times).
#include "platform/AppFolders.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The assertions leave this helper and not the calling test, so a test goes on after a failed
// write, with the failure recorded.
void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    // The file is opened again after the content is closed, so that no late flush can overwrite
    // the time set below. ReadWrite keeps the content, where WriteOnly alone would truncate it.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The marker text tells a file that can't be opened from one that is merely empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Both times are fixed in UTC, so the comparison does not depend on the machine's time zone.
const QDateTime kOld(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
const QDateTime kNew(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
} // namespace

TEST(WhichDatabaseFile, RefreshesOnlyFromANewerShippedCopy)
{
    struct Case {
        const char* what;
        bool shipped;
        QDateTime shippedTime;
        bool copy;
        QDateTime copyTime;
        const char* expectedContent; // of the returned file; nullptr: no file returned
    };
    // Shipped in June over a copy from March gives "shipped"; the reverse gives "copy". Equal
    // times also give "copy", so the shipped file has to be strictly newer to replace it.
    const std::vector<Case> cases{
        {"missing copy is made", true, kOld, false, {}, "shipped"},
        {"older copy is replaced", true, kNew, true, kOld, "shipped"},
        {"equal times keep the copy", true, kOld, true, kOld, "copy"},
        {"newer copy (a download) stays", true, kOld, true, kNew, "copy"},
        {"nothing shipped: the folder's copy is used", false, {}, true, kOld, "copy"},
        {"nothing at all", false, {}, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new profile for each row keeps the files of one case from being found by the next.
        TestProfile profile;
        const QString shipped = profile.resourceFolder() + "/Countries.text";
        const QString copy = profile.supportFolder() + "/Countries.text";
        if (c.shipped)
            writeFile(shipped, "shipped", c.shippedTime);
        if (c.copy)
            writeFile(copy, "copy", c.copyTime);
        const QString result = AppFolders::whichDatabaseFile("Countries.text");
        if (!c.expectedContent) {
            EXPECT_TRUE(result.isEmpty());
            continue;
        }
        // The path is that of the application folder even when the content came from the shipped
        // file. The content checked next is therefore what shows which file won.
        EXPECT_EQ(result, copy);
        EXPECT_EQ(readFile(result), QByteArray(c.expectedContent));
    }
}

TEST(WhichDatabaseFile, ModificationDateIsUtcDayOrNA)
{
    TestProfile profile;
    const QString path = profile.supportFolder() + "/SuperCheckPartials.text";
    // Half an hour before midnight UTC is already 1 January 2025 in zones further east, so a date
    // taken in local time could come out as 2025.01.01.
    writeFile(path, "x", QDateTime(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(AppFolders::modificationDate(path), "2024.12.31");
    EXPECT_EQ(AppFolders::modificationDate(profile.supportFolder() + "/absent"), "N/A");
}

TEST(AppFolders, ApplicationFolderIsQuorvelLoggerUnderTheDataHome)
{
    TestProfile profile;
    AppFolders::setApplicationSupportFolderForTesting({}); // the real rule, inside the profile's XDG home
    const QString folder = AppFolders::applicationSupportFolder();
    EXPECT_EQ(folder, QDir(profile.root() + "/data/QuorvelLogger").absolutePath());
    EXPECT_TRUE(QDir(folder).exists());
    // The profile's own folder is put back, because the empty setting above applies beyond this
    // one call.
    AppFolders::setApplicationSupportFolderForTesting(profile.supportFolder());
}

TEST(WhichDatabaseFile, ACopyKeepsTheShippedTimeSoTheNextShippedVersionReplacesIt)
{
    TestProfile profile;
    const QString shipped = profile.resourceFolder() + "/SuperCheckPartials.text";
    writeFile(shipped, "release 1", kOld);
    const QString copy = AppFolders::whichDatabaseFile("SuperCheckPartials.text");
    // The copy carries the shipped file's time and not the moment of copying.
    EXPECT_EQ(QFileInfo(copy).lastModified().toUTC(), kOld);
    // The next version was built before the first copy was made, but after the first version.
    writeFile(shipped, "release 2", kOld.addDays(10));
    // Release 2 is dated 11 March 2024. A copy stamped with the time it was made would look newer
    // than that and would keep release 1 in use.
    EXPECT_EQ(readFile(AppFolders::whichDatabaseFile("SuperCheckPartials.text")), "release 2");
}

TEST(WhichDatabaseFile, SaysSoWhenNothingIsShipped)
{
    TestProfile profile;
    // Static because a Qt message handler is a plain function pointer, so the lambda can't capture
    // a local list. It is cleared in case the test is repeated in one process.
    static QStringList messages;
    messages.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
    EXPECT_TRUE(AppFolders::whichDatabaseFile("Countries.text").isEmpty());
    // Put back before the messages are checked, so that later output goes its usual way.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(messages.contains("Yikes, unable to find internal database Countries.text"))
        << messages.join('\n').toStdString();
}

// A reference file may sit in the application folder under its public name ("cty.dat"); the
// program's own name wins when both are there, and a shipped copy is still preferred.
TEST(WhichDatabaseFile, PublicNameIsReadWhenTheProgramsNameIsAbsent)
{
    const struct {
        const char* what;
        bool own;
        bool publicOne;
        bool shipped;
        // Names the expected path, not the content: in the last row "own" is the path at which the
        // shipped file was copied.
        const char* answer; // "own", "public", "" for none
    } cases[] = {
        {"nothing there", false, false, false, ""},
        {"public name only", false, true, false, "public"},
        {"own name only", true, false, false, "own"},
        {"both: the program's name wins", true, true, false, "own"},
        {"shipped copy and a public one", false, true, true, "own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestProfile profile;
        const QString own = profile.supportFolder() + "/Countries.text";
        const QString pub = profile.supportFolder() + "/cty.dat";
        if (c.own)
            writeFile(own, "own", kNew);
        if (c.publicOne)
            writeFile(pub, "public", kNew);
        if (c.shipped)
            writeFile(profile.resourceFolder() + "/Countries.text", "shipped", kOld);
        // In the last row the public file is newer (June) than the shipped one (March), yet the
        // answer is the program's own name: the public file's date does not count against a
        // shipped copy.
        const QString found = AppFolders::whichDatabaseFile("Countries.text", "cty.dat");
        const QString expected = QString::fromLatin1(c.answer) == "own"      ? own
                                 : QString::fromLatin1(c.answer) == "public" ? pub
                                                                             : QString();
        EXPECT_EQ(found, expected);
    }
}
