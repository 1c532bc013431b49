/*
 * Tests the exchange history: what it learns from received QSOs, what it imports from text files,
 * and how it loads, repairs and saves its JSON file. The fixture gives each test its own profile,
 * scripted rules and the shared history, reloaded for that profile. A typical test writes a file,
 * loads it with possiblyLoadDatabase, changes the history through update or the single-member
 * setters, and then compares the answers with the saved JSON. Reloading discards whatever was not
 * saved, and several tests use that to start again from a known state.
 */
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <thread>
#include <vector>

#include "contest/ContestInformation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "EntryTestSupport.h"
#include "log/PersistentQso.h"
#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "support/FakeClock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {
// Has to be the path the shared history itself uses, since the tests plant files here and read its
// saves back.
QString historyPath(const EntryProfile& p) { return p.profile.supportFolder() + "/ExchangeDatabase.json"; }

// Replaces what the file held. ASSERT_TRUE needs a void function and returns from this one alone:
// a failed open is reported, but the calling test runs on. The file is closed, and so flushed,
// when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, which parse to an empty JSON object, so the
// caller's comparison fails instead of the test crashing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a QSO as if it had just been received: the call first, then whatever fill sets. The fixed
// time keeps results that depend on the year the same on each run; a test that needs another year
// overwrites timeStamp.
TransientQso received(const QString& call, std::function<void(Exchange&)> fill)
{
    TransientQso q;
    q.receivedExchange.setCall(call);
    fill(q.receivedExchange);
    q.timeStamp = QDateTime(QDate(2026, 6, 27), QTime(18, 0), Qt::UTC);
    return q;
}

// The order of the members matters: the profile is made first and destroyed last, so the rules and
// the history are used entirely within its lifetime. The raw pointer is a view of the scripted
// rules for the calls that take the base class.
struct ArchiverTest : ::testing::Test {
    EntryProfile p;
    std::shared_ptr<ScriptedRules> scripted = ScriptedRules::make();
    ContestRulesBase* rules = scripted.get();
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
};
} // namespace

TEST_F(ArchiverTest, LearnsCompleteQsosOfValidCalls)
{
    // The kind names the member inside "Info" under which the received info is kept.
    scripted->kind = QStringLiteral("InfoKindState");
    history.update(received("K1ABC", [](Exchange& r) {
                       r.setName("Joe");
                       r.setInfo("NYC");
                       r.setZone("5");
                       r.setPower("KW");
                       r.setPrecedence("A");
                       r.setCheck("72");
                       r.setClubName("RSGB");
                       r.setClubStatus("HQ");
                       r.setGrid("FN31");
                   }),
                   rules);
    EXPECT_EQ(history.name("K1ABC"), QStringLiteral("Joe"));
    // "NYC" was received and "NY" is kept, so the info is brought to one form before it is stored.
    EXPECT_EQ(history.info("K1ABC").value("InfoKindState").toString(), QStringLiteral("NY"));
    EXPECT_EQ(history.cqZone("K1ABC"), QStringLiteral("5"));
    // The scripted rules start with zone kind 0, so the zone went to the CQ member and the ITU one
    // stays empty.
    EXPECT_EQ(history.ituZone("K1ABC"), QString());
    EXPECT_EQ(history.check("K1ABC"), QStringLiteral("72"));
    EXPECT_EQ(history.clubCode("K1ABC"), QStringLiteral("RSGB"));
    EXPECT_EQ(history.clubStatus("K1ABC"), QStringLiteral("HQ"));
    EXPECT_EQ(history.power("K1ABC"), QStringLiteral("KW"));
    EXPECT_EQ(history.precedence("K1ABC"), QStringLiteral("A"));
    EXPECT_TRUE(history.isDirty());

    // Grids: a longer one replaces a shorter one, never the other way round.
    history.update(received("K1ABC", [](Exchange& r) { r.setGrid("FN31PR"); }), rules);
    // FN42 is a different square, but with 4 characters it does not displace the 6 of FN31PR.
    history.update(received("K1ABC", [](Exchange& r) { r.setGrid("FN42"); }), rules);
    EXPECT_EQ(history.grid("K1ABC"), QStringLiteral("FN31PR"));

    // The same QSO learnt again (as every reopening of its log does) changes nothing; a new value
    // changes its own member only.
    ASSERT_TRUE(history.saveDatabase());
    // The save just above cleared the dirty flag, so from here on the flag shows whether learning
    // changed anything.
    const auto again = [](const QString& name) {
        return received("K1ABC", [name](Exchange& r) {
            r.setName(name);
            r.setInfo("NY");
            r.setZone("5");
            r.setPower("KW");
        });
    };
    history.update(again("Joe"), rules);
    EXPECT_FALSE(history.isDirty());
    // This QSO carries no precedence and no grid. The checks below show that a field missing from
    // a QSO leaves the stored value alone instead of erasing it.
    history.update(again("Jim"), rules);
    EXPECT_TRUE(history.isDirty());
    EXPECT_EQ(history.name("K1ABC"), QStringLiteral("Jim"));
    EXPECT_EQ(history.cqZone("K1ABC"), QStringLiteral("5"));
    EXPECT_EQ(history.precedence("K1ABC"), QStringLiteral("A"));
    EXPECT_EQ(history.grid("K1ABC"), QStringLiteral("FN31PR"));

    // Field days keep the check as the class; ITU zones go to their own member.
    // (the catalogue's class for the contest name makes it a field day)
    ContestInformation::sharedContestInformation();
    // The catalogue is shared by the whole process. The guard drops it however the test ends, so
    // that later tests do not find it there.
    const auto dropCatalogue = qScopeGuard([] { ContestInformation::destroyForTesting(); });
    // Set after the catalogue has been made, because the field day is recognised through the
    // catalogue.
    scripted->setContestName(QStringLiteral("ARRL Field Day"));
    scripted->setZoneKind(1);
    history.update(received("W2XYZ", [](Exchange& r) {
                       r.setCheck("1A");
                       r.setZone("8");
                   }),
                   rules);
    // "1A" arrived in the check field but is stored as the class, and no check is kept beside it.
    EXPECT_EQ(history.fieldDayClass("W2XYZ"), QStringLiteral("1A"));
    EXPECT_EQ(history.check("W2XYZ"), QString());
    EXPECT_EQ(history.ituZone("W2XYZ"), QStringLiteral("8"));

    // Nothing from an incomplete exchange or an invalid call.
    scripted->complete = false;
    history.update(received("N3ABC", [](Exchange& r) { r.setName("Ann"); }), rules);
    // Complete again, so the next QSO can be turned down for its call alone.
    scripted->complete = true;
    history.update(received("QQQ", [](Exchange& r) { r.setName("Bob"); }), rules);
    EXPECT_FALSE(history.hasCall("N3ABC"));
    EXPECT_FALSE(history.hasCall("QQQ"));
}

// An age is stored as a birth year so that it stays right in later years. It counts from the QSO's
// year: 2019 - 40 = 1979. The clock stands at 2031, which would give 1991 if today's date were
// used by mistake.
TEST_F(ArchiverTest, AgeBecomesBirthYearOfTheQsosYear)
{
    scripted->kind = QStringLiteral("InfoKindAABirthyear");
    p.profile.clock().setNow(QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC));
    TransientQso q = received("JA1ABC", [](Exchange& r) { r.setInfo("40"); });
    q.timeStamp = QDateTime(QDate(2019, 11, 9), QTime(12, 0), Qt::UTC);
    history.update(q, rules);
    EXPECT_EQ(history.info("JA1ABC").value("InfoKindAABirthyear").toString(), QStringLiteral("1979"));
}

// A whole log learnt at once (as an opened log is) leaves the history exactly as learning its
// QSOs one by one does: suspect QSOs and invalid calls are skipped, a later QSO's value wins,
// the check goes to the field-day class under a field day, an age counts from its QSO's year.
TEST_F(ArchiverTest, ALogLearntAtOnceLeavesTheHistoryAsEachQsoLearntAlone)
{
    ContestInformation::sharedContestInformation();
    const auto dropCatalogue = qScopeGuard([] { ContestInformation::destroyForTesting(); });
    struct Row {
        const char* call;
        const char* name;
        const char* check;
        const char* info;
        int year;
        bool suspect;
    };
    // K1AAA and W2BBB come twice, the second time with some fields blank, so both replacing a
    // value and keeping one are covered. N3CCC is suspect and QQQ is not a valid call.
    const Row rows[] = {
        {"K1AAA", "Joe", "72", "40", 2019, false}, {"K1AAA", "Jim", "", "", 2019, false},
        {"W2BBB", "Ann", "1A", "35", 2020, false}, {"N3CCC", "Bob", "99", "50", 2021, true},
        {"QQQ", "Eve", "11", "20", 2021, false},   {"W2BBB", "", "2B", "", 2020, false},
        {"VE3DDD", "Sue", "", "61", 2000, false},
    };
    QList<PersistentQso> log;
    for (const Row& r : rows) {
        PersistentQso q;
        q.receivedExchange.setCall(QString::fromLatin1(r.call));
        q.receivedExchange.setName(QString::fromLatin1(r.name));
        q.receivedExchange.setCheck(QString::fromLatin1(r.check));
        q.receivedExchange.setInfo(QString::fromLatin1(r.info));
        q.timeStamp = QDateTime(QDate(r.year, 6, 27), QTime(18, 0), Qt::UTC);
        q.setIsSuspectQso(r.suspect);
        log.append(q);
    }
    // Includes the two calls that must not be learnt, so the comparison would notice them as well.
    const QStringList calls{"K1AAA", "W2BBB", "N3CCC", "QQQ", "VE3DDD"};
    const auto entries = [&] {
        QList<QJsonObject> out;
        for (const QString& call : calls)
            out.append(history.entry(call));
        return out;
    };
    // The same log is learnt under plain rules and under a field day, because the contest decides
    // where the check goes.
    for (const char* contest : {"", "ARRL Field Day"}) {
        SCOPED_TRACE(contest);
        scripted->setContestName(QString::fromLatin1(contest));
        scripted->kind = QStringLiteral("InfoKindAABirthyear");
        // Nothing in this test is saved, so loading again empties the history.
        history.possiblyLoadDatabase();
        // The loop leaves out suspect QSOs itself, while updateAll below gets the whole log and
        // has to skip them on its own.
        for (const PersistentQso& q : std::as_const(log))
            if (!q.isSuspectQso())
                history.update(q, rules);
        const QList<QJsonObject> alone = entries();
        history.possiblyLoadDatabase();
        // Shows that the reload did empty the history. Otherwise the comparison could pass on
        // entries left from the first half.
        ASSERT_FALSE(history.hasCall(QStringLiteral("K1AAA")));
        history.updateAll(log, rules);
        EXPECT_EQ(entries(), alone);
        EXPECT_EQ(history.name(QStringLiteral("K1AAA")), QStringLiteral("Jim"));
        // The QSO is from 2000 and the age is 61: 2000 - 61 = 1939.
        EXPECT_EQ(history.info(QStringLiteral("VE3DDD")).value("InfoKindAABirthyear").toString(),
                  QStringLiteral("1939"));
        EXPECT_FALSE(history.hasCall(QStringLiteral("N3CCC")));
        EXPECT_FALSE(history.hasCall(QStringLiteral("QQQ")));
        // True for any name but the empty one, whose first character is the terminating zero.
        const bool fieldDay = *contest != 0;
        EXPECT_EQ(history.fieldDayClass(QStringLiteral("W2BBB")), fieldDay ? QStringLiteral("2B") : QString());
        EXPECT_EQ(history.check(QStringLiteral("W2BBB")), fieldDay ? QString() : QStringLiteral("2B"));
    }
}

// A log learnt on the history's own thread (as an opened log is, while its window is made)
// leaves the history as updateAll does, and whoever asks right after the call returns, on this
// thread or another, sees it all: the entries, the calls, whether it needs saving. What is
// learnt afterwards comes after the pass; the rules go with the pass, and the calls are judged
// as the program judged them when the pass began, the pass seeing what it learnt before.
TEST_F(ArchiverTest, ALogLearntInTheBackgroundIsWhatEveryoneAsksAfterwards)
{
    struct Row {
        const char* call;
        const char* name;
        const char* zone;
        bool suspect;
    };
    // The second K1AAA row has no zone, so the 5 from the first has to survive while the name
    // becomes "Jim". K9ZZZ stands after K1AAA on purpose, because whether it counts as valid
    // depends on what has been learnt by then.
    const std::vector<Row> everyKind = {{"K1AAA", "Joe", "5", false}, {"W2BBB", "Ann", "", false},
                                        {"N3CCC", "Bob", "4", true},  {"QQQ", "Eve", "3", false},
                                        {"K1AAA", "Jim", "", false},  {"K9ZZZ", "Zed", "8", false},
                                        {"DL1ABC", "Udo", "14", false}};
    // The empty log checks that a pass with nothing to do still finishes and still answers.
    const struct {
        const char* what;
        std::vector<Row> rows;
    } cases[] = {{"no QSO", {}}, {"one QSO", {{"K1AAA", "Joe", "5", false}}}, {"every kind", everyKind}};
    const QStringList calls{"K1AAA", "W2BBB", "N3CCC", "QQQ", "K9ZZZ", "DL1ABC"};
    const auto entries = [&] {
        QList<QJsonObject> out;
        for (const QString& call : calls)
            out.append(history.entry(call));
        return out;
    };
    // K9ZZZ counts as a call only while the history does not know K1AAA: the pass must see
    // what it learnt before, as learning one QSO after another does.
    EntryServices::shared().isValidCall = [this](const QString& call) {
        // This asks the history from inside the pass that is teaching it. It must be answered at
        // once from what has been learnt so far; waiting there for the pass to end would never
        // return.
        return call == u"K9ZZZ" ? !history.hasCall(QStringLiteral("K1AAA")) : EntryServices::looksLikeCall(call);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<PersistentQso> log;
        for (const Row& r : c.rows) {
            PersistentQso q;
            q.receivedExchange.setCall(QString::fromLatin1(r.call));
            q.receivedExchange.setName(QString::fromLatin1(r.name));
            q.receivedExchange.setZone(QString::fromLatin1(r.zone));
            q.timeStamp = QDateTime(QDate(2026, 6, 27), QTime(18, 0), Qt::UTC);
            q.setIsSuspectQso(r.suspect);
            log.append(q);
        }
        history.possiblyLoadDatabase();
        history.updateAll(log, rules);
        // What the synchronous updateAll leaves is the yardstick for the background pass below.
        const QList<QJsonObject> atOnce = entries();
        const int known = history.count();
        const bool dirty = history.isDirty();

        // Back to the same empty start, so that both ways of learning begin alike.
        history.possiblyLoadDatabase();
        {
            std::shared_ptr<ScriptedRules> own = ScriptedRules::make();
            // The local pointer is moved away, so the rules must stay alive inside the pass until
            // it no longer needs them, even though this scope ends at once.
            history.learnLog(log, std::move(own)); // the pass holds the only reference
        }
        const auto saved = EntryServices::shared().isValidCall;
        // Put in place while the pass may still be running. If the pass looked the function up
        // again instead of keeping the one it began with, it would reject the remaining calls and
        // the entries would differ.
        EntryServices::shared().isValidCall = [](const QString&) { return false; };
        QList<QJsonObject> elsewhere;
        // Two threads ask at the same time, and both must get the finished result. The other
        // thread's list is read only after join, so the two never touch it together.
        std::thread reader([&] { elsewhere = entries(); });
        EXPECT_EQ(entries(), atOnce);
        reader.join();
        EXPECT_EQ(elsewhere, atOnce);
        EXPECT_EQ(history.count(), known);
        EXPECT_EQ(history.isDirty(), dirty);
        // Restored for the update below and for the next case, which need real calls to count as
        // valid.
        EntryServices::shared().isValidCall = saved;
        // The single-QSO case ends with "Joe". In the full log the later K1AAA row makes it "Jim".
        if (!c.rows.empty())
            EXPECT_EQ(history.name(QStringLiteral("K1AAA")), QString::fromLatin1(c.rows.size() == 1 ? "Joe" : "Jim"));
        // Learnt after the pass: its value wins.
        history.learnLog(log, scripted);
        // No question is asked between the two calls, so nothing else has waited for the pass. If
        // this update overtook it, the log's own name for K1AAA would replace "Max".
        history.update(received("K1AAA", [](Exchange& r) { r.setName("Max"); }), rules);
        EXPECT_EQ(history.name(QStringLiteral("K1AAA")), QStringLiteral("Max"));
    }
    // The history still holds the last case, the log with every kind of row, as nothing reloads it
    // after the loop.
    EXPECT_FALSE(history.hasCall(QStringLiteral("K9ZZZ"))) << "judged after K1AAA was learnt";
    EXPECT_FALSE(history.hasCall(QStringLiteral("N3CCC"))) << "a suspect QSO teaches nothing";
    EXPECT_FALSE(history.hasCall(QStringLiteral("QQQ")));
    EXPECT_TRUE(history.hasCall(QStringLiteral("DL1ABC")));
}

// Learning a QSO changes memory and sets the dirty flag; the file appears only once the history is
// saved.
TEST_F(ArchiverTest, LearningAloneDoesNotWriteButSaveAndLogCloseDo)
{
    history.update(received("K1ABC", [](Exchange& r) { r.setName("Joe"); }), rules);
    EXPECT_FALSE(QFile::exists(historyPath(p)));
    // Writes because there are changes, and clears the flag once the write has worked.
    EXPECT_TRUE(history.saveIfDirty());
    EXPECT_FALSE(history.isDirty());
    const QJsonObject saved = QJsonDocument::fromJson(readFile(historyPath(p))).object();
    EXPECT_EQ(saved.value("K1ABC").toObject().value("Name").toString(), QStringLiteral("Joe"));
    EXPECT_FALSE(history.modificationDate().isEmpty());
}

// Runs the real wiring of the program instead of calling the history directly: the import commands
// must be in the File menu, and quitting must save without being asked to.
TEST_F(ArchiverTest, TheProgramOffersTheImportersAndSavesWhatTheHistoryLearntAtQuit)
{
    ProgramDefaults::registerAll();
    // Hooks belong to the class, not to one controller, so any that are left over are removed
    // before the program is connected.
    AppController::clearHooks();
    AppController* app = AppController::sharedInstance();
    // Quitting would otherwise end the test process; with an empty terminator requestQuit returns
    // and its effects can be checked.
    app->setTerminator([] {});
    ProgramComponents::connectAll();
    for (const char* title : {"Import Locators for Calls", "Import RSGB Club Calls", "Import IOTA References"})
        EXPECT_TRUE(app->menuRouter().action(QStringLiteral("File"), QString::fromLatin1(title))) << title;
    history.update(received("K1ABC", [](Exchange& r) { r.setName("Joe"); }), rules);
    // Without unsaved changes at this point, the check after quitting would prove nothing.
    ASSERT_TRUE(history.isDirty());
    app->requestQuit(false);
    EXPECT_FALSE(history.isDirty());
    const QJsonObject saved = QJsonDocument::fromJson(readFile(historyPath(p))).object();
    EXPECT_EQ(saved.value("K1ABC").toObject().value("Name").toString(), QStringLiteral("Joe"));
    // The controller and its hooks are shared, so both are put back for the tests that follow.
    AppController::resetSharedInstanceForTesting();
    AppController::clearHooks();
}

// A stored check that is not two digits is taken for a field-day class and moved: "2B" moves and
// "72" stays. The member "Shoe" and the entry that is a plain string mean nothing to the history,
// yet both must come through the rewrite.
TEST_F(ArchiverTest, LoadRepairsChecksAndKeepsUnknownMembers)
{
    writeFile(historyPath(p), R"({"W1AW": {"Check": "2B", "Shoe": "42"}, "K1ABC": {"Check": "72"},
                                  "N0XX": "odd"})");
    history.possiblyLoadDatabase();
    EXPECT_EQ(history.fieldDayClass("W1AW"), QStringLiteral("2B"));
    EXPECT_EQ(history.check("W1AW"), QString());
    EXPECT_EQ(history.check("K1ABC"), QStringLiteral("72"));
    EXPECT_FALSE(history.isDirty()) << "the repaired file was written at once";
    const QJsonObject saved = QJsonDocument::fromJson(readFile(historyPath(p))).object();
    EXPECT_EQ(saved.value("W1AW").toObject().value("FieldDayClass").toString(), QStringLiteral("2B"));
    EXPECT_EQ(saved.value("W1AW").toObject().value("Shoe").toString(), QStringLiteral("42"));
    EXPECT_EQ(saved.value("N0XX").toString(), QStringLiteral("odd"));
    // N0XX counts as a known call although its entry is not an object.
    EXPECT_EQ(history.allCalls().size(), 3);
}

// The set of calls is handed out as a shared pointer, and comparing two of them compares
// addresses. Equal pointers therefore show that the set was not built again, which equal contents
// would not.
TEST_F(ArchiverTest, CallSetIsMadeAgainOnlyWhenTheCallsChange)
{
    writeFile(historyPath(p), R"({"W1AW": {"Name": "Hiram"}})");
    history.possiblyLoadDatabase();
    const auto first = history.callSet();
    EXPECT_EQ(first->asSet(), QSet<QString>{"W1AW"});
    EXPECT_TRUE(first->hasSearchText());
    EXPECT_EQ(history.callSet(), first) << "nothing changed: the same set";
    // The arguments are the member, the new value and the call.
    history.updatePrimaryField("Name", "Hiram Percy", "W1AW");
    EXPECT_EQ(history.callSet(), first) << "a new value for a known call";
    history.updatePrimaryField("Name", "Joe", "K1ABC");
    // A new call leads to a new set object; the one still held in first keeps its single call, so
    // whoever holds a set can go on reading it.
    const auto second = history.callSet();
    EXPECT_EQ(second->asSet(), (QSet<QString>{"W1AW", "K1ABC"}));
    EXPECT_EQ(first->asSet(), QSet<QString>{"W1AW"}) << "a published set never changes";
    history.possiblyLoadDatabase(); // the file still holds only W1AW
    EXPECT_EQ(history.callSet()->asSet(), QSet<QString>{"W1AW"});
}

// The setting is followed as soon as it changes, with no reload asked for here. That "Hiram"
// returns at the end also shows that emptying the history did not empty its file.
TEST_F(ArchiverTest, SwitchingTheHistoryOffEmptiesItAndOnReloads)
{
    writeFile(historyPath(p), R"({"W1AW": {"Name": "Hiram"}})");
    history.possiblyLoadDatabase();
    ASSERT_EQ(history.name("W1AW"), QStringLiteral("Hiram"));
    UserDefaults::standard().setBool("DoNotUseExchangeDatabase", true);
    EXPECT_TRUE(history.allCalls().isEmpty());
    history.update(received("K1ABC", [](Exchange& r) { r.setName("Joe"); }), rules);
    EXPECT_TRUE(history.allCalls().isEmpty()) << "nothing is learnt while it is off";
    UserDefaults::standard().setBool("DoNotUseExchangeDatabase", false);
    EXPECT_EQ(history.name("W1AW"), QStringLiteral("Hiram"));
}

// Three kinds of damage: JSON that breaks off, valid JSON that is a list where an object is
// needed, and bytes that are not JSON at all. Each must leave an empty history that still works,
// with the damaged file kept under another name.
TEST_F(ArchiverTest, CorruptFilesAreMovedAsideAndNeverOverwritten)
{
    const QByteArray cases[] = {R"({"W1AW": {"Name": "Hir)", R"(["W1AW"])", "\xff\xfe garbage"};
    int n = 0;
    for (const QByteArray& bad : cases) {
        SCOPED_TRACE(n);
        p.profile.clock().advance(1);  // a new name for each damaged file
        writeFile(historyPath(p), bad);
        // Cleared in each round, so that the message found below belongs to this file and not to
        // the one before.
        StatusLog::shared().clear();
        history.possiblyLoadDatabase();
        // Lets pending events run before the status log is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(history.allCalls().isEmpty());
        EXPECT_TRUE(StatusLog::shared().text().contains(
            QStringLiteral("Database %1 is missing or corrupted.").arg(historyPath(p))));
        const QStringList aside = QDir(p.profile.supportFolder())
                                      .entryList({"ExchangeDatabase.json.corrupt-*"}, QDir::Files);
        // One more file after each round, 1, 2 and then 3, so no earlier damaged file was replaced
        // by a later one.
        EXPECT_EQ(aside.size(), n + 1);
        bool kept = false;
        // The end of the file name is not known here, so each file set aside is read until one
        // matches the bytes.
        for (const QString& name : aside)
            kept = kept || readFile(p.profile.supportFolder() + "/" + name) == bad;
        EXPECT_TRUE(kept) << "the damaged bytes are kept as they were";
        // Learning goes on and reaches a new file.
        history.update(received("K1ABC", [](Exchange& r) { r.setName("Joe"); }), rules);
        // The damaged file was moved out of the way, so this writes a new one holding just the
        // call learnt since.
        EXPECT_TRUE(history.saveDatabase());
        EXPECT_EQ(QJsonDocument::fromJson(readFile(historyPath(p))).object().size(), 1);
        ++n;
    }
}

namespace {
// A history of its own, apart from the shared one, whose path the test can change between two
// saves.
class UnwritableHistory : public ExchangeDatabase {
public:
    QString path;
    QString databasePath() const override { return path; }
};
} // namespace

// A failed save must lose nothing: the value stays in memory and the dirty flag stays set, so a
// later save can still write it.
TEST_F(ArchiverTest, FailedSaveKeepsTheChangesUnsaved)
{
    UnwritableHistory h;
    // A plain file stands where the folder would have to be, so the path cannot be created
    // whatever rights the user has.
    writeFile(p.profile.root() + "/blocker", "a file, not a folder");
    h.path = p.profile.root() + "/blocker/ExchangeDatabase.json";
    h.updatePrimaryField("Name", "Joe", "K1ABC");
    EXPECT_FALSE(h.saveDatabase());
    EXPECT_TRUE(h.isDirty());
    EXPECT_EQ(h.name("K1ABC"), QStringLiteral("Joe"));
    // This folder does not exist yet either, but nothing stands in its way, so saving creates it.
    h.path = p.profile.root() + "/ok/ExchangeDatabase.json";
    EXPECT_TRUE(h.saveDatabase());
    EXPECT_FALSE(h.isDirty());
}

// One call and locator to a line, parted by a colon or a semicolon. Lower case is raised, so
// "io91" becomes IO91. A line without a separator, such as N0ONE, is skipped, and so is ZZ99,
// since the first two letters of a locator run from A to R.
TEST_F(ArchiverTest, LocatorImport)
{
    writeFile(p.profile.supportFolder() + "/LocatorForCall.txt",
              "# comment\nK1\tABC:FN31\tpr\nG4XYZ;io91\nN0ONE\nW1AW:ZZ99\n");
    history.importLocatorForCall();
    EXPECT_EQ(history.grid("K1ABC"), QStringLiteral("FN31PR")) << "tabs read as absent";
    EXPECT_EQ(history.grid("G4XYZ"), QStringLiteral("IO91"));
    EXPECT_FALSE(history.hasCall("N0ONE"));
    EXPECT_FALSE(history.hasCall("W1AW")) << "an invalid locator is logged, not stored";
}

// Each line holds a call, a status, a club code and a club name, and the later parts may be
// missing. A name found in the table supplies its code in place of the NONE in the third part.
TEST_F(ArchiverTest, ClubImportMatchesTableNamesInAnyCaseAndWholeWordAnd)
{
    // The table maps codes to full names. It is set on the class and not on one object, so it is
    // taken away again after the import.
    ExchangeArchiver::setClubNames([] {
        return QHash<QString, QString>{{"HDARS", "Hill & Dale Radio Society"},
                                       {"BRS", "Brandon Radio Society"},
                                       {"SRC", "Sandown Radio Club"}};
    });
    writeFile(p.profile.supportFolder() + "/RSGBClubCalls.txt",
              "# calls\n"
              "g4aaa:m:NONE:BRANDON RADIO SOCIETY\n"
              "G4BBB:Q:NONE:Hill and Dale Radio Society\n"
              "G4CCC:C:NONE:Sandown Radio Club and\n"
              "G4DDD:M\n"
              "G4EEE:C:XYZ\n"
              "G4FFF\n");
    history.importRSGBClubCalls();
    ExchangeArchiver::setClubNames({});
    // Call, status and name were written in another case than the one stored or listed, and still
    // match.
    EXPECT_EQ(history.clubCode("G4AAA"), QStringLiteral("BRS"));
    EXPECT_EQ(history.clubStatus("G4AAA"), QStringLiteral("M"));
    // "Hill & Dale" in the table also answers to "Hill and Dale" in the file.
    EXPECT_EQ(history.clubCode("G4BBB"), QStringLiteral("HDARS")) << "the alternate name";
    // The trailing "and" keeps the name from matching, so the code written in the line is kept.
    EXPECT_EQ(history.clubCode("G4CCC"), QStringLiteral("NONE")) << "'and' only as a whole word";
    // With no third part the code becomes "None", spelled differently from the "NONE" that a line
    // can carry itself.
    EXPECT_EQ(history.clubCode("G4DDD"), QStringLiteral("None"));
    EXPECT_EQ(history.clubCode("G4EEE"), QStringLiteral("XYZ"));
    // A call with nothing after it teaches nothing and makes no entry.
    EXPECT_FALSE(history.hasCall("G4FFF"));
}

// The import adds to entries that exist and makes none, so EI1ABC is left out. At least two spaces
// must part the columns: the last line has single ones and does not replace EU-005 with EU-999.
TEST_F(ArchiverTest, IotaImportOnlyForKnownCalls)
{
    // Gives the call an entry first, without which its line would be skipped like the one for
    // EI1ABC.
    history.updatePrimaryField("Name", "Ann", "G4XYZ");
    writeFile(p.profile.supportFolder() + "/IOTA.TXT",
              "# list\ng4xyz    eu-005   Great Britain\nEI1ABC  EU-115  Ireland\nG4XYZ EU-999 single spaces\n");
    history.importIOTA();
    EXPECT_EQ(history.info("G4XYZ").value("InfoKindIOTA").toString(), QStringLiteral("EU-005"));
    EXPECT_FALSE(history.hasCall("EI1ABC"));
}

// A check is exactly two digits. Loading depends on this to tell a check from a field-day class
// stored in its place.
TEST(ExchangeDatabase, StringIsCheck)
{
    EXPECT_TRUE(ExchangeDatabase::stringIsCheck("72"));
    EXPECT_FALSE(ExchangeDatabase::stringIsCheck("7"));
    EXPECT_FALSE(ExchangeDatabase::stringIsCheck("2B"));
    EXPECT_FALSE(ExchangeDatabase::stringIsCheck("123"));
}

// Quotes, a backslash, an accented letter, control characters and nested values must survive
// loading and saving. Parsed objects are compared, not bytes, so the order of members and the
// spacing do not matter here.
TEST_F(ArchiverTest, SavedFileReadsBackExactly)
{
    // In a raw string the backslashes reach the JSON parser as they stand, so it is the parser
    // that turns the escapes into characters.
    const QByteArray original = R"({"W1AW": {"Name": "Hi \"Ram\" \\ \u00e9\u0001\t", "Info": {"InfoKindIOTA": "NA-001"},
                                    "Count": 3, "List": [1, "a", {"b": null}], "Flag": true, "Empty": {}}})";
    writeFile(historyPath(p), original);
    history.possiblyLoadDatabase();
    // A real change, so the save has something to write and W1AW is written from its changed
    // entry.
    history.updatePrimaryField("Grid", "FN31", "W1AW");
    ASSERT_TRUE(history.saveDatabase());
    const QJsonDocument saved = QJsonDocument::fromJson(readFile(historyPath(p)));
    QJsonObject expected = QJsonDocument::fromJson(original).object();
    // value() returns a copy, so the changed object has to be put back into the expected one.
    QJsonObject w1aw = expected.value("W1AW").toObject();
    w1aw.insert("Grid", "FN31");
    expected.insert("W1AW", w1aw);
    EXPECT_EQ(saved.object(), expected);
}

// The file a history writes, byte for byte, when it read a file with members of every kind:
// the members learning writes as strings and as other values, Info, members it does not know,
// an empty object, entries that are not objects, a check to repair. Each row starts from the
// same file; the bytes expected are what the history wrote when its entries were JSON values.
TEST_F(ArchiverTest, SavedFileIsWrittenByteForByteAsBefore)
{
    // Grid is a number, ITUZone is null and FieldDayClass is 7, although learning writes these as
    // strings. The escaped accents are read as letters, and the save writes them as plain UTF-8.
    const QByteArray file = R"({"W1AW": {"Shoe": "9", "Name": "Jos\u00e9 \"Pepe\"", "Grid": 42,
                                          "Info": {"InfoKindState": "CT", "InfoKindIOTA": "NA-001"},
                                          "CQZone": "5", "Empty": {}, "List": [1, "a", {"b": null}],
                                          "Flag": true, "\u00e9t\u00e9": "summer", "ITUZone": null},
                                 "K1ABC": "odd", "N0NUM": 17, "G4EMPTY": {},
                                 "W2FD": {"Check": "2B", "FieldDayClass": 7, "Name": "Field"},
                                 "DL1ABC": {"Check": "72", "Power": true, "Precedence": "A"}})";
    const QStringList calls{"W1AW", "K1ABC", "N0NUM", "G4EMPTY", "W2FD", "DL1ABC", "AA1NEW"};
    // Each row's change runs on the freshly loaded file, and the whole saved file is then
    // compared. Calls and members are sorted by character code, so "CQZone" comes before "Check"
    // and "ITUZone" before "Info". Lists stay on one line, while an empty object takes two.
    const struct {
        const char* what;
        std::function<void()> change;
        QByteArray expected;
    } rows[] = {
        {"as loaded, the check repaired; known values learnt again change nothing",
         [&] {
             history.update(received("W1AW", [](Exchange& r) {
                                r.setName("Jos\u00e9 \"Pepe\"");
                                r.setZone("5");
                            }),
                            rules);
             history.update(received("DL1ABC", [](Exchange& r) { r.setPrecedence("A"); }), rules);
             history.update(received("W2FD", [](Exchange& r) { r.setName("Field"); }), rules);
             // Loading moved "2B" over the 7 in FieldDayClass and wrote the file at once. Learning
             // the same values again adds nothing, so there is nothing left to save.
             EXPECT_FALSE(history.isDirty());
         },
         R"({
    "DL1ABC": {
        "Check": "72",
        "Power": true,
        "Precedence": "A"
    },
    "G4EMPTY": {
    },
    "K1ABC": "odd",
    "N0NUM": 17,
    "W1AW": {
        "CQZone": "5",
        "Empty": {
        },
        "Flag": true,
        "Grid": 42,
        "ITUZone": null,
        "Info": {
            "InfoKindIOTA": "NA-001",
            "InfoKindState": "CT"
        },
        "List": [1,"a",{"b":null}],
        "Name": "José \"Pepe\"",
        "Shoe": "9",
        "été": "summer"
    },
    "W2FD": {
        "FieldDayClass": "2B",
        "Name": "Field"
    }
}
)"},
        {"QSOs learnt over members of every kind",
         [&] {
             // The info now goes to the state member: "CT" becomes "NY", and the IOTA reference
             // beside it stays.
             scripted->kind = QStringLiteral("InfoKindState");
             history.update(received("W1AW", [](Exchange& r) {
                                r.setName("Jos\u00e9 \"Pepe\"");
                                r.setZone("14");
                                r.setGrid("FN31");
                                r.setPower("KW");
                                r.setCheck("59");
                                r.setInfo("NY");
                            }),
                            rules);
             // The stored power is the value true; learning puts the string "100" in its place.
             // The precedence is the same as before.
             history.update(received("DL1ABC", [](Exchange& r) {
                                r.setPower("100");
                                r.setPrecedence("A");
                            }),
                            rules);
             // A call the file does not have; being sorted, it comes first in the saved file.
             history.update(received("AA1NEW", [](Exchange& r) { r.setName("New"); }), rules);
         },
         R"({
    "AA1NEW": {
        "Name": "New"
    },
    "DL1ABC": {
        "Check": "72",
        "Power": "100",
        "Precedence": "A"
    },
    "G4EMPTY": {
    },
    "K1ABC": "odd",
    "N0NUM": 17,
    "W1AW": {
        "CQZone": "14",
        "Check": "59",
        "Empty": {
        },
        "Flag": true,
        "Grid": "FN31",
        "ITUZone": null,
        "Info": {
            "InfoKindIOTA": "NA-001",
            "InfoKindState": "NY"
        },
        "List": [1,"a",{"b":null}],
        "Name": "José \"Pepe\"",
        "Power": "KW",
        "Shoe": "9",
        "été": "summer"
    },
    "W2FD": {
        "FieldDayClass": "2B",
        "Name": "Field"
    }
}
)"},
        {"QSOs learnt over entries that are not objects or empty",
         [&] {
             // K1ABC holds a plain string, which gives way to an object with the learnt name. The
             // empty G4EMPTY gains its first member.
             history.update(received("K1ABC", [](Exchange& r) { r.setName("Al"); }), rules);
             history.update(received("G4EMPTY", [](Exchange& r) { r.setZone("14"); }), rules);
         },
         R"({
    "DL1ABC": {
        "Check": "72",
        "Power": true,
        "Precedence": "A"
    },
    "G4EMPTY": {
        "CQZone": "14"
    },
    "K1ABC": {
        "Name": "Al"
    },
    "N0NUM": 17,
    "W1AW": {
        "CQZone": "5",
        "Empty": {
        },
        "Flag": true,
        "Grid": 42,
        "ITUZone": null,
        "Info": {
            "InfoKindIOTA": "NA-001",
            "InfoKindState": "CT"
        },
        "List": [1,"a",{"b":null}],
        "Name": "José \"Pepe\"",
        "Shoe": "9",
        "été": "summer"
    },
    "W2FD": {
        "FieldDayClass": "2B",
        "Name": "Field"
    }
}
)"},
        {"members set one by one",
         [&] {
             // The setter takes any member name, even one that learning never writes, and a string
             // replaces the null zone. The name for W2FD is the one it already has. N0NUM was a
             // number and becomes an object holding just its Info.
             history.updatePrimaryField("Shoe", "10", "W1AW");
             history.updatePrimaryField("ITUZone", "8", "W1AW");
             history.updatePrimaryField("Name", "Field", "W2FD");
             history.updateInfoField("InfoKindIOTA", "EU-005", "N0NUM");
         },
         R"({
    "DL1ABC": {
        "Check": "72",
        "Power": true,
        "Precedence": "A"
    },
    "G4EMPTY": {
    },
    "K1ABC": "odd",
    "N0NUM": {
        "Info": {
            "InfoKindIOTA": "EU-005"
        }
    },
    "W1AW": {
        "CQZone": "5",
        "Empty": {
        },
        "Flag": true,
        "Grid": 42,
        "ITUZone": "8",
        "Info": {
            "InfoKindIOTA": "NA-001",
            "InfoKindState": "CT"
        },
        "List": [1,"a",{"b":null}],
        "Name": "José \"Pepe\"",
        "Shoe": "10",
        "été": "summer"
    },
    "W2FD": {
        "FieldDayClass": "2B",
        "Name": "Field"
    }
}
)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Written and loaded anew for each row, so that no row sees the changes of the one before.
        writeFile(historyPath(p), file);
        history.possiblyLoadDatabase();
        r.change();
        // The first row has nothing unsaved and must still get true here, so true does not mean
        // that a write took place.
        ASSERT_TRUE(history.saveIfDirty());
        const QByteArray saved = readFile(historyPath(p));
        EXPECT_EQ(saved, r.expected);
        // What the history answers is what it wrote.
        const QJsonObject written = QJsonDocument::fromJson(saved).object();
        // AA1NEW is in the file for one row only, so both answers of hasCall are tested. For an
        // entry that is not an object, hasCall is true while entry() and toObject() both give an
        // empty object.
        for (const QString& call : calls) {
            EXPECT_EQ(history.hasCall(call), written.contains(call)) << call.toStdString();
            EXPECT_EQ(history.entry(call), written.value(call).toObject()) << call.toStdString();
            EXPECT_EQ(history.name(call), written.value(call).toObject().value("Name").toString());
            EXPECT_EQ(history.info(call), written.value(call).toObject().value("Info").toObject());
        }
    }
}

// A settings store met for the first time that has the history switched off: nothing is learnt,
// without a change of the setting to say so.
TEST_F(ArchiverTest, ANewSettingsStoreWithTheHistoryOffIsFollowedAtOnce)
{
    // A second store inside the profile's folder; keys under [General] are read by their plain
    // names.
    const QString settings = p.profile.root() + "/other.conf";
    writeFile(settings, "[General]\nDoNotUseExchangeDatabase=true\n");
    // By now the history is loaded and in use under the first store. The new one has the setting
    // on from the start, so update has to look at it and cannot wait for a change.
    UserDefaults::useSettingsFile(settings);
    ExchangeArchiver& shared = ExchangeArchiver::sharedExchangeArchiver();
    shared.update(received("K1ABC", [](Exchange& r) { r.setName("Joe"); }), rules);
    EXPECT_FALSE(shared.hasCall("K1ABC"));
    // Now the setting does change, and the same QSO that was ignored before is learnt.
    UserDefaults::standard().setBool("DoNotUseExchangeDatabase", false);
    shared.update(received("K1ABC", [](Exchange& r) { r.setName("Joe"); }), rules);
    EXPECT_EQ(shared.name("K1ABC"), QStringLiteral("Joe"));
}
