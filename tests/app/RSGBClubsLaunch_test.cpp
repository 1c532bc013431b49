// The start-up line of the RSGB club list: the date line of the shipped list, read from the
// program's resources as the program reads it.
#include "AppTestFixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include "app/ProgramComponents.h"
#include "contest/definitions/RSGBClubs.h"
#include "platform/StatusLog.h"

TEST_F(AppTest, LaunchReportsTheDateOfTheShippedClubList)
{
    QFile shipped(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/RSGBAFSClubs.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray bytes = shipped.readAll();
    QString date;
    // The last line that starts with '#' wins. mid(1) drops the mark and trimmed() the blanks and
    // any carriage return, so "# abc\r" yields "abc".
    for (const QByteArray& line : bytes.split('\n'))
        if (line.startsWith('#'))
            date = QString::fromLatin1(line.mid(1)).trimmed();
    ASSERT_FALSE(date.isEmpty()) << "the shipped list has a date line";
    QFile copy(QDir(profile->resourceFolder()).filePath(RSGBClubs::fileName()));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();
    // Forgetting the table makes the launch read the copy just written and not one cached earlier.
    // The guard forgets it again on every way out, including a failed ASSERT.
    RSGBClubs::sharedRSGBClubs().forgetTableForTesting();
    const auto forget = qScopeGuard([] { RSGBClubs::sharedRSGBClubs().forgetTableForTesting(); });

    ProgramComponents::connectAll();
    app->applicationDidFinishLaunching();
    drain();
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_GE(lines.size(), 4);
    // Skips the first 21 characters of the fourth status line, so only the message after that
    // prefix is compared.
    EXPECT_EQ(lines[3].mid(21), QStringLiteral("RSGB Clubs database version: ") + date) << lines[3].toStdString();
}
