// The simulator's exchange history: the call-history import from the application folder, its
// checks of outside input, and the single archiver.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <thread>

#include "../contest/kit/ContestKit.h"
#include "contest/practice/PracticeCallHistory.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "platform/StatusLog.h"
#include "practice/PracticeExchangeArchiver.h"
#include "support/TestProfile.h"

namespace {
// Every test starts with no archiver built. The order in a test matters: the files go into the
// profile's folders first, then the first call of sharedPracticeExchangeArchiver() builds the
// archiver from them.
class ArchiverTest : public ::testing::Test {
protected:
    ArchiverTest()
    {
        PracticeExchangeGenerator::setCountriesForTesting(&countries.countries());
        PracticeExchangeArchiver::resetForTesting();
    }
    // The destructor body runs before the members are destroyed, so the generator lets go of the
    // country table while it still exists.
    ~ArchiverTest() override
    {
        PracticeExchangeArchiver::resetForTesting();
        PracticeExchangeGenerator::setCountriesForTesting(nullptr);
    }
    QString appFile(const QString& name) const { return QDir(profile.supportFolder()).filePath(name); }
    // Returns void because ASSERT_TRUE needs it. A failed open leaves this helper but not the
    // calling test. The QFile closes on return, so the bytes are on file before the archiver looks
    // for them.
    void write(const QString& path, const QByteArray& bytes) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that can't be opened reads as an empty array, so a missing file fails the content
    // checks below and doesn't stop the test.
    QByteArray read(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestProfile profile;
    ContestKit::KitCountries countries;
};
} // namespace

TEST_F(ArchiverTest, ImportsWellFormedRecordsAndWritesTheApplicationFolderCopy)
{
    // Four of these records are good: K1ABC, VE3AAA, DL1AA, whose fourth field does no harm, and
    // KH6XX, whose line ends in CR LF. The others each break one rule: W4ZZ has two fields, K1X
    // and K1Y have leading marks, K1Q has a space in the name, ZZZ is no usable call and K1E has
    // no name.
    write(appFile(QStringLiteral("NAQPCW.txt")),
          "# call history\n"
          "K1ABC,BOB,CT\n"
          "VE3AAA,jOHN,ON\n"
          "DL1AA,HANS,BY,extra\n"
          "W4ZZ,BOB\n"
          "#K1X,ANN,CT\n"
          "!!K1Y,ANN,CT\n"
          "K1Q,MARY ANN,CT\n"
          "ZZZ,TOM,CT\n"
          "K1E,,CT\n"
          "KH6XX,LANI,HI\r\n");
    PracticeExchangeArchiver& a = PracticeExchangeArchiver::sharedPracticeExchangeArchiver();
    EXPECT_EQ(a.name(QStringLiteral("K1ABC")), QStringLiteral("Bob"));
    EXPECT_EQ(a.info(QStringLiteral("K1ABC")).value(QStringLiteral("InfoKindState")).toString(), QStringLiteral("CT"));
    EXPECT_EQ(a.name(QStringLiteral("VE3AAA")), QStringLiteral("John"));
    EXPECT_EQ(a.info(QStringLiteral("VE3AAA")).value(QStringLiteral("InfoKindProvince")).toString(), QStringLiteral("ON"));
    EXPECT_EQ(a.name(QStringLiteral("DL1AA")), QStringLiteral("Hans"));
    EXPECT_TRUE(a.info(QStringLiteral("DL1AA")).isEmpty()) << "another country keeps only the name";
    EXPECT_EQ(a.info(QStringLiteral("KH6XX")).value(QStringLiteral("InfoKindState")).toString(), QStringLiteral("HI"));
    for (const char* skipped : {"W4ZZ", "K1X", "K1Y", "K1Q", "ZZZ", "K1E"})
        EXPECT_FALSE(a.hasCall(QString::fromLatin1(skipped))) << skipped;
    // The total also catches a record stored under an unexpected key, such as a piece of the K1Q
    // line, which the list of skipped calls would not show.
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(a.allNames(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Hans"), QStringLiteral("John"),
                                         QStringLiteral("Lani")}));

    const QByteArray json = read(appFile(PracticeExchangeArchiver::databaseFileName()));
    EXPECT_TRUE(json.contains("\"K1ABC\"")) << json.constData();
    EXPECT_TRUE(json.contains("\n    ")) << "indented";
    EXPECT_FALSE(QFile::exists(QDir(profile.resourceFolder()).filePath(PracticeExchangeArchiver::databaseFileName())))
        << "the shipped copy is only read";
}

TEST_F(ArchiverTest, TheShippedHistoryIsReadAndTheFirstAskersShareOneArchiver)
{
    write(QDir(profile.resourceFolder()).filePath(PracticeExchangeArchiver::databaseFileName()),
          R"({"N0CALL": {"Name": "Alice"}})");
    // The counter is compared with its earlier value because resetForTesting() is not relied on to
    // set it back to zero.
    const int before = PracticeExchangeArchiver::creationCount();
    PracticeExchangeArchiver* first = nullptr;
    PracticeExchangeArchiver* second = nullptr;
    // Each thread writes its own pointer, and both are joined before the pointers are read, so the
    // only thing the threads compete for is the creation of the archiver.
    std::thread t1([&] { first = &PracticeExchangeArchiver::sharedPracticeExchangeArchiver(); });
    std::thread t2([&] { second = &PracticeExchangeArchiver::sharedPracticeExchangeArchiver(); });
    t1.join();
    t2.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(PracticeExchangeArchiver::creationCount(), before + 1);
    EXPECT_EQ(first->name(QStringLiteral("N0CALL")), QStringLiteral("Alice"));
    EXPECT_FALSE(QFile::exists(appFile(PracticeExchangeArchiver::databaseFileName())))
        << "without a call-history file nothing is written";
}

TEST_F(ArchiverTest, OutsideInputThatIsNotACallHistoryChangesNothing)
{
    const QString json = appFile(PracticeExchangeArchiver::databaseFileName());
    // A database that is already there must come through byte for byte, which shows that a refused
    // import doesn't rewrite it.
    const QByteArray before = R"({"K9OLD": {"Name": "Old"}})";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // 20 * 1024 * 1024 is 20,971,520 bytes. A line break at every 64th byte makes lines of 63
    // letters, so the input is plain text with short lines and stands out by its size.
    QByteArray large(20 * 1024 * 1024, 'A');
    for (qsizetype i = 0; i < large.size(); i += 64)
        large[i] = '\n';
    // The binary case opens with a well-formed K1ABC record, so the check for that call shows that
    // the whole file is refused and not just its bad bytes. The explicit size is needed because
    // QByteArray would otherwise stop at the first zero byte.
    const Case cases[] = {
        {"binary", QByteArray("K1ABC,BOB,CT\n\x00\x01\xff\xfe", 18)},
        {"20 MB", large},
    };
    for (const Case& c : cases) {
        // Without the reset the second case would get the archiver built for the first one and
        // never read its own file.
        PracticeExchangeArchiver::resetForTesting();
        write(json, before);
        write(appFile(QStringLiteral("NAQPCW.txt")), c.bytes);
        // The status log is shared and not cleared between cases, so the test counts the lines
        // added: exactly one for each refused file.
        const int lines = StatusLog::shared().lines().size();
        PracticeExchangeArchiver& a = PracticeExchangeArchiver::sharedPracticeExchangeArchiver();
        QCoreApplication::processEvents(); // status lines land on the main thread
        EXPECT_FALSE(a.hasCall(QStringLiteral("K1ABC"))) << c.what;
        ASSERT_EQ(StatusLog::shared().lines().size(), lines + 1) << c.what;
        EXPECT_TRUE(StatusLog::shared().lines().last().contains(QStringLiteral("NAQPCW.txt"))) << c.what;
        EXPECT_EQ(read(json), before) << c.what;
    }
    // The grammar alone: pieces split at white space, each a record.
    const auto records = PracticeCallHistory::parse("K1ABC,BOB,CT W1AW,HIRAM,CT\t#X,Y,Z");
    // The text splits into three pieces, and the one starting with "#" is dropped. The size is
    // asserted because the next line indexes the second record.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].name, QStringLiteral("Hiram"));
    EXPECT_TRUE(PracticeCallHistory::parse(QByteArray()).isEmpty());
}
