/*
 * Checks how county adjacency text becomes neighbour lists, and how those lists become county
 * lines, meaning groups of counties that all touch one another. Handwritten texts try the parser
 * and the line building on small known cases, while the tests on the real file are skipped when it
 * cannot be read. Parser messages are caught through a Qt message handler into one list, and
 * status lines are read from the shared StatusLog after pending events have run. The missing-file
 * test needs to make the first use of sharedAdjacentCounties() in the process, because the file is
 * looked for only then.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QtGlobal>

#include "contest/regions/AdjacentCounties.h"
#include "contest/regions/RegionDataFile.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "platform/StatusLog.h"
#include "support/CountyCliqueFile.h"
#include "support/TestProfile.h"
#include <QCoreApplication>

namespace {
QStringList g_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}
// Diverts Qt messages for the length of a scope; the destructor puts the earlier handler back even
// when an ASSERT leaves the test early. Meanwhile messages are only stored, not passed on. The
// list outlives the capture and is emptied when the next one starts, so a nested capture would
// wipe the outer one's messages.
struct MessageCapture {
    QtMessageHandler previous;
    MessageCapture() : previous(qInstallMessageHandler(captureMessages)) { g_messages.clear(); }
    ~MessageCapture() { qInstallMessageHandler(previous); }
};

QString realFileText()
{
    QFile f(QStringLiteral(QL_SHARED_DATA_DIR "/county_adjacency.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return RegionDataFile::decode(f.readAll());
}

// The real adjacency, parsed once for the tests of this file.
const AdjacentCounties* realAdjacency()
{
    // The lambda runs on the first call only and even a null result is kept, so an absent file is
    // not tried again. The object is never deleted, so county pointers taken from it hold until
    // the process ends.
    static const AdjacentCounties* a = [] {
        const QString text = realFileText();
        return text.isEmpty() ? nullptr : new AdjacentCounties(CountyTableRegistry::standard(), text);
    }();
    return a;
}

// Declares the variable in the test's own scope, so it cannot be wrapped in a block. GTEST_SKIP
// returns from the enclosing function, so the macro belongs directly in a test body: in a helper,
// only the helper would return.
#define REQUIRE_REAL_FILE(a)                                                                                 \
    const AdjacentCounties* a = realAdjacency();                                                             \
    if (!a)                                                                                                  \
    GTEST_SKIP() << "needs " QL_SHARED_DATA_DIR "/county_adjacency.txt"

AdjacentCountyPtr countyOf(const AdjacentCounties& a, const QString& state, const QString& name)
{
    if (const auto* list = a.countiesOfState(state))
        for (const auto& c : *list)
            if (c->county == name)
                return c;
    return nullptr;
}

QStringList names(const QList<AdjacentCountyPtr>& list)
{
    QStringList out;
    for (const auto& c : list)
        out << c->county;
    return out;
}

// Makes lines comparable without regard to their order in the list. Order inside a line still
// counts: asking for Dallas is expected to give "Autauga/Dallas", not the county asked for first.
// A set hides repeats, so tests that care also check the size of the list.
QSet<QString> lineTexts(const QList<CountyLine>& lines)
{
    QSet<QString> out;
    for (const auto& l : lines)
        out.insert(names(l).join(QLatin1Char('/')));
    return out;
}
} // namespace

TEST(AdjacentCountyInfo, CountyTextIsNormalisedAndIdentityIsNameAndState)
{
    // The cases fix which endings go: " County", " Parish" and lower-case " city" are cut, while
    // "Carson City" and "Census Area" stay. Quotes and padding are dropped, and of "AK, extra"
    // only the part before the second comma makes the state.
    struct Case {
        const char16_t* text;
        const char16_t* county;
        const char16_t* state;
    } cases[] = {
        {u"\"Autauga County, AL\"", u"Autauga", u"AL"},
        {u"Richmond city, VA", u"Richmond", u"VA"},
        {u"Carson City, NV", u"Carson City", u"NV"},
        {u"Orleans Parish, LA", u"Orleans", u"LA"},
        {u"\"Adams      , IN\"", u"Adams", u"IN"},
        {u" Kusilvak Census Area, AK, extra", u"Kusilvak Census Area", u"AK"},
    };
    for (const Case& c : cases) {
        const AdjacentCountyInfo info(QString::fromUtf16(c.text), {});
        EXPECT_EQ(info.county, QString::fromUtf16(c.county));
        EXPECT_EQ(info.usState, QString::fromUtf16(c.state));
    }
    // Both texts shorten to "Baltimore" with state MD, so the city and the county are one value.
    // Equal values must also hash alike, or a hashed container could fail to find one by the
    // other.
    const AdjacentCountyInfo city(QStringLiteral("Baltimore city, MD"), {});
    const AdjacentCountyInfo county(QStringLiteral("Baltimore County, MD"), {});
    EXPECT_EQ(city, county);
    EXPECT_EQ(qHash(city), qHash(county));
    EXPECT_FALSE(city == AdjacentCountyInfo(QStringLiteral("Baltimore County, OH"), {}));
    EXPECT_EQ(AdjacentCountyInfo("Adams, IN", {}).compare(AdjacentCountyInfo("Adams, OH", {})), -1);
    EXPECT_EQ(AdjacentCountyInfo("Bath, VA", {}).compare(AdjacentCountyInfo("Adams, OH", {})), 1);
    EXPECT_FALSE(AdjacentCountyInfo("No comma here", {}).isValid());
}

TEST(AdjacentCountyInfo, CountyCodeFormats)
{
    auto record = [](const char* code) {
        auto r = std::make_shared<MultiplierInfo>();
        r->code = QString::fromLatin1(code);
        return MultiplierInfoPtr(r);
    };
    AdjacentCountyInfo both("Adams, WA", record("ADAM"));
    both.addInfoForRegionalParty(record("WAADA"));
    const AdjacentCountyInfo tableOnly("Autauga, AL", record("AUT"));
    AdjacentCountyInfo regionalOnly("Androscoggin, ME", {});
    regionalOnly.addInfoForRegionalParty(record("MEAND"));
    const AdjacentCountyInfo neither("Nowhere, AL", {});

    // Format 0 prefers the regional code without its two leading letters, so WAADA gives ADA and
    // MEAND gives AND; with no regional record it puts the state before the table's code, AL and
    // AUT making ALAUT. Format 1 turns that pair round to AUTAL, but gives just WA for the county
    // with both records. Format 2 is the table's code as it stands, and 7 is expected to act like
    // 2.
    struct Case {
        const AdjacentCountyInfo& county;
        int format;
        const char* code; // nullptr: none
    } cases[] = {
        {both, 0, "ADA"},           {both, 1, "WA"},         {both, 2, "ADAM"},     {both, 7, "ADAM"},
        {tableOnly, 0, "ALAUT"},    {tableOnly, 1, "AUTAL"}, {tableOnly, 2, "AUT"}, {regionalOnly, 0, "AND"},
        {regionalOnly, 2, nullptr}, {neither, 0, nullptr},   {neither, 1, nullptr}, {neither, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.county.county.toStdString() + " format " + std::to_string(c.format));
        const QString got = c.county.countyCode(c.format);
        if (c.code)
            EXPECT_EQ(got, QString::fromLatin1(c.code));
        else
            EXPECT_TRUE(got.isNull());
    }
    EXPECT_EQ(both.description(), QStringLiteral("Adams, WA [ADAM] (regional=WAADA)"));
    EXPECT_EQ(tableOnly.description(), QStringLiteral("Autauga, AL [AUT] (regional=nil)"));

    // The capture begins after the first regional records were added, so the single message
    // counted belongs to the second one given to the same county. The newer record replaces the
    // older.
    MessageCapture capture;
    both.addInfoForRegionalParty(record("WAADB"));
    EXPECT_EQ(both.regionalInfo->code, QStringLiteral("WAADB"));
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(g_messages.first().startsWith(QStringLiteral("WARNING: Adding regionalInfo=")));
}

TEST(AdjacentCounties, StateToCountyMapCoversTheFiftyStatesWithRegionalRecords)
{
    EXPECT_EQ(AdjacentCounties::stateToCountyMap().size(), 50);
    EXPECT_EQ(AdjacentCounties::countiesForState("DC"), nullptr);
    EXPECT_EQ(AdjacentCounties::countiesForState("PR"), nullptr);
    const auto* md = AdjacentCounties::countiesForState("MD");
    ASSERT_NE(md, nullptr);
    EXPECT_FALSE(md->isEmpty()) << "Maryland's table goes by the name of Maryland with DC";
    ASSERT_NE(AdjacentCounties::countiesForState("LA"), nullptr);
    EXPECT_FALSE(AdjacentCounties::countiesForState("LA")->isEmpty());

    // Washington counties carry both their table's record and the seventh-call-area record.
    const auto* wa = AdjacentCounties::countiesForState("WA");
    ASSERT_NE(wa, nullptr);
    AdjacentCountyPtr adams;
    for (const auto& c : *wa)
        if (c->county == QStringLiteral("Adams"))
            adams = c;
    ASSERT_TRUE(adams);
    ASSERT_TRUE(adams->info);
    ASSERT_TRUE(adams->regionalInfo);
    EXPECT_EQ(adams->countyCode(0), adams->regionalInfo->code.mid(2));
    EXPECT_EQ(adams->countyCode(2), adams->info->code);
    // New England names lose the state's name.
    const auto* me = AdjacentCounties::countiesForState("ME");
    ASSERT_NE(me, nullptr);
    bool found = false;
    for (const auto& c : *me)
        if (c->county == QStringLiteral("Androscoggin")) {
            found = true;
            EXPECT_EQ(c->countyCode(0), QStringLiteral("AND"));
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(&AdjacentCounties::stateToCountyMap(), &AdjacentCounties::stateToCountyMap());
}

TEST(AdjacentCounties, ParserFixtures)
{
    MessageCapture capture;
    QByteArray bytes;
    bytes += "\t\t\"Lea County, NM\"\t35025\n"; // continuation before any base county
    // The literal is split after \xF1 because a hex escape takes in every hex digit that follows,
    // and the "a" before " Ana" would become part of it. The row names Doña Ana as its own first
    // neighbour; the neighbour list expected below leaves it out.
    bytes += "\"Do\xF1"
             "a Ana County, NM\"\t35013\t\"Do\xF1"
             "a Ana County, NM\"\t35013\n";
    bytes += "\t\t\"Luna County, NM\"\t35029\n";
    bytes += "\t\t\"Otero County, NM\"\t35035\n";
    bytes += "\t\t\"El Paso County, TX\"\t48141\n";
    bytes += "\t\t\"Sierra County, NM\"\n"; // three fields is enough
    bytes += "\t\tshort\n";                 // no comma: skipped
    bytes += "\t\n";                        // too few fields: skipped
    bytes += "\r\n";
    bytes += "\"Sierra County, NM\"\t35051\t\"Do\xB1"
             "a Ana County, NM\"\t35013\n";
    bytes += "\"Luna County, NM\"\t35029\t\"Do\xF1"
             "a Ana County, NM\"\t35013\n";
    // Luna names Sierra, but Sierra's block names only Doña Ana. A link in one direction is not
    // enough for the two to share a line, which is why Doña Ana, Luna and Sierra together are not
    // expected.
    bytes += "\t\t\"Sierra County, NM\"\t35051\n";
    // As Latin-1 text, 0xB1 is "±": the parser reads it as "ñ".
    const QString text = RegionDataFile::decode(bytes);
    // Guards the fixture: decoding must leave the wrong character in the text, or the parser's own
    // correction would not be put to the test.
    ASSERT_TRUE(text.contains(QChar(0x00B1)));

    const AdjacentCounties a(CountyTableRegistry::standard(), text);
    EXPECT_TRUE(g_messages.contains(QStringLiteral("ERROR: curCounty should never be nil here")));

    const AdjacentCountyPtr donaAna = countyOf(a, "NM", QString::fromUtf16(u"Do\u00F1a Ana"));
    ASSERT_TRUE(donaAna);
    ASSERT_TRUE(donaAna->info) << "the table's record";
    EXPECT_EQ(names(a.neighbours(*donaAna)), QStringList({"Luna", "Otero", "El Paso", "Sierra"}));
    const AdjacentCountyPtr sierra = countyOf(a, "NM", "Sierra");
    ASSERT_TRUE(sierra);
    EXPECT_EQ(names(a.neighbours(*sierra)), QStringList({QString::fromUtf16(u"Do\u00F1a Ana")}));
    // Only base counties become keys: Doña Ana, Sierra and Luna. Otero and El Paso appear just as
    // neighbours, and Lea had no base to join.
    EXPECT_EQ(a.countyMap().size(), 3);
    // Neighbours are the table's own objects.
    EXPECT_EQ(a.neighbours(*sierra).first().get(), donaAna.get());

    // Within NM: Doña Ana with each neighbour (Luna, Otero and Sierra do not touch each other).
    EXPECT_EQ(
        lineTexts(a.adjacentCountiesToCounty(donaAna, {})),
        QSet<QString>({QString::fromUtf16(u"Do\u00F1a Ana/Luna"), QString::fromUtf16(u"Do\u00F1a Ana/Otero"),
                       QString::fromUtf16(u"Do\u00F1a Ana/Sierra")}));
    // The list names the states from which the other members may come, so {"TX"} leaves only El
    // Paso and shuts out the neighbours in NM. The county asked about need not be in a listed
    // state. An empty list, as above, means its own state.
    EXPECT_EQ(lineTexts(a.adjacentCountiesToCounty(donaAna, {"TX"})),
              QSet<QString>({QString::fromUtf16(u"Do\u00F1a Ana/El Paso")}));
    EXPECT_TRUE(a.adjacentCountiesToCounty(countyOf(a, "NM", "Lea"), {}).isEmpty());
}

TEST(AdjacentCounties, TouchingCountiesFormOneMultiCountyLine)
{
    // A, B, C meet at a point and are pairwise neighbours; D touches A only.
    const QString text = QStringLiteral("\"Autauga County, AL\"\t1\t\"Chilton County, AL\"\t2\n"
                                        "\t\t\"Elmore County, AL\"\t3\n"
                                        "\t\t\"Dallas County, AL\"\t4\n"
                                        "\"Chilton County, AL\"\t2\t\"Autauga County, AL\"\t1\n"
                                        "\t\t\"Elmore County, AL\"\t3\n"
                                        "\"Elmore County, AL\"\t3\t\"Chilton County, AL\"\t2\n"
                                        "\t\t\"Autauga County, AL\"\t1\n"
                                        "\"Dallas County, AL\"\t4\t\"Autauga County, AL\"\t1\n");
    const AdjacentCounties a(CountyTableRegistry::standard(), text);
    const auto autauga = countyOf(a, "AL", "Autauga");
    ASSERT_TRUE(autauga);
    const auto lines = a.adjacentCountiesToCounty(autauga, {"AL"});
    // Each set of Autauga's neighbours that also touch one another makes a line: three single
    // neighbours, plus Chilton with Elmore. Dallas touches neither of those, so it appears in a
    // pair only.
    EXPECT_EQ(lineTexts(lines), QSet<QString>({"Autauga/Chilton", "Autauga/Elmore", "Autauga/Dallas",
                                               "Autauga/Chilton/Elmore"}));
    // The three-county line can be reached by way of Chilton or of Elmore, so a repeat would show
    // here as a fifth entry that the set above hides.
    EXPECT_EQ(lines.size(), 4) << "no line twice";
    for (const auto& line : lines)
        EXPECT_TRUE(
            std::any_of(line.cbegin(), line.cend(), [&](const auto& c) { return c.get() == autauga.get(); }));

    // A county with one neighbour lies on one line.
    EXPECT_EQ(lineTexts(a.adjacentCountiesToCounty(countyOf(a, "AL", "Dallas"), {})),
              QSet<QString>({"Autauga/Dallas"}));

    // The combination steps on their own.
    const auto combos = AdjacentCounties::makeCombinations(QList<int>{1, 2, 3}, 2);
    EXPECT_EQ(combos, (QList<QList<int>>{{1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(AdjacentCounties::makeCombinations(QList<int>{1, 2}, 0), (QList<QList<int>>{{}}));
    // One step of the search: Autauga itself is left out of the results, and Chilton brings in
    // Elmore because the two touch each other and Autauga. Dallas does not touch Chilton and is
    // absent. Two counties give 2^2 - 1 = 3 non-empty sets.
    const auto viaChilton =
        a.generateCombinationsForCountyCandidate(countyOf(a, "AL", "Chilton"), {"AL"}, *autauga);
    EXPECT_EQ(lineTexts(viaChilton), QSet<QString>({"Chilton", "Elmore", "Chilton/Elmore"}));
}

TEST(AdjacentCounties, AGroupLargerThanTheLargestLineRefusesTheFile)
{
    struct Case {
        int counties;
        bool refused;
    };
    // The limit lies between 5 and 6 counties that all touch. The number of lines about doubles
    // with each further one: 18 would give 2^17 - 1 = 131071 lines for a single county.
    const Case cases[] = {{4, false}, {5, false}, {6, true}, {16, true}, {18, true}};
    for (const Case& c : cases) {
        TestProfile profile;
        StatusLog::shared().clear();
        const AdjacentCounties a(CountyTableRegistry::standard(), countyCliqueFileText(c.counties));
        QCoreApplication::processEvents();
        const QStringList status = StatusLog::shared().lines().filter(QStringLiteral("county_adjacency.txt"));
        const auto first = a.neighbours(AdjacentCountyInfo(QStringLiteral("C0 County, AL"), {}));
        // A refusal leaves the whole map empty, so neighbours() finds nothing, and a single status
        // line names the file and a county of the group.
        if (c.refused) {
            EXPECT_EQ(status.size(), 1) << c.counties;
            EXPECT_TRUE(status.value(0).contains(QStringLiteral("C0, AL"))) << status.value(0).toStdString();
            EXPECT_TRUE(a.countyMap().isEmpty()) << c.counties;
            EXPECT_TRUE(first.isEmpty()) << c.counties;
            continue;
        }
        EXPECT_TRUE(status.isEmpty()) << c.counties;
        ASSERT_EQ(first.size(), c.counties - 1);
        // Every non-empty set of the other counties makes a line with C0.
        const auto lines = a.adjacentCountiesToCounty(std::make_shared<const AdjacentCountyInfo>(
                                                          QStringLiteral("C0 County, AL"), MultiplierInfoPtr{}),
                                                      {"AL"});
        // With 4 counties that is 2^3 - 1 = 7 lines, and with 5 it is 2^4 - 1 = 15.
        EXPECT_EQ(lines.size(), (1 << (c.counties - 1)) - 1) << c.counties;
    }
}

TEST(AdjacentCounties, RealFileBasesAndNeighbours)
{
    REQUIRE_REAL_FILE(a);
    EXPECT_EQ(a->countyMap().size(), 3216);
    const auto autauga = countyOf(*a, "AL", "Autauga");
    ASSERT_TRUE(autauga);
    EXPECT_EQ(names(a->neighbours(*autauga)),
              QStringList({"Chilton", "Dallas", "Elmore", "Lowndes", "Montgomery"}));

    const auto oglala = a->neighbours(AdjacentCountyInfo("Oglala Lakota, SD", {}));
    EXPECT_EQ(oglala.size(), 8);
    EXPECT_TRUE(a->neighbours(AdjacentCountyInfo("Shannon, SD", {})).isEmpty());
    EXPECT_FALSE(a->neighbours(AdjacentCountyInfo("Carson City, NV", {})).isEmpty());
    EXPECT_FALSE(a->neighbours(AdjacentCountyInfo("Baltimore, MD", {})).isEmpty());
    // Baltimore city and Baltimore County are one key holding the neighbours of both.
    int baltimores = 0;
    for (auto it = a->countyMap().cbegin(); it != a->countyMap().cend(); ++it)
        if (it.key().usState == QStringLiteral("MD") &&
            it.key().county.startsWith(QStringLiteral("Baltimore")))
            ++baltimores;
    EXPECT_EQ(baltimores, 1);
    const QStringList baltimore = names(a->neighbours(AdjacentCountyInfo("Baltimore city, MD", {})));
    EXPECT_TRUE(baltimore.contains("Anne Arundel"));
    EXPECT_TRUE(baltimore.contains("Harford")) << "a neighbour of the county only";
    // Names padded in their table ("Adams      " in Indiana) match the file's.
    const auto adams = countyOf(*a, "IN", "Adams");
    ASSERT_TRUE(adams);
    // Confirms that the table's name is indeed padded; otherwise the match would not show that
    // trimming works.
    EXPECT_TRUE(adams->info->name.endsWith(QLatin1Char(' ')));
    EXPECT_FALSE(a->neighbours(*adams).isEmpty());
    // Doña Ana arrives with its "ñ" and matches the New Mexico table.
    const auto donaAna = countyOf(*a, "NM", QString::fromUtf16(u"Do\u00F1a Ana"));
    ASSERT_TRUE(donaAna);
    EXPECT_FALSE(a->neighbours(*donaAna).isEmpty());
    for (auto it = a->countyMap().cbegin(); it != a->countyMap().cend(); ++it)
        for (const auto& n : it.value())
            ASSERT_FALSE(*n == it.key()) << it.key().description().toStdString();
}

TEST(AdjacentCounties, RealFileCountyLines)
{
    REQUIRE_REAL_FILE(a);
    const auto autauga = countyOf(*a, "AL", "Autauga");
    ASSERT_TRUE(autauga);
    const auto lines = a->adjacentCountiesToCounty(autauga, {"AL"});
    // Five pairs and five threes. A three appears only where its two neighbours touch each other,
    // so Chilton with Dallas counts but Chilton with Lowndes does not.
    EXPECT_EQ(
        lineTexts(lines),
        QSet<QString>({"Autauga/Chilton", "Autauga/Dallas", "Autauga/Elmore", "Autauga/Lowndes",
                       "Autauga/Montgomery", "Autauga/Chilton/Dallas", "Autauga/Chilton/Elmore",
                       "Autauga/Dallas/Lowndes", "Autauga/Elmore/Montgomery", "Autauga/Lowndes/Montgomery"}));
    EXPECT_EQ(lines.size(), 10);

    // No out-of-list state in any line, whichever neighbour leads there.
    const QStringList states = {"AL", "GA"};
    // Every Alabama county is tried, because a neighbour in GA may itself border FL or TN, and
    // such a third state must not enter a line by way of it.
    for (const auto& county : *a->countiesOfState("AL"))
        for (const auto& line : a->adjacentCountiesToCounty(county, states))
            for (const auto& member : line)
                ASSERT_TRUE(states.contains(member->usState)) << county->description().toStdString();

    // A table county whose name differs from the file's has no lines.
    for (const auto& county : *a->countiesOfState("SD"))
        if (county->county.startsWith(QStringLiteral("Oglala Lakota ("))) {
            // The table spells this name with an added bracket, so it matches no key from the file
            // and yields nothing.
            EXPECT_TRUE(a->adjacentCountiesToCounty(county, {}).isEmpty());
        }
}

TEST(AdjacentCounties, MissingFileIsNamedOnceAndSingleCountiesStillServe)
{
    TestProfile profile; // empty resource and application folders
    // Profile and log must be set up before the shared object is first touched, since that call
    // looks for the file and reports it missing.
    StatusLog::shared().clear();
    AdjacentCounties& shared = AdjacentCounties::sharedAdjacentCounties();
    QCoreApplication::processEvents();
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.filter(QStringLiteral("county_adjacency.txt")).size(), 1)
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.first().contains(profile.resourceFolder()));
    EXPECT_TRUE(shared.countyMap().isEmpty());
    const auto* al = AdjacentCounties::countiesForState("AL");
    ASSERT_NE(al, nullptr);
    ASSERT_FALSE(al->isEmpty());
    EXPECT_TRUE(shared.adjacentCountiesToCounty(al->first(), {"AL"}).isEmpty());
    // Not read again in this run.
    AdjacentCounties::sharedAdjacentCounties();
    QCoreApplication::processEvents();
    // The log was not cleared in between, so a count of one shows that the second call reported
    // nothing.
    EXPECT_EQ(StatusLog::shared().lines().filter(QStringLiteral("county_adjacency.txt")).size(), 1);
}

// The adjacency lists counties from the county tables themselves: padded names come back
// trimmed, and the seventh-call-area record rides along with the state's own.
TEST(AdjacentCounties, ListsCountiesFromTheCountyTables)
{
    struct Case {
        const char* state;
        const char* listed;
        const char* code;
        bool regional;
    };
    const Case cases[] = {{"IN", "Jay, IN", "INJAY", false}, {"AZ", "Graham, AZ", "AZGHM", true}};
    for (const Case& c : cases) {
        const auto* counties = AdjacentCounties::countiesForState(QString::fromLatin1(c.state));
        ASSERT_NE(counties, nullptr) << c.state;
        // Name and state are compared joined by a comma, so leftover padding, as in "Jay  , IN",
        // would leave this null.
        AdjacentCountyPtr found;
        for (const auto& county : *counties)
            if (county->county + QStringLiteral(", ") + county->usState == QLatin1String(c.listed))
                found = county;
        ASSERT_TRUE(found) << c.listed;
        const MultiplierInfoPtr record = c.regional ? found->regionalInfo : found->info;
        ASSERT_TRUE(record) << c.listed;
        EXPECT_EQ(record->code, QLatin1String(c.code));
    }
}
