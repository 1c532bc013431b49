// The RSGB club list read from club files in a temp dir, as the program reads the shipped one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "contest/definitions/RSGBClubs.h"

namespace {

// Points the shared club list at a path in a temp dir made new for each test. Nothing exists there
// until write() is called, so a test can check the missing-file case first.
class RSGBClubsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(RSGBClubs::fileName());
        clubs().setFilePathForTesting(path);
    }
    // The list object outlives the fixture, while the temp dir is deleted with it, so the test
    // path must not stay behind for later tests.
    void TearDown() override { clubs().setFilePathForTesting({}); }

    static RSGBClubs& clubs() { return RSGBClubs::sharedRSGBClubs(); }
    // The QFile closes as it goes out of scope, so the bytes are written before the caller loads
    // them. A failed open ends this helper, not the calling test.
    void write(const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(RSGBClubsTest, ClubFilesGiveTheirClubsAndDate)
{
    struct Case {
        const char* name;
        QByteArray file;
        QHash<QString, QString> names;
        QString date; // null: none
    };
    // A club line needs exactly one comma and a code after it. An empty name is allowed:
    // ",EMPTYNAME" is kept, while "Empty code," is dropped.
    const QList<Case> cases{
        {"one club", "Abc Amateur Radio Club,ABC\n", {{"ABC", "Abc Amateur Radio Club"}}, {}},
        {"malformed lines skipped",
         "Two, Commas,Club,TWO\nNo comma\nEmpty code,\n\n,EMPTYNAME\nGood Club,GC\n",
         {{"GC", "Good Club"}, {"EMPTYNAME", ""}},
         {}},
        {"blanks kept", "Spaced Club, ABC\nTrailing ,XYZ \n", {{" ABC", "Spaced Club"}, {"XYZ ", "Trailing "}}, {}},
        {"a later code wins", "First Club,ABC\nSecond Club,ABC\n", {{"ABC", "Second Club"}}, {}},
        {"CRLF lines", "#2026-01-15\r\nAbc Club,ABC\r\nDef Club,DEF\r\n",
         {{"ABC", "Abc Club"}, {"DEF", "Def Club"}},
         "2026-01-15"},
        {"the last date wins", "#2025-01-01\nAbc Club,ABC\n#2026-01-15\n", {{"ABC", "Abc Club"}}, "2026-01-15"},
        {"empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.file);
        ASSERT_TRUE(clubs().loadClubNamesFile());
        EXPECT_EQ(clubs().rsgbClubNames(), c.names);
        QStringList codes = c.names.keys();
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(clubs().rsgbClubCodes(), codes);
        EXPECT_EQ(clubs().modificationDate(), c.date);
        // QString compares a null string equal to an empty one, so null is checked apart.
        EXPECT_EQ(clubs().modificationDate().isNull(), c.date.isNull());
    }
}

TEST_F(RSGBClubsTest, CodesAreSortedPlainly)
{
    write("b club,b\nB club,B\na club,a\nA club,A\n2 club,2E\n");
    // Asking for the codes reads the file without a load call. The order is by character code:
    // digits, then capitals, then small letters, whatever the file's order.
    EXPECT_EQ(clubs().rsgbClubCodes(), (QStringList{"2E", "A", "B", "a", "b"}));
}

TEST_F(RSGBClubsTest, AMissingFileGivesNothingAndIsTriedAgain)
{
    EXPECT_TRUE(clubs().rsgbClubCodes().isEmpty());
    EXPECT_TRUE(clubs().rsgbClubNames().isEmpty());
    EXPECT_TRUE(clubs().modificationDate().isNull());
    EXPECT_FALSE(clubs().table());
    write("#2026-01-15\nAbc Club,ABC\n");
    // The failed reads above must not be remembered as an empty list; the accessor finds the new
    // file by itself.
    EXPECT_EQ(clubs().rsgbClubCodes(), QStringList{"ABC"});
    EXPECT_EQ(clubs().modificationDate(), "2026-01-15");

    // Reading the same list again publishes the table read before: a reader's pointer stays good.
    const RSGBClubs::Table* read = clubs().table();
    ASSERT_TRUE(clubs().loadClubNamesFile());
    EXPECT_EQ(clubs().table(), read);

    // An unreadable reload keeps the table that was read.
    QFile::remove(path);
    EXPECT_FALSE(clubs().loadClubNamesFile());
    EXPECT_EQ(clubs().rsgbClubCodes(), QStringList{"ABC"});
}

TEST_F(RSGBClubsTest, TheShippedListHasADateLineAndOnlyWellFormedClubs)
{
    QFile shipped(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/RSGBAFSClubs.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray bytes = shipped.readAll();
    const RSGBClubs::Table table = RSGBClubs::parse(bytes);
    EXPECT_FALSE(table.modificationDate.isEmpty());
    EXPECT_TRUE(QDate::fromString(table.modificationDate, Qt::ISODate).isValid()) << table.modificationDate.toStdString();
    int clubLines = 0;
    for (const QByteArray& line : bytes.split('\n'))
        clubLines += !line.isEmpty() && !line.startsWith('#');
    // Clubs are keyed by code, so a malformed line or a repeated code leaves fewer names than club
    // lines and fails here.
    EXPECT_EQ(table.names.size(), clubLines) << "every club line is read";
}

// Eight threads read the codes while the list is reloaded from two files in turn: each read
// is one whole table, never a mixture.
TEST_F(RSGBClubsTest, ReadersDuringAReloadSeeOneCompleteTable)
{
    QByteArray first = "#first\n", second = "#second\n";
    QStringList firstCodes, secondCodes;
    for (int i = 0; i < 300; ++i) {
        // Padding to three digits, A000 to A299, makes the building order the sorted order too, so
        // the lists compare directly.
        const QString a = QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString b = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        first += "Club " + a.toLatin1() + "," + a.toLatin1() + "\n";
        second += "Club " + b.toLatin1() + "," + b.toLatin1() + "\n";
        firstCodes << a;
        secondCodes << b;
    }
    write(first);
    // Reads a first table before the threads start, since they count a null table as a failure.
    ASSERT_EQ(clubs().rsgbClubCodes(), firstCodes);

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto table = clubs().table();
                const QStringList codes = clubs().rsgbClubCodes();
                // The snapshot's codes, names and date must agree with each other. The separately
                // fetched codes may come from the other file, so they need only match one of the
                // two whole lists.
                if (!table || (table->codes != firstCodes && table->codes != secondCodes)
                    || (codes != firstCodes && codes != secondCodes)
                    || table->names.size() != table->codes.size()
                    || (table->codes == firstCodes) != (table->modificationDate == QLatin1String("first")))
                    ++mixed;
                ++reads;
            }
        });
    }
    // A failed reload ends the rounds but still stops and joins the readers below.
    bool reloaded = true;
    for (int round = 0; round < 20 && reloaded; ++round) {
        // Round 0 writes the second file and round 19 the first, so the final check expects the
        // first list.
        write(round % 2 ? first : second);
        reloaded = clubs().loadClubNamesFile();
        EXPECT_TRUE(reloaded) << "round " << round;
    }
    // The reloads could end before the threads have run much; waiting for 64 reads gives a zero
    // count of mixed tables some weight.
    while (reads.load() < 64) {
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(clubs().rsgbClubCodes(), firstCodes);
}

} // namespace
