/*
 * Makes logs for contests from the catalogue, closes them, opens them again and checks that score,
 * flags, notes and the file itself stay the same. The fixture's make() fills a log from a table
 * row through the run line, seen() takes a snapshot of the judged log and onDisk() one of the
 * closed file. Two further tests follow the log's exchanges into the shared exchange history, once
 * through a rescore and once through opening a file. That history outlives a test, so its database
 * is removed before and after use.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <thread>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "entry/ExchangeArchiver.h"
#include "log/LogContestRules.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

// A log of a catalogue contest closed and opened again: the contest's own classes judge it
// (they read the log's sent call and category band), and what they say must not change.
namespace {

// What the other station sent. Fields that the contest does not use are left as empty strings.
struct Received {
    const char* call;
    uint band;
    const char* info;
    const char* zone;
    const char* serial;
    const char* name;
    const char* notes;
};

struct ReopenCase {
    const char* contest;
    const char* sentCall;
    const char* sentInfo;
    const char* sentZone;
    const char* categoryBand; // null: the log's own
    QList<Received> qsos;
};

// What a person sees of a judged log.
struct Seen {
    // The comparison covers every field, so one changed flag or note on a single QSO fails the
    // test even if the totals agree.
    quint64 total = 0;
    qint64 dupes = 0, suspects = 0, mults = 0, qsos = 0;
    QString information;
    QList<quint32> flags;
    QStringList notes;

    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print readable values. Flags appear in hexadecimal, and the notes are
// compared but not printed.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    os << "total " << s.total << " dupes " << s.dupes << " suspects " << s.suspects << " mults " << s.mults
       << " qsos " << s.qsos << " '" << s.information.toStdString() << "' flags";
    for (quint32 f : s.flags)
        os << ' ' << std::hex << f << std::dec;
    return os;
}

// The file as it lies on disk: its bytes, its modification time and the journal files beside it.
struct OnDisk {
    QByteArray sha256;
    QDateTime modified;
    bool wal = false, shm = false;
    bool operator==(const OnDisk&) const = default;
};

// Prints the first 16 hexadecimal digits of the hash, enough to tell two files apart in a message.
std::ostream& operator<<(std::ostream& os, const OnDisk& d)
{
    return os << d.sha256.toHex().left(16).toStdString() << ' '
              << d.modified.toString(Qt::ISODateWithMs).toStdString() << (d.wal ? " -wal" : "")
              << (d.shm ? " -shm" : "");
}

class LogReopenTest : public ::testing::Test, public LogFixtureBase {
protected:
    // Touching the shared instance loads the contest information before a log needs it; TearDown
    // destroys it again once pending work has settled.
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }

    LogEnvironment catalogueEnv()
    {
        LogEnvironment e = env();
        // The fixture's usual rules are replaced by the contest's own, looked up in the catalogue
        // by its name.
        e.rulesFactory = &LogContestRules::fromCatalogue;
        return e;
    }

    static Seen seen(const Log& log)
    {
        // Pending work must finish first, or the score tables could be read before they are up to
        // date.
        settle();
        Seen s;
        const auto t = log.score()->tables();
        s.total = t->totalScore;
        s.dupes = t->dupes.value(QStringLiteral("ALL"));
        s.suspects = t->suspects.value(QStringLiteral("ALL"));
        // Multipliers are nested three levels deep and QSOs two; "ALL" at each level gives the
        // overall sum. A missing key yields 0.
        s.mults = t->mults.value(QStringLiteral("ALL")).value(QStringLiteral("ALL")).value(QStringLiteral("ALL"));
        s.qsos = t->qsos.value(QStringLiteral("ALL")).value(QStringLiteral("ALL"));
        s.information = t->informationString;
        for (const PersistentQso& q : log.persistentQsos()) {
            s.flags.append(q.flags);
            s.notes.append(q.notes);
        }
        return s;
    }

    // Call this only after the log is closed: an open log may still have its journal files beside
    // the database.
    static OnDisk onDisk(const QString& path)
    {
        OnDisk d;
        d.sha256 = sha256(path);
        d.modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
        d.wal = QFileInfo::exists(path + QStringLiteral("-wal"));
        d.shm = QFileInfo::exists(path + QStringLiteral("-shm"));
        return d;
    }

    // Creates the log, sets the sent exchange, category and contest period, then logs the row's
    // QSOs one minute apart. The caller owns the returned session and must check it, since it is
    // empty if the log could not be made.
    LogSession make(const ReopenCase& c, const QString& file)
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QString::fromLatin1(c.sentCall));
        QLError error;
        LogSession log = Log::createNew(file, QString::fromLatin1(c.contest), catalogueEnv(), &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(QString::fromLatin1(c.sentCall));
        sent.setInfo(QString::fromLatin1(c.sentInfo));
        sent.setZone(QString::fromLatin1(c.sentZone));
        sent.setPrecedence(QStringLiteral("A"));
        sent.setCheck(QStringLiteral("72"));
        sent.setName(QStringLiteral("JOE"));
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        // A null band leaves the log's category as it was created.
        if (c.categoryBand) {
            ContestCategory category = log->category();
            category.band = QString::fromLatin1(c.categoryBand);
            EXPECT_TRUE(log->setCategory(category, &error));
        }
        const QDateTime start(QDate(2026, 11, 7), QTime(21, 0), Qt::UTC);
        ContestEvent event = log->contestEvent();
        event.startDate = start;
        event.duration = 48 * 3600;
        EXPECT_TRUE(log->setContestEvent(event, &error));
        // One minute into the event, so the first QSO falls inside the contest period. With 60
        // seconds added after each, a row of seven runs from 21:01 to 21:07.
        profile.clock().setNow(start.addSecs(60));
        log->rescoreLog();
        for (const Received& r : c.qsos) {
            // The QSO takes the same way as one entered by an operator: it is filled into the run
            // line and handed to the position to be logged.
            QsoEntryController* e = positionOf(log)->entryControllerForRun();
            Exchange x;
            x.setCall(QString::fromLatin1(r.call));
            x.setInfo(QString::fromLatin1(r.info));
            x.setZone(QString::fromLatin1(r.zone));
            x.setSerial(QString::fromLatin1(r.serial));
            x.setName(QString::fromLatin1(r.name));
            x.setPrecedence(QStringLiteral("B"));
            x.setCheck(QStringLiteral("99"));
            e->qso().receivedExchange = x;
            e->qso().notes = QString::fromLatin1(r.notes);
            e->qso().setModeKeepingReports(QStringLiteral("CW"));
            e->qso().setTransmitFrequency(frequencyForBand(r.band));
            positionOf(log)->logQsoForController(e);
            profile.clock().advance(60);
        }
        // Duplicates and QSOs marked x-qso are kept in the log too, so the count must match the
        // whole row.
        EXPECT_EQ(log->qsoCount(), c.qsos.size());
        return log;
    }

    ContestKit::KitCountries countries;
};

// The rows mix plain QSOs with those judged differently, such as a repeated station on the same
// band or a QSO marked x-qso. The second row repeats the first contest with a category of 20m and
// one QSO on 40, so the category band has to survive the reopening as well.
const ReopenCase kCases[] = {
    {"CQ World Wide DX Contest CW", "DL1ABC", "", "14", nullptr,
     {{"W1XYZ", 20, "", "5", "", "", ""},
      {"JA1XYZ", 20, "", "25", "", "", ""},
      {"F5XYZ", 20, "", "14", "", "", ""},
      {"DL2XYZ", 40, "", "14", "", "", ""},
      {"W1XYZ", 40, "", "5", "", "", ""},
      {"W1XYZ", 40, "", "5", "", "", ""},
      {"VK2XYZ", 15, "", "30", "", "", "x-qso"}}},
    {"CQ World Wide DX Contest CW", "DL1ABC", "", "14", "20m",
     {{"W1XYZ", 20, "", "5", "", "", ""},
      {"JA1XYZ", 20, "", "25", "", "", ""},
      {"W2XYZ", 40, "", "5", "", "", ""}}},
    {"CQ World Wide WPX Contest CW", "DL1ABC", "", "", nullptr,
     {{"W1XYZ", 20, "", "", "1", "", ""},
      {"W1XYZ", 20, "", "", "2", "", ""},
      {"K1XYZ", 40, "", "", "3", "", ""},
      {"JA1XYZ", 15, "", "", "4", "", ""},
      {"DL2XYZ", 40, "", "", "5", "", ""}}},
    {"ARRL Sweepstakes CW", "W1XYZ", "CT", "", nullptr,
     {{"K5XYZ", 20, "STX", "", "1234", "", ""},
      {"K5XYZ", 40, "STX", "", "12", "", ""},
      {"KL7XYZ", 40, "AK", "", "3", "", ""},
      {"VE7XYZ", 80, "BC", "", "5", "", ""},
      {"DL1ABC", 80, "DX", "", "6", "", ""}}},
    {"North American QSO Party CW", "W1XYZ", "CT", "", nullptr,
     {{"K5XYZ", 20, "TX", "", "", "BOB", ""},
      {"VE3XYZ", 20, "ON", "", "", "ANN", ""},
      {"K5XYZ", 20, "TX", "", "", "BOB", ""},
      {"K6XYZ", 40, "CA", "", "", "SAM", ""},
      {"KH6XYZ", 40, "HI", "", "", "LEI", ""}}},
    {"ARRL International DX Contest CW Outside", "DL1ABC", "100", "", nullptr,
     {{"W1XYZ", 20, "CT", "", "", "", ""},
      {"VE3XYZ", 20, "ON", "", "", "", ""},
      {"W1XYZ", 20, "CT", "", "", "", ""},
      {"K6XYZ", 40, "CA", "", "", "", ""},
      {"JA1XYZ", 40, "", "", "", "", ""}}},
};

TEST_F(LogReopenTest, ACatalogueLogReopensWithTheSameScoreAndWritesNothing)
{
    ASSERT_TRUE(countries.loaded());
    int n = 0;
    for (const ReopenCase& c : kCases) {
        SCOPED_TRACE(std::string(c.contest) + (c.categoryBand ? " band " + std::string(c.categoryBand) : ""));
        // Numbered, because two rows share a contest and each needs its own file.
        const QString file = path(QStringLiteral("reopen %1.ql-binary").arg(++n));
        auto log = make(c, file);
        ASSERT_TRUE(log);
        const Seen before = seen(*log);
        // Guards against a comparison of two empty scores, which would agree without proving
        // anything.
        EXPECT_GT(before.total, 0u);
        log.reset();
        // Taken after the session is gone. The write-ahead journal must have been merged into the
        // file by then, so no -wal file may remain.
        const OnDisk closed = onDisk(file);
        EXPECT_FALSE(closed.wal);

        // The operator's own call has changed since: the log's sent call still judges the log.
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("JA1ZZZ"));
        QLError error;
        LogSession reopened = Log::openFile(file, catalogueEnv(), &error);
        ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
        EXPECT_EQ(seen(*reopened), before);
        EXPECT_EQ(reopened->categorySentCall(), QString::fromLatin1(c.sentCall));
        // Closed before the file is read again, so that both snapshots show it in the same state.
        reopened.reset();
        EXPECT_EQ(onDisk(file), closed) << "the file changed although nothing did";
    }
}

// A rescore replays the log's QSOs into the exchange history, suspect ones left out.
TEST_F(LogReopenTest, ARescoreTeachesTheExchangeHistoryTheLogsExchanges)
{
    const ReopenCase c = {"North American QSO Party CW", "W1XYZ", "CT", "", nullptr,
                          {{"K5XYZ", 20, "TX", "", "", "BOB", ""},
                           {"VE3XYZ", 20, "ON", "", "", "ANN", ""},
                           {"K7XYZ", 40, "AZ", "", "", "ZED", "x-qso"}}};
    auto log = make(c, path(QStringLiteral("history.ql-binary")));
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->persistentQsos().at(2).isSuspectQso());
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    // Logging the QSOs may already have taught the history, so its file is removed and it is
    // loaded again empty. Names found later can then only come from the rescore.
    QFile::remove(history.databasePath());
    history.possiblyLoadDatabase();
    ASSERT_TRUE(history.name(QStringLiteral("K5XYZ")).isEmpty());

    log->rescoreLog();
    EXPECT_EQ(history.name(QStringLiteral("K5XYZ")), QStringLiteral("BOB"));
    EXPECT_EQ(history.name(QStringLiteral("VE3XYZ")), QStringLiteral("ANN"));
    EXPECT_TRUE(history.name(QStringLiteral("K7XYZ")).isEmpty()) << "a suspect QSO teaches nothing";

    // The log closes before the file is removed, because closing saves the history and could
    // otherwise write the file anew.
    log.reset();
    QFile::remove(history.databasePath());
    history.possiblyLoadDatabase();
}

// An opened log's QSOs reach the exchange history as its operating position is made (on the
// history's own thread while the window is made): whoever asks once the log is open, on this
// thread or another, finds every QSO that counts, a later QSO's value over an earlier one's;
// closing the log saves them.
TEST_F(LogReopenTest, AnOpenedLogTeachesTheHistoryBeforeAnyoneAsks)
{
    // K5XYZ appears twice, first as BOB and then as ROB, to show that the later name wins. K7XYZ
    // is marked x-qso and must not be learnt.
    const ReopenCase c = {"North American QSO Party CW", "W1XYZ", "CT", "", nullptr,
                          {{"K5XYZ", 20, "TX", "", "", "BOB", ""},
                           {"VE3XYZ", 20, "ON", "", "", "ANN", ""},
                           {"K7XYZ", 40, "AZ", "", "", "ZED", "x-qso"},
                           {"K5XYZ", 40, "TX", "", "", "ROB", ""}}};
    const QString file = path(QStringLiteral("learnt.ql-binary"));
    // The returned session is a temporary, so the log is closed again at the end of this statement
    // and only its file remains.
    ASSERT_TRUE(make(c, file));
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    QFile::remove(history.databasePath());
    history.possiblyLoadDatabase();
    ASSERT_FALSE(history.hasCall(QStringLiteral("K5XYZ")));

    QLError error;
    LogSession reopened = Log::openFile(file, catalogueEnv(), &error);
    ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
    QString elsewhere;
    // Asks from a second thread while this one asks too. The result is read only after join(), so
    // the string is not shared while it is being written.
    std::thread reader([&] { elsewhere = history.name(QStringLiteral("VE3XYZ")); });
    EXPECT_EQ(history.name(QStringLiteral("K5XYZ")), QStringLiteral("ROB"));
    reader.join();
    EXPECT_EQ(elsewhere, QStringLiteral("ANN"));
    EXPECT_FALSE(history.hasCall(QStringLiteral("K7XYZ"))) << "a suspect QSO teaches nothing";
    // The history has learnt but not yet saved. Closing the log below writes it out, which clears
    // the mark and leaves the file on disk.
    EXPECT_TRUE(history.isDirty());
    reopened.reset();
    EXPECT_FALSE(history.isDirty());
    EXPECT_TRUE(QFile::exists(history.databasePath()));

    // Removed and reloaded so that the names learnt here do not reach a later test.
    QFile::remove(history.databasePath());
    history.possiblyLoadDatabase();
}

} // namespace
