/*
 * Tests two contests whose multipliers depend on where a station is: by state, province or entity
 * in one, by grid square in the other. Rules are made for an own call, single QSOs are judged by
 * checkRows(), and score() then confirms the sums, the duplicates and the suspect flags. The
 * inputs come from stored defaults, from the log's sent grid and from a replaceable exchange
 * history, so these are set up before the rules are asked. Each contest also has its Cabrillo line
 * compared character by character.
 */
#include "DefinitionsFixture.h"

#include "contest/RulesServices.h"

// CQ 160 (states, provinces and entities; points by distance class) and CQ World Wide VHF
// (grids per band, rovers).
namespace {

using namespace ContestKit;

const QString kCQ160 = QStringLiteral("CQ 160m Contest CW");
const QString kVHF = QStringLiteral("CQ World Wide VHF Contest");

// Puts the exchange history back as it was.
struct HistoryGuard {
    // The history is installed globally, beyond the rules under test. As a local object the guard
    // also runs its destructor when an ASSERT leaves the test early.
    explicit HistoryGuard(std::shared_ptr<FakeHistory> h) { RulesServices::setExchangeHistory(std::move(h)); }
    // Sets null whatever was installed before, so guards must not be nested: the inner one would
    // also take away the outer one's history.
    ~HistoryGuard() { RulesServices::setExchangeHistory(nullptr); }
};

TEST_F(DefinitionsTest, Cq160SendsStateProvinceOrZoneByTheOwnEntity)
{
    // A single stored code serves both as state and as province. That is why the VE3XYZ case below
    // expects CT under the tip "Province".
    UserDefaults::standard().setString(QStringLiteral("MyAdministrativeRegionCode"), QStringLiteral("CT"));
    struct Case {
        const char* own;
        const char* description;
        const char* tip;
        const char* info;
    };
    // The own entity selects what is sent. Stations outside the United States and Canada send
    // their CQ zone, derived from the call: 14 for DL, 25 for HL. An empty own call falls into the
    // same branch and gives "0".
    const Case cases[] = {
        {"W1XYZ", "Call   Report   State", "State", "CT"},
        {"VE3XYZ", "Call   Report   Province", "Province", "CT"},
        {"DL1ABC", "Call   Report   CQ Zone", "CQ Zone", "14"},
        {"HL1ABC", "Call   Report   CQ Zone", "CQ Zone", "25"},
        {"", "Call   Report   CQ Zone", "CQ Zone", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        const auto rules = make("CQ160", kCQ160, QString::fromLatin1(c.own));
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->sentExchangeDescription(), c.description);
        EXPECT_EQ(rules->sentInfoTip(), c.tip);
        EXPECT_EQ(rules->sentInfoString(), c.info);
        EXPECT_EQ(rules->activeSentExchangeFieldTags(), (QList<int>{0, 10, 2}));
    }
    const auto rules = make("CQ160", kCQ160, "W1XYZ");
    EXPECT_EQ(rules->contestEventTemplate()->minimumOffTime(), 1800);
    EXPECT_EQ(rules->contestEventTemplate()->maximumOnTime(), 108000);
    EXPECT_EQ(rules->receivedInfoTip(), "State/Province/CQZone");
}

TEST_F(DefinitionsTest, Cq160PointsAndMultipliersFromTheUnitedStates)
{
    log.categoryMode = QStringLiteral("CW"); // as the catalogue makes a CW log
    log.modeNames = {QStringLiteral("CW")};
    const auto rules = make("CQ160", kCQ160, "W1XYZ");
    ASSERT_TRUE(rules);
    // The same four QSOs are judged singly and then scored as a log, so the totals below can be
    // checked against the rows.
    const QList<TransientQso> qsos{qso("K5XYZ", 160).info("TX"), qso("VE3XYZ", 160).info("ON"),
                                   qso("DL1ABC", 160).info("14"), qso("KL7XYZ", 160).info("AK")};
    // A QSO gives a region or a country, not both: Texas counts as TX with an empty country, and
    // Germany as DL with an empty region. Alaska goes by its entity KL, although it sends AK, and
    // earns 5 points rather than the 2 of a QSO within the own country.
    checkRows(*rules, {
                          {qsos.at(0), true, {}, {}, 2, {{"Region", "TX"}, {"Country", ""}}, {{"Region", "TX160"}}},
                          {qsos.at(1), true, {}, {}, 5, {{"Region", "ON"}, {"Country", ""}}},
                          {qsos.at(2), true, {}, {}, 10, {{"Region", ""}, {"Country", "DL"}}, {{"Country", "DL_160"}}},
                          {qsos.at(3), true, {}, {}, 5, {{"Region", ""}, {"Country", "KL"}}},
                          {qso("HL1ABC", 160).info("25"), true, {}, {}, 10, {{"Country", "HL"}}},
                          {qso("K5XYZ", 80).info("TX"), false, "Wrong band:", {}, -1},
                          {qso("K5XYZ", 160, "SSB").info("TX"), false, "Wrong QSO mode:", {}, -1},
                      });
    EXPECT_EQ(rules->infoKind(qsos.at(0)), "InfoKindState");
    EXPECT_EQ(rules->infoKind(qsos.at(1)), "InfoKindProvince");
    EXPECT_EQ(rules->infoKind(qsos.at(2)), "InfoKindCQZone");

    const ScoredLog scored = score(rules, qsos);
    // 2 + 5 + 10 + 5 points make 22, and the multipliers TX, ON, DL and KL make 4, so the total is
    // 88.
    EXPECT_EQ(scored.points, 22);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 88u);

    // An unknown state is a multiplier without a code: the QSO is suspect.
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("K5XYZ", 160).info("ZZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
    // The QSO stays in the log and is marked suspect instead of being thrown out. With no other
    // QSO in the log the total is 0.
    const ScoredLog withBad = score(rules, {qso("K5XYZ", 160).info("ZZ")});
    ASSERT_EQ(withBad.judged.size(), 1);
    EXPECT_TRUE(withBad.judged.at(0).isSuspectQso());
    EXPECT_EQ(withBad.total, 0u);
}

TEST_F(DefinitionsTest, Cq160LineIsTheDefaultLineWithTheSentInfo)
{
    const auto rules = make("CQ160", kCQ160, "W1XYZ");
    // The received info is "14-x" and only "14" may reach the line, padded to the width of the
    // column.
    TransientQso q = qso("DL1ABC", 160).info("14-x").at(QDateTime(QDate(2026, 1, 24), QTime(22, 5), Qt::UTC))
                         .sentCall("W1XYZ").sent(Exchange::Report, "599").sent(Exchange::Info, "CT")
                         .received(Exchange::Report, "599");
    // 1830000 Hz is written as 1830, right-aligned in five columns, which gives the two blanks
    // after "QSO:".
    q.setTransmitFrequency(1830000);
    QString line;
    rules->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  1830 CW 2026-01-24 2205 W1XYZ         599 CT     DL1ABC        599 14    \n"),
                  line);
}

TEST_F(DefinitionsTest, CqVhfCountsGridsPerBandAndRoversFromEachGrid)
{
    log.sentGrid = QStringLiteral("FN31");
    const auto rules = make("CQWWVHF", kVHF, "W1XYZ");
    ASSERT_TRUE(rules);
    // Any band other than 6 is given a 2 m frequency. The row for 20 m below therefore uses qso()
    // instead, since this lambda could not produce a wrong band.
    const auto grid = [](const QString& call, int band, const QString& g, const QString& mode = "CW") {
        return ContestKit::QsoBuilder(call).frequency(band == 6 ? 50100000 : 144200000).mode(mode)
            .received(Exchange::Grid, g);
    };
    // The last column is the key for duplicates: call, band, own grid and received grid, as in
    // K1ABC#2FN31_FN42. The mode is not part of it, so CW and SSB share a key. A grid sent with
    // the QSO itself takes the place of the log's, which turns FN31 into FN32.
    checkRows(*rules, {
                          {grid("K1ABC", 2, "FN42"), true, {}, {}, 2, {}, {}, QStringLiteral("K1ABC#2FN31_FN42")},
                          {grid("K1ABC", 6, "FN42"), true, {}, {}, 1, {}, {}, QStringLiteral("K1ABC#6FN31_FN42")},
                          {grid("K1ABC", 2, "FN42", "SSB"), true, {}, {}, 2, {}, {}, QStringLiteral("K1ABC#2FN31_FN42")},
                          {grid("K1ABC", 2, "FN42").sent(Exchange::Grid, "FN32"), true, {}, {}, 2, {}, {},
                           QStringLiteral("K1ABC#2FN32_FN42")},
                          {qso("K1ABC", 20).received(Exchange::Grid, "FN42"), false, "Wrong band:", {}, -1},
                      });
    EXPECT_EQ(rules->contestBands(), (QList<quint64>{6, 2}));
    EXPECT_EQ(rules->contestMultTypeNames(), QStringList{"Grid"});

    // The history holds the rover's latest grid; each QSO counts the grid it was made with.
    auto history = std::make_shared<FakeHistory>();
    // The entry is keyed by call and field name. It deliberately differs from the first QSO's
    // FN31, so a lookup that preferred the history would fail the next check.
    history->texts.insert(QStringLiteral("K1ABC/R|Grid"), QStringLiteral("FN32"));
    HistoryGuard guard(history);
    EXPECT_EQ(rules->locatorMultiplierCode(grid("K1ABC/R", 2, "FN31")), "FN31");
    const ScoredLog scored = score(rules, {grid("K1ABC/R", 2, "FN31"), grid("K1ABC/R", 2, "FN32"),
                                           grid("K1ABC/R", 2, "FN32"), grid("K1ABC/R", 6, "FN32")});
    ASSERT_EQ(scored.judged.size(), 4);
    // The rover may be worked again on 2 m from FN32 because the grid is in the key. Only the
    // third QSO repeats band and grid, leaving 2 + 2 + 1 = 5 points, times 3 grids makes 15.
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_EQ(scored.multipliers.value("Grid"), 3); // FN31 and FN32 on 2 m, FN32 on 6 m
    EXPECT_EQ(scored.points, 2 + 2 + 1);
    EXPECT_EQ(scored.total, 15u);
}

TEST_F(DefinitionsTest, CqVhfLineHasGridsOnly)
{
    const auto rules = make("CQWWVHF", kVHF, "W1XYZ");
    struct Case {
        const char* sent;
        const char* received;
        const char* mode;
        const char* line;
    };
    // Reports do not appear in the line, and the band is given as 50 for a frequency of 50125000
    // Hz. Grids fill six columns: a four-character grid is padded, a six-character one is written
    // whole, and the case is kept as entered.
    const Case cases[] = {
        {"FN31", "FN32", "SSB", "QSO:    50 PH 2026-07-18 1800 W1XYZ         FN31   K1ABC/R       FN32  \n"},
        {"FN31pr", "fn32ab", "CW", "QSO:    50 CW 2026-07-18 1800 W1XYZ         FN31pr K1ABC/R       fn32ab\n"},
    };
    for (const Case& c : cases) {
        TransientQso q = ContestKit::QsoBuilder("K1ABC/R").frequency(50125000).mode(QString::fromLatin1(c.mode))
                             .at(QDateTime(QDate(2026, 7, 18), QTime(18, 0), Qt::UTC)).sentCall("W1XYZ")
                             .sent(Exchange::Grid, QString::fromLatin1(c.sent))
                             .received(Exchange::Grid, QString::fromLatin1(c.received));
        QString line;
        rules->appendCabrillo(line, q);
        EXPECT_GOLDEN(QString::fromLatin1(c.line), line);
    }
}

} // namespace
