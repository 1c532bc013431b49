// The score panel, the pass information panel and the time and rate windows: their columns,
// cells, marks, geometry and settings, on offscreen Qt through their models and controllers.
#include <gtest/gtest.h>

#include "log/Score.h"
#include "log/Log.h"
#include "ui/log/PassInformation.h"
#include "ui/log/ScorePanel.h"
#include "ui/log/TimeRatePanels.h"
#include "ui/log/TrackingWindows.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"
#include "TrackingTestRules.h"

namespace {

QStringList titles(const ScorePanelModel& m)
{
    QStringList out;
    for (const auto& c : m.columns())
        out << c.title;
    return out;
}

TEST(ScorePanel, ColumnsFollowModesAndKinds)
{
    ScorePanelModel m;
    const QList<uint> six = {160, 80, 40, 20, 15, 10};
    m.configure(six, {QStringLiteral("CW")}, {QStringLiteral("Zone")});
    // With one mode the CW columns already hold the totals, so QSOs and Points are left out. A
    // single multiplier kind makes the Mults total needless in the same way.
    EXPECT_EQ(titles(m), (QStringList{"Band", "Q-CW", "QP-CW", "Zone", "Dupe", "Suspect", "Outside"}));
    // Six bands and the closing ALL row, which is at index 6.
    EXPECT_EQ(m.numberOfRows(), 7);
    EXPECT_EQ(m.cell(6, QStringLiteral("B")), QStringLiteral("ALL"));
    EXPECT_EQ(m.cell(0, QStringLiteral("B")), QStringLiteral("160m"));

    m.configure(six, {QStringLiteral("CW"), QStringLiteral("SSB")},
                {QStringLiteral("Country"), QStringLiteral("Zone")});
    EXPECT_EQ(titles(m), (QStringList{"Band", "QSOs", "Q-CW", "Q-SSB", "Points", "QP-CW", "QP-SSB", "Mults",
                                      "Country", "Zone", "Dupe", "Suspect", "Outside"}));
    m.configure(six, {QStringLiteral("CW")}, {});
    // With no kind to stand in for it, the Mults total is back as the sole multiplier column.
    EXPECT_EQ(titles(m), (QStringList{"Band", "Q-CW", "QP-CW", "Mults", "Dupe", "Suspect", "Outside"}));
}

TEST(ScorePanel, CellsReadTheScore)
{
    ScorePanelModel single;
    single.configure({20, 40}, {QStringLiteral("CW")}, {QStringLiteral("Zone")});
    // Before the first update() the band column is filled from the configuration, while the score
    // columns are empty rather than showing zeros.
    for (const QString& id : single.columnIdentifiers())
        if (id != u"B") {
            for (int row = 0; row < single.numberOfRows(); ++row)
                EXPECT_TRUE(single.cell(row, id).isEmpty()) << id.toStdString();
        }

    // The tables are keyed by row name, a band or ALL, then by mode, and multipliers by kind as
    // well. With two bands configured, row 0 is 20m, row 1 is 40m and row 2 is ALL.
    auto t = std::make_shared<ScoreTables>();
    t->qsos["20m"]["CW"] = 12;
    t->qsos["ALL"]["CW"] = 12;
    t->points["20m"]["CW"] = 36;
    t->mults["20m"]["CW"]["ALL"] = 4;
    t->mults["20m"]["CW"]["Zone"] = 4;
    t->mults["20m"]["ALL"]["ALL"] = 9; // not read by a single-mode log
    t->dupes["20m"] = 1;
    t->suspects["ALL"] = 2;
    single.update(t);
    EXPECT_EQ(single.cell(0, QStringLiteral("Q-CW")), QStringLiteral("12"));
    EXPECT_EQ(single.cell(0, QStringLiteral("QP-CW")), QStringLiteral("36"));
    EXPECT_EQ(single.cell(0, QStringLiteral("M")), QStringLiteral("4"));
    EXPECT_EQ(single.cell(0, QStringLiteral("D")), QStringLiteral("1"));
    EXPECT_EQ(single.cell(1, QStringLiteral("Q-CW")), QString()); // missing: empty
    EXPECT_EQ(single.cell(2, QStringLiteral("S")), QStringLiteral("2"));

    ScorePanelModel mixed;
    mixed.configure({20}, {QStringLiteral("CW"), QStringLiteral("SSB")},
                    {QStringLiteral("Country"), QStringLiteral("Zone")});
    t->mults["20m"]["ALL"]["Zone"] = 5;
    mixed.update(t);
    // A mixed log reads the entries under mode ALL, so the 9 that the single-mode model passed
    // over is now shown instead of CW's 4.
    EXPECT_EQ(mixed.cell(0, QStringLiteral("M")), QStringLiteral("9"));
    EXPECT_EQ(mixed.cell(0, QStringLiteral("M-Zone")), QStringLiteral("5"));

    // Six columns of 50 with 3 of spacing give a width of 318; a header of 23 and seven rows of 17
    // + 2 give a height of 156. The window adds a fixed 14 and 52 around that.
    const QSize table = ScorePanelModel::tableSize(6, 7, 3, 2, 17, 23);
    EXPECT_EQ(table, QSize(6 * 50 + 6 * 3, 23 + 7 * 19));
    EXPECT_EQ(ScorePanelModel::windowSize(table), QSize(table.width() + 14, table.height() + 52));
}

class PassInformationTest : public ::testing::Test {
protected:
    TestProfile profile;
    std::shared_ptr<FakeChecksheetRules> rules = std::make_shared<FakeChecksheetRules>();
    PassInformationModel model;
    WorkedSets sets;
};

TEST_F(PassInformationTest, MarksPerBandAndMode)
{
    // Rows follow this order: row 0 is 40m and row 1 is 20m.
    rules->bands = {40, 20};
    rules->kinds = {QStringLiteral("Zone")};
    model.configureWindow(rules, {QStringLiteral("SSB"), QStringLiteral("NS"), QStringLiteral("CW")});
    EXPECT_EQ(model.columnTitles(), (QStringList{"Band", "QSO", "Zone"}));
    // The mode names come out sorted and without NS, so a QSO cell holds two marks, CW first and
    // SSB second.
    EXPECT_EQ(model.toolTip(), QStringLiteral("CW SSB "));
    const TransientQso worked = sheetQso(QStringLiteral("K1AA"), 20, QStringLiteral("CW"), QStringLiteral("5"));
    // The sets hold hashes, not calls or zones. A mark shows as worked when the hash that the same
    // rules make for the QSO is found in the set, so band and mode must match here.
    sets.uniqueQso.insert(rules->qsoHash(worked, 20, QStringLiteral("CW")));
    sets.mults[ChecksheetRules::Zone].insert(rules->multiplierHash(ChecksheetRules::Zone, worked, 20, {}));
    model.updateWithQso(&worked, sets);
    const QString needed = PassInformationModel::neededMark();
    EXPECT_EQ(model.callsign(), QStringLiteral("K1AA"));
    // CW is worked on 20m and SSB is not, hence an underscore followed by the needed mark.
    EXPECT_EQ(model.cell(1, QStringLiteral("Q")), QStringLiteral("_") + needed);
    EXPECT_EQ(model.cell(0, QStringLiteral("Q")), needed + needed);
    EXPECT_EQ(model.neededStrings().value(QStringLiteral("Q_20m")), QStringLiteral("_") + needed);
    EXPECT_EQ(model.cell(1, QStringLiteral("Z")), QStringLiteral("_")); // once per band: one mark
    EXPECT_EQ(model.cell(0, QStringLiteral("Z")), needed);
    EXPECT_EQ(model.cell(0, QStringLiteral("B")), QStringLiteral("40m"));

    const TransientQso noZone = sheetQso(QStringLiteral("K2BB"), 20, QStringLiteral("CW"));
    model.updateWithQso(&noZone, sets);
    // Without a zone there is nothing to look up, so the cell shows a question mark instead of
    // claiming the multiplier as worked or needed.
    EXPECT_EQ(model.cell(0, QStringLiteral("Z")), QStringLiteral("?"));
    EXPECT_EQ(model.cell(1, QStringLiteral("Z")), QStringLiteral("?"));

    const TransientQso empty = sheetQso(QString(), 20, QStringLiteral("CW"));
    model.updateWithQso(&empty, sets);
    // An empty call clears the marks left by the previous QSO, while the band column stays filled.
    EXPECT_EQ(model.callsign(), QStringLiteral("No Call"));
    EXPECT_TRUE(model.cell(0, QStringLiteral("Q")).isEmpty());
    EXPECT_TRUE(model.cell(1, QStringLiteral("Z")).isEmpty());
    EXPECT_EQ(model.cell(1, QStringLiteral("B")), QStringLiteral("20m"));
}

TEST_F(PassInformationTest, HiddenWindowKeepsItsMarks)
{
    rules->bands = {20};
    PassInformationPanelController panel;
    panel.model().configureWindow(rules, {QStringLiteral("CW")});
    const TransientQso shown = sheetQso(QStringLiteral("K1AA"), 20, QStringLiteral("CW"));
    // Goes straight to the model, because the controller ignores updates while its window is
    // hidden.
    panel.model().updateWithQso(&shown, sets); // the last update made while the window was visible
    const QString marks = panel.model().cell(0, QStringLiteral("Q"));
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_FALSE(panel.isWindowVisible());
    const TransientQso later = sheetQso(QStringLiteral("W9XYZ"), 20, QStringLiteral("CW"));
    // Neither a new QSO nor a null one may reach the model of a hidden window: the old call and
    // marks stay and the update count remains 0.
    panel.updateWithQso(&later, nullptr);
    panel.updateWithQso(nullptr, nullptr);
    EXPECT_EQ(panel.updateCount(), 0);
    EXPECT_EQ(panel.model().callsign(), QStringLiteral("K1AA"));
    EXPECT_EQ(panel.model().cell(0, QStringLiteral("Q")), marks);
}

TEST(RatePanel, RowsAndBoxHeight)
{
    using namespace RatePanelLayout;
    const auto rows = rowsForBands({160, 80, 40, 20, 15, 10});
    ASSERT_EQ(rows.size(), 6);
    // Rows run opposite to the list passed in: 10 m comes first and 160 m last.
    EXPECT_EQ(rows.first(), (std::pair<uint, int>{10, 0}));
    EXPECT_EQ(rows.last(), (std::pair<uint, int>{160, 5}));
    EXPECT_EQ(cumulativeBoxHeight(6), 183);
    EXPECT_EQ(cumulativeBoxHeight(14), 316);
    EXPECT_EQ(rowY(3), 61);
    EXPECT_EQ(valueY(3), 63);

    struct Case {
        double value, warning, critical;
        LevelState state;
    };
    // Which level is larger decides the direction. With warning 100 above critical 40, low values
    // are bad: 50 warns and 10 is critical. With 5 below 7, high values are bad, and reaching a
    // level is enough, as 5 and 7 show.
    const Case cases[] = {{10, 100, 40, LevelState::Critical}, {50, 100, 40, LevelState::Warning},
                          {150, 100, 40, LevelState::Normal},  {4, 5, 7, LevelState::Normal},
                          {5, 5, 7, LevelState::Warning},      {7, 5, 7, LevelState::Critical}};
    for (const Case& c : cases)
        EXPECT_EQ(levelState(c.value, c.warning, c.critical), c.state) << c.value;
}

TEST(RatePanel, LevelChangeReachesTheOpenWindow)
{
    // Declared before the panel, so it is destroyed after the panel that uses its settings.
    TestProfile profile;
    RateTrackerPanelController panel;
    panel.configureForBands({160, 80, 40, 20, 15, 10});
    panel.showWindow();
    auto* w = qobject_cast<RateTrackerWindow*>(panel.window());
    ASSERT_TRUE(w);
    // The same height that cumulativeBoxHeight() gives for six bands.
    EXPECT_EQ(w->cumulativeRatesBox()->height(), 183);
    int changes = 0;
    QObject::connect(&panel, &RateTrackerPanelController::levelsChanged, [&] { changes++; });
    // Writing the setting is enough: the open panel takes the new level over and signals once,
    // with no call from the test.
    UserDefaults::standard().setValue(QStringLiteral("QsosPerHourRateWarningLevel"), 150.0);
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(panel.levels().qsoWarning, 150.0);
    UserDefaults::standard().setValue(QStringLiteral("ElapsedMinutesCriticalLevel"), 9.0);
    EXPECT_DOUBLE_EQ(panel.levels().elapsedCritical, 9.0);
    // Opening the box also stores its state in the settings, so both the stored value and the
    // widget are checked.
    panel.toggleDisclose(true);
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("RateTrackerCumulativeRatesDisclosed")));
    EXPECT_FALSE(w->cumulativeRatesBox()->isHidden());
}

TEST(TimePanel, NoLogDueDateShowsTheDistantFuture)
{
    TestProfile profile;
    TimeTrackerPanelController panel;
    panel.configure();
    // With no log the panel gives a fixed date in the year 4001, not an invalid one.
    EXPECT_EQ(panel.logDueDate().date().year(), 4001);
}

} // namespace
