// The log's own messages in a real log file: building, repair, lookup, the CQ counter and the
// values message texts take from the log.
#include "messages/MessagesTestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include "support/Positions.h"

namespace {

class LogMessagesTest : public ::testing::Test, public LogFixtureBase {
protected:
    // Runs before each test body, so the program defaults are registered before a test makes its
    // log.
    void SetUp() override { ProgramDefaults::registerAll(); }

    // Runs SQL on a closed log file.
    void onFile(const QString& file, const QStringList& statements)
    {
        {
            // The named connection keeps this edit apart from the connection the log itself uses.
            // The inner block matters: the database handle and the query must both be destroyed
            // before removeDatabase(), or Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    }
    // Opens the fixture's file again as a later program start would. A failed open is reported
    // with its description and the empty session is returned, so callers that depend on the log
    // must test it. EXPECT is used because ASSERT needs a function returning void.
    LogSession reopen()
    {
        QLError error;
        LogSession log = Log::openFile(path(), env(), &error);
        EXPECT_TRUE(log) << error.description.toStdString();
        return log;
    }
};

// Captures Qt's log output for as long as the object lives and puts the former handler back when
// it goes out of scope. Create it before the step whose messages matter.
struct Diagnostics {
    Diagnostics()
    {
        // The list is shared by all instances, so a new one starts by dropping what an earlier one
        // caught.
        lines().clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { lines().append(m); });
    }
    ~Diagnostics() { qInstallMessageHandler(previous); }
    // The list is static because a Qt message handler is a plain function pointer: the lambda may
    // capture nothing and has to reach its storage without an object.
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
};

} // namespace

TEST_F(LogMessagesTest, ANewLogCarriesItsSixtySevenRecords)
{
    auto log = newLog();
    ASSERT_EQ(log->messages().size(), 67);
    const struct {
        qint64 number;
        const char* label;
        const char* content;
    } rows[] = {
        {1, "CQ", "CQ TEST ~ ~"},
        {101, "CQ", "}CQ TEST ~ ~ CQ "},
        {201, "CQ", "CQ contest ~ ~ contest."},
        {0, "CQ Counter", "0"},
        {103, "Acknowledge", "73 ~ CQ }"},
        {-2, "Magic Pounce Continue", "R {2"},
        {198, "Magic Pounce Continue", "Thanks. {2, contest."},
        {99, "Magic Pounce End", ""},
    };
    for (const auto& r : rows) {
        const MorseMessage* m = log->messageRecord(r.number);
        ASSERT_TRUE(m) << r.number;
        EXPECT_EQ(m->label, QString::fromUtf8(r.label)) << r.number;
        EXPECT_EQ(m->content, QString::fromUtf8(r.content)) << r.number;
    }
}

TEST_F(LogMessagesTest, LookupsByKindAndWord)
{
    auto log = newLog();
    // Each kind lies at a fixed distance from the CW number: data adds 100, so -6 finds 94, and
    // voice adds 200, so 3 finds 203.
    EXPECT_EQ(log->dataMessage(-6)->number, 94);
    EXPECT_EQ(log->voiceSynthMessage(3)->number, 203);
    {
        // A lookup without a record must give nothing and log exactly one line naming the number.
        // The block ends the capture before the word checks.
        Diagnostics d;
        EXPECT_FALSE(log->morseMessage(100));
        ASSERT_EQ(d.lines().size(), 1);
        EXPECT_TRUE(d.lines().first().contains(u"100")) << d.lines().first().toStdString();
    }
    // Parts count from 0 and are split at each single space, so "A  B" has an empty part 1 between
    // its two spaces. A part past the end, such as 5, gives a record with empty content, not a
    // null one.
    const struct {
        const char* content;
        int part;
        const char* word;
    } words[] = {{"A B", 1, "B"}, {"A  B", 1, ""}, {"A  B", 0, "A"}, {"A B", 5, ""}};
    for (const auto& w : words) {
        ASSERT_TRUE(log->setMessageContent(12, QString::fromUtf8(w.content)));
        const auto m = log->morseMessage(12, w.part);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->content, QString::fromUtf8(w.word)) << w.content << " " << w.part;
        EXPECT_EQ(log->messageContent(12), QString::fromUtf8(w.content)); // the stored record is unchanged
    }
}

TEST_F(LogMessagesTest, TheCQCountSurvivesReopening)
{
    {
        // The block destroys the first session before the same file is opened again.
        auto log = newLog();
        for (int i = 0; i < 3; ++i)
            log->bumpCQCount();
        log->close();
    }
    LogSession log = reopen();
    // Record 0 is the CQ counter and holds its number as text, so the message and the score must
    // agree.
    EXPECT_EQ(log->messageContent(0), QStringLiteral("3"));
    EXPECT_EQ(log->score()->cqCount(), 3);
    ASSERT_TRUE(log->doTruncateLog()); // emptying the log restarts the count
    EXPECT_EQ(log->messageContent(0), QStringLiteral("0"));
    EXPECT_EQ(log->score()->cqCount(), 0);
}

TEST_F(LogMessagesTest, RepairCreatesOnlyMissingRecordsAndKeepsEdits)
{
    {
        auto log = newLog();
        // These two edits differ from the defaults, so a repair that rewrote existing records
        // would show.
        ASSERT_TRUE(log->setMessageContent(2, QStringLiteral("5NN #")));
        ASSERT_TRUE(log->setMessageLabel(12, QStringLiteral("Name")));
        log->close();
    }
    struct Case {
        const char* what;
        QStringList sql;
    };
    // The cases run in turn on one file, so each starts from what the previous repair left. They
    // give 66, 68 and 67 rows. In the last, the row total looks right although 2 occurs twice and
    // 7 is gone, and the count message is expected there too.
    const Case cases[] = {
        {"one record deleted", {QStringLiteral("DELETE FROM MorseMessage WHERE number = 5")}},
        {"a duplicate number",
         {QStringLiteral("INSERT INTO MorseMessage VALUES (2, 'Exchange', 'DUPLICATE')")}},
        {"a duplicate in place of a missing number",
         {QStringLiteral("UPDATE MorseMessage SET number = 2, content = 'DUPLICATE' WHERE number = 7")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onFile(path(), c.sql);
        // Must stand before reopen(), since the repair reports while the log is being opened.
        Diagnostics d;
        LogSession log = reopen();
        ASSERT_TRUE(log);
        EXPECT_EQ(log->messages().size(), 67);
        // Of two records numbered 2 the edited one has to win over 'DUPLICATE'.
        EXPECT_EQ(log->messageContent(2), QStringLiteral("5NN #"));
        EXPECT_EQ(log->messageLabel(12), QStringLiteral("Name"));
        EXPECT_EQ(log->messageContent(5), QStringLiteral("*"));
        EXPECT_EQ(log->messageContent(7), QStringLiteral("?"));
        EXPECT_TRUE(d.lines().join(u'\n').contains(u"Unexpected count for MorseMessage entities"));
        // Counts the stored rows and not the loaded list, which shows that the repair reached the
        // store and that surplus rows are gone.
        EXPECT_EQ(log->store().count(QStringLiteral("MorseMessage")), 67);
        log->close();
    }
}

TEST_F(LogMessagesTest, CaretTokensAreStrippedFromStoredTexts)
{
    {
        auto log = newLog();
        // Only a caret standing alone as a word is removed, along with its space; the caret joined
        // to "#" stays.
        ASSERT_TRUE(log->setMessageContent(2, QStringLiteral("^ 5NN ^#")));
        log->close();
    }
    LogSession log = reopen();
    EXPECT_EQ(log->messageContent(2), QStringLiteral("5NN ^#"));
}

TEST_F(LogMessagesTest, ValuesForMessageTexts)
{
    auto log = newLog();
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    // Serial and call after logging and wiping come from the logged QSO.
    run->callFieldTextDidChange(QStringLiteral("K1ABC"));
    // The second call must not take another number: the QSO keeps 1 and the next number is 2, not
    // 3.
    positionOf(log)->defineSentSerial();
    positionOf(log)->defineSentSerial();
    EXPECT_EQ(log->summary().nextSerialNumber, 2);
    EXPECT_EQ(positionOf(log)->serialNumberToSend(), QStringLiteral("1"));
    positionOf(log)->logQsoForTransmitFocus();
    ASSERT_EQ(log->qsoCount(), 1);
    run->wipe();
    EXPECT_EQ(positionOf(log)->serialNumberToSend(), QStringLiteral("1"));
    EXPECT_EQ(positionOf(log)->hisCallToSend(), QStringLiteral("K1ABC"));

    // The QSY frequency in kHz, rounded half up.
    const struct {
        // 14025499 is 1 Hz short of the half and stays at 14025, while 14025500 reaches it and
        // gives 14026. An unknown frequency of 0 gives empty text, not "0".
        quint64 hz;
        const char* khz;
    } freqs[] = {{14025499, "14025"}, {14025500, "14026"}, {0, ""}};
    for (const auto& f : freqs) {
        run->qso().setTransmitFrequency(f.hz);
        EXPECT_EQ(positionOf(log)->qsyFrequency(), QString::fromLatin1(f.khz)) << f.hz;
    }
    // Two transmitters: the other radio's frequency.
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 0);
    // The loop left the run line at 0, which yields empty text, so "7025" can only come from the
    // pounce line.
    positionOf(log)->entryControllerForPounce()->qso().setTransmitFrequency(7025000);
    EXPECT_EQ(positionOf(log)->qsyFrequency(), QStringLiteral("7025"));
}
