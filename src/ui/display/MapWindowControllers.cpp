/*
 * Runs the two map windows: builds the shared row of controls around a map view, remembers the
 * zoom and loads the stored map when a window without an image is shown. The base class reaches
 * its view through mapView() and opens files through openMapFile(), which the two subclasses
 * answer with their own view types. Asking for the view calls window() first, so it can be asked
 * for before the window was ever shown. Overlay switches are written to the preferences and
 * followed by a queued rebuild, while zoom commands change the view first and then store its
 * factor.
 */
#include "ui/display/MapWindowControllers.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/display/GreatCircleMapView.h"
#include "ui/display/MaidenheadMapView.h"

MapWindowController::MapWindowController(const QString& windowName, const QString& zoomKey, QObject* parent)
    : AuxiliaryWindowController(windowName, parent)
    , m_zoomKey(zoomKey)
{
}

// The map is loaded after showWindow(), and only while the view has no image. Showing the window
// again therefore keeps the map that is open, and a load that left no image is tried again at the
// next show.
void MapWindowController::showMapWindow()
{
    window();
    MapView* view = mapView();
    showWindow();
    if (view && !view->hasImage())
        loadMap();
}

// Going through showMapWindow() makes a reopened window load its map as well.
void MapWindowController::reopen()
{
    if (UserDefaults::standard().boolean(visibilityPreferenceKey(uniqueWindowNibName())))
        showMapWindow();
}

QString MapWindowController::storedMapPath(const QString& urlKey)
{
    const QString stored = UserDefaults::standard().string(urlKey);
    if (stored.isEmpty())
        return {};
    const QUrl url(stored);
    // toLocalFile() undoes URL escapes, so %20 becomes a space. A plain path has no scheme, is not
    // a local-file URL and is taken as it stands.
    const QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : stored).fileName();
    if (name.isEmpty())
        return {};
    const QString candidate = QDir(AppFolders::applicationSupportFolder()).filePath(name);
    return QFileInfo::exists(candidate) ? candidate : QString();
}

void MapWindowController::chooseMap()
{
    window();
    FileChoice choice;
    choice.kind = FileChoice::Kind::Open;
    choice.title = tr("Choose Map");
    choice.allowedSuffixes = {QStringLiteral("tif"), QStringLiteral("tiff")};
    const QString path = AlertPresenter::shared().chooseFile(choice);
    if (path.isEmpty())
        return;
    // The suffix is tested again after the dialog and without regard to case, so World.TIF passes
    // and world.png is dropped without a message.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("tif") && suffix != QLatin1String("tiff"))
        return;
    openMapFile(path);
    updateOverlay();
}

// The factor is read back from the view after it has zoomed, so the preference holds what the view
// ended with.
void MapWindowController::p_storeZoom()
{
    if (MapView* v = mapView())
        UserDefaults::standard().setDouble(m_zoomKey, v->zoomFactor());
}

void MapWindowController::zoomIn()
{
    if (MapView* v = mapView()) {
        v->zoomIn();
        p_storeZoom();
    }
}

void MapWindowController::zoomOut()
{
    if (MapView* v = mapView()) {
        v->zoomOut();
        p_storeZoom();
    }
}

void MapWindowController::zoomToFit()
{
    if (MapView* v = mapView()) {
        v->zoomImageToFit();
        p_storeZoom();
    }
}

void MapWindowController::centerMap()
{
    if (MapView* v = mapView())
        v->centerMap();
}

// The rebuild is queued with this controller as context, so it is dropped if the controller goes
// first; the guarded pointer covers a view deleted in the meantime. Calls are not merged: two in a
// row give two rebuilds.
void MapWindowController::updateOverlay()
{
    QPointer<MapView> v = mapView();
    QTimer::singleShot(0, this, [v] {
        if (v)
            v->updateOverlayLayers();
    });
}

// The view comes in as an argument because makeWindow() is still running: mapView() would call
// window() again before there is one. Adding the view to the layout makes the new window its
// parent and owner.
QWidget* MapWindowController::buildWindow(MapView* view, const QString& title)
{
    auto* window = new QWidget;
    window->setWindowTitle(title);
    window->setObjectName(windowNibName());
    auto* layout = new QVBoxLayout(window);
    auto* controls = new QHBoxLayout;
    UserDefaults& d = UserDefaults::standard();
    struct Switch {
        const char* key;
        const char* title;
    };
    // The keys carry no window name, so both map windows read and write the same switches.
    static const Switch switches[] = {
        {"GCMShowTXAntenna", "Transmit Beams"},   {"GCMShowRXAntenna", "Receive Beam"},
        {"GCMShowTerminator", "Grey Line"},       {"GCMShowTargetPoint", "Target"},
        {"GCMShowWorkedCountries", "Worked Countries"},
    };
    for (const Switch& s : switches) {
        auto* box = new QCheckBox(tr(s.title), window);
        const QString key = QString::fromLatin1(s.key);
        box->setObjectName(key);
        // A stored 1 means on, and other values show as off. The box is set before its signal is
        // connected, so building the window neither writes the preference nor queues a rebuild.
        box->setChecked(d.integer(key) == 1);
        QObject::connect(box, &QCheckBox::toggled, view, [this, key](bool on) {
            UserDefaults::standard().setInteger(key, on ? 1 : 0);
            updateOverlay();
        });
        controls->addWidget(box);
    }
    m_receiveName = new QLabel(window);
    m_receiveName->setObjectName(QStringLiteral("receiveAntennaName"));
    controls->addWidget(m_receiveName);
    QObject::connect(view, &MapView::overlaysRebuilt, m_receiveName, [this, view] {
        m_receiveName->setText(view->radioRXAntennaName());
    });
    controls->addStretch();
    auto* now = new QCheckBox(tr("Now"), window);
    now->setObjectName(QStringLiteral("terminatorDateIsNow"));
    now->setChecked(view->terminatorDateIsNow());
    m_datePicker = new QDateTimeEdit(window);
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    m_datePicker->setTimeSpec(Qt::UTC);
    m_datePicker->setLocale(QLocale(QStringLiteral("en_CA")));
    m_datePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    m_datePicker->setCalendarPopup(true);
    // Filled in before the signal is connected, so that setting the first date is not taken for an
    // edit.
    m_datePicker->setDateTime(view->terminatorDate());
    m_datePicker->setEnabled(!view->terminatorDateIsNow());
    // setTerminatorDate() ends following the present time, so changes to the field are passed on
    // only when that mode is already off.
    QObject::connect(m_datePicker, &QDateTimeEdit::dateTimeChanged, view, [view](const QDateTime& t) {
        if (!view->terminatorDateIsNow())
            view->setTerminatorDate(t);
    });
    // Unticking hands over the date now in the field, which makes it the fixed date at once,
    // without waiting for an edit.
    QObject::connect(now, &QCheckBox::toggled, view, [this, view](bool on) {
        m_datePicker->setEnabled(!on);
        if (on)
            view->setTerminatorDateIsNow(true);
        else
            view->setTerminatorDate(m_datePicker->dateTime());
    });
    controls->addWidget(now);
    controls->addWidget(m_datePicker);
    struct Button {
        const char* title;
        void (MapWindowController::*action)();
    };
    static const Button buttons[] = {
        {"Choose Map…", &MapWindowController::chooseMap}, {"Zoom In", &MapWindowController::zoomIn},
        {"Zoom Out", &MapWindowController::zoomOut},      {"Zoom to Fit", &MapWindowController::zoomToFit},
        {"Center", &MapWindowController::centerMap},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(tr(b.title), window);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, this, b.action);
        controls->addWidget(button);
    }
    layout->addLayout(controls);
    layout->addWidget(view, 1);
    window->resize(900, 820);
    return window;
}

// ---- Great-circle map ----

GreatCircleMapController::GreatCircleMapController(QObject* parent)
    : MapWindowController(QStringLiteral("GreatCircleMapWindow"), QStringLiteral("GreatCircleMapZoomFactor"), parent)
{
}

QWidget* GreatCircleMapController::makeWindow()
{
    // The guarded pointer becomes null when the window is deleted and takes the view with it.
    m_view = new GreatCircleMapView;
    QWidget* w = buildWindow(m_view, tr("Great Circle Map"));
    QObject::connect(m_view, &GreatCircleMapView::titleChanged, w, &QWidget::setWindowTitle);
    return w;
}

MapView* GreatCircleMapController::mapView()
{
    window();
    return m_view;
}

GreatCircleMapView* GreatCircleMapController::greatCircleMapView()
{
    window();
    return m_view;
}

bool GreatCircleMapController::openMapFile(const QString& path)
{
    return greatCircleMapView()->openMap(path);
}

void GreatCircleMapController::loadMap()
{
    // An empty path, when no copy of the map is found, is passed on as it is; choosing the default
    // is left to openMap().
    greatCircleMapView()->openMap(storedMapPath(QStringLiteral("GreatCircleMapURL")));
    updateOverlay();
}

// ---- Grid map ----

MaidenheadMapController::MaidenheadMapController(QObject* parent)
    : MapWindowController(QStringLiteral("GridMapWindow"), QStringLiteral("MaidenheadMapZoomFactor"), parent)
{
}

QWidget* MaidenheadMapController::makeWindow()
{
    m_view = new MaidenheadMapView;
    QWidget* w = buildWindow(m_view, tr("Grid Map"));
    QObject::connect(m_view, &MaidenheadMapView::titleChanged, w, &QWidget::setWindowTitle);
    return w;
}

MapView* MaidenheadMapController::mapView()
{
    window();
    return m_view;
}

MaidenheadMapView* MaidenheadMapController::maidenheadMapView()
{
    window();
    return m_view;
}

bool MaidenheadMapController::openMapFile(const QString& path)
{
    return maidenheadMapView()->openMap(path);
}

void MaidenheadMapController::loadMap()
{
    // The grid map has its own URL key, so each window remembers its own file.
    maidenheadMapView()->openMap(storedMapPath(QStringLiteral("MaidenheadMapURL")));
    updateOverlay();
}
