// Check sheets: counting per band and mode, row creation and prefill, filters, exact
// matching, and the HTML multiplier tables of each kind.
#include <gtest/gtest.h>

#include "log/CheckSheet.h"
#include "support/TestProfile.h"
#include "TrackingTestRules.h"

namespace {

using Kind = ChecksheetRules::Kind;

// Joins a set of fake rules to the sheets under test. The rules stay reachable through the shared
// pointer, so a test first fills in bands, regions or countries and then calls start(), which
// hands them over and resets the sheets. Feeding QSOs comes after that.
struct Sheets {
    std::shared_ptr<FakeChecksheetRules> rules = std::make_shared<FakeChecksheetRules>();
    LogChecksheets sheets;
    explicit Sheets(QStringList kinds = {QStringLiteral("Zone")}) { rules->kinds = std::move(kinds); }
    void start()
    {
        sheets.setRules(rules);
        sheets.reset();
    }
    // Dereferences the pointer without a check. The kinds passed to the constructor are not the
    // limit here: FiltersAndModes enables only Country and still gets a usable Zone controller.
    ChecksheetController& sheet(Kind k) { return *sheets.sheet(k); }
    // Returns the first row whose code, locator, prefix or decimal zone number equals the text, so
    // one helper serves sheets that identify their rows by different fields. The result points
    // into the vector and is valid only while that vector is not changed. A null list and a
    // missing row both give nullptr.
    static const ChecksheetItem* find(const std::vector<ChecksheetItem>* items, const QString& code)
    {
        if (!items)
            return nullptr;
        for (const ChecksheetItem& i : *items)
            if (i.code == code || i.locator == code || i.prefix == code ||
                QString::number(i.zoneInteger) == code)
                return &i;
        return nullptr;
    }
};

TEST(Checksheets, ZoneIsCountedInAllAndInItsModeList)
{
    // Declared ahead of the sheets, here and in the other tests, so that it is destroyed after
    // them.
    TestProfile profile;
    Sheets s;
    s.start();
    ChecksheetController& zone = s.sheet(Kind::Zone);
    s.sheets.feed(sheetQso(QStringLiteral("K1AA"), 20, QStringLiteral("CW"), QStringLiteral("5")), true);
    // The size is asserted rather than expected because front() on an empty vector is undefined; a
    // failure has to end the test here.
    ASSERT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("All"))->size(), 1u);
    ASSERT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("CW"))->size(), 1u);
    EXPECT_TRUE(zone.checksheetItemsForQsoMode(QStringLiteral("SSB"))->empty());
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("All"))->front().workedCountForBand(20), 1u);
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("CW"))->front().zoneInteger, 5u);

    // Same zone and band in another mode: "All" keeps its single row and goes from 1 to 2, SSB
    // gets a row of its own with 1, and CW stays at 1.
    s.sheets.feed(sheetQso(QStringLiteral("K2BB"), 20, QStringLiteral("SSB"), QStringLiteral("5")), true);
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("All"))->size(), 1u);
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("All"))->front().workedCountForBand(20), 2u);
    ASSERT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("SSB"))->size(), 1u);
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("SSB"))->front().workedCountForBand(20), 1u);
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("CW"))->front().workedCountForBand(20), 1u);
    // An unknown mode key gives a null list, unlike a known mode without rows, which gives an
    // empty one as SSB did above.
    EXPECT_EQ(zone.checksheetItemsForQsoMode(QStringLiteral("Bogus")), nullptr);
}

// Feeds QSOs that must not raise a count, then one that must. The zone sheet is watched through
// its number of rows and the region sheet through its totals.
TEST(Checksheets, WhatFeedsNothing)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Zone"), QStringLiteral("Region")});
    s.rules->bands = {40, 30, 20};
    s.rules->regions = {FakeChecksheetRules::record(QStringLiteral("KA"), QStringLiteral("Alpha")),
                        FakeChecksheetRules::record(QStringLiteral("KB"), QStringLiteral("Bravo"))};
    s.start();
    // A new zone on 30 m: the row is made, no count grows.
    s.sheets.feed(sheetQso(QStringLiteral("K1AA"), 30, QStringLiteral("CW"), QStringLiteral("7")), true);
    const auto* all = s.sheet(Kind::Zone).checksheetItemsForQsoMode(QStringLiteral("All"));
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().totalWorkedCount(), 0u);
    // Looks at the single band slots as well as the total, so a count stored in some slot but left
    // out of the total would still be noticed.
    EXPECT_TRUE(std::all_of(all->front().workedCounts.begin(), all->front().workedCounts.end(),
                            [](quint64 n) { return n == 0; }));

    struct Case {
        const char* what;
        TransientQso q;
    };
    // Zone 8 on 40 m is in range and on a contest band, so the duplicate flag is the only thing
    // that keeps it from adding a second zone row.
    TransientQso dupe = sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"), QStringLiteral("8"));
    dupe.setFlag(QsoFlag::Duplicate);
    // Each entry has one reason to be refused. "K*" read as a pattern would match both KA and KB,
    // and the 80 m entry carries a valid zone and region so that only its band is at fault. The
    // region entries leave the zone empty and so cannot add a zone row.
    const Case cases[] = {
        {"region code not in the list", sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"), {}, "KC")},
        {"wildcard region code", sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"), {}, "K*")},
        {"question mark region code", sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"), {}, "?")},
        {"duplicate", dupe},
        {"band outside the contest", sheetQso(QStringLiteral("K1AA"), 80, QStringLiteral("CW"), "9", "KA")},
        {"zone out of range",
         sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"), QStringLiteral("41"))},
    };
    // The sheets are not reset between cases, so a count that slips in stays and the later cases
    // fail too. The first case named in the output is the one to look at.
    for (const Case& c : cases) {
        s.sheets.feed(c.q, true);
        for (const QString& mode : ChecksheetController::modeKeys()) {
            for (const ChecksheetItem& i : *s.sheet(Kind::Region).checksheetItemsForQsoMode(mode))
                EXPECT_EQ(i.totalWorkedCount(), 0u) << c.what;
            // The limit is one and not zero because zone 7 already has its row from the 30 m QSO;
            // modes without that row hold none.
            EXPECT_LE(s.sheet(Kind::Zone).checksheetItemsForQsoMode(mode)->size(), 1u) << c.what;
        }
    }
    // The counterpart to the refused cases: a listed region on a contest band does count, which
    // shows that the zeros above do not come from a region sheet that ignores everything.
    s.sheets.feed(sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"), {}, QStringLiteral("KA")), true);
    EXPECT_EQ(Sheets::find(s.sheet(Kind::Region).checksheetItemsForQsoMode(QStringLiteral("All")), "KA")
                  ->workedCountForBand(40),
              1u);
}

// Four check values that would merge under looser matching: as patterns, "A*" and "?B" both match
// "AB", and "ab" equals it when case is ignored. Exact matching keeps four rows with one QSO each.
TEST(Checksheets, CodesMatchExactly)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Other")});
    s.start();
    auto other = [](const QString& check) {
        TransientQso q = sheetQso(QStringLiteral("K1AA"), 40, QStringLiteral("CW"));
        q.receivedExchange.setCheck(check);
        return q;
    };
    s.sheets.feed(other(QStringLiteral("AB")), true);
    s.sheets.feed(other(QStringLiteral("A*")), true);
    s.sheets.feed(other(QStringLiteral("?B")), true);
    s.sheets.feed(other(QStringLiteral("ab")), true);
    const auto* all = s.sheet(Kind::Other).checksheetItemsForQsoMode(QStringLiteral("All"));
    ASSERT_EQ(all->size(), 4u);
    for (const ChecksheetItem& i : *all)
        EXPECT_EQ(i.workedCountForBand(40), 1u) << i.code.toStdString();
}

// Both calls resolve to the map key "W", while the record stored there has the code "K". If the
// second QSO were looked up by the row's code, "W" would not be found and a second row would
// appear instead of a count of 2.
TEST(Checksheets, RowIsFoundAgainByTheValueItWasMadeFor)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Country")});
    // The record of a "W" call carries the code "K": the row still counts every "W" QSO.
    s.rules->countries = {{"W", FakeChecksheetRules::record("K", "United States", "NA")}};
    s.start();
    s.sheets.feed(sheetQso(QStringLiteral("W1AW"), 40, QStringLiteral("CW")), true);
    s.sheets.feed(sheetQso(QStringLiteral("W2XY"), 40, QStringLiteral("CW")), true);
    const auto* all = s.sheet(Kind::Country).checksheetItemsForQsoMode(QStringLiteral("All"));
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().workedCountForBand(40), 2u);
}

TEST(Checksheets, FiltersAndModes)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Country")});
    s.rules->countries = {{"D", FakeChecksheetRules::record("D", "Germany", "EU")},
                          {"J", FakeChecksheetRules::record("J", "Japan", "AS")},
                          {"K", FakeChecksheetRules::record("K", "United States", "NA")},
                          {"V", FakeChecksheetRules::record("V", "Canada", "NA")}};
    s.start();
    ChecksheetController& country = s.sheet(Kind::Country);
    s.sheets.feed(sheetQso(QStringLiteral("K1AA"), 20, QStringLiteral("CW")), true);
    // Before the window loads only worked countries are rows.
    EXPECT_EQ(country.checksheetItemsForQsoMode(QStringLiteral("All"))->size(), 1u);
    country.windowDidLoad(QStringLiteral("Mixed"));
    // "Mixed" offers three titles, although the controller keeps further lists such as "NS", which
    // is read below.
    EXPECT_EQ(country.modeTitles(), (QStringList{"All", "CW", "SSB"}));
    EXPECT_EQ(country.shownItems().size(), 4);
    // The prefill adds to every list the countries "All" does not hold yet.
    EXPECT_EQ(country.checksheetItemsForQsoMode(QStringLiteral("NS"))->size(), 3u);

    // Index 4 selects North America: K and V are the two "NA" records, while "EU" and "AS" have
    // one each.
    country.filterOnContinent(4);
    EXPECT_EQ(country.shownItems().size(), 2);
    // Status 2 keeps the countries not worked yet and status 1 the worked ones. With only K worked
    // that gives D, J and V, then K. The comparison also fixes the order of the rows.
    country.chooseStatus(2); // replaces the continent filter
    QStringList codes;
    for (const ChecksheetItem* i : country.shownItems())
        codes << i->code;
    EXPECT_EQ(codes, (QStringList{"D", "J", "V"}));
    country.chooseStatus(1);
    ASSERT_EQ(country.shownItems().size(), 1);
    EXPECT_EQ(country.shownItems().first()->code, QStringLiteral("K"));
    country.chooseStatus(7); // unsupported: no filter
    EXPECT_EQ(country.shownItems().size(), 4);
    // Three rows and not four: K was already in "All" through its CW QSO, so the prefill did not
    // add it to SSB, and no SSB QSO did either.
    country.chooseMode(QStringLiteral("SSB"));
    EXPECT_EQ(country.shownItems().size(), 3);

    ChecksheetController& single = s.sheet(Kind::Zone);
    // The same controller is loaded three times, and each load replaces the titles instead of
    // adding to them. A single mode gives one title, with RTTY shown as "FSK" and DIGI as "Data".
    single.windowDidLoad(QStringLiteral("CW"));
    EXPECT_EQ(single.modeTitles(), QStringList{"CW"});
    single.windowDidLoad(QStringLiteral("RTTY"));
    EXPECT_EQ(single.modeTitles(), QStringList{"FSK"});
    single.windowDidLoad(QStringLiteral("DIGI"));
    EXPECT_EQ(single.modeTitles(), QStringList{"Data"});
}

TEST(Checksheets, ZoneTitleFollowsTheZoneKind)
{
    TestProfile profile;
    for (int kind : {0, 1}) {
        // A new set of sheets for each kind, because the zone kind is set on the rules before
        // start().
        Sheets s;
        s.rules->zoneKindValue = kind;
        s.start();
        EXPECT_EQ(s.sheet(Kind::Zone).zoneColumnTitle(),
                  kind == 0 ? QStringLiteral("CQ") : QStringLiteral("ITU"));
    }
}

// ---- HTML tables ----

TEST(ChecksheetTables, ZoneRowCellsTotalAndPercent)
{
    TestProfile profile;
    Sheets s;
    s.rules->bands = {40, 20, 15};
    s.start();
    // The same call appears twice on 20 m without the duplicate flag, and both QSOs count. The
    // flag decides, not a repeated call, band and mode.
    for (uint band : {20u, 20u, 15u})
        s.sheets.feed(sheetQso(QStringLiteral("K1AA"), band, QStringLiteral("CW"), QStringLiteral("5")),
                      true);
    QString html;
    s.sheet(Kind::Zone)
        .addMultiplierTableToReport(html, QStringLiteral("CW Zone Multipliers"), QStringLiteral("CW"), 30);
    // The whole text is compared, so padding and line breaks matter. The band columns keep the
    // order of the rules, the title spans 6 columns (zone, three bands, total, percent), and 3 of
    // 30 QSOs give 10.0.
    EXPECT_EQ(html, QStringLiteral(
                        "<div class=\"reportcontainer\"><table class=\"report\"><thead class=\"header\">\n"
                        "<tr><th colspan=\"6\">CW Zone Multipliers</th></tr>\n"
                        "<tr><th>Zone</th><th>40m</th><th>20m</th><th>15m</th><th>Total</th>"
                        "<th>Percent</th></tr>\n"
                        "</thead>\n<tbody class=\"numeric\">"
                        "<tr><td class=\"cat-marker\"> 5</td><td>0</td><td>2</td><td>1</td><td>3</td>"
                        "<td>   10.0</td></tr>\n"
                        "</tbody></table><div class=\"stat-snippet\"><span>Number of different zones "
                        "worked: 1</span></div>\n</div>"));
}

// Two countries on 40 m and one of them again on 20 m. The footer counts rows with a QSO in each
// column, giving 2 and 1, and its total is 2 different countries, not the sum 3. The J row has 2
// of 3 QSOs, hence 66.7.
TEST(ChecksheetTables, CountryFooterCountsRowsPerBand)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Country")});
    s.rules->bands = {40, 20};
    s.start();
    s.sheets.feed(sheetQso(QStringLiteral("DL1A"), 40, QStringLiteral("CW")), true);
    s.sheets.feed(sheetQso(QStringLiteral("JA1A"), 40, QStringLiteral("CW")), true);
    s.sheets.feed(sheetQso(QStringLiteral("JA1A"), 20, QStringLiteral("CW")), true);
    QString html;
    s.sheet(Kind::Country)
        .addMultiplierTableToReport(html, QStringLiteral("CW Country Multipliers"), QStringLiteral("CW"), 3);
    EXPECT_TRUE(
        html.startsWith(QStringLiteral("<div class=\"reportcontainer\">\n<table class=\"report\">\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\n<td class=\"cat-marker\">J</td>\n<td>1</td>\n<td>1</td>\n"
                                             "<td>2</td>\n<td>   66.7</td>\n</tr>")));
    EXPECT_TRUE(
        html.endsWith(QStringLiteral("<tfoot class=\"footer\"><tr><td class=\"cat-marker\">Different</td>\n"
                                     "<td>2</td>\n<td>1</td>\n<td>2</td>\n<td> </td></tr>\n</tfoot>\n"
                                     "</table>\n</div>")))
        << html.toStdString();
}

// A table without rows still has its full header and a footer with 0. The prefix table titles its
// sum column "All" where the zone table has "Total".
TEST(ChecksheetTables, EmptyPrefixTableAndZeroQsoPercent)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Prefix")});
    s.rules->bands = {20};
    s.start();
    QString html;
    s.sheet(Kind::Prefix)
        .addMultiplierTableToReport(html, QStringLiteral("SSB Prefix Multipliers"), QStringLiteral("SSB"), 0);
    EXPECT_EQ(html, QStringLiteral(
                        "<div class=\"reportcontainer\"><table class=\"report\"><thead class=\"header\">\n"
                        "<tr><th colspan=\"4\">SSB Prefix Multipliers</th></tr>\n"
                        "<tr><th>Prefix</th><th>20m</th><th>All</th><th>Percent</th></tr>\n"
                        "</thead>\n<tbody class=\"numeric\"></tbody></table><div class=\"stat-snippet\">"
                        "<span>Number of different prefixes: 0</span></div>\n</div>"));
    // A worked prefix in a log the score still counts as empty: a finite 0.0.
    s.sheets.feed(sheetQso(QStringLiteral("W1AW"), 20, QStringLiteral("SSB")), true);
    QString zero;
    s.sheet(Kind::Prefix).addMultiplierTableToReport(zero, QStringLiteral("t"), QStringLiteral("SSB"), 0);
    EXPECT_TRUE(zero.contains(QStringLiteral("<td>  0.0</td>"))) << zero.toStdString();
    EXPECT_FALSE(zero.contains(QStringLiteral("nan")) || zero.contains(QStringLiteral("inf")));
    // A total of zero QSOs has to give 0.0 before any division; 3 / 0 in floating point would be
    // infinite.
    EXPECT_EQ(ChecksheetController::percentage(3, 0), 0.0);
}

// Regions without an area share one section headed "All", while named areas each get their own
// section. The descriptions hold characters that would break the markup if written out raw.
TEST(ChecksheetTables, RegionSectionsAndEscaping)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Region")});
    s.rules->bands = {20};
    s.rules->regions = {FakeChecksheetRules::record(QStringLiteral("AB"), QStringLiteral("A<B&C")),
                        FakeChecksheetRules::record(QStringLiteral("CD"), QStringLiteral("Plain \"D\""))};
    s.start();
    s.sheets.feed(sheetQso(QStringLiteral("K1AA"), 20, QStringLiteral("CW"), {}, QStringLiteral("AB")), true);
    s.sheets.feed(sheetQso(QStringLiteral("K1AA"), 20, QStringLiteral("CW"), {}, QStringLiteral("CD")), true);
    QString html;
    s.sheet(Kind::Region)
        .addMultiplierTableToReport(html, QStringLiteral("CW Region Multipliers"), QStringLiteral("CW"), 2);
    EXPECT_EQ(html.count(QStringLiteral("<td class=\"center\" colspan=\"5\">")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"center\" colspan=\"5\">All</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"cat-marker\">A&lt;B&amp;C</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Plain &quot;D&quot;")));
    EXPECT_TRUE(html.contains(QStringLiteral("Number of regions worked: 2 of total: 2")));
    // The ampersand has to be replaced before the other characters, or the one in "&lt;" would be
    // escaped again into "&amp;lt;".
    EXPECT_EQ(ChecksheetController::escapeHtml(QStringLiteral("A<B&C>\"")),
              QStringLiteral("A&lt;B&amp;C&gt;&quot;"));

    Sheets areas({QStringLiteral("Region")});
    areas.rules->bands = {20};
    areas.rules->regions = {FakeChecksheetRules::record("N1", "North One", {}, "North"),
                            FakeChecksheetRules::record("S1", "South One", {}, "South")};
    areas.start();
    // "All" still comes first in the list of areas, even though the report below leaves out a
    // section for it once areas have names.
    EXPECT_EQ(areas.sheet(Kind::Region).areas(), (QStringList{"All", "North", "South"}));
    QString sections;
    areas.sheet(Kind::Region)
        .addMultiplierTableToReport(sections, QStringLiteral("t"), QStringLiteral("CW"), 0);
    // The search includes the closing td tag, so it looks for a section cell and would not be set
    // off by a column title in a th cell. No QSO was fed, so the sections do not depend on worked
    // regions.
    EXPECT_FALSE(sections.contains(QStringLiteral(">All</td>")));
    EXPECT_TRUE(sections.contains(QStringLiteral(">North</td>")) &&
                sections.contains(QStringLiteral(">South</td>")));
}

// Bands above 2 m are identified by numbers such as 222 or 2300 that do not follow the size order
// of the metre bands. 2300 is seventh in the list, so the 1 belongs in the seventh band cell,
// followed by two zeros and the total.
TEST(ChecksheetTables, GridOnAMicrowaveBand)
{
    TestProfile profile;
    Sheets s({QStringLiteral("Grid")});
    s.rules->bands = {6, 2, 222, 70, 902, 1200, 2300, 3300, 5650};
    s.start();
    TransientQso q = sheetQso(QStringLiteral("W1AW"), 2300, QStringLiteral("CW"));
    q.receivedExchange.setGrid(QStringLiteral("FN42"));
    s.sheets.feed(q, true);
    QString html;
    s.sheet(Kind::Grid)
        .addMultiplierTableToReport(html, QStringLiteral("CW Grid Multipliers"), QStringLiteral("CW"), 1);
    EXPECT_TRUE(html.contains(
        QStringLiteral("<tr><td class=\"cat-marker\">FN42</td><td>0</td><td>0</td><td>0</td>"
                       "<td>0</td><td>0</td><td>0</td><td>1</td><td>0</td><td>0</td><td>1</td>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Number of different locators: 1")));
    const auto* all = s.sheet(Kind::Grid).checksheetItemsForQsoMode(QStringLiteral("All"));
    ASSERT_EQ(all->size(), 1u);
    // The centres of the two squares lie roughly 200 km or 125 miles apart, so the wide limits
    // hold in either unit and still catch a distance that was never computed.
    EXPECT_GT(all->front().distance, 50.0); // FN31 to FN42
    EXPECT_LT(all->front().distance, 400.0);
}

} // namespace
