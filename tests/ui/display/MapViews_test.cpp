// The map views as an operator meets them: opening images (the shipped default, chosen files,
// broken files), the scale each image gives, mouse commands, the grey line following the
// clock, the antenna selection notices and the grid map's worked squares.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

#include "MapTestImages.h"
#include "display/MapImageFile.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/Rotator.h"
#include "station/YXAntennaController.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "ui/display/GreatCircleMapView.h"
#include "ui/display/MaidenheadMapView.h"
#include "ui/display/MapContext.h"
#include "ui/display/MapWindowControllers.h"
#include "ui/preferences/PreferencesGreatCircleMap.h"

namespace {
using namespace maptest;
// The tests write map images to disk, open them in GreatCircleMapView and MaidenheadMapView, and
// check what the image's keyword turns into: title, locator, scale and dot size. Most share a
// fixture that builds a TestProfile, registers the map defaults and fixes the clock. The views
// also listen to process-wide objects (MapContext, UserDefaults, NotificationCenter and the
// clock), so a test changes one of these and then reads the view. That shared state is why
// settings are written before a view is opened and why MapContext is reset on both sides of each
// fixture test. MapImageFile, the keyword parser and the contest rule are also tested directly,
// without a view.
constexpr double kPi = std::numbers::pi;

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile is created first because the registration and the clock setting below work
        // on it.
        profile = std::make_unique<TestProfile>();
        PreferencesGreatCircleMap::registerDefaults();
        MapContext::shared().reset();
        // Noon UTC gives the terminator tests a known starting time. It is set after the
        // registration, so the registered static date was taken from the clock before this change.
        profile->clock().setNow(QDateTime(QDate(2024, 3, 20), QTime(12, 0), Qt::UTC));
    }
    void TearDown() override
    {
        // MapContext outlives the test and can hold callbacks that refer to the test's locals or
        // to the fixture. They are dropped before the profile goes.
        MapContext::shared().reset();
        profile.reset();
    }
    // Files made here lie under the profile's root and not directly in the support folder, so a
    // view treats them as chosen from elsewhere and copies them.
    QString temp(const QString& name) const { return QDir(profile->root()).filePath(name); }
    std::unique_ptr<TestProfile> profile;
};

// ---- Great-circle map ----

TEST_F(MapViewTest, FirstLaunchFitsTheDefaultMapAndReusesTheFactor)
{
    // The expectations below rest on the shipped image, so the test stops here if it cannot be
    // found.
    ASSERT_FALSE(MapImageFile::defaultImagePath(QStringLiteral("greatCircleMapYorn.tif")).isEmpty());
    double fitted = 0;
    {
        // The first view lives in its own scope. When the second one opens, the zoom factor can
        // reach it only through UserDefaults.
        GreatCircleMapView view;
        view.resize(500, 400);
        view.show();
        EXPECT_TRUE(view.openMap(QString()));
        EXPECT_EQ(view.title(), QStringLiteral("Great Circle Map for FN42"));
        EXPECT_EQ(view.locator(), QStringLiteral("FN42"));
        // The registered factor is -1, which stands for none chosen yet. Opening the map replaces
        // it with the fitted factor, hence the check for a positive value.
        fitted = UserDefaults::standard().doubleValue(QStringLiteral("GreatCircleMapZoomFactor"));
        EXPECT_GT(fitted, 0);
        // The fit goes by height: a viewport 400 pixels high showing an image 2000 pixels high
        // would give 0.2.
        EXPECT_NEAR(fitted, double(view.viewport()->height()) / view.image().height(), 1e-9);
    }
    GreatCircleMapView again;
    // The size differs from the first view's on purpose: a new fit to this window would give
    // another factor than the stored one.
    again.resize(800, 800);
    again.show();
    again.openMap(QString());
    EXPECT_DOUBLE_EQ(again.zoomFactor(), fitted);
}

TEST_F(MapViewTest, AMapTwoThousandPixelsWide)
{
    const QString path = temp(QStringLiteral("dx.tif"));
    // Two keywords are written, but only the first names the map's centre, as the title below
    // shows.
    ASSERT_TRUE(writeMap(path, 2000, {QStringLiteral("JN58td"), QStringLiteral("second")}));
    GreatCircleMapView view;
    view.resize(400, 400);
    ASSERT_TRUE(view.openMap(path));
    // The image width stands for the whole circumference of the earth, about 40,030 km, so 2000
    // pixels / 40,030,000 m gives 0.00004996 pixels a metre.
    EXPECT_NEAR(view.pixelsPerMeter(), 0.00004996, 5e-9);
    EXPECT_DOUBLE_EQ(view.storedDotDiameter(), 2);
    EXPECT_EQ(view.title(), QStringLiteral("Great Circle Map for JN58td"));
    EXPECT_DOUBLE_EQ(view.terminatorRadiusScale(), 1);
    // Chosen from elsewhere: copied into the support folder and remembered there.
    const QString copy = QDir(profile->supportFolder()).filePath(QStringLiteral("dx.tif"));
    EXPECT_TRUE(QFile::exists(copy));
    // The stored URL names the copy, not the chosen file, so the map can be opened again after the
    // original has gone.
    EXPECT_EQ(QUrl(UserDefaults::standard().string(QStringLiteral("GreatCircleMapURL"))).toLocalFile(), copy);
}

TEST_F(MapViewTest, SupportFolderFilesOpenInPlaceAndSameNamesReplaceTheCopy)
{
    const QString inFolder = QDir(profile->supportFolder()).filePath(QStringLiteral("home.tif"));
    ASSERT_TRUE(writeMap(inFolder, 300, {QStringLiteral("FN42")}));
    GreatCircleMapView view;
    ASSERT_TRUE(view.openMap(inFolder));
    // Hidden files are counted too, so a second copy or a leftover temporary file would show up
    // here.
    EXPECT_EQ(QDir(profile->supportFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A file of the same name from elsewhere replaces the copy.
    QDir().mkpath(temp(QStringLiteral("elsewhere")));
    // The file shares its name with the one in the support folder but differs in width and
    // keyword, so the checks can tell which of the two is shown.
    const QString other = temp(QStringLiteral("elsewhere/home.tif"));
    ASSERT_TRUE(writeMap(other, 400, {QStringLiteral("JO01")}));
    ASSERT_TRUE(view.openMap(other));
    EXPECT_EQ(view.title(), QStringLiteral("Great Circle Map for JO01"));
    EXPECT_EQ(view.image().width(), 400);
    // Still one file: the copy was replaced under its own name and nothing was left beside it.
    EXPECT_EQ(QDir(profile->supportFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("home.tif")});

    // A missing stored map: the default.
    ASSERT_TRUE(view.openMap(temp(QStringLiteral("gone.tif"))));
    EXPECT_EQ(view.locator(), QStringLiteral("FN42"));
}

TEST_F(MapViewTest, AFailedCopyAlertsAndKeepsTheOldCopy)
{
    const QString inFolder = QDir(profile->supportFolder()).filePath(QStringLiteral("home.tif"));
    ASSERT_TRUE(writeMap(inFolder, 300, {QStringLiteral("FN42")}));
    // The bytes are read before the attempt, so the comparison at the end covers the whole file
    // and not just its presence.
    const QByteArray before = [&] {
        QFile f(inFolder);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A "file" of the same name that cannot be read: the copy fails part way.
    const QString other = temp(QStringLiteral("elsewhere/home.tif"));
    // Creates a directory named home.tif. Opening it as a file fails whatever rights the test runs
    // with, which removing read permission would not ensure for root.
    ASSERT_TRUE(QDir().mkpath(other));
    GreatCircleMapView view;
    view.openMap(other);
    // Stops the test when no alert was recorded, since first() must not be called on an empty
    // list.
    ASSERT_FALSE(profile->alerts().alerts.isEmpty());
    EXPECT_TRUE(profile->alerts().alerts.first().messageText.contains(QStringLiteral("could not be copied")));
    QFile f(inFolder);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The old copy is what is shown.
    EXPECT_EQ(view.locator(), QStringLiteral("FN42"));
}

// A 15620 × 4 pixel TIFF whose directory claims 65533 samples a pixel (a fuzzer's find): the
// TIFF reader would ask for a 4 GB line buffer before reading a pixel.
QByteArray manySamplesTiff()
{
    return QByteArray::fromBase64(
        "SUkqADgAAADI3PDI3PDI3PDI3PDI3PDI3HrI3PDI3PDI3PDI3PDI3PDI3PDI3PDI3PDI3PDI3PAJAAABBAABAAAABD0AAAEBBAAB"
        "AAAABAAAAAIBAwABAAAACAAAAAMBAwABAAAAfv0AAAYBAwABAAAAAgAAABEBBAABAAAACAAAABUBAwABAAAA/f8ABAABAAAABAAA"
        "ABcBBAABAAAAMAAAAAAAAAA=");
}

TEST(MapImageFileLimits, PixelsOfMoreSamplesThanAnyMapAreRefusedBeforeTheyAreRead)
{
    QString error;
    // The data goes straight to the reader without a file, and the exact message shows that the
    // sample count was the reason and not some later decoding error.
    EXPECT_FALSE(MapImageFile::readData(manySamplesTiff(), &error));
    EXPECT_EQ(error, QStringLiteral("The map image has 65533 samples a pixel; at most 8 can be opened."));
    // An ordinary RGB map still opens.
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rgb.tif"));
    // The writer's own output goes through the same reader, so the limit is shown to let a normal
    // image pass.
    ASSERT_TRUE(MapImageFile::writeTiff(path, image, QStringLiteral("FN42")));
    const std::optional<MapImageFile::Contents> read = MapImageFile::read(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->image.size(), QSize(32, 16));
}

TEST_F(MapViewTest, BrokenFilesKeepThePreviousMap)
{
    struct Case {
        const char* name;
        // Each case writes its own broken file and returns whether that worked, so a failure in
        // the preparation is not mistaken for the view refusing the map.
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"not a TIFF", [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write("GIF89a not a tiff at all") > 0;
         }},
        {"truncated", [](const QString& p) {
             if (!writeMap(p, 300, {QStringLiteral("FN42")}))
                 return false;
             QFile f(p);
             // The file starts as a valid tagged map and is cut to its first 200 bytes, so the
             // signature is right but the contents are not all there.
             return f.resize(200);
         }},
        {"huge header", [](const QString& p) {
             // A valid TIFF header and directory claiming 100000 × 100000 pixels.
             QByteArray b("II*\0\x08\0\0\0", 8);
             // Appends one 12-byte directory entry, low byte first: tag and type in two bytes
             // each, count and value in four. For example, entry(256, 4, 1, 100000) gives 00 01,
             // 04 00, 01 00 00 00, A0 86 01 00.
             auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
                 b.append(char(tag & 0xFF)).append(char(tag >> 8)).append(char(type & 0xFF)).append(char(type >> 8));
                 for (int i = 0; i < 4; ++i)
                     b.append(char((count >> (8 * i)) & 0xFF));
                 for (int i = 0; i < 4; ++i)
                     b.append(char((value >> (8 * i)) & 0xFF));
             };
             // The directory begins with its entry count, which must match the eight entry() calls
             // that follow.
             b.append(char(8)).append(char(0));
             entry(256, 4, 1, 100000);
             entry(257, 4, 1, 100000);
             entry(258, 3, 1, 8);
             entry(259, 3, 1, 1);
             entry(262, 3, 1, 1);
             // The pixel data is said to start at byte 200, while the whole file is only 8 + 2 +
             // 96 + 4 = 110 bytes long.
             entry(273, 4, 1, 200);
             entry(278, 4, 1, 100000);
             entry(279, 4, 1, 100000);
             // A next-directory offset of zero ends the chain of directories.
             b.append(QByteArray(4, '\0'));
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
         }},
        {"thousands of samples a pixel", [](const QString& p) {
             QFile f(p);
             const QByteArray b = manySamplesTiff();
             return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // One profile serves all the cases, so earlier alerts are cleared and the count below
        // belongs to this case alone.
        profile->alerts().alerts.clear();
        GreatCircleMapView view;
        // Opens the default map first, so that there is a previous map for the failed opening to
        // keep.
        ASSERT_TRUE(view.openMap(QString()));
        const QString path = temp(QStringLiteral("bad.tif"));
        QFile::remove(path);
        ASSERT_TRUE(k.make(path));
        EXPECT_FALSE(view.openMap(path));
        EXPECT_EQ(profile->alerts().alerts.size(), 1);
        EXPECT_FALSE(view.lastError().isEmpty());
        EXPECT_EQ(view.locator(), QStringLiteral("FN42")) << "the default map stays";
        EXPECT_TRUE(view.hasImage());
        // Opening can leave a copy of the broken file in the support folder. It is removed so that
        // the next case, which uses the same name, starts without it.
        QFile::remove(QDir(profile->supportFolder()).filePath(QStringLiteral("bad.tif")));
    }
    // With nothing shown yet, a broken file gives the default image.
    GreatCircleMapView fresh;
    const QString path = temp(QStringLiteral("bad2.tif"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the text contains a zero byte: three characters, the zero and
    // four letters make 8.
    f.write("II*\0junk", 8);
    // Closing flushes the bytes to disk before the view opens the file through its path.
    f.close();
    EXPECT_FALSE(fresh.openMap(path));
    EXPECT_TRUE(fresh.hasImage());
    EXPECT_EQ(fresh.locator(), QStringLiteral("FN42"));
}

TEST_F(MapViewTest, KeywordsFromAnIndependentWriter)
{
    struct Case {
        const char* name;
        QStringList keywords;
        // No value means that the image has no keyword, which is kept apart from a keyword that is
        // empty.
        std::optional<QString> first;
    };
    const Case cases[] = {
        {"one keyword", {QStringLiteral("FN42")}, QStringLiteral("FN42")},
        {"the first of several", {QStringLiteral("IO91wm"), QStringLiteral("London")}, QStringLiteral("IO91wm")},
        {"a record without keyword", {}, std::nullopt},
        {"non-ASCII text", {QStringLiteral("Zürich")}, QStringLiteral("Zürich")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = temp(QStringLiteral("kw.tif"));
        QFile::remove(path);
        // Needs the exiv2 tool on the path; without it the preparation fails here and the reader
        // is not judged.
        ASSERT_TRUE(writeMap(path, 64, k.keywords));
        QString error;
        const std::optional<MapImageFile::Contents> c = MapImageFile::read(path, &error);
        ASSERT_TRUE(c) << error.toStdString();
        EXPECT_EQ(c->keyword, k.first);
    }
    // The program's own writer agrees with the reader.
    const QString own = temp(QStringLiteral("own.tif"));
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The text has the form the grid map uses, latitude:longitude:width in degrees, so the colons
    // and the minus sign must survive the round trip.
    ASSERT_TRUE(MapImageFile::writeTiff(own, image, QStringLiteral("42.5:-71.5:30")));
    EXPECT_EQ(MapImageFile::read(own)->keyword, QStringLiteral("42.5:-71.5:30"));
}

TEST(MapImageIptc, RecordsCutShortGiveNoKeyword)
{
    struct Case {
        const char* name;
        QByteArray record;
        std::optional<QString> keyword;
    };
    // A dataset is the marker 1C, a record number, a dataset number (19 hex for a keyword) and a
    // two-byte length, high byte first, then the text. With the length's top bit set, the
    // remaining bits tell how many length bytes follow: 80 02 00 02 is a two-byte length of 2,
    // giving OK. Array sizes are explicit because the records contain zeros, and the literals are
    // split so that the F of FN42 is not read as part of the hex escape.
    const Case cases[] = {
        {"keyword", QByteArray("\x1c\x02\x19\x00\x04" "FN42", 9), QStringLiteral("FN42")},
        {"after another dataset", QByteArray("\x1c\x02\x05\x00\x01" "x" "\x1c\x02\x19\x00\x02" "AB", 13),
         QStringLiteral("AB")},
        {"length past the end", QByteArray("\x1c\x02\x19\x00\x40" "FN42", 9), std::nullopt},
        {"header cut short", QByteArray("\x1c\x02\x19\x00", 4), std::nullopt},
        {"extended length past the end", QByteArray("\x1c\x02\x19\x80\x04\xff\xff\xff\xff" "x", 10), std::nullopt},
        {"extended length of zero bytes", QByteArray("\x1c\x02\x19\x80\x00" "x", 6), std::nullopt},
        {"extended length", QByteArray("\x1c\x02\x19\x80\x02\x00\x02" "OK", 9), QStringLiteral("OK")},
        {"padding only", QByteArray(16, '\0'), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The whole optional is compared, so a damaged record must give no value; an empty or
        // shortened keyword would fail.
        EXPECT_EQ(MapImageFile::firstIptcKeyword(k.record), k.keyword);
    }
}

TEST(MapTargetRule, ApproximateTargetsByContest)
{
    struct Case {
        const char* contest;
        QList<quint64> bands;
        bool allowed;
    };
    // The cases separate the two conditions. The RSGB contests on 2 m and similar bands are
    // refused while the RSGB one on 80 m is allowed, so the bands count. The ARRL VHF contest is
    // allowed on much the same bands, so the organiser's name counts too.
    const Case cases[] = {
        {"RSGB 144 MHz Backpackers", {2}, false},
        {"RSGB 80m Club Championship", {80}, true},
        {"RSGB AFS VHF", {6, 4, 2, 70}, false},
        {"RSGB 1.3 GHz", {1200}, false},
        {"ARRL VHF January", {6, 2, 222, 70}, true},
        {"CQ World Wide DX Contest CW", {160, 80, 40, 20, 15, 10}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.contest);
        MapLogFacts facts;
        facts.contestName = QString::fromLatin1(k.contest);
        facts.contestBands = k.bands;
        EXPECT_EQ(MapContext::allowsApproximateTargetPoint(facts), k.allowed);
    }
    // With no log open there is no contest to forbid it.
    EXPECT_TRUE(MapContext::allowsApproximateTargetPoint(std::nullopt)) << "no log";
}

// ---- Mouse ----

class MapMouseTest : public MapViewTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the view needs the registered defaults, and MapContext must
        // be reset before a callback is put into it.
        MapViewTest::SetUp();
        view = std::make_unique<GreatCircleMapView>();
        view->resize(600, 600);
        view->show();
        // A fatal failure in SetUp keeps the test body from running, so the mouse tests can rely
        // on an open map.
        ASSERT_TRUE(view->openMap(QString()));
        // The callbacks record their arguments in place of moving an antenna.
        view->setRotatorBearing = [this](double d) { rotator.append(d); };
        view->changeReceiveAntennaBearing = [this](double r) { receive.append(r); };
        MapContext::shared().makeCurrentLogKey = [this] { ++keyed; };
    }
    void TearDown() override
    {
        // The view goes before the base class resets MapContext and destroys the profile it was
        // opened with.
        view.reset();
        MapViewTest::TearDown();
    }
    // The view point straight above (north of) the centre.
    QPoint aboveCentre() const
    {
        // Image points count y upward from the bottom, so adding W/8 to the middle moves north,
        // and viewPointOfImagePoint turns that into a smaller y on screen. The offset scales with
        // the image and stays well inside the rim, which is W/2 from the centre.
        const double W = view->image().width();
        return view->viewPointOfImagePoint(QPointF(W / 2, W / 2 + W / 8));
    }
    std::unique_ptr<GreatCircleMapView> view;
    // The rotator list holds degrees and the receive list radians, as the views pass them.
    QList<double> rotator, receive;
    int keyed = 0;
};

TEST_F(MapMouseTest, CommandClicksPointTheRotatorAndTheReceiveAntenna)
{
    // The events go to the viewport because a scroll area receives its mouse input there, and the
    // click positions are in viewport coordinates.
    QWidget* vp = view->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, aboveCentre());
    // Shift asks for the long path, the opposite direction: 0° becomes 180°.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, aboveCentre());
    ASSERT_EQ(rotator.size(), 2);
    // The click falls on a whole screen pixel, so the bearing can be off by a fraction of a
    // degree.
    EXPECT_NEAR(rotator[0], 0, 0.5);
    EXPECT_NEAR(rotator[1], 180, 0.5);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier | Qt::MetaModifier, aboveCentre());
    ASSERT_EQ(receive.size(), 1);
    EXPECT_NEAR(receive[0], 0, 0.01);
    // The receive antenna click must not turn the rotator as well.
    EXPECT_EQ(rotator.size(), 2);
    // Each of the three clicks also made the log window key, whichever antenna it addressed.
    EXPECT_EQ(keyed, 3);
    // East of the centre: 90°, in degrees to the rotator and radians to the antennas.
    const double W = view->image().width();
    const QPoint east = view->viewPointOfImagePoint(QPointF(W / 2 + W / 8, W / 2));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, east);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier, east);
    EXPECT_NEAR(rotator.last(), 90, 0.5);
    // East by the long path is 90° + 180° = 270°, which is 3π/2 in radians.
    EXPECT_NEAR(receive.last(), 3 * kPi / 2, 0.01);
}

TEST_F(MapMouseTest, ZoomCentreAndPan)
{
    QWidget* vp = view->viewport();
    UserDefaults& d = UserDefaults::standard();
    // Taken after SetUp has opened the map, so this is the fitted factor; the zoom clicks below
    // must leave it alone.
    const double stored = d.doubleValue(QStringLiteral("GreatCircleMapZoomFactor"));
    const double z = view->zoomFactor();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::AltModifier | Qt::MetaModifier, aboveCentre());
    // One step multiplies the factor by the square root of 2, so two steps would double it.
    EXPECT_NEAR(view->zoomFactor(), z * std::sqrt(2.0), 1e-9);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::AltModifier | Qt::MetaModifier, aboveCentre());
    // Shift reverses the step. One step in and one out end where the first click left the factor.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier, aboveCentre());
    EXPECT_NEAR(view->zoomFactor(), z * std::sqrt(2.0), 1e-9);
    EXPECT_DOUBLE_EQ(d.doubleValue(QStringLiteral("GreatCircleMapZoomFactor")), stored) << "no factor stored";
    // The dots keep their size on screen.
    EXPECT_NEAR(view->dotDiameter(), view->storedDotDiameter() / view->zoomFactor(), 1e-12);

    // Option-click moves the clicked spot to the middle.
    const double W = view->image().width();
    // Right of the centre and, since image y counts upward, below it.
    const QPointF spot(W / 2 + W / 10, W / 2 - W / 10);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::AltModifier, view->viewPointOfImagePoint(spot));
    const QPoint middle(vp->width() / 2, vp->height() / 2);
    // The spot's position is computed again after the scroll. Two pixels are allowed because the
    // scroll bars and view points are whole numbers.
    EXPECT_LE((view->viewPointOfImagePoint(spot) - middle).manhattanLength(), 2);

    // Shift-drag pans; the mouse-up stores the scroll point.
    const int h0 = view->horizontalScrollBar()->value();
    const int v0 = view->verticalScrollBar()->value();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    // QTest::mouseMove takes no modifiers, so the move with Shift and the left button held is
    // built by hand.
    QMouseEvent move(QEvent::MouseMove, QPointF(280, 290), vp->mapToGlobal(QPointF(280, 290)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(280, 290));
    // The pointer went from 300, 300 to 280, 290, so the picture follows it 20 pixels left and 10
    // up, and both scroll bars grow by those amounts.
    EXPECT_EQ(view->horizontalScrollBar()->value(), h0 + 20);
    EXPECT_EQ(view->verticalScrollBar()->value(), v0 + 10);
    EXPECT_EQ(d.string(QStringLiteral("GreatCircleMapScrollPoint")),
              QStringLiteral("{%1, %2}").arg(h0 + 20).arg(v0 + 10));

    // The wheel does nothing.
    QWheelEvent wheel(QPointF(300, 300), vp->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event carries an angle of 120, one notch of an ordinary wheel; neither the scroll
    // position nor the zoom may change.
    QApplication::sendEvent(vp, &wheel);
    EXPECT_EQ(view->verticalScrollBar()->value(), v0 + 10);
    EXPECT_NEAR(view->zoomFactor(), z * std::sqrt(2.0), 1e-9);
}

TEST_F(MapMouseTest, TheContextMenuOffersTheClickCommands)
{
    const double W = view->image().width();
    // The menu has no parent, so the test owns it and deletes it.
    std::unique_ptr<QMenu> menu(view->makeContextMenu(QPointF(W / 2, W / 2 + W / 8), nullptr));
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Point Rotator Here", "Point Rotator Long Path", "Receive Antenna Toward Here",
                                   "Receive Antenna Long Path", "Center Here", "Zoom In", "Zoom Out"}));
    // These indexes count separators as well, unlike the title list above. They fit because the
    // first three actions stand together.
    menu->actions().at(1)->trigger();
    menu->actions().at(2)->trigger();
    ASSERT_EQ(rotator.size(), 1);
    EXPECT_NEAR(rotator[0], 180, 0.5);
    ASSERT_EQ(receive.size(), 1);
    EXPECT_NEAR(receive[0], 0, 0.01);
}

TEST_F(MapViewTest, OverlaysAreDrawnNorthUp)
{
    // The overlay switches read 0 until set, so the target layer has to be turned on before the
    // map is opened.
    UserDefaults::standard().setInteger(QStringLiteral("GCMShowTargetPoint"), 1);
    GreatCircleMapView view;
    view.openMap(QString());
    const double H = view.image().height();
    const double W = view.image().width();
    // Due north of FN42 (42.5° N 71° W), then due east along the rim of the picture.
    MapContext::shared().setTargetLocation(QLLocation(60, -71));
    // Scene y grows downward, so a rectangle above the centre has a top smaller than H/2.
    QRectF r = view.sceneRectOfLayer(MapOverlays::LayerKind::Target);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_LT(r.top(), H / 2 - 30) << "the target lies above the centre on screen";
    EXPECT_LT(r.bottom(), H / 2 + 3);
    EXPECT_NEAR(r.center().x(), W / 2, 3);
    MapContext::shared().setTargetLocation(QLLocation(20, -71));
    // The rectangle is fetched again because the new target changes the layer.
    r = view.sceneRectOfLayer(MapOverlays::LayerKind::Target);
    EXPECT_GT(r.bottom(), H / 2 + 30) << "a target to the south lies below";
}

// ---- Refresh ----

TEST_F(MapViewTest, RefreshFollowsTheClockAndTheStation)
{
    // Both overlays are off by default and are turned on before the view opens.
    UserDefaults::standard().setInteger(QStringLiteral("GCMShowTerminator"), 1);
    UserDefaults::standard().setInteger(QStringLiteral("GCMShowTXAntenna"), 1);
    GreatCircleMapView view;
    view.openMap(QString());
    const QDateTime start = profile->clock().now();
    EXPECT_EQ(view.terminatorDate(), start);
    // Moving the fake clock is enough for the view to follow; nothing is called on the view
    // itself.
    profile->clock().advance(60);
    EXPECT_EQ(view.terminatorDate(), start.addSecs(60));
    // A picked date holds.
    const QDateTime picked(QDate(2024, 6, 21), QTime(3, 0), Qt::UTC);
    // Choosing a date takes the view off the clock, so the advance of 120 seconds below must leave
    // it unchanged.
    view.setTerminatorDate(picked);
    profile->clock().advance(120);
    EXPECT_EQ(view.terminatorDate(), picked);

    // The rotator's report rebuilds the beams.
    const int before = view.rebuildCount();
    NotificationCenter::defaultCenter().post(Rotator::kDidChangeBearingNotification);
    // Exactly one more: a single report must not rebuild the overlays twice.
    EXPECT_EQ(view.rebuildCount(), before + 1);

    // Antenna selections: radio 1 and 2 transmit, a receive antenna; a null antenna for radio 2
    // clears radio 2's beam only, one for radio 1 clears radio 1's and the receive beam.
    YXAntenna yagi;
    yagi.antennaName = QStringLiteral("Yagi");
    yagi.mainLobeBearing = 45;
    BandSegment seg;
    seg.patternTypeName = QStringLiteral("Unidirectional");
    seg.mainLobeBeamwidth = 60;
    // The receive antenna is a copy of the Yagi that differs only in its name and the receiveOnly
    // flag, so the flag alone decides which beam it becomes.
    YXAntenna beverage = yagi;
    beverage.antennaName = QStringLiteral("Beverage NE");
    beverage.receiveOnly = true;
    // Posts a selection the way the antenna controller announces one. The radio number counts from
    // zero: 0 is radio 1 and 1 is radio 2.
    auto post = [](const QVariant& antenna, const QVariant& segment, int radio) {
        NotificationCenter::defaultCenter().post(YXAntennaController::kSelectionDidChangeNotification, nullptr,
                                                 {{QStringLiteral("Antenna"), antenna},
                                                  {QStringLiteral("BandSegment"), segment},
                                                  {QStringLiteral("WhichRadio"), radio}});
    };
    post(QVariant::fromValue(yagi), QVariant::fromValue(seg), 0);
    post(QVariant::fromValue(yagi), QVariant::fromValue(seg), 1);
    // Sent for radio 1, which already has the Yagi. The receive beam must be added without
    // displacing the transmit beam.
    post(QVariant::fromValue(beverage), QVariant::fromValue(seg), 0);
    EXPECT_TRUE(view.hasTransmitAntenna(0));
    EXPECT_TRUE(view.hasTransmitAntenna(1));
    EXPECT_TRUE(view.hasReceiveAntenna());
    EXPECT_EQ(view.radioRXAntennaName(), QStringLiteral("Beverage NE"));
    // An empty QVariant stands for no antenna selected.
    post(QVariant(), QVariant(), 1);
    EXPECT_FALSE(view.hasTransmitAntenna(1));
    EXPECT_TRUE(view.hasTransmitAntenna(0));
    EXPECT_TRUE(view.hasReceiveAntenna());
    post(QVariant(), QVariant(), 0);
    EXPECT_FALSE(view.hasTransmitAntenna(0));
    EXPECT_FALSE(view.hasReceiveAntenna());
    EXPECT_EQ(view.radioRXAntennaName(), QString());
}

// ---- Grid map ----

TEST_F(MapViewTest, GridMapScaleFromItsKeyword)
{
    const QString path = temp(QStringLiteral("ne.tif"));
    ASSERT_TRUE(writeMap(path, 1200, {QStringLiteral("42.5:-71.5:30")}));
    MaidenheadMapView view;
    ASSERT_TRUE(view.openMap(path));
    const QLLocation centre(42.5, -71.5);
    EXPECT_EQ(view.title(), QStringLiteral("Grid Map for ") + centre.extendedSquare());
    // The last part of the keyword says that the picture is 30° wide, and 360 / 30 = 12 is its
    // enlargement over a map of the whole globe.
    EXPECT_DOUBLE_EQ(view.terminatorRadiusScale(), 12);
    // One degree of arc on a sphere of radius 6,371,228 m is about 111,199 m, so 1200 pixels cover
    // about 3,336 km, or roughly 0.00036 pixels a metre.
    EXPECT_NEAR(view.pixelsPerMeter(), 1200 / (30 * 6371228 * kPi / 180), 1e-15);
    // The dot grows with the image: 0.0009 × 1200 = 1.08.
    EXPECT_NEAR(view.storedDotDiameter(), 0.0009 * 1200, 1e-12);
    EXPECT_EQ(view.targetPointColor(), QColor(Qt::cyan));
}

TEST_F(MapViewTest, IllFormedGridKeywordsKeepTheFields)
{
    MaidenheadMapView view;
    ASSERT_TRUE(view.openMap(QString())); // the default: 42.5:-71.5:30
    const double ppm = view.pixelsPerMeter();
    const QString title = view.title();
    // One keyword lacks the width, and the other gives a width of zero, by which the scale would
    // have to be divided.
    for (const char* keyword : {"42.5:-71.5", "42.5:-71.5:0"}) {
        SCOPED_TRACE(keyword);
        // Cleared for each keyword so that the last line read below comes from this opening.
        StatusLog::shared().clear();
        // The keyword's length, 10 or 12, goes into the file name, so the two cases use separate
        // files.
        const QString path = temp(QStringLiteral("bad-%1.tif").arg(QString::fromLatin1(keyword).size()));
        ASSERT_TRUE(writeMap(path, 500, {QString::fromLatin1(keyword)}));
        // A bad keyword does not make the image unusable: the map opens, and only the fields taken
        // from the keyword keep their old values.
        EXPECT_TRUE(view.openMap(path));
        // The event loop runs once before the log is read, so that lines delivered as events have
        // arrived.
        QCoreApplication::processEvents();
        ASSERT_FALSE(StatusLog::shared().lines().isEmpty());
        EXPECT_TRUE(StatusLog::shared().lines().last().endsWith(
            QStringLiteral("Ill-formed maidenheadMap keyword: %1").arg(QString::fromLatin1(keyword))));
        // The new image is 500 pixels wide, yet the scale is still the default map's, since the
        // keyword gave nothing to compute another from.
        EXPECT_DOUBLE_EQ(view.pixelsPerMeter(), ppm);
        EXPECT_EQ(view.title(), title);
        EXPECT_TRUE(std::isfinite(view.terminatorRadiusScale()));
    }
}

TEST_F(MapViewTest, WorkedSquaresFollowTheLog)
{
    QStringList squares;
    bool hasLog = false;
    // The callback captures the locals by reference, so later changes to hasLog and squares are
    // seen at the next call. MapContext keeps it until TearDown resets it.
    MapContext::shared().logFacts = [&]() -> std::optional<MapLogFacts> {
        if (!hasLog)
            return std::nullopt;
        MapLogFacts f;
        f.workedSquares = squares;
        return f;
    };
    // Returns a pointer into the view's layers, or null when none is of this kind. It is looked up
    // again after each notification because a rebuild may replace the layers.
    auto squaresLayer = [](const MapView& v) -> const MapOverlays::Layer* {
        for (const MapOverlays::Layer& l : v.layers())
            if (l.kind == MapOverlays::LayerKind::WorkedSquares)
                return &l;
        return nullptr;
    };
    MaidenheadMapView view;
    view.openMap(QString());
    EXPECT_EQ(squaresLayer(view), nullptr);
    hasLog = true;
    squares = {QStringLiteral("FN42")};
    // Changing the variables tells the view nothing; this notification makes it ask for the log
    // facts again.
    NotificationCenter::defaultCenter().post(QStringLiteral("DidLogQsoWithGrid"));
    const MapOverlays::Layer* layer = squaresLayer(view);
    ASSERT_NE(layer, nullptr);
    // One square is a closed outline of five path elements: a move to a corner and four lines.
    EXPECT_EQ(layer->path.elementCount(), 5);
    squares << QStringLiteral("FN31");
    NotificationCenter::defaultCenter().post(QStringLiteral("DidLogQsoWithGrid"));
    layer = squaresLayer(view);
    ASSERT_NE(layer, nullptr);
    // Two squares, five elements each, in one path.
    EXPECT_EQ(layer->path.elementCount(), 10);
}
// ---- The window, drawn (offscreen, or by a real X server under xvfb-run) ----

TEST_F(MapViewTest, ScreenshotOfTheGreatCircleMapWithOverlays)
{
    UserDefaults& d = UserDefaults::standard();
    // The switches and the target are set before the controller is created, so the window already
    // opens with the overlays.
    d.setInteger(QStringLiteral("GCMShowTerminator"), 1);
    d.setInteger(QStringLiteral("GCMShowTargetPoint"), 1);
    QLLocation target(QStringLiteral("JO62qm"));
    MapContext::shared().setTargetLocation(target);
    GreatCircleMapController controller;
    controller.showMapWindow();
    QWidget* window = controller.window();
    window->resize(900, 820);
    // Lets the resize take effect first, because zoomToFit measures the window as it is laid out.
    QCoreApplication::processEvents();
    controller.zoomToFit();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Great Circle Map for FN42"));
    const QImage image = window->grab().toImage();
    QSet<QRgb> colours;
    // Every fifth pixel in both directions is enough to tell a drawn map from an empty window: a
    // grab of 900 × 820 gives 180 × 164 samples.
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "the picture is one flat colour";
    const QString folder = qEnvironmentVariable("QL_ARTIFACT_DIR");
    // The picture is kept only when the environment names a folder. The platform name in the file
    // name keeps offscreen and X server pictures apart.
    if (!folder.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/great_circle_map_%1.png").arg(QGuiApplication::platformName());
        ASSERT_TRUE(image.save(file));
        EXPECT_GT(QFileInfo(file).size(), 5000);
    }
    // Closes the window while the profile still exists; TearDown destroys it after the test body.
    controller.close();
}
} // namespace
