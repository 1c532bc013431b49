// The maps as the running program has them, offscreen: the Window menu shows the great-circle
// map with its default image; a call typed in the run line of a CQ WW log becomes the target
// drawn on it; a Command-click above the centre turns a Green Heron rotator on its
// pseudo-terminal to north; the grid map of an ARRL VHF log shades the square of a QSO logged
// by typing it; the grid panel fills in for the call.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <numeric>

#include "RunningProgram.h"
#include "app/wiring/MapProgram.h"
#include "log/Log.h"
#include "platform/UserDefaults.h"
#include "station/RotatorTestSupport.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "ui/display/GreatCircleMapView.h"
#include "ui/display/GridInformationPanelController.h"
#include "ui/display/MaidenheadMapView.h"
#include "ui/display/MapContext.h"
#include "ui/display/MapWindowControllers.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"

#ifndef QL_ARTIFACTS_DIR
#define QL_ARTIFACTS_DIR ""
#endif

namespace {
// One matching layer is enough. The tests ask the same view before and after an action, so a later
// true means that view picked the change up.
bool hasLayer(const MapView* view, MapOverlays::LayerKind kind)
{
    for (const MapOverlays::Layer& l : view->layers())
        if (l.kind == kind)
            return true;
    return false;
}

class MapsInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs. It
        // must therefore cope with a program that was never made; reset() on an empty unique_ptr
        // does nothing.
        ASSERT_TRUE(rotator.ok());
        rotatortest::discardRotators();
        // The port name has to match the one in the SerialPortDescription below, which pairs it
        // with the path of the peer's pseudo-terminal. The rotator index counts from 0, while the
        // defaults key on the next line counts from 1.
        rotatortest::RotatorBench::configure(0, QStringLiteral("Green Heron"), QStringLiteral("usb-GreenHeron"), true);
        UserDefaults::standard().setBool(QStringLiteral("Rotator1EnabledAtQuit"), true);
        program = std::make_unique<RunningProgram>(
            profile.alerts(), QList<SerialPortDescription>{{QStringLiteral("usb-GreenHeron"), rotator.path()}});
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN31pr"));
    }
    void TearDown() override
    {
        // The casts give both pointers the one base type an initializer list needs. Each test
        // opens only one of the two maps, so a null controller is normal here.
        for (MapWindowController* c : {static_cast<MapWindowController*>(MapProgram::greatCircleMap()),
                                       static_cast<MapWindowController*>(MapProgram::maidenheadMap())})
            if (c)
                c->close();
        if (GridInformationPanelController* g = MapProgram::gridInformation())
            g->close();
        // The windows are closed while the program is still up. The map context is shared by the
        // whole process, so it is reset as well, or a target from one test could reach the next.
        program.reset();
        MapContext::shared().reset();
        rotatortest::discardRotators();
        testsupport::drainEvents();
    }
    // The peer end of the pseudo-terminal is served from this same thread. It is pumped before
    // each look at the condition, so that what the rotator has been sent is counted by then.
    bool waitUntil(const std::function<bool()>& pred)
    {
        return testsupport::waitUntil([&] {
            rotator.pump();
            return pred();
        });
    }

    // Members are destroyed in reverse order: the folder and the profile outlast the peer, and the
    // program, already gone after TearDown, was declared last because it uses the others.
    TestProfile profile;
    QTemporaryDir dir;
    RotatorPeer rotator;
    std::unique_ptr<RunningProgram> program;
};
} // namespace

TEST_F(MapsInTheProgram, GreatCircleMapTargetAndRotator)
{
    program->menu(QStringLiteral("Window"), QStringLiteral("Great Circle Map"))->trigger();
    RunningProgram::drain();
    GreatCircleMapController* controller = MapProgram::greatCircleMap();
    ASSERT_TRUE(controller && controller->isWindowVisible());
    GreatCircleMapView* view = controller->greatCircleMapView();
    ASSERT_TRUE(view->hasImage());
    EXPECT_EQ(view->window()->windowTitle(), QStringLiteral("Great Circle Map for FN42"));

    // The defaults change while the map is open, so the view has to follow them live. The
    // terminator shows at once; the target stays absent although it is switched on, because no
    // call has been entered yet.
    UserDefaults::standard().setInteger(QStringLiteral("GCMShowTerminator"), 1);
    UserDefaults::standard().setInteger(QStringLiteral("GCMShowTargetPoint"), 1);
    EXPECT_TRUE(hasLayer(view, MapOverlays::LayerKind::TerminatorLine));
    EXPECT_FALSE(hasLayer(view, MapOverlays::LayerKind::Target));

    program->menu(QStringLiteral("Window"), QStringLiteral("Grid Information"))->trigger();
    RunningProgram::drain();

    // The skip stands this far down so that the checks above run even without the country file.
    // Everything from here on needs a call turned into a location.
    if (!program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))))
        GTEST_SKIP() << "cty.dat is not present beside the project";
    LogWindow* w = program->newLog(QStringLiteral("CQ World Wide DX Contest CW"), dir.filePath("cqww.ql-binary"));
    ASSERT_TRUE(w);
    QsoEntryLineView* run = w->entryLines()->runLine();
    run->field(0)->setFocus();
    RunningProgram::typeKeys(QStringLiteral("dl1abc"));
    RunningProgram::drain();
    // Checked before the layer, so that a failure shows whether the location or the drawing is
    // missing.
    ASSERT_TRUE(MapContext::shared().targetLocation().has_value());
    EXPECT_TRUE(hasLayer(view, MapOverlays::LayerKind::Target));

    // The grid panel, open, follows the call.
    GridInformationPanelController* panel = MapProgram::gridInformation();
    ASSERT_TRUE(panel && panel->isWindowVisible());
    EXPECT_EQ(panel->targetGrid().size(), 8);
    EXPECT_TRUE(panel->bearing().endsWith(QStringLiteral("°")));
    EXPECT_TRUE(panel->distance().endsWith(QStringLiteral(" km")));

    // The picture of the map with its overlays, for a reviewer.
    const QImage picture = view->renderMap();
    const QString folder = QStringLiteral(QL_ARTIFACTS_DIR);
    if (!folder.isEmpty() && QDir().mkpath(folder))
        picture.save(folder + QStringLiteral("/great_circle_map.png"));
    // Looks at every seventh pixel of every seventh row, about one in 49, and keeps each colour
    // once. A row 700 pixels wide is read at x = 0, 7, … 693, which makes 100 samples.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 10) << "not one flat colour";

    // Command-click straight above the centre: rotator 1 to north.
    const double W = view->image().width();
    view->centerMap();
    // The x of the centre is kept, so the bearing is due north, and a tenth of the width is added
    // to y, which grows upwards in image points. With W = 1000 the point is (500, 600), converted
    // to view coordinates for the click.
    const QPoint above = view->viewPointOfImagePoint(QPointF(W / 2, W / 2 + W / 10));
    // Qt reports the Command key of a Mac as ControlModifier. The click goes to the viewport
    // because a scroll area gets its mouse events there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, above);
    ASSERT_TRUE(waitUntil([&] { return rotator.count("AP1000") == 1; }));
}

TEST_F(MapsInTheProgram, GridMapShadesALoggedSquare)
{
    LogWindow* w = program->newLog(QStringLiteral("ARRL VHF January"), dir.filePath("vhf.ql-binary"));
    ASSERT_TRUE(w);
    program->menu(QStringLiteral("Window"), QStringLiteral("Grid Map"))->trigger();
    RunningProgram::drain();
    MaidenheadMapController* controller = MapProgram::maidenheadMap();
    ASSERT_TRUE(controller && controller->isWindowVisible());
    MaidenheadMapView* view = controller->maidenheadMapView();
    ASSERT_TRUE(view->hasImage());
    EXPECT_TRUE(view->window()->windowTitle().startsWith(QStringLiteral("Grid Map for FN42")));
    // No square is shaded before the QSO, so the shading found at the end must come from logging
    // it.
    EXPECT_FALSE(hasLayer(view, MapOverlays::LayerKind::WorkedSquares));

    // Radio 1 (simulated) to 6 m, then the QSO, as the operator types them in the run line.
    QApplication::setActiveWindow(w);
    QsoEntryLineView* run = w->entryLines()->runLine();
    run->field(0)->setFocus();
    RunningProgram::drain();
    // A number typed in the call field and entered is a frequency in kHz, not a call. The count of
    // 1 below also proves that this line was not logged as a QSO.
    RunningProgram::typeKeys(QStringLiteral("50125\n"));
    RunningProgram::typeKeys(QStringLiteral("w1aw fn31\n"));
    RunningProgram::drain();
    auto* log = qobject_cast<Log*>(program->app->currentLog());
    ASSERT_TRUE(log);
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(hasLayer(view, MapOverlays::LayerKind::WorkedSquares));
}
