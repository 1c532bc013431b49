/*
 * Turns an image file into a world map whose centre and scale come from the image's keyword and
 * width. openMap chooses and copies the file, then p_openFile reads it, stores its URL, passes
 * image and geometry to MapView and announces the title. A file that cannot be read changes
 * neither map nor title. Overlays are rebuilt when the target or one of four display settings
 * changes.
 */
#include "ui/display/GreatCircleMapView.h"

#include <QFileInfo>
#include <QUrl>

#include "display/MapImageFile.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"
#include "ui/display/MapContext.h"

namespace {
const QString kDefaultImage = QStringLiteral("greatCircleMapYorn.tif");
const QString kUrlKey = QStringLiteral("GreatCircleMapURL");
const QString kZoomKey = QStringLiteral("GreatCircleMapZoomFactor");

void alert(const QString& text)
{
    Alert a;
    a.messageText = text;
    a.style = Alert::Style::Warning;
    AlertPresenter::shared().runModal(a);
}
} // namespace

GreatCircleMapView::GreatCircleMapView(QWidget* parent)
    : MapView(QStringLiteral("GreatCircleMapScrollPoint"), parent)
{
    connect(&MapContext::shared(), &MapContext::targetLocationChanged, this, [this] { updateOverlayLayers(); });
    for (const char* key : {"GCMShowTargetPoint", "GCMShowTerminator", "GCMShowTXAntenna", "GCMShowRXAntenna"})
        UserDefaults::standard().observe(QString::fromLatin1(key), this, [this](const QVariant&) { updateOverlayLayers(); });
}

bool GreatCircleMapView::openMap(const QString& requested)
{
    m_lastError.clear();
    QString path = requested;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        path = MapImageFile::defaultImagePath(kDefaultImage);
    } else {
        QString error;
        // The copy is made first so that the URL stored later names the file in the support
        // folder. A failed copy does not end the opening: the returned path is still tried.
        path = MapImageFile::copyIntoFolder(path, AppFolders::applicationSupportFolder(), &error);
        if (!error.isEmpty()) {
            m_lastError = error;
            alert(error);
        }
    }
    if (p_openFile(path))
        return true;
    // The fallback loads only when nothing is on screen. The answer stays false even if it
    // succeeds, because the requested map was not opened.
    if (!hasImage())
        p_openFile(MapImageFile::defaultImagePath(kDefaultImage));
    return false;
}

bool GreatCircleMapView::p_openFile(const QString& path)
{
    QString error;
    const std::optional<MapImageFile::Contents> contents = MapImageFile::read(path, &error);
    if (!contents) {
        const QString text = QStringLiteral("The map %1 cannot be opened: %2").arg(QFileInfo(path).fileName(), error);
        // An earlier copy error is kept, since it came first.
        if (m_lastError.isEmpty())
            m_lastError = text;
        alert(text);
        return false;
    }
    UserDefaults::standard().setString(kUrlKey, QUrl::fromLocalFile(path).toString());
    const QString locator = contents->keyword.value_or(QString());
    // An image 2000 pixels wide gets about 0.00005 pixels per metre, or 20 km per pixel, and a dot
    // of 2.
    const double W = contents->image.width();
    // An image without a keyword has no centre locator: the centre falls at (0, 0).
    setMap(contents->image, QLLocation(locator), W / kEarthCircumference, W * 0.001, 1, locator, Qt::red);
    m_title = QStringLiteral("Great Circle Map for %1").arg(locator);
    emit titleChanged(m_title);
    // This must follow setMap: fitting needs the image size, and the overlays are built here.
    applyStoredZoom(kZoomKey);
    return true;
}
