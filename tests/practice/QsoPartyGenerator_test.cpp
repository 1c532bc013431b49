// The QSO-party generator over the real county adjacency list: single counties and county
// lines in their proportions, formats and elision, the report types, and judging each QSO of a
// county line by its own county.
#include "PracticeGeneratorsTestSupport.h"

#include <QFile>

#include "contest/regions/RegionDataFile.h"
#include "platform/UserDefaults.h"
#include "support/DiagnosticCapture.h"

namespace {
// Draws the exchanges that QSO-party stations send and judges logged exchanges against them, using
// the real list of neighbouring counties. The tests get a generator from party(), let it make a
// text, read the counties back with countiesForText(), and pass a logged Exchange to
// isReceivedExchangeCorrect(). What a station has once drawn is kept in its PracticeExchangeState,
// so repeated calls with one state give one location. The county-line weights come from
// UserDefaults, and the state of a US call is drawn once for the whole process.
const AdjacentCounties* realAdjacency()
{
    // The list is loaded on first use and kept until the process ends. A failed open is remembered
    // too, as null, so later tests skip without another try.
    static const AdjacentCounties* a = [] {
        QFile f(QStringLiteral(QL_SHARED_DATA_DIR "/county_adjacency.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return static_cast<AdjacentCounties*>(nullptr);
        return new AdjacentCounties(CountyTableRegistry::standard(), RegionDataFile::decode(f.readAll()));
    }();
    return a;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test body. It also declares the variable named by its argument.
#define REQUIRE_ADJACENCY(a)                                                                                 \
    const AdjacentCounties* a = realAdjacency();                                                             \
    if (!a)                                                                                                  \
    GTEST_SKIP() << "needs " QL_SHARED_DATA_DIR "/county_adjacency.txt"

// total is the number of QSOs made with the station, and additional is how many of them follow
// this one. The county's place in the line is thus total - 1 - additional: 2 and 1 mean the first
// county, 2 and 0 the second.
Exchange countyQso(const char* report, const QString& info, quint64 total, quint64 additional)
{
    Exchange e;
    e.setReport(QString::fromLatin1(report));
    e.setInfo(info);
    e.totalQSOs = total;
    e.additionalQSOs = additional;
    return e;
}

class QsoPartyGeneratorTest : public GeneratorTest {
protected:
    std::unique_ptr<QsoPartyPracticeGenerator> party(const QStringList& states, int format, int reportType,
                                                     int maxLines, bool elision)
    {
        // The rules are made on the first call and kept in the fixture, because the generator is
        // given a raw pointer that must stay valid while it is used. A second generator in the
        // same test shares them, and the states argument still sets its own area.
        if (!m_rules)
            m_rules = rules("VirginiaQsoPartyOutsideVirginia", "Virginia QSO Party Outside Virginia");
        auto g = std::make_unique<QsoPartyPracticeGenerator>(m_rules.get(), states, format, reportType, maxLines, elision);
        g->setAdjacentCounties(realAdjacency());
        return g;
    }
    std::shared_ptr<ContestRulesBase> m_rules;
};
} // namespace

TEST_F(QsoPartyGeneratorTest, InsideStationsSitOnCountyLinesInTheirProportions)
{
    REQUIRE_ADJACENCY(a);
    auto g = party({QStringLiteral("VA")}, QsoPartyPracticeGenerator::CountyAlone, 1, -1, false);
    int sizes[3] = {0, 0, 0};
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        const QString text = g->randomStateCountyExchangeForState(QStringLiteral("VA"), 2);
        const CountyLine line = g->countiesForText(text);
        ASSERT_FALSE(line.isEmpty()) << text.toStdString();
        // A line of three counties has two slashes, so slashes plus one must equal the number of
        // counties read back.
        ASSERT_EQ(text.count(u'/') + 1, line.size());
        // Sizes 1 and 2 go to the first two counters, and 3 or more all go to the last: min(4, 3)
        // - 1 = 2.
        ++sizes[std::min<qsizetype>(line.size(), 3) - 1];
    }
    EXPECT_NEAR(100.0 * sizes[0] / n, 95, 2);
    EXPECT_NEAR(100.0 * sizes[1] / n, 4, 2);
    // With a margin of 2 this check would accept 0 percent as well, which is why the next one asks
    // for at least one such line.
    EXPECT_NEAR(100.0 * sizes[2] / n, 1, 2);
    EXPECT_GT(sizes[2], 0) << "Virginia has counties where three meet";

    // The limit counts slashes, not counties: 0 allows single counties, 1 allows lines of two, and
    // -1 sets no limit.
    g->setMaxCountyLines(0);
    for (int i = 0; i < 2000; ++i)
        ASSERT_FALSE(g->randomStateCountyExchangeForState(QStringLiteral("VA"), 2).contains(u'/'));
    g->setMaxCountyLines(1);
    for (int i = 0; i < 2000; ++i)
        ASSERT_LE(g->randomStateCountyExchangeForState(QStringLiteral("VA"), 2).count(u'/'), 1);
    // The weights are the operator's settings.
    UserDefaults::standard().setInteger(QStringLiteral("PracticeQsoPartySingleCountyWeight"), 0);
    // With the single-county and the many-county weights at 0, just the weight for lines of two is
    // left. The check accepts single counties too, as it asks for one slash at most.
    UserDefaults::standard().setInteger(QStringLiteral("PracticeQsoPartyMultiCountyLineWeight"), 0);
    g->setMaxCountyLines(-1);
    for (int i = 0; i < 200; ++i)
        ASSERT_LE(g->randomStateCountyExchangeForState(QStringLiteral("VA"), 2).count(u'/'), 1);
}

TEST_F(QsoPartyGeneratorTest, EachQsoOfACountyLineExpectsItsOwnCounty)
{
    REQUIRE_ADJACENCY(a);
    // These weights make lines of two counties frequent, so the search loop below soon meets one.
    UserDefaults::standard().setInteger(QStringLiteral("PracticeQsoPartySingleCountyWeight"), 0);
    UserDefaults::standard().setInteger(QStringLiteral("PracticeQsoPartyMultiCountyLineWeight"), 0);
    auto g = party({QStringLiteral("VA")}, QsoPartyPracticeGenerator::StateBeforeCounty, 1, -1, true);
    QString text;
    CountyLine line;
    // Stops at the first line of exactly two counties. If 100 draws bring none, the assertion
    // after the loop ends the test before line[1] is read.
    for (int i = 0; i < 100 && line.size() != 2; ++i) {
        text = g->randomStateCountyExchangeForState(QStringLiteral("VA"), 0);
        line = g->countiesForText(text);
    }
    ASSERT_EQ(line.size(), 2) << text.toStdString();
    // The expected texts put VA before both codes, so both counties have to lie in that state.
    ASSERT_EQ(line[0]->usState, QStringLiteral("VA"));
    ASSERT_EQ(line[1]->usState, QStringLiteral("VA"));
    // With county codes AAA and BBB the station sends VAAAA/BBB, while the two QSOs are logged as
    // VAAAA and VABBB. The elided state has to be restored for the second one.
    const QString first = QStringLiteral("VA") + line[0]->countyCode(2);
    const QString second = QStringLiteral("VA") + line[1]->countyCode(2);
    // The state once, in front; the second county elided.
    EXPECT_EQ(text, first + u'/' + line[1]->countyCode(2));
    const QString sent = QStringLiteral("5NN ") + text;
    EXPECT_TRUE(g->isReceivedExchangeCorrect(countyQso("599", first, 2, 1), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    EXPECT_TRUE(g->isReceivedExchangeCorrect(countyQso("599", second, 2, 0), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    // The second county is a correct answer in itself but belongs to the other QSO, so at the
    // first place it is wrong.
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", second, 2, 1), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    // The county is right here, and the report alone fails: 5NN reads as 599, not 579.
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("579", first, 2, 1), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    // A place out of range (a wiped exchange, more QSOs than counties) is wrong, never a crash.
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", first, 0, 0), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    // Five QSOs with none to follow point at index 4 of a line that has two counties.
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", first, 5, 0), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    // More QSOs to follow than were made gives 1 - 1 - 3 = -3, and as the counts are unsigned the
    // subtraction would wrap to a huge index if it were not guarded.
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", first, 1, 3), QStringLiteral("W4ZZ"), nullptr, sent, sent));
    // A cut sent report reads as the number.
    const QString cut = QStringLiteral("5NN ") + text;
    EXPECT_TRUE(g->isReceivedExchangeCorrect(countyQso("599", first, 2, 1), QStringLiteral("W4ZZ"), nullptr, cut, sent));
}

TEST_F(QsoPartyGeneratorTest, LocationsOfInsideOutsideCanadianAndDxStations)
{
    REQUIRE_ADJACENCY(a);
    auto va = party({QStringLiteral("VA")}, QsoPartyPracticeGenerator::CountyAlone, 1, 0, false);
    // Each station in this test has a state of its own, because the location drawn for one is kept
    // there and would be sent again.
    PracticeExchangeState w4;
    // W4 calls may be in Florida or Virginia: drawn once, kept for the process.
    const QString area = QsoPartyPracticeGenerator::stateOrProvinceForCall(QStringLiteral("W4ZZ"));
    ASSERT_TRUE(area == u"FL" || area == u"VA");
    const QString sent = va->defineExchange(QStringLiteral("W4ZZ"), nullptr, w4);
    EXPECT_EQ(va->defineExchange(QStringLiteral("W4ZZ"), nullptr, w4), sent) << "the county is kept";
    // A station in Florida is outside the Virginia party and sends its state. One in Virginia
    // sends a county, found by cutting the four characters of "5NN " from the front.
    if (area == u"FL")
        EXPECT_EQ(sent, QStringLiteral("5NN FL"));
    else
        EXPECT_FALSE(va->countiesForText(sent.mid(4)).isEmpty()) << sent.toStdString();

    PracticeExchangeState s;
    EXPECT_EQ(va->defineExchange(QStringLiteral("VE3AAA"), nullptr, s), QStringLiteral("5NN ON"));
    auto ontario = party({QStringLiteral("ON")}, QsoPartyPracticeGenerator::CountyAlone, 1, -1, false);
    PracticeExchangeState on;
    EXPECT_EQ(ontario->defineExchange(QStringLiteral("VE3AAA"), nullptr, on), QStringLiteral("5NN ON"))
        << "a Canadian station inside sends its province";
    PracticeExchangeState dl;
    EXPECT_EQ(va->defineExchange(QStringLiteral("DL1AA"), nullptr, dl), QStringLiteral("5NN DX"));
    va->setDxExchange(1);
    // A fresh state is used so that the "DX" kept for the first exchange cannot hide the changed
    // setting.
    PracticeExchangeState dl2;
    EXPECT_EQ(va->defineExchange(QStringLiteral("DL1AA"), nullptr, dl2), QStringLiteral("5NN DL"));
    EXPECT_TRUE(va->callIsInsideQsoParty(QStringLiteral("W4ZZ")) == (area == u"VA"));
    EXPECT_FALSE(va->callIsInsideQsoParty(QStringLiteral("DL1AA")));
}

TEST_F(QsoPartyGeneratorTest, ReportTypes)
{
    REQUIRE_ADJACENCY(a);
    sources->nameList = {QStringLiteral("Ann"), QStringLiteral("Bob")};
    // Report type 0 sends the location alone, so the matching log entry has an empty report.
    auto g = party({QStringLiteral("VA")}, QsoPartyPracticeGenerator::CountyAlone, 0, 0, false);
    PracticeExchangeState s;
    EXPECT_EQ(g->defineExchange(QStringLiteral("VE3AAA"), nullptr, s), QStringLiteral("ON"));
    EXPECT_TRUE(g->isReceivedExchangeCorrect(countyQso("", QStringLiteral("ON"), 1, 0), {}, nullptr,
                                             QStringLiteral("ON"), QStringLiteral("ON")));

    // Type 2: "5NN" in some exchanges, not in others; each judged against what it sent.
    g->setReportType(QsoPartyPracticeGenerator::SometimesFiveNN);
    int with = 0;
    for (int i = 0; i < 400; ++i) {
        // The same state is passed each time and the report still comes and goes, so it is drawn
        // per exchange and not kept like the location.
        const QString e = g->defineExchange(QStringLiteral("VE3AAA"), nullptr, s);
        const bool report = e.startsWith(QStringLiteral("5NN "));
        with += report;
        // The logged report follows what was sent, so exchanges with and without "5NN" must both
        // be judged correct.
        ASSERT_EQ(g->isReceivedExchangeCorrect(countyQso(report ? "599" : "", QStringLiteral("ON"), 1, 0), {}, nullptr, e, e),
                  true)
            << e.toStdString();
    }
    // 196 of 400 is a share of 49 percent. The margin of 40 is about four standard deviations, one
    // being close to 10.
    EXPECT_NEAR(with, 196, 40);

    // Type 4: one name per station, compared as logged.
    g->setReportType(QsoPartyPracticeGenerator::NameFromList);
    PracticeExchangeState named;
    const QString e = g->defineExchange(QStringLiteral("VE3AAA"), nullptr, named);
    EXPECT_EQ(g->defineExchange(QStringLiteral("VE3AAA"), nullptr, named), e);
    // The name is the first word of the exchange: "Ann ON" gives "Ann".
    const QString name = e.section(u' ', 0, 0);
    Exchange right;
    right.setName(name);
    right.setInfo(QStringLiteral("ON"));
    right.totalQSOs = 1;
    Exchange upper = right;
    // The capitals are the sole difference from the correct entry, so the rejection shows that
    // names are compared with case.
    upper.setName(name.toUpper());
    upper.totalQSOs = 1;
    EXPECT_TRUE(g->isReceivedExchangeCorrect(right, {}, nullptr, e, e));
    EXPECT_FALSE(g->isReceivedExchangeCorrect(upper, {}, nullptr, e, e));
    // In a cut report N stands for 9, but the letters of a name must not be turned into digits.
    EXPECT_EQ(g->uncutReport(QStringLiteral("Ann")), QStringLiteral("Ann"));

    // Type 3: a serial, logged cut or padded.
    g->setReportType(QsoPartyPracticeGenerator::SerialNumber);
    // The state holds the last serial used, so a stored 6 makes the station send 7.
    PracticeExchangeState serial{{PracticeKeys::kSerialNumber, 6}};
    EXPECT_EQ(g->defineExchange(QStringLiteral("VE3AAA"), nullptr, serial), QStringLiteral("7 ON"));
    Exchange logged;
    // "007" and "7" are compared as numbers, so leading zeros do no harm.
    logged.setSerial(QStringLiteral("007"));
    logged.setInfo(QStringLiteral("ON"));
    logged.totalQSOs = 1;
    EXPECT_TRUE(g->isReceivedExchangeCorrect(logged, {}, nullptr, QStringLiteral("7 ON"), QStringLiteral("7 ON")));
}

TEST_F(QsoPartyGeneratorTest, BadShapesAndEmptyListsAreJudgedWrongOrGivePlaceholders)
{
    REQUIRE_ADJACENCY(a);
    auto g = party({QStringLiteral("VA")}, QsoPartyPracticeGenerator::CountyAlone, 1, 0, false);
    // The capture must exist before the calls below, as it collects the messages they write.
    DiagnosticCapture capture;
    // With this report type an exchange has two parts. The three calls give three parts, one part,
    // and a sound exchange whose original is empty, and each must be rejected with a message.
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", QStringLiteral("ON"), 1, 0), {}, nullptr,
                                              QStringLiteral("5NN ON EXTRA"), QStringLiteral("5NN ON")));
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", QStringLiteral("ON"), 1, 0), {}, nullptr,
                                              QStringLiteral("ON"), QStringLiteral("5NN ON")));
    EXPECT_FALSE(g->isReceivedExchangeCorrect(countyQso("599", QStringLiteral("ON"), 1, 0), {}, nullptr,
                                              QStringLiteral("5NN ON"), QString()));
    const QStringList lines = capture.captured();
    EXPECT_TRUE(lines.filter(QStringLiteral("Unexpected sent exchange: 5NN ON EXTRA")).size() == 1) << lines.join(u'\n').toStdString();
    // filter() looks for the text anywhere in a line. ": ON" does not occur in the message about
    // "5NN ON EXTRA", so the two cases are counted apart.
    EXPECT_TRUE(lines.filter(QStringLiteral("Unexpected sent exchange: ON")).size() == 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("Unexpected original sent exchange: ")).size() == 1);
    // A state without counties and an empty list of names give the placeholders.
    EXPECT_EQ(g->randomStateCountyExchangeForState(QStringLiteral("ZZ"), 2), QStringLiteral("ZZ"));
    // An unknown state is sent as it stands, while an empty one is replaced by the location
    // placeholder, so the exchange is not left blank.
    EXPECT_EQ(g->randomStateCountyExchangeForState(QString(), 2), PracticePlaceholders::kLocation);
    g->setReportType(QsoPartyPracticeGenerator::NameFromList);
    PracticeExchangeState s;
    // "OP" takes the place of the name, and the location is still worked out as usual, "DX" for a
    // German call.
    EXPECT_EQ(g->defineExchange(QStringLiteral("DL1AA"), nullptr, s), QStringLiteral("OP DX"));
}
