/*
 * Loads call databases from small or real files and checks the resulting sets, what survives a
 * failed load or download, and what other threads see during a reload. Partials keeps one shared
 * instance, so the fixture resets it around each test, and a test puts its file on disk before the
 * first instance() call, which loads it. Results are then read through the static accessors. The
 * download tests build on the same fixture and point the download address at a local server with
 * queued replies.
 */
#include "entry/Partials.h"

#include <gtest/gtest.h>

#include <atomic>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "entry/PartialCheck.h"
#include "model/Countries.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestProfile.h"

namespace {

// A file that cannot be opened reads as empty, so comparing the result with non-empty bytes also
// proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so a second write to the same path replaces the file instead of adding to
// it. The QFile destructor closes the file before the caller goes on to load it.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class PartialsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops what an earlier test loaded; otherwise the next instance() call would answer with
        // that test's sets.
        Partials::resetForTesting();
        Partials::setCountriesForTesting(&m_noCountries);
    }
    void TearDown() override
    {
        Partials::resetForTesting();
        // The two Countries members die with the fixture right after this, so the pointer set in
        // SetUp or installRealFiles must not stay behind.
        Partials::setCountriesForTesting(nullptr);
    }
    QString localCopy() const { return m_profile.supportFolder() + "/" + Partials::databaseFileName(); }
    // ASSERT_TRUE can only be used in a function returning void, hence no result here.
    void install(const QByteArray& bytes) { ASSERT_TRUE(writeAll(localCopy(), bytes)); }
    // The real master file and country file, copied into the profile.
    bool installRealFiles()
    {
        const QString master = TestProfile::sharedDataPath("MASTER.SCP");
        const QString cty = TestProfile::sharedDataPath("cty.dat");
        if (master.isEmpty() || cty.isEmpty())
            return false;
        const QString ctyCopy = m_profile.root() + "/cty.dat";
        // QFile::copy does not overwrite, so this has to run before anything else writes a file at
        // localCopy().
        if (!QFile::copy(master, localCopy()) || !QFile::copy(cty, ctyCopy))
            return false;
        if (!m_countries.loadDatabaseFromPath(ctyCopy))
            return false;
        // Replaces the empty countries from SetUp. It has to happen before the test first calls
        // instance(), so that the load has records to split the calls by.
        Partials::setCountriesForTesting(&m_countries);
        return true;
    }

    TestProfile m_profile;
    Countries m_noCountries; // never loaded: no call has a country record
    Countries m_countries;
};

TEST_F(PartialsTest, LoadsTheRealMasterFileAndSplitsItByCountry)
{
    if (!installRealFiles())
        GTEST_SKIP() << "MASTER.SCP or cty.dat is not in the shared data folder";
    Partials& p = Partials::instance();
    EXPECT_EQ(p.releaseDate(), "2022.06.03.00");
    const auto scp = Partials::scpCallsSet();
    ASSERT_TRUE(scp);
    // The expected set is worked out here by a separate, simpler reading of the same file:
    // "W1AW\r" trims to "W1AW", and blank, "#" and "VER" lines are left out.
    QSet<QString> expected;
    const QList<QByteArray> lines = readAll(localCopy()).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("VER"))
            expected.insert(QString::fromLatin1(line));
    }
    // Checked before the next loop adds more calls, so the number belongs to the master file
    // alone.
    EXPECT_EQ(expected.size(), 46131);
    // The full set also takes in the calls that the country file lists as exact matches. Calls
    // found in both files count once, since both sides are sets.
    for (const QString& c : m_countries.exactMatchCallsArray())
        expected.insert(c);
    EXPECT_EQ(scp->asSet(), expected);
    EXPECT_TRUE(scp->hasSearchText());
    for (const QString& c : *scp)
        ASSERT_FALSE(c.contains('\r') || c.startsWith('#') || c.startsWith("VER")) << c.toStdString();

    struct Case {
        const char* call;
        bool us, usCa, ss, dx;
    };
    // The two calls show that the sets overlap: KH6AP is in the ss set and the dx set at once but
    // not in the US one, so dx is not simply everything outside ss.
    const Case cases[] = {{"K1AR", true, true, true, false}, {"KH6AP", false, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(scp->contains(c.call));
        EXPECT_EQ(Partials::usCallsSet()->contains(c.call), c.us);
        EXPECT_EQ(Partials::usAndCanadaCallsSet()->contains(c.call), c.usCa);
        EXPECT_EQ(Partials::ssCallsSet()->contains(c.call), c.ss);
        EXPECT_EQ(Partials::dxCallsSet()->contains(c.call), c.dx);
    }
    EXPECT_TRUE(Partials::iaruCallsArray()->contains("4L0HQ"));
    EXPECT_TRUE(Partials::naCallsArray()->contains("K1AR"));
    EXPECT_FALSE(Partials::euCallsArray()->contains("K1AR"));
}

TEST_F(PartialsTest, GrammarOfTheFile)
{
    // These two sit on either side of the length limit: 16 characters are kept, 17 are discarded.
    const QByteArray sixteen = "AB1CDEFGHIJKLMNO";    // 16 characters
    const QByteArray seventeen = "AB1CDEFGHIJKLMNOP"; // 17
    // Mixes CRLF and LF ends, leading and trailing blanks, a tab, a version line, a comment and an
    // empty line. Only the trimmed calls may come out of it.
    install("# Release 2020.01.01.00\r\n"
            "  W1AW \r\n"
            "\tK1ZZ\r\n"
            "VER20200101\n"
            "# a comment\n"
            "\n"
            "#Release\n" +
            sixteen + "\n" + seventeen + "\nDL1ABC\r\nBAD1X\r\n");
    ASSERT_TRUE(
        writeAll(m_profile.supportFolder() + "/" + Partials::exclusionFileName(), "BAD1X\r\nDL9ZZ\r\n"));
    Partials& p = Partials::instance();
    const auto scp = Partials::scpCallsSet();
    ASSERT_TRUE(scp);
    // BAD1X is missing because the exclusion file names it. DL9ZZ is excluded too but is not in
    // the database, which does no harm.
    EXPECT_EQ(*scp, (CallSet{"W1AW", "K1ZZ", QString::fromLatin1(sixteen), "DL1ABC"}));
    // the short "#Release" line wins as the later one and yields the empty text without failing
    EXPECT_EQ(p.releaseDate(), "");

    PartialFileContents contents;
    // A later comment without the release word leaves the release text alone. The overlong call is
    // reported in discarded while the parse still succeeds, and the last line counts although no
    // line end follows it.
    ASSERT_TRUE(
        Partials::parseFile("# Release 2021.02.03.00\n# no release word\nW1AW\n" + seventeen, {}, &contents));
    EXPECT_EQ(contents.release, "2021.02.03.00");
    EXPECT_EQ(contents.discarded, QStringList{QString::fromLatin1(seventeen)});
}

TEST_F(PartialsTest, ExclusionsWithEitherLineEndAreAbsentFromEverySet)
{
    for (const QByteArray& exclusions : {QByteArray("W1AW\nK1ZZ\n"), QByteArray("W1AW\r\nK1ZZ\r\n")}) {
        SCOPED_TRACE(exclusions.toStdString());
        // Without this the second round would still see the sets loaded in the first, and the CRLF
        // exclusions would go untested.
        Partials::resetForTesting();
        install("W1AW\nK1ZZ\nN1MM\n");
        ASSERT_TRUE(writeAll(m_profile.supportFolder() + "/" + Partials::exclusionFileName(), exclusions));
        Partials::instance();
        EXPECT_EQ(*Partials::scpCallsSet(), CallSet{"N1MM"});
        EXPECT_EQ(*Partials::dxCallsSet(), CallSet{"N1MM"});
    }
}

TEST_F(PartialsTest, CallWithoutCountryRecordIsOnlyInTheFullAndDxSets)
{
    install("ZZ9ZZ\n");
    Partials::instance();
    EXPECT_EQ(*Partials::scpCallsSet(), CallSet{"ZZ9ZZ"});
    EXPECT_EQ(*Partials::dxCallsSet(), CallSet{"ZZ9ZZ"});
    for (const auto& s : {Partials::usCallsSet(), Partials::canadaCallsSet(), Partials::usAndCanadaCallsSet(),
                          Partials::ssCallsSet(), Partials::waeCallsSet()})
        EXPECT_TRUE(s->isEmpty());
    // The area arrays and the sets above are dereferenced here, so after a load they must exist
    // even when they hold nothing.
    for (const auto& a : {Partials::afCallsArray(), Partials::asCallsArray(), Partials::euCallsArray(),
                          Partials::naCallsArray(), Partials::ocCallsArray(), Partials::saCallsArray(),
                          Partials::iaruCallsArray()})
        EXPECT_TRUE(a->isEmpty());
}

TEST_F(PartialsTest, SwitchedOffDatabaseAnswersNoneButKeepsItsSets)
{
    install("# Release 1\nW1AW\n");
    // Nothing has asked for the database yet, so it is loaded while switched off. Only
    // sharedPartials() answers null then; the set accessors go on working.
    UserDefaults::standard().setBool("DoNotUseSCPDatabase", true);
    EXPECT_EQ(Partials::sharedPartials(), nullptr);
    ASSERT_TRUE(Partials::scpCallsSet());
    EXPECT_TRUE(Partials::scpCallsSet()->contains("W1AW"));
    UserDefaults::standard().setBool("DoNotUseSCPDatabase", false);
    EXPECT_EQ(Partials::sharedPartials(), &Partials::instance());
}

TEST_F(PartialsTest, SecondInstanceIsTheSharedOneAndDoesNotReload)
{
    install("# Release 2020.01.01.00\nW1AW\n");
    Partials* first = &Partials::instance();
    // The new file stays unread: instance() loads once, and only an explicit loadDatabase() would
    // read the disk again.
    install("# Release 2099.01.01.00\nK1ZZ\n");
    EXPECT_EQ(&Partials::instance(), first);
    EXPECT_EQ(first->releaseDate(), "2020.01.01.00");
    EXPECT_EQ(*Partials::scpCallsSet(), CallSet{"W1AW"});
}

TEST_F(PartialsTest, NoDatabaseLeavesTheSetsAbsentSilently)
{
    // A missing file is an ordinary state: the load returns false and the sets stay null, but no
    // alert is raised, unlike for a damaged file.
    EXPECT_FALSE(Partials::instance().loadDatabase());
    EXPECT_FALSE(Partials::scpCallsSet());
    EXPECT_TRUE(m_profile.alerts().errors.isEmpty());
}

TEST_F(PartialsTest, LocalFileWithNonAsciiByteKeepsThePreviousSets)
{
    install("# Release A\nW1AW\n");
    Partials& p = Partials::instance();
    // One byte outside ASCII rejects the whole file, so neither the valid K1ZZ nor release B may
    // get through.
    install("# Release B\nK1ZZ\nDL\xc3\xa9X\n");
    EXPECT_FALSE(p.loadDatabase());
    EXPECT_EQ(m_profile.alerts().errors.size(), 1);
    EXPECT_EQ(p.releaseDate(), "A");
    EXPECT_EQ(*Partials::scpCallsSet(), CallSet{"W1AW"});
}

TEST_F(PartialsTest, ReloadingWhileReadersMatchNeverShowsAHalfBuiltSet)
{
    QByteArray body;
    for (int i = 0; i < 500; ++i)
        body += "W" + QByteArray::number(i) + "AA\n";
    install(body);
    Partials& p = Partials::instance();
    std::atomic<bool> stop{false};
    // The threads only count failures; the count is judged once, after the joins.
    std::atomic<int> bad{0};
    auto reader = [&] {
        while (!stop) {
            // One group is taken and used for the whole round, so scp and dx come from the same
            // load even if a reload finishes in between.
            const auto group = Partials::group();
            if (!group || group->scp->size() != 500 || group->dx->size() != 500)
                ++bad;
            int n = 0;
            for (const QString& c : *group->scp)
                n += c.startsWith('W');
            if (n != 500)
                ++bad;
        }
    };
    // A check's matching, over the set it took when queued.
    auto matcher = [&] {
        while (!stop) {
            PartialCheckSnapshot s;
            // W0AA, W10AA and so on up to W490AA contain this text, 50 calls in all, and the test
            // expects them to fill every place of the list.
            s.call = QStringLiteral("0AA");
            s.database = Partials::scpCallsSet();
            const QList<FuzzyMatch> list = PartialCheck::containsMatches(s);
            if (list.size() != PartialCheck::kPlaces || !list.first().call.endsWith(QStringLiteral("0AA")))
                ++bad;
        }
    };
    std::thread a(reader), b(reader), c(matcher);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(p.loadDatabase());
    // The threads loop until they see this flag, so it must be set before the joins or these would
    // never return.
    stop = true;
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(bad.load(), 0);
}

// ---------------------------------------------------------------- download

class PartialsDownloadTest : public PartialsTest {
protected:
    void SetUp() override
    {
        // The test framework calls only the most derived SetUp, so the reset in the base class has
        // to be called by hand.
        PartialsTest::SetUp();
        UserDefaults::standard().setString(Partials::downloadURLKey(),
                                           m_server.url("/MASTER.SCP").toString());
    }
    // Runs a download to its end.
    std::pair<bool, QString> runDownload()
    {
        bool finished = false, ok = false;
        QString message;
        Partials::instance().download([&](bool o, const QString& m) {
            finished = true;
            ok = o;
            message = m;
        });
        // qWaitFor keeps processing events while it waits, so the transfer and its callback can
        // proceed on this thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
        return {ok, message};
    }
    LoopbackHttpServer m_server;
};

TEST_F(PartialsDownloadTest, GoodReplyReplacesTheCopyKeepsABackupAndReloads)
{
    const QString master = TestProfile::sharedDataPath("MASTER.SCP");
    if (master.isEmpty())
        GTEST_SKIP() << "MASTER.SCP is not in the shared data folder";
    const QByteArray old = "# Release OLD.00\nW1AW\n";
    install(old);
    ASSERT_EQ(Partials::instance().releaseDate(), "OLD.00");
    const QByteArray real = readAll(master);
    m_server.enqueue(200, real);
    const auto [ok, message] = runDownload();
    ASSERT_TRUE(ok) << message.toStdString();
    EXPECT_EQ(readAll(localCopy()), real);
    // The backup holds the file that was replaced, byte for byte.
    EXPECT_EQ(readAll(m_profile.supportFolder() + "/" + Partials::backupFileName()), old);
    EXPECT_EQ(Partials::instance().releaseDate(), "2022.06.03.00");
    EXPECT_TRUE(Partials::scpCallsSet()->contains("K1AR"));
    // The log line may arrive only after the callback, so events are processed for up to two
    // seconds until it shows.
    ASSERT_TRUE(QTest::qWaitFor([] { return !StatusLog::shared().lines().isEmpty(); }, 2000));
    EXPECT_TRUE(StatusLog::shared().text().contains(
        "Downloaded and installed Super Check Partial database version 2022.06.03.00"));
}

TEST_F(PartialsDownloadTest, BadRepliesChangeNothing)
{
    // 1200 calls are enough to pass the size check, so the replies built on this body fail for
    // their own reason. The 999 calls below are refused for being too few.
    QByteArray many;
    for (int i = 0; i < 1200; ++i)
        many += "K" + QByteArray::number(i) + "XYZ\n";
    QByteArray few;
    for (int i = 0; i < 999; ++i)
        few += "K" + QByteArray::number(i) + "XYZ\n";
    struct Case {
        const char* name;
        LoopbackHttpServer::Response response;
    };
    LoopbackHttpServer::Response cut;
    cut.body = many;
    cut.closeAfterBodyBytes = many.size() / 2;
    const Case cases[] = {
        {"status 500", {500, "Internal Server Error", {}, many, -1}},
        {"non-ASCII byte", {200, "OK", {}, many + "DL\xc3\xa9X\n", -1}},
        {"empty body", {200, "OK", {}, QByteArray(), -1}},
        {"999 calls", {200, "OK", {}, few, -1}},
        {"cut mid-body", cut},
    };
    const QByteArray old = "# Release OLD.00\nW1AW\n";
    install(old);
    Partials& p = Partials::instance();
    // The group itself is kept for comparison: after a refused reply the same object must still be
    // in use, not a rebuilt one with equal contents.
    const auto before = Partials::group();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int alertsBefore = int(m_profile.alerts().errors.size());
        m_server.enqueue(c.response);
        const auto [ok, message] = runDownload();
        EXPECT_FALSE(ok);
        // Each refused reply raises exactly one alert.
        EXPECT_EQ(m_profile.alerts().errors.size(), alertsBefore + 1);
        EXPECT_EQ(readAll(localCopy()), old);
        EXPECT_EQ(p.releaseDate(), "OLD.00");
        EXPECT_EQ(Partials::group(), before);
    }
}

TEST_F(PartialsDownloadTest, PlainHttpToAnotherHostIsRefused)
{
    install("# Release OLD.00\nW1AW\n");
    // The .invalid domain is reserved and never resolves, so no real host is contacted even if the
    // refusal should stop working.
    UserDefaults::standard().setString(Partials::downloadURLKey(), "http://example.invalid/MASTER.SCP");
    const auto [ok, message] = runDownload();
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_server.requests().size(), 0);
    EXPECT_EQ(Partials::instance().releaseDate(), "OLD.00");
}

} // namespace
