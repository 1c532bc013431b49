/*
 * Checks the Countries database from parsing to download: a country file becomes prefix and
 * exact-call tables for two lists, user aliases are laid over them, and lookups must stay right
 * while tables or aliases change under other threads. Most tests load the small kFixture; those
 * that need the real country file skip when it is absent. A TestProfile is created before the
 * Countries object whose aliases and downloaded file live in its folder. The download tests talk
 * to a scripted server on this machine. The merged lookup is compared with plainLookup(), which
 * asks the public tables one by one.
 */
#include "model/Callsigns.h"
#include "model/Countries.h"
#include "model/OblastSink.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/TestProfile.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <thread>
#include <vector>

namespace {
// A record is a heading of eight fields ended by colons (name, CQ zone, ITU zone, continent,
// latitude, longitude, time offset, main prefix) and a comma list ended by a semicolon. A star
// marks a country of the CQ list alone, = an exact call, and brackets after an entry override its
// zones, position or offset. Comment lines can name a region for the prefixes below them. Short
// has too few fields and Brokenland an unclosed bracket; XY and DUP1 stand in two countries to
// settle which one wins.
const char kFixture[] = R"(# ADIF 291
# RELEASE 2024.11.01
United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:
    K,W,N,AA,
# CT-MA-ME
    W1,=W1AW(5)[8];
Alpha Land: 14: 27: EU: 50.00: -10.00: -1.0: *AL:
    AL,=AL1ABC(15)[28];
European Russia:          16:  29:  EU:   53.65:   -41.37:    -3.0:  UA:
    R,UA,
# Some Oblast (SO)
    R1S,UA1S;
Ukraine: 16: 29: EU: 50: -30: -2.0: UR:
# Kyiv (KV)
    UR1K;
Xyland: 4: 27: NA: 1: 2: 3: XY:
    XY,XY1(4)[7]<10.5/20.25>~-3.5~,=DUP1;
Short: 1: 2: EU;
Brokenland: 1: 2: EU: 1: 2: 3: BR:
    BR,BR1(5;
Otherland: 5: 28: AS: 1: 2: 3: OT:
    XY,OT,=DUP1;
Hawaii: 31: 61: OC: 21.12: 157.48: 10.0: KH6:
    KH6;
Canada: 5: 9: NA: 44.35: 78.75: 5.0: VE:
# Ontario (ON)
    VE3;
# only a comment
;
)";

// Stands in for an oblast table: it keeps what the loader hands over, by prefix, and counts the
// calls that begin and end a load.
struct FakeSink : OblastSink {
    int resets = 0;
    int finishes = 0;
    void finishLoad() override { ++finishes; }
    QHash<QString, QString> codeForPrefix;
    QHash<QString, QString> areaForPrefix;
    QHash<QString, QString> nameForPrefix;
    void reset() override
    {
        ++resets;
        codeForPrefix.clear();
    }
    // A prefix handed over twice keeps the later values, since insert() overwrites.
    void addInfo(const MultiplierInfo& entry, const QString& name, const QString& code,
                 const QString& area) override
    {
        codeForPrefix.insert(entry.prefix, code);
        areaForPrefix.insert(entry.prefix, area);
        nameForPrefix.insert(entry.prefix, name);
    }
    // Finds the longest stored prefix by shortening the call from its end: UA1SAB, UA1SA, then
    // UA1S, which has a code. Gives an empty text if none matches.
    QString oblastForCall(const QString& call) const
    {
        for (qsizetype n = call.size(); n > 0; --n)
            if (codeForPrefix.contains(call.left(n)))
                return codeForPrefix.value(call.left(n));
        return {};
    }
};

// Returns the path so that writing a file can be nested in the call that loads it. A failed open
// is not reported here.
QString writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Turns a missing record into a text, so a failed lookup shows up as an unequal code instead of a
// null dereference.
QString code(const MultiplierInfoPtr& p)
{
    return p ? p->code : QStringLiteral("(none)");
}

// Runs the event loop until done() is true (bounded, so a broken test fails instead of hanging).
template <typename F> bool spinUntil(F done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Asks once more after the loop, so a condition met by the very last pass still counts when
    // the time is up.
    return done();
}
} // namespace

TEST(Countries, RealCountryFile)
{
    const QString path = TestProfile::sharedDataPath("cty.dat");
    if (path.isEmpty())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    TestProfile profile;
    Countries db;
    ASSERT_TRUE(db.loadDatabaseFromPath(path));
    EXPECT_EQ(db.countryInfoDict(kCqList)->size(), 346);
    EXPECT_EQ(db.countryInfoDict(kDxccList)->size(), 340);
    // An unknown list gives no value at all, which differs from a known list that is empty.
    EXPECT_FALSE(db.countryInfoDict(2).has_value());

    struct Row {
        const char* call;
        CountryListKind kind;
        const char* code;
    };
    // 70/N2QXZ, with a zero, is looked up by its second part and gives K, while 7O with the letter
    // O is a real prefix. 3D2AG/P is in the file as an exact call, so it matches before the stroke
    // is considered. The lower-case call shows that case does not matter for prefixes.
    const Row rows[] = {
        {"IT9ABC", 1, "IT9"},  {"IT9ABC", 0, "I"},      {"TA1AA", 1, "TA1"},     {"TA1AA", 0, "TA"},
        {"W6ABC", 1, "K"},     {"KH6/N2QXZ", 1, "KH6"}, {"N2QXZ/KH6", 1, "KH6"}, {"70/N2QXZ", 1, "K"},
        {"7O/N2QXZ", 1, "7O"}, {"3D2AG/P", 1, "3D2/r"}, {"F/N2QXZ", 0, "F"},     {"n2qxz/4", 1, "K"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(code(db.infoForCall(r.call, r.kind)), r.code) << r.call << " list " << r.kind;
    const auto w6 = db.infoForCall("W6ABC", kCqList);
    // Stops before the zones are read, since a failed lookup gives a null pointer.
    ASSERT_TRUE(w6);
    EXPECT_EQ(w6->cqZone, 3u);
    EXPECT_EQ(w6->ituZone, 6u);
    // The file carries its version as a marker shaped like an exact call; it must not be offered
    // or matched as a station.
    EXPECT_FALSE(db.isExactCall("VER20240323"));
    EXPECT_FALSE(db.exactMatchCallsArray().contains("VER20240323"));
    EXPECT_TRUE(db.isExactCall("3D2AG/P"));
    EXPECT_EQ(db.ctyVersion(), "20240323"); // from the version marker: the file has no release comment
    EXPECT_TRUE(db.isEurope("DL1ABC"));
    EXPECT_FALSE(db.isEurope(""));
    EXPECT_EQ(db.tables()->europeanUnionInfoForCountryCodeDict.size(), 41);
    EXPECT_TRUE(db.tables()->scandinavianInfoForCountryCodeDict.contains("OH0"));
}

TEST(Countries, CommentVariantFixture)
{
    TestProfile profile;
    FakeSink russian, ukrainian;
    Countries db;
    // The sinks are set before loading because they are filled while the file is read.
    db.setOblastSinks(&russian, &ukrainian);
    ASSERT_TRUE(db.loadDatabaseFromPath(writeText(profile.root() + "/cty.txt", kFixture)));
    const auto t = db.tables();

    // WAE-only record: in the CQ list only.
    const auto al = db.infoForCode("AL");
    ASSERT_TRUE(al);
    EXPECT_TRUE(al->isWaeCountry);
    // The file counts longitude positive to the west and the record positive to the east, so
    // -10.00 in the file becomes 10.0.
    EXPECT_DOUBLE_EQ(al->longitude, 10.0);
    EXPECT_FALSE(t->dxccInfoForCountryCodeDict.contains("AL"));
    EXPECT_TRUE(t->waeInfoForCountryPrefixDict.contains("AL"));
    // The entry's (15)[28] replace Alpha Land's zones 14 and 27 for this one call.
    const auto al1 = t->waeInfoForExactMatchCallDict.value("AL1ABC");
    ASSERT_TRUE(al1);
    EXPECT_EQ(al1->cqZone, 15u);
    EXPECT_EQ(al1->ituZone, 28u);
    EXPECT_EQ(db.infoForCall("AL1ABC", kCqList)->cqZone, 15u);
    EXPECT_FALSE(db.infoForCall("AL1ABC", kDxccList));

    // Overrides of one entry.
    const auto xy1 = t->dxccInfoForCountryPrefixDict.value("XY1");
    ASSERT_TRUE(xy1);
    // Of the overrides (4)[7]<10.5/20.25>~-3.5~, just the longitude changes its sign; latitude and
    // time offset are taken as written.
    EXPECT_EQ(xy1->cqZone, 4u);
    EXPECT_EQ(xy1->ituZone, 7u);
    EXPECT_DOUBLE_EQ(xy1->latitude, 10.5);
    EXPECT_DOUBLE_EQ(xy1->longitude, -20.25);
    EXPECT_DOUBLE_EQ(xy1->utOffset, -3.5);

    // First prefix wins, last exact call wins.
    EXPECT_EQ(code(db.infoForCall("XY2AB", kCqList)), "XY");
    // DUP1 is an exact call of both Xyland and the later Otherland, so OT answers. The prefix XY
    // is listed by the same two and stays with Xyland.
    EXPECT_EQ(code(db.infoForCall("DUP1", kCqList)), "OT");

    // Region lines, oblast tables.
    const auto ua = db.infoForCall("UA1SAB", kCqList);
    ASSERT_TRUE(ua);
    // The region comment is joined to the country's name as name and code, and the code alone goes
    // to the sink.
    EXPECT_EQ(ua->name, "European Russia: Some Oblast(SO)");
    EXPECT_EQ(russian.oblastForCall("UA1SAB"), "SO");
    EXPECT_EQ(russian.areaForPrefix.value("R1S"), "European Russia");
    EXPECT_EQ(russian.nameForPrefix.value("R1S"), "Some Oblast");
    EXPECT_FALSE(russian.codeForPrefix.contains("R")); // no region yet
    EXPECT_EQ(ukrainian.oblastForCall("UR1KAA"), "KV");
    EXPECT_EQ(russian.resets, 1);
    EXPECT_EQ(russian.finishes, 1);
    EXPECT_EQ(ukrainian.finishes, 1);

    // Header comments.
    EXPECT_EQ(t->adifCountryCodes.value("K"), 291);
    // The ADIF number is a note on the record that follows it and does not carry over to the next
    // country.
    EXPECT_FALSE(t->adifCountryCodes.contains("AL"));
    EXPECT_EQ(db.ctyVersion(), "2024.11.01");

    // Zone map: 27 is used in EU and NA, 28 in EU (override) and AS.
    EXPECT_EQ(t->continentForItuZoneDict.value(27), "IndefiniteContinent");
    EXPECT_EQ(t->continentForItuZoneDict.value(28), "IndefiniteContinent");
    // Two countries use zone 29, both in EU, so it keeps its continent; a zone becomes indefinite
    // when its continents differ.
    EXPECT_EQ(t->continentForItuZoneDict.value(29), "EU");
    // Zone 7 occurs just as the override on XY1, and takes the continent of Xyland.
    EXPECT_EQ(t->continentForItuZoneDict.value(7), "NA");

    // Broken records are skipped; the load goes on.
    EXPECT_FALSE(db.infoForCode("BR"));
    EXPECT_FALSE(db.infoForCode("Short"));
    EXPECT_TRUE(db.infoForCode("OT"));
    // Canada stands after both broken records, so finding it shows that reading picked up again.
    EXPECT_TRUE(db.infoForCode("VE"));

    // States and provinces.
    EXPECT_EQ(db.potentialUsStatesForCall("W1ABC"), (QStringList{"CT", "MA", "ME"}));
    // A state after the stroke settles the question by itself; without it K1ABC has no region
    // comment to go by and gives an empty list.
    EXPECT_EQ(db.potentialUsStatesForCall("K1ABC/NY"), (QStringList{"NY"}));
    EXPECT_TRUE(db.potentialUsStatesForCall("K1ABC").isEmpty());
    // Hawaii is a country of its own in the file, so it counts as the state HI in this list only
    // when the caller allows KH6.
    const QSet<QString> allowed{"KH6"};
    EXPECT_EQ(db.potentialUsStatesForCall("KH6ABC", &allowed), (QStringList{"HI"}));
    EXPECT_TRUE(db.potentialUsStatesForCall("KH6ABC").isEmpty());
    EXPECT_TRUE(db.callCouldBeInState("W1ABC", "MA"));
    EXPECT_FALSE(db.callCouldBeInState("W1ABC", "NY"));
    EXPECT_TRUE(db.callCouldBeInState("KH6ABC", "HI"));
    EXPECT_EQ(db.potentialCanadianProvincesForCall("VE3ABC"), (QStringList{"ON"}));
    EXPECT_TRUE(db.callCouldBeInProvince("VE3ABC", "ON"));
    EXPECT_FALSE(db.callCouldBeInProvince("W1ABC", "ON"));
    EXPECT_EQ(db.infoForCall("N2QXZ", 2), nullptr); // unknown list kind: aliases only
}

TEST(Countries, AliasesCatchCallsAndSurviveRestart)
{
    TestProfile profile;
    // loadDatabase() takes no path and reads this file name in the profile's support folder.
    const QString file = writeText(profile.supportFolder() + "/Countries.text", kFixture);
    {
        // The inner scope ends this database before the next one starts, so whatever the second
        // one knows has come from disk.
        Countries db;
        ASSERT_TRUE(db.loadDatabase());
        EXPECT_TRUE(db.addAlias("n2qxz", "OT"));
        // The file has no country with this code, so the alias is refused.
        EXPECT_FALSE(db.addAlias("N0NE", "NOPE"));
        // An alias works as a whole call and also as a prefix, which is why N2QXZA is caught.
        // KH6/N2QXZ is searched under KH6 and so is not affected.
        const std::pair<const char*, const char*> rows[] = {
            {"N2QXZ", "OT"}, {"N2QXZ/P", "OT"}, {"N2QXZ/QRP", "OT"}, {"N2QXZA", "OT"}, {"KH6/N2QXZ", "KH6"},
        };
        for (const auto& [call, c] : rows) {
            EXPECT_EQ(code(db.infoForCall(call, kCqList)), c) << call;
            EXPECT_EQ(code(db.infoForCall(call, kDxccList)), c) << call;
        }
        // The alias's record has the country's code but its own key as prefix, so it is not simply
        // the country's record.
        EXPECT_EQ(db.infoForAliasCallDict().value("N2QXZ")->prefix, "N2QXZ");
    }
    {
        Countries restarted;
        ASSERT_TRUE(restarted.loadDatabase());
        EXPECT_EQ(code(restarted.infoForCall("N2QXZ/P", kCqList)), "OT");
        restarted.removeAliases({"N2QXZ"});
        // Without the alias the file's prefix N answers again; the database opened next shows that
        // the removal was stored too.
        EXPECT_EQ(code(restarted.infoForCall("N2QXZ", kCqList)), "K");
    }
    Countries again;
    again.loadDatabase();
    EXPECT_TRUE(again.infoForAliasCallDict().isEmpty());

    // A corrupt alias file gives no aliases and no crash.
    writeText(profile.supportFolder() + "/countryAliasesV3", "\xa2garbage\x01\x02");
    Countries corrupt;
    EXPECT_TRUE(corrupt.loadDatabase());
    EXPECT_TRUE(corrupt.infoForAliasCallDict().isEmpty());
    EXPECT_EQ(code(corrupt.infoForCall("N2QXZ", kCqList)), "K");
    Q_UNUSED(file);
}

// The same call asked again right after a change, or of another database on the same thread,
// gets the answer of the tables as they are now, never the one given before.
TEST(Countries, RepeatedLookupsFollowChangesAndDatabases)
{
    TestProfile profile;
    const QString path = writeText(profile.root() + "/cty.txt", kFixture);
    Countries db;
    ASSERT_TRUE(db.loadDatabaseFromPath(path));
    for (CountryListKind kind : {kDxccList, kCqList}) {
        SCOPED_TRACE(int(kind));
        // Asked twice before the alias is added, so that an answer remembered from the first
        // lookup would be in use when the change comes.
        EXPECT_EQ(code(db.infoForCall("N2QXZ", kind)), "K");
        EXPECT_EQ(code(db.infoForCall("N2QXZ", kind)), "K");
        ASSERT_TRUE(db.addAlias("N2QXZ", "OT"));
        EXPECT_EQ(code(db.infoForCall("N2QXZ", kind)), "OT");
        db.removeAliases({"N2QXZ"});
        EXPECT_EQ(code(db.infoForCall("N2QXZ", kind)), "K");
        // Exact calls, and a prefix longer than its first two characters ("XY1" after "XY").
        EXPECT_EQ(code(db.infoForCall("W1AW", kind)), "K");
        // XY1 has an entry with its own zones, and it still belongs to the country with code XY.
        EXPECT_EQ(code(db.infoForCall("XY1ABC", kind)), "XY");
        EXPECT_EQ(code(db.infoForCall("xy1abc", kind)), "XY");
        EXPECT_EQ(code(db.infoForCall("VE3ABC", kind)), "VE");
        EXPECT_FALSE(db.infoForCall("QQ9Z", kind));

        // The second database knows the one prefix VE, under another code. Asking the two in turn
        // on one thread shows that an answer from one is not handed out for the other.
        Countries other;
        ASSERT_TRUE(other.loadDatabaseFromPath(
            writeText(profile.root() + "/other.txt", "Veland: 5: 9: NA: 44: 78: 5.0: VX:\n    VE;\n")));
        EXPECT_EQ(code(other.infoForCall("VE3ABC", kind)), "VX");
        EXPECT_EQ(code(db.infoForCall("VE3ABC", kind)), "VE");
        EXPECT_EQ(code(other.infoForCall("VE3ABC", kind)), "VX");
    }
}

TEST(Countries, WithoutCountryFileOnlyAliasesAnswer)
{
    TestProfile profile;
    {
        Countries db;
        // The file goes to the profile's root, not to its support folder, so the second database
        // below finds the stored alias but no country file.
        writeText(profile.root() + "/cty.txt", kFixture);
        db.loadDatabaseFromPath(profile.root() + "/cty.txt");
        ASSERT_TRUE(db.addAlias("AB9", "OT"));
    }
    Countries db;
    EXPECT_FALSE(db.loadDatabase());
    EXPECT_FALSE(db.hasCountryFile());
    // The alias AB9 is a prefix of the call and answers without any country file.
    EXPECT_EQ(code(db.infoForCall("AB9XYZ", kCqList)), "OT");
    EXPECT_FALSE(db.infoForCall("W1ABC", kCqList));
    // The list exists and is empty here, unlike an unknown list, which has no value.
    EXPECT_TRUE(db.countryInfoDict(kCqList)->isEmpty());
}

TEST(Countries, LookupsDuringReloadsSeeOldOrNewTables)
{
    TestProfile profile;
    const QString a = writeText(profile.root() + "/a.txt", kFixture);
    // The second file is made from the first by replacing pieces of text, so these must match
    // kFixture letter for letter; otherwise the two files would be alike and the test would prove
    // nothing.
    QByteArray other(kFixture);
    other.replace("XY,XY1(4)", "XY,XY9,XY1(4)").replace("Otherland: 5", "Otherland: 6");
    other.replace("    XY,OT,=DUP1;", "    XY1,OT;");
    const QString b = writeText(profile.root() + "/b.txt", other);
    Countries db;
    ASSERT_TRUE(db.loadDatabaseFromPath(a));
    // DUP1: OT in a, XY in b (exact call gone from Otherland); OT1 cq zone 5 in a, 6 in b.
    std::atomic<bool> stop{false};
    // Workers just count; the expectations are checked on the main thread after all of them have
    // ended.
    std::atomic<int> bad{0}, lookups{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            while (!stop) {
                // The two lookups may fall on different sides of a reload, so each is checked
                // against both files on its own.
                const auto dup = db.infoForCall("DUP1", kCqList);
                const auto ot = db.infoForCall("OT1ABC", kDxccList);
                if (!dup || !ot || (code(dup) != "OT" && code(dup) != "XY") ||
                    (ot->cqZone != 5 && ot->cqZone != 6))
                    ++bad;
                ++lookups;
            }
        });
    }
    // Begins with b, since a is already loaded, and alternates from there.
    for (int i = 0; i < 40; ++i)
        db.loadDatabaseFromPath(i % 2 ? a : b);
    // Must be set before the joins, as the workers loop until they see it.
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(lookups, 0);
}

// ---------------------------------------------------------------- download

namespace {
// A scripted HTTP peer on 127.0.0.1: answers every request with the next canned reply.
class ScriptedHttpServer : public QObject {
public:
    // Sent unchanged for each request until the test assigns another one.
    QByteArray reply;
    int requests = 0;
    ScriptedHttpServer()
    {
        // Port 0 lets the system pick a free port, which url() then reads back from the server.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request can arrive in several pieces, so they are collected until the
                    // blank line that ends the HTTP headers.
                    buffer[s] += s->readAll();
                    if (!buffer[s].contains("\r\n\r\n"))
                        return;
                    ++requests;
                    s->write(reply);
                    s->flush();
                    // Closes the connection after the pending bytes are written, in line with the
                    // "Connection: close" in the reply.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/cty/cty_wt_mod.dat").arg(server.serverPort());
    }
    // A negative length states the true size of the body. Another value makes the header claim a
    // different size, which is how the truncated and oversized replies are made.
    static QByteArray http(int status, const QByteArray& body, const QByteArray& type = "text/plain",
                           qint64 length = -1)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(length < 0 ? body.size() : length) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffer;
};

// Keeps "the callback ran" apart from "the download succeeded", so a callback that does not come
// is not mistaken for a refused download.
struct DownloadResult {
    bool finished = false;
    bool ok = false;
    QString message;
};

// Makes the asynchronous download look synchronous. The callback writes into the local result, and
// spinUntil() keeps this function, and so the result, in place while events are handled.
DownloadResult runDownload(Countries& db)
{
    DownloadResult r;
    db.download([&](bool ok, const QString& message) {
        r.finished = true;
        r.ok = ok;
        r.message = message;
    });
    spinUntil([&] { return r.finished; });
    return r;
}

bool statusHas(const QString& text)
{
    // Lets queued events run first, so that work posted to this thread can reach the log before it
    // is read.
    QCoreApplication::processEvents();
    for (const QString& line : StatusLog::shared().lines())
        if (line.contains(text))
            return true;
    return false;
}
} // namespace

TEST(CountriesDownload, GoodBodyReplacesFileAndTables)
{
    const QString cty = TestProfile::sharedDataPath("cty.dat");
    if (cty.isEmpty())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    TestProfile profile;
    // Starts from the small fixture, so the counts and version checked below can come only from
    // the downloaded file.
    const QString installed = writeText(profile.supportFolder() + "/Countries.text", kFixture);
    Countries db;
    ASSERT_TRUE(db.loadDatabase());
    ScriptedHttpServer server;
    UserDefaults::standard().setString(Countries::downloadURLKey(), server.url());
    // The real file has no release comment of its own; the one put in front gives the new version
    // something distinct to show.
    const QByteArray body = "# RELEASE 2099.01.02\r\n" + readAll(cty);
    server.reply = ScriptedHttpServer::http(200, body);
    int reloads = 0;
    // Connected after the first load, so it counts just the reload caused by the download.
    QObject::connect(&db, &Countries::databaseReloaded, [&] { ++reloads; });

    const DownloadResult r = runDownload(db);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(server.requests, 1);
    // The file on disk has to equal the body byte for byte, CR line ends included.
    EXPECT_EQ(readAll(installed), body);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(db.countryInfoDict(kCqList)->size(), 346);
    EXPECT_EQ(db.ctyVersion(), "2099.01.02");
    EXPECT_TRUE(statusHas("Downloaded and installed Countries database version 2099.01.02"));
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    // A restart loads the downloaded file.
    Countries restarted;
    ASSERT_TRUE(restarted.loadDatabase());
    EXPECT_EQ(restarted.ctyVersion(), "2099.01.02");
    EXPECT_EQ(code(restarted.infoForCall("IT9ABC", kDxccList)), "I");
}

TEST(CountriesDownload, BadRepliesKeepFileAndTables)
{
    TestProfile profile;
    const QString installed = writeText(profile.supportFolder() + "/Countries.text", kFixture);
    Countries db;
    // Lowers the least number of countries a download must hold, so that the four in the short
    // body below are enough while a body with one is still refused.
    db.setMinimumEntitiesForTesting(3);
    ASSERT_TRUE(db.loadDatabase());
    ScriptedHttpServer server;
    UserDefaults::standard().setString(Countries::downloadURLKey(), server.url());

    // Listening and then closing yields a port where nothing answers, so the connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/cty.dat").arg(closed.serverPort());
    closed.close();

    // Four countries that the fixture does not have, so a body installed by mistake would show at
    // once: OT1ABC would no longer be found.
    const QByteArray other =
        "Foo: 1: 2: EU: 1: 2: 3: FO:\n FO;\nBar: 1: 2: EU: 1: 2: 3: BA:\n BA;\n"
        "Baz: 1: 2: EU: 1: 2: 3: BZ:\n BZ;\n# RELEASE 2100.01.01\nQux: 1: 2: EU: 1: 2: 3: QX:\n QX;";
    struct Case {
        const char* what;
        QByteArray reply;
        QString url;
    };
    // Apart from the single country, each bad reply from the server carries the body that is
    // accepted further down, with one thing wrong. "truncated" claims 500 bytes more than it
    // sends, and the size cap is exceeded in the Content-Length header alone. The last two rows
    // leave the server out: one port refuses, and plain HTTP is not accepted for a host other than
    // this machine.
    const Case cases[] = {
        {"404", ScriptedHttpServer::http(404, other), {}},
        {"HTML page",
         ScriptedHttpServer::http(200, "<html><body>" + other + "</body></html>", "text/html"),
         {}},
        {"truncated", ScriptedHttpServer::http(200, other, "text/plain", other.size() + 500), {}},
        {"not UTF-8", ScriptedHttpServer::http(200, other + "\xff\xfe\xfd"), {}},
        {"too few entities", ScriptedHttpServer::http(200, "Foo: 1: 2: EU: 1: 2: 3: FO:\n FO;"), {}},
        {"over the size cap",
         ScriptedHttpServer::http(200, other, "text/plain", Countries::kMaxDownloadBytes + 1),
         {}},
        {"refused connection", {}, refusedUrl},
        {"plain http to another host", {}, QStringLiteral("http://example.com/cty/cty_wt_mod.dat")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.reply = c.reply;
        UserDefaults::standard().setString(Countries::downloadURLKey(),
                                           c.url.isEmpty() ? server.url() : c.url);
        // The alerts add up over the rows, so each row checks for exactly one more than before.
        const qsizetype errorsBefore = profile.alerts().errors.size();
        const DownloadResult r = runDownload(db);
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(readAll(installed), QByteArray(kFixture));
        EXPECT_EQ(db.ctyVersion(), "2024.11.01");
        EXPECT_EQ(code(db.infoForCall("OT1ABC", kCqList)), "OT");
        EXPECT_EQ(profile.alerts().errors.size(), errorsBefore + 1);
        EXPECT_FALSE(statusHas("Downloaded and installed"));
    }

    // The same server with a good reply installs it.
    server.reply = ScriptedHttpServer::http(200, other);
    UserDefaults::standard().setString(Countries::downloadURLKey(), server.url());
    const DownloadResult r = runDownload(db);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(readAll(installed), other);
    EXPECT_EQ(code(db.infoForCall("QX1", kCqList)), "QX");
    // The new file replaces the tables rather than adding to them, so the fixture's countries are
    // gone.
    EXPECT_FALSE(db.infoForCall("OT1ABC", kCqList));
    EXPECT_TRUE(statusHas("Downloaded and installed Countries database version 2100.01.01"));
}

namespace {
// The calls of the partial-call file, comments left out.
QStringList masterScpCalls(const QString& path)
{
    QStringList calls;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // Trimming also removes the CR of lines that end in CR LF.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            calls << line;
    }
    return calls;
}

// The lookup as the country file defines it, asked table by table and length by length: the
// reference the database's merged index must agree with.
MultiplierInfoPtr plainLookup(const Countries& db, const QString& call, CountryListKind kind)
{
    // An alias for the whole call comes first, then the exact calls: the CQ list asks its own
    // table before the shared one. These steps use the call as given, so a lower-case alias key
    // can match here.
    const auto t = db.tables();
    const auto aliases = db.infoForAliasCallDict();
    if (const auto a = aliases.value(call))
        return a;
    if (kind == kCqList)
        if (const auto w = t->waeInfoForExactMatchCallDict.value(call))
            return w;
    if (const auto d = t->dxccInfoForExactMatchCallDict.value(call))
        return d;
    const Callsigns::Parts parts = Callsigns::parseCall(call.toUpper());
    // A first part of "70" is passed over in favour of the second part, so 70/N2QXZ is searched as
    // N2QXZ.
    const QString& search = parts.first == QLatin1String("70") ? parts.second : parts.first;
    // Length counts before the kind of table: a longer prefix from the file beats a shorter alias,
    // and just at equal length does the alias win. With the alias DL1, DL1ABC stops at DL1 before
    // DL is tried.
    for (qsizetype len = search.size(); len >= 1; --len) {
        const QString key = search.left(len);
        if (const auto a = aliases.value(key))
            return a;
        if (kind == kCqList)
            if (const auto w = t->waeInfoForCountryPrefixDict.value(key))
                return w;
        if (const auto d = t->dxccInfoForCountryPrefixDict.value(key))
            return d;
    }
    return nullptr;
}
} // namespace

// The real country file loaded, and the calls of the public partial-call list (skipped when
// either file is not beside the project).
class CountriesOverMasterScp : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString cty = TestProfile::sharedDataPath("cty.dat");
        const QString scp = TestProfile::sharedDataPath("MASTER.SCP");
        // A skip or a failed ASSERT in SetUp() keeps the test body from running, so the tests can
        // rely on a loaded database and a filled list.
        if (cty.isEmpty() || scp.isEmpty())
            GTEST_SKIP() << "cty.dat or MASTER.SCP is not present beside the project";
        ASSERT_TRUE(db.loadDatabaseFromPath(cty));
        calls = masterScpCalls(scp);
        // Also guards the fixed positions, such as calls[49], that the tests read from the list.
        ASSERT_GT(calls.size(), 10000);
    }

    // Declared before the database so that the profile is set up first and is destroyed last.
    TestProfile profile;
    Countries db;
    QStringList calls;
};

// Every call of the public partial-call list, with and without portable designators and with
// user aliases (a call, a prefix longer than any of the file's, a lower-case key), resolves to
// the same record as the table-by-table lookup, on both lists, from several threads at once.
TEST_F(CountriesOverMasterScp, MergedLookupAgreesWithTheTablesOverMasterScp)
{
    // Forms the list may not hold, plus texts that are no calls at all, such as "/" and "0", for
    // which both lookups must still agree. The long VP2E call becomes useful once the alias
    // VP2EAAAAAA exists.
    const QStringList extra = {"KH6/" + calls[0], calls[1] + "/KH6", "70/" + calls[2], calls[3] + "/P",
                               "3D2AG/P", "n2qxz", "VP2EAAAAAAAA", "/", "0", "Q"};
    calls << extra;

    auto compareAll = [&](const char* stage) {
        int differing = 0;
        for (const QString& call : calls)
            for (CountryListKind kind : {kDxccList, kCqList}) {
                // Asked once (as a judging pass asks) and asked again: the same record.
                const MultiplierInfoPtr expected = plainLookup(db, call, kind);
                // The pointers are compared, so both lookups must give the very same record, not
                // just an equal one. The counter rises on a difference alone, and messages stop
                // after five while the count goes on.
                if ((db.infoForCallOnce(call, kind) != expected || db.infoForCall(call, kind) != expected) &&
                    ++differing <= 5)
                    ADD_FAILURE() << stage << ": " << call.toStdString() << " list " << kind;
            }
        EXPECT_EQ(differing, 0) << stage;
    };
    compareAll("file");

    ASSERT_TRUE(db.addAlias(calls[10], "VK"));
    ASSERT_TRUE(db.addAlias("VP2EAAAAAA", "K"));
    // Longer than the file's DL, so it takes over the calls beginning with DL1 until it is removed
    // below.
    ASSERT_TRUE(db.addAlias("DL1", "JA"));
    compareAll("aliases");

    // Readers on other threads see the new aliases, and agree, while the main thread waits.
    std::vector<std::thread> readers;
    std::atomic<int> mismatches{0};
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            // Each thread takes every fourth call from its own number on: thread 1 checks calls 1,
            // 5, 9 and so on, so together they cover the list once.
            for (qsizetype i = r; i < calls.size(); i += 4)
                if (db.infoForCall(calls[i], kCqList) != plainLookup(db, calls[i], kCqList))
                    ++mismatches;
        });
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    db.removeAliases({"DL1"});
    // With the alias gone the search runs on past DL1 and ends at the file's own prefix.
    EXPECT_EQ(db.infoForCall("DL1ABC", kCqList)->prefix, "DL");
}

namespace {
// Takes its own copy, so the caller's call stays as it is; the result serves as a second half of
// equal length.
QString reversed(QString text)
{
    std::reverse(text.begin(), text.end());
    return text;
}
} // namespace

// Every call of the public partial-call list in the forms operators log (portable prefixes
// before and after, call-area digits, designators the parse drops, three parts, lower case,
// letters outside ASCII), on both lists, resolves to the record of the table-by-table lookup;
// again with aliases for calls, prefixes, and keys outside ASCII or in lower case.
TEST_F(CountriesOverMasterScp, EveryFormOfEachMasterScpCallAgreesWithTheTables)
{

    struct Form {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        QString (*make)(const QString&);
        int every; // every call for the common forms, else one in so many
    };
    // Covers the ways a call is split: a digit, a place or a designator on either side, stray
    // strokes, and letters outside ASCII, where a change to upper case can lengthen the text. Rows
    // with 5 take one call in five to save time. The last two take one in 997, as parseCall() logs
    // a message for each call it cannot split.
    const Form forms[] = {
        {"as is", [](const QString& c) { return c; }, 1},
        {"lower case", [](const QString& c) { return c.toLower(); }, 1},
        {"/P", [](const QString& c) { return c + "/P"; }, 1},
        {"/4", [](const QString& c) { return c + "/4"; }, 1},
        {"lower /4", [](const QString& c) { return c.toLower() + "/4"; }, 5},
        {"/F", [](const QString& c) { return c + "/F"; }, 5},
        {"F/", [](const QString& c) { return "F/" + c; }, 5},
        {"KH6/", [](const QString& c) { return "KH6/" + c; }, 1},
        {"/KH6", [](const QString& c) { return c + "/KH6"; }, 5},
        {"/MM", [](const QString& c) { return c + "/MM"; }, 5},
        {"/QRP", [](const QString& c) { return c + "/QRP"; }, 5},
        {"/150", [](const QString& c) { return c + "/150"; }, 5},
        {"/VE", [](const QString& c) { return c + "/VE"; }, 5},
        {"70/", [](const QString& c) { return "70/" + c; }, 5},
        {"/70", [](const QString& c) { return c + "/70"; }, 5},
        {"DL/ /P", [](const QString& c) { return "DL/" + c + "/P"; }, 1},
        {"P/ /VP2E", [](const QString& c) { return "P/" + c + "/VP2E"; }, 5},
        {"W1/QRP/", [](const QString& c) { return "W1/QRP/" + c; }, 5},
        {"equal halves", [](const QString& c) { return c + "/" + reversed(c); }, 5},
        {"stroke after", [](const QString& c) { return c + "/"; }, 5},
        {"stroke before", [](const QString& c) { return "/" + c; }, 5},
        {"two strokes", [](const QString& c) { return c + "//P"; }, 5},
        {"Ä after", [](const QString& c) { return c + QString::fromUtf8("Ä"); }, 5},
        {"ß before", [](const QString& c) { return QString::fromUtf8("ß") + c; }, 5},
        {"lower /ä", [](const QString& c) { return c.toLower() + QString::fromUtf8("/ä"); }, 5},
        {"three unreadable parts", [](const QString& c) { return "DL1/" + c + "/W1X"; }, 997},
        {"four parts", [](const QString& c) { return "DL/" + c + "/4/P"; }, 997},
    };
    auto compareAll = [&](const char* stage, int stride) {
        for (const Form& form : forms) {
            int differing = 0;
            // The stride multiplies the form's own step: with 7, the common forms visit every
            // seventh call and the others every 35th or fewer.
            for (qsizetype i = 0; i < calls.size(); i += form.every * stride) {
                const QString call = form.make(calls[i]);
                for (CountryListKind kind : {kDxccList, kCqList}) {
                    const MultiplierInfoPtr expected = plainLookup(db, call, kind);
                    if ((db.infoForCall(call, kind) != expected || db.infoForCallOnce(call, kind) != expected) &&
                        ++differing <= 3)
                        ADD_FAILURE() << stage << ", " << form.name << ": " << call.toStdString() << " list "
                                      << kind;
                }
            }
            EXPECT_EQ(differing, 0) << stage << ", " << form.name;
        }
    };
    compareAll("file", 1);

    QHash<QString, MultiplierInfoPtr> aliases;
    const auto record = [&](const char* code) { return db.infoForCode(code); };
    // The positions 21, 28, 35, 42 and 49 are multiples of 7, so the second pass, which steps by
    // 7, does reach these calls.
    aliases.insert(calls[21], record("VK"));                     // a call
    aliases.insert(calls[28] + "/P", record("JA"));               // a call with its designator
    aliases.insert("DL1", record("JA"));                          // a prefix longer than the file's
    aliases.insert("VP2EAAAAAA", record("K"));                    // longer than any file prefix
    // Matches just the call typed in lower case as a whole, because the prefix search works on the
    // upper-case call.
    aliases.insert(calls[35].toLower(), record("G"));             // a lower-case key
    aliases.insert(QString::fromUtf8("ÄB"), record("OH"));        // keys outside ASCII
    // The sharp s becomes SS in upper case, so this key catches the form with ß in front of the
    // call.
    aliases.insert(QString::fromUtf8("SS") + calls[42], record("OH"));
    aliases.insert("KH6", record("F"));                           // the file's own prefix
    // Puts the whole set in place at once; the aliases point to the records of the file that is
    // still loaded.
    db.setInfoForAliasCallDict(aliases);
    compareAll("aliases", 7); // the aliased calls among them
    // In upper case the first part is ÄB1X, which shortens to the alias key ÄB.
    EXPECT_EQ(code(db.infoForCall(QString::fromUtf8("äb1x/P"), kCqList)), "OH");
    EXPECT_EQ(code(db.infoForCall(QString::fromUtf8("ß") + calls[42], kDxccList)), "OH");
    EXPECT_EQ(code(db.infoForCall(calls[35].toLower(), kDxccList)), "G");
    // At equal length the alias is asked before the file's tables, so it replaces the file's own
    // KH6.
    EXPECT_EQ(code(db.infoForCall("KH6/" + calls[49], kDxccList)), "F");
}

// The lookup generation moves whenever an answer may change (a load, any change of the
// aliases), stays while only lookups happen, and no two databases share one.
TEST(Countries, LookupGenerationMovesWithEveryChangeOfAnswers)
{
    TestProfile profile;
    const QString path = writeText(profile.root() + "/cty.txt", kFixture);
    Countries db, other;
    // Holds the generations met so far, of both databases, so that a number returning later is
    // noticed and not just one equal to the last.
    QSet<quint64> seen;
    quint64 last = db.lookupGeneration();
    // Run after each step that may change answers: the number must differ from the last one and
    // from all those recorded before it, and is then recorded itself.
    const auto moved = [&](const char* step) {
        const quint64 now = db.lookupGeneration();
        EXPECT_NE(now, last) << step;
        EXPECT_FALSE(seen.contains(now)) << step;
        seen.insert(now);
        last = now;
    };
    seen.insert(last);
    seen.insert(other.lookupGeneration());
    EXPECT_NE(db.lookupGeneration(), other.lookupGeneration());

    ASSERT_TRUE(db.loadDatabaseFromPath(path));
    moved("load");
    EXPECT_EQ(code(db.infoForCall("N2QXZ", kCqList)), "K");
    EXPECT_EQ(code(db.infoForCall("N2QXZ", kDxccList)), "K");
    EXPECT_EQ(db.lookupGeneration(), last) << "lookups";
    ASSERT_TRUE(db.addAlias("N2QXZ", "OT"));
    moved("alias added");
    EXPECT_EQ(code(db.infoForCall("N2QXZ", kCqList)), "OT");
    // A refused alias leaves the tables as they were, so the generation has to stay and answers
    // kept under it remain valid.
    EXPECT_FALSE(db.addAlias("N2QXZ", "NOPE"));
    EXPECT_EQ(db.lookupGeneration(), last) << "refused alias";
    db.removeAliases({"N2QXZ"});
    moved("alias removed");
    EXPECT_EQ(code(db.infoForCall("N2QXZ", kCqList)), "K");
    // Replaces the whole set with one prefix alias, so N2QXZ is now found under N2.
    db.setInfoForAliasCallDict({{"N2", db.infoForCode("VE")}});
    moved("aliases replaced");
    EXPECT_EQ(code(db.infoForCall("N2QXZ", kCqList)), "VE");
    // The generation moves even though the file is the same; the load counts as the change,
    // whatever it brings.
    ASSERT_TRUE(db.loadDatabaseFromPath(path));
    moved("same file again");
    // A load that fails still moves the number, so a failed load must not be treated as "nothing
    // changed".
    EXPECT_FALSE(db.loadDatabaseFromPath(QString()));
    moved("no file");
    ASSERT_TRUE(other.loadDatabaseFromPath(path));
    EXPECT_FALSE(seen.contains(other.lookupGeneration())) << "another database";
}

// Readers on other threads, while the main thread changes the aliases over and over, get
// either the file's record or the alias's for each form of the call, never anything else.
TEST(Countries, LookupsDuringAliasChangesSeeOldOrNewAliases)
{
    TestProfile profile;
    Countries db;
    ASSERT_TRUE(db.loadDatabaseFromPath(writeText(profile.root() + "/cty.txt", kFixture)));
    // Built before the readers start, from records of the loaded file: OT for the call and VE for
    // the prefix XY1.
    const QHash<QString, MultiplierInfoPtr> with{{"N2QXZ", db.infoForCode("OT")}, {"XY1", db.infoForCode("VE")}};
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, lookups{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            // Two readers ask the one list and two the other.
            const CountryListKind kind = r % 2 ? kCqList : kDxccList;
            while (!stop) {
                for (const char* call : {"N2QXZ", "n2qxz/P", "KH6/N2QXZ"}) {
                    const QString c = code(db.infoForCall(call, kind));
                    // The file gives K for N2QXZ and the alias gives OT. KH6 is allowed just for
                    // the form beginning with K, which is KH6/N2QXZ; for the other two it would be
                    // a wrong answer.
                    if (c != "OT" && c != "K" && !(c == "KH6" && call[0] == 'K'))
                        ++bad;
                }
                const QString xy = code(db.infoForCall("XY1ABC", kind));
                // XY is the file's answer and VE the alias's.
                if (xy != "XY" && xy != "VE")
                    ++bad;
                ++lookups;
            }
        });
    }
    // Changes go on until the readers have looked up a good many times across them.
    for (int i = 0; i < 200 || lookups < 2000; ++i)
        db.setInfoForAliasCallDict(i % 2 ? QHash<QString, MultiplierInfoPtr>() : with);
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
    // With the readers gone there is one right answer for each state, so both are checked once
    // more in turn.
    db.setInfoForAliasCallDict(with);
    EXPECT_EQ(code(db.infoForCall("N2QXZ/P", kCqList)), "OT");
    db.setInfoForAliasCallDict({});
    EXPECT_EQ(code(db.infoForCall("N2QXZ/P", kCqList)), "K");
}
