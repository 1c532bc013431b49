/*
 * Shows a regional map whose centre and scale come from a "latitude:longitude:span" keyword in the
 * image. openMap chooses and copies the file, and p_openFile reads it, parses the keyword and
 * passes the result to MapView. An image with no usable keyword is still shown, but only the
 * picture and the target colour change. While overlays are being rebuilt, MapView calls
 * addChildLayers, which adds the worked squares of the current log.
 */
#include "ui/display/MaidenheadMapView.h"

#include <QFileInfo>
#include <QUrl>
#include <QLoggingCategory>
#include <cmath>
#include <numbers>

#include "display/MapImageFile.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "ui/display/MapContext.h"

Q_LOGGING_CATEGORY(lcGridMap, "quorvel.maps.grid")

namespace {
const QString kDefaultImage = QStringLiteral("maidenheadMapYorn.tif");
const QString kUrlKey = QStringLiteral("MaidenheadMapURL");
const QString kZoomKey = QStringLiteral("MaidenheadMapZoomFactor");
constexpr double kEarthRadius = 6371228;

void alert(const QString& text)
{
    Alert a;
    a.messageText = text;
    a.style = Alert::Style::Warning;
    AlertPresenter::shared().runModal(a);
}
} // namespace

MaidenheadMapView::MaidenheadMapView(QWidget* parent)
    : MapView(QStringLiteral("MaidenheadMapScrollPoint"), parent)
{
    connect(&MapContext::shared(), &MapContext::targetLocationChanged, this, [this] { updateOverlayLayers(); });
    for (const char* key : {"GCMShowTargetPoint", "GCMShowTerminator", "GCMShowTXAntenna", "GCMShowRXAntenna"})
        UserDefaults::standard().observe(QString::fromLatin1(key), this, [this](const QVariant&) { updateOverlayLayers(); });
    // A newly logged QSO may add a square, and the squares are read afresh at each rebuild. The
    // MapView destructor removes this observer.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("DidLogQsoWithGrid"),
                                                    [this](const Notification&) { updateOverlayLayers(); });
}

void MaidenheadMapView::addChildLayers(MapOverlays::Input& input)
{
    // This is set even without a log; the list of squares then keeps its default.
    input.drawsWorkedSquares = true;
    const MapContext& context = MapContext::shared();
    if (context.logFacts)
        if (const std::optional<MapLogFacts> facts = context.logFacts())
            input.workedSquares = facts->workedSquares;
}

bool MaidenheadMapView::openMap(const QString& requested)
{
    m_lastError.clear();
    QString path = requested;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        path = MapImageFile::defaultImagePath(kDefaultImage);
    } else {
        // A failed copy is reported in the status messages; the support-folder path is opened
        // all the same (an older copy there stays as it was).
        QString error;
        path = MapImageFile::copyIntoFolder(path, AppFolders::applicationSupportFolder(), &error);
        if (!error.isEmpty()) {
            m_lastError = error;
            StatusLog::shared().informUser(error, true);
        }
    }
    if (p_openFile(path))
        return true;
    // With a map already on screen a failed file leaves it there. The default image is only for an
    // empty view, and the answer is false either way.
    if (!hasImage())
        p_openFile(MapImageFile::defaultImagePath(kDefaultImage));
    return false;
}

bool MaidenheadMapView::p_openFile(const QString& path)
{
    QString error;
    const std::optional<MapImageFile::Contents> contents = MapImageFile::read(path, &error);
    if (!contents) {
        const QString text = QStringLiteral("The map %1 cannot be opened: %2").arg(QFileInfo(path).fileName(), error);
        // A copy error noted by openMap takes precedence over the read error that follows it.
        if (m_lastError.isEmpty())
            m_lastError = text;
        alert(text);
        return false;
    }
    // The URL is stored as soon as the image can be read, before the keyword is judged, so a
    // picture with a bad keyword is remembered too.
    UserDefaults::standard().setString(kUrlKey, QUrl::fromLocalFile(path).toString());
    bool usable = false;
    double latitude = 0, longitude = 0, span = 0;
    if (contents->keyword) {
        const QStringList parts = contents->keyword->split(QLatin1Char(':'));
        // Exactly three parts are needed: "50:10:90" means 50 degrees latitude, 10 degrees
        // longitude and a 90 degree span, while "50:10" is reported as ill-formed.
        if (parts.size() == 3) {
            // Parts that are not numbers read as 0.
            latitude = parts[0].trimmed().toDouble();
            longitude = parts[1].trimmed().toDouble();
            span = parts[2].trimmed().toDouble();
            // A span of 0 (or beyond the whole earth) gives no usable scale.
            usable = std::isfinite(latitude) && std::isfinite(longitude) && std::isfinite(span) && span > 0 &&
                     span <= 360;
        }
        if (!usable) {
            const QString text = QStringLiteral("Ill-formed maidenheadMap keyword: %1").arg(*contents->keyword);
            StatusLog::shared().informUser(text, true);
            qCWarning(lcGridMap, "%s : %s", "openMap", qUtf8Printable(text));
        }
    }
    if (usable) {
        const double W = contents->image.width();
        const QLLocation centre(latitude, longitude);
        const QString locator = centre.extendedSquare();
        // The span in degrees becomes metres along the surface. For 1800 pixels and a span of 90
        // that is about 10008 km, so the scale is 0.00018 pixels per metre; the dot is 4 *
        // 0.000075 * 1800 = 0.54 and the terminator scale 4.
        setMap(contents->image, centre, W / (span * kEarthRadius * std::numbers::pi / 180), (360 / span) * 0.000075 * W,
               360 / span, locator, Qt::cyan);
        m_title = QStringLiteral("Grid Map for %1").arg(locator);
        emit titleChanged(m_title);
    } else {
        // No keyword, or an unusable one: the centre and scale of the map shown before stay.
        setImageOnly(contents->image, Qt::cyan);
    }
    // Both branches need this step, since neither setMap nor setImageOnly builds overlays. It
    // comes last because it needs the new image in place.
    applyStoredZoom(kZoomKey);
    return true;
}
