// The rejected calls: only call-sign text is taken, written safely, and a bad file is no harm.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "net/RejectedCalls.h"
#include "platform/AppFolders.h"
#include "support/DiagnosticCapture.h"
#include "support/TestProfile.h"

namespace {
QString rejectedPath()
{
    return QDir(AppFolders::applicationSupportFolder()).filePath(QStringLiteral("RejectedCalls.txt"));
}
QByteArray fileBytes()
{
    QFile f(rejectedPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
} // namespace

TEST(RejectedCalls, OnlyCallPatternsAreTakenAndTheFileHoldsOnePerLine)
{
    TestProfile profile;
    RejectedCalls& r = RejectedCalls::shared();
    // The shared object outlives one test, so each test clears it at its end, and this one also
    // clears it before the first call goes in.
    r.clearForTesting();
    EXPECT_TRUE(r.reject(QStringLiteral("dl1abc")));
    EXPECT_TRUE(r.reject(QStringLiteral("VP2E/W1AW")));
    ASSERT_TRUE(r.saveRejectList());
    // Calls entered in lower case are stored in upper case, and the last line ends with a newline
    // too.
    EXPECT_EQ(fileBytes(), QByteArray("DL1ABC\nVP2E/W1AW\n"));

    const char* refused[] = {"", "K1 ABC", "K1ABC\nSET/PAGE", "sh/dx; rm", "K1ABC-#", "ÄÖ1X", "../../etc"};
    for (const char* text : refused) {
        DiagnosticCapture diagnostics;
        EXPECT_FALSE(r.reject(QString::fromUtf8(text))) << text;
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("reject: refused"))) << text;
    }
    ASSERT_TRUE(r.saveRejectList());
    EXPECT_EQ(fileBytes(), QByteArray("DL1ABC\nVP2E/W1AW\n")) << "the file unchanged";
    EXPECT_TRUE(r.isRejected(QStringLiteral("dl1abc")));
    r.clearForTesting();
}

TEST(RejectedCalls, AnUnreadableOrGarbledFileLeavesOnlyCalls)
{
    TestProfile profile;
    RejectedCalls& r = RejectedCalls::shared();
    // A folder where the file should be: nothing can be read.
    ASSERT_TRUE(QDir().mkpath(rejectedPath()));
    r.load();
    EXPECT_TRUE(r.rejectedCalls().isEmpty());
    ASSERT_TRUE(QDir().rmdir(rejectedPath()));

    QFile f(rejectedPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text holds a zero byte, so its length must come from sizeof, less one for the
    // terminator; a string-length count would stop after "W1AW\n".
    static const char garbled[] = "W1AW\n\x00\xff\xfe garbage\nk5abc\r\nTOO LONG LINE\n";
    f.write(garbled, sizeof garbled - 1);
    f.close();
    r.load();
    // "k5abc\r\n" comes back as K5ABC, without its carriage return and in upper case, while the
    // lines with spaces or stray bytes are dropped one by one and don't spoil the calls around
    // them.
    EXPECT_EQ(r.rejectedCalls(), (QSet<QString>{QStringLiteral("W1AW"), QStringLiteral("K5ABC")}));
    r.clearForTesting();
}
