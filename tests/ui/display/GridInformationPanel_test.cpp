// The grid information panel: what it shows for a target while visible, what it keeps while
// hidden, a cleared target, and the place lookup that stays on this machine.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "platform/ReverseGeocoder.h"
#include "support/TestProfile.h"
#include "ui/display/GridInformationPanelController.h"
#include "ui/display/MapContext.h"

namespace {
class GridPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapContext::shared().reset();
        MapContext::shared().myLocation = [] { return QLLocation(QStringLiteral("FN31pr")); };
    }
    void TearDown() override
    {
        ReverseGeocoder::setShared(nullptr);
        MapContext::shared().reset();
    }
    static QString label(GridInformationPanelController& panel, const char* name)
    {
        auto* l = panel.window()->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    TestProfile profile;
};

TEST_F(GridPanelTest, AVisiblePanelShowsTheTarget)
{
    GridInformationPanelController panel;
    panel.showWindow();
    QLLocation target(QStringLiteral("JO62qm")); // Berlin
    MapContext::shared().setTargetLocation(target);
    EXPECT_EQ(panel.targetGrid(), target.extendedSquare());
    EXPECT_EQ(panel.targetGrid().size(), 8);
    // From FN31pr: about 47° out and 6200 km (the surface distance the log uses).
    const QLLocation me(QStringLiteral("FN31pr"));
    const QString L = target.extendedSquare();
    EXPECT_EQ(panel.bearing(), QString::asprintf("%.0f°", me.bearingToLocator(L)));
    EXPECT_EQ(panel.reverseBearing(), QString::asprintf("%.0f°", me.bearingFromLocator(L)));
    EXPECT_EQ(panel.distance(), QString::asprintf("%.0f km", me.arcLengthToLocator(L) / 1000));
    EXPECT_NEAR(panel.bearing().chopped(1).toDouble(), 47, 3);
    EXPECT_NEAR(panel.distance().chopped(3).toDouble(), 6200, 150);
    EXPECT_EQ(label(panel, "bearing"), panel.bearing());
    EXPECT_EQ(label(panel, "distance"), panel.distance());
    // The place lookup stays on this machine and says so.
    EXPECT_EQ(panel.errorDescription(), QStringLiteral("unavailable"));
    EXPECT_FALSE(panel.hasPlacemark());

    // Cleared: the four texts empty, the status line kept.
    MapContext::shared().setTargetLocation(std::nullopt);
    EXPECT_EQ(panel.targetGrid(), QString());
    EXPECT_EQ(panel.bearing(), QString());
    EXPECT_EQ(panel.reverseBearing(), QString());
    EXPECT_EQ(panel.distance(), QString());
    EXPECT_EQ(panel.errorDescription(), QStringLiteral("unavailable"));
}

TEST_F(GridPanelTest, AHiddenPanelKeepsItsTexts)
{
    GridInformationPanelController panel;
    EXPECT_EQ(panel.errorDescription(), GridInformationPanelController::kInitialStatus);
    panel.showWindow();
    MapContext::shared().setTargetLocation(QLLocation(QStringLiteral("JO62qm")));
    const QString grid = panel.targetGrid();
    panel.close();
    MapContext::shared().setTargetLocation(QLLocation(QStringLiteral("PM95vq")));
    EXPECT_EQ(panel.targetGrid(), grid);
    MapContext::shared().setTargetLocation(std::nullopt);
    EXPECT_EQ(panel.targetGrid(), grid);
}

// A geocoder that answers with a place: the panel shows it and clears the status line.
class PlaceGeocoder : public ReverseGeocoder {
public:
    void reverseGeocode(double latitude, double longitude, Completion completion) override
    {
        asked.append({latitude, longitude});
        completion({{QStringLiteral("Middlesex"), QStringLiteral("MA")}}, QString());
    }
    QList<QPair<double, double>> asked;
};

TEST_F(GridPanelTest, APlaceFoundIsShown)
{
    auto geocoder = std::make_shared<PlaceGeocoder>();
    ReverseGeocoder::setShared(geocoder);
    GridInformationPanelController panel;
    panel.showWindow();
    MapContext::shared().setTargetLocation(QLLocation(42.4, -71.2));
    ASSERT_EQ(geocoder->asked.size(), 1);
    const QLLocation::Coordinate centre = QLLocation(panel.targetGrid()).coordinate();
    EXPECT_DOUBLE_EQ(geocoder->asked[0].first, centre.latitude);
    EXPECT_DOUBLE_EQ(geocoder->asked[0].second, centre.longitude);
    EXPECT_TRUE(panel.hasPlacemark());
    EXPECT_EQ(panel.errorDescription(), QString());
    EXPECT_EQ(label(panel, "placemark"), QStringLiteral("Middlesex, MA"));
}
} // namespace
