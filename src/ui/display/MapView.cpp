/*
 * Displays a map image with overlays, and turns clicks on it into antenna bearings, zooming and
 * scrolling. A subclass supplies image and geometry through setMap or setImageOnly, then calls
 * applyStoredZoom, which restores the view and builds the overlays. Each change of antenna,
 * rotator bearing, time or zoom leads to updateOverlayLayers, which gathers all inputs, has the
 * builder make the layers and replaces the graphics items. Image points have y running up from the
 * bottom edge, whereas the scene has y running down, so conversions between them flip y.
 */
#include "ui/display/MapView.h"

#include <QContextMenuEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/Clock.h"
#include "platform/ModifierKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "station/Rotator.h"
#include "station/RotatorController.h"
#include "station/YXAntennaController.h"
#include "ui/display/MapContext.h"

Q_LOGGING_CATEGORY(lcMapView, "quorvel.maps.view")

namespace {
constexpr double kPi = std::numbers::pi;
// The square root of two: two zoom steps double the scale.
constexpr double kZoomStep = 1.4142135623730951;

QString pointText(QPointF p)
{
    return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y());
}

std::optional<QPointF> pointFromText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\{\\s*(-?[0-9.eE+-]+)\\s*,\\s*(-?[0-9.eE+-]+)\\s*\\}$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = m.captured(1).toDouble(&okX);
    const double y = m.captured(2).toDouble(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return QPointF(x, y);
}
} // namespace

MapView::MapView(const QString& scrollPointPreferenceKey, QWidget* parent)
    : QGraphicsView(parent)
    , m_scrollPointKey(scrollPointPreferenceKey)
{
    setScene(new QGraphicsScene(this));
    setDragMode(QGraphicsView::NoDrag);
    // Without an anchor Qt does not move the view when the scale changes, which leaves positioning
    // to centerMap and the scroll functions.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(palette().base());
    m_terminatorDate = Clock::shared().now();

    // The two antenna actions take different units: degrees for the rotator, radians for the
    // receive antenna.
    setRotatorBearing = [](double degrees) { RotatorController::sharedInstance()->setBearing(degrees); };
    changeReceiveAntennaBearing = [](double radians) {
        YXAntennaController::sharedInstance()->changeReceiveAntennaBearing(radians);
    };

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, YXAntennaController::kSelectionDidChangeNotification,
                       [this](const Notification& n) { p_antennaSelectionDidChange(n.userInfo); });
    center.addObserver(this, Rotator::kDidChangeBearingNotification,
                       [this](const Notification&) { updateOverlayLayers(); });
    m_timer = Clock::shared().createTimer();
    m_timer->setCallback([this] {
        // A terminator date set by hand must stay put, so the tick does nothing then.
        if (m_terminatorDateIsNow) {
            m_terminatorDate = Clock::shared().now();
            updateOverlayLayers();
        }
    });
    m_timer->start(60, true);
}

MapView::~MapView()
{
    // The timer callback and the observers capture this view, so both are detached before it goes.
    if (m_timer)
        m_timer->stop();
    NotificationCenter::defaultCenter().removeObserver(this);
    qCDebug(lcMapView, "%s gone", metaObject()->className());
}

double MapView::zoomFactor() const
{
    // setZoomFactor applies one scale to both axes and no rotation, so the horizontal scale is the
    // zoom.
    return transform().m11();
}

void MapView::setZoomFactor(double factor)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    setTransform(QTransform::fromScale(factor, factor));
}

double MapView::dotDiameter() const
{
    const double z = zoomFactor();
    // Overlays are scaled along with the image, so dividing by the zoom keeps the dot's size on
    // screen: a dot of 2 at zoom 0.5 becomes 4 image pixels, drawn as 2.
    return z > 0 ? m_dotDiameter / z : m_dotDiameter;
}

void MapView::setMap(const QImage& image, std::optional<QLLocation> centre, double pixelsPerMeter, double dotDiameter,
                     double terminatorRadiusScale, const QString& locator, const QColor& targetPointColor)
{
    // The geometry is stored without drawing anything; the overlays use it at the next rebuild.
    m_mapLocation = std::move(centre);
    m_pixelsPerMeter = pixelsPerMeter;
    m_dotDiameter = dotDiameter;
    m_terminatorRadiusScale = terminatorRadiusScale;
    m_locator = locator;
    setImageOnly(image, targetPointColor);
}

void MapView::setImageOnly(const QImage& image, const QColor& targetPointColor)
{
    m_image = image;
    m_targetPointColor = targetPointColor;
    p_placeItems();
}

void MapView::p_placeItems()
{
    QGraphicsScene* s = scene();
    // Clearing the scene deletes the old pixmap and overlay container, so both pointers must be
    // set anew below.
    s->clear();
    m_pixmapItem = s->addPixmap(QPixmap::fromImage(m_image));
    m_pixmapItem->setTransformationMode(Qt::SmoothTransformation);
    // The container of every overlay: flips the y-up paths into the scene once.
    auto* top = new QGraphicsPathItem;
    top->setPen(Qt::NoPen);
    // Maps y to height - y: in an image 1000 pixels high, y 0 lands on the bottom edge at scene y
    // 1000.
    top->setTransform(QTransform(1, 0, 0, -1, 0, m_image.height()));
    m_topLayer = top;
    s->addItem(m_topLayer);
    s->setSceneRect(0, 0, m_image.width(), m_image.height());
}

void MapView::applyStoredZoom(const QString& zoomKey)
{
    UserDefaults& d = UserDefaults::standard();
    // A stored value that is not above zero counts as no zoom: the image is fitted and the
    // resulting factor is stored for next time.
    const double z = d.doubleValue(zoomKey);
    if (z > 0) {
        setZoomFactor(z);
        updateOverlayLayers();
    } else {
        zoomImageToFit();
        d.setDouble(zoomKey, zoomFactor());
    }
    // The scroll point is restored after the zoom because the scroll bar ranges depend on the
    // scale.
    if (const std::optional<QPointF> p = pointFromText(d.string(m_scrollPointKey)))
        p_scrollTo(*p);
    // Read back rather than copied, since the scroll bars clamp a value outside their range.
    m_currentScrollPoint = p_scrollOrigin();
}

void MapView::zoomImageToFit()
{
    if (!hasImage())
        return;
    const double h = viewport()->height() > 0 ? viewport()->height() : height();
    // Only the height is fitted: a 500 pixel viewport and a 1000 pixel image give 0.5, and a wide
    // image may extend past the sides.
    setZoomFactor(h / m_image.height());
    centerMap();
    updateOverlayLayers();
}

void MapView::zoomIn()
{
    setZoomFactor(zoomFactor() * kZoomStep);
    updateOverlayLayers();
}

void MapView::zoomOut()
{
    setZoomFactor(zoomFactor() / kZoomStep);
    updateOverlayLayers();
}

void MapView::centerMap()
{
    centerOn(m_image.width() / 2.0, m_image.height() / 2.0);
}

void MapView::setTerminatorDateIsNow(bool now)
{
    m_terminatorDateIsNow = now;
    if (now)
        m_terminatorDate = Clock::shared().now();
    updateOverlayLayers();
}

void MapView::setTerminatorDate(const QDateTime& date)
{
    // Choosing a date stops the clock from replacing it until setTerminatorDateIsNow(true) is
    // called.
    m_terminatorDateIsNow = false;
    m_terminatorDate = date.toUTC();
    updateOverlayLayers();
}

std::optional<MapOverlays::Beam> MapView::p_beam(const std::optional<YXAntenna>& antenna,
                                                 const std::optional<BandSegment>& segment) const
{
    // No antenna means no beam at all, while an antenna without a band segment still gives a beam
    // carrying its name.
    if (!antenna)
        return std::nullopt;
    MapOverlays::Beam beam;
    beam.antennaName = antenna->antennaName;
    if (!segment) {
        beam.patternTypeName = QStringLiteral("Omnidirectional"); // no segment: an empty pattern
        return beam;
    }
    beam.patternTypeName = segment->patternTypeName;
    beam.width = segment->mainLobeBeamwidth.value_or(0);
    beam.bearing = YXAntennaController::sharedInstance()->antennaBearingDegrees(*antenna);
    return beam;
}

void MapView::addChildLayers(MapOverlays::Input&) {}

void MapView::updateOverlayLayers()
{
    // Notifications and ticks can arrive before any map is open, when there is no container to
    // draw into.
    if (!hasImage() || !m_topLayer)
        return;
    // Rebuilds also happen between ticks, so a terminator that follows the clock is refreshed here
    // too.
    if (m_terminatorDateIsNow)
        m_terminatorDate = Clock::shared().now();
    const UserDefaults& d = UserDefaults::standard();
    MapOverlays::Input in;
    in.width = m_image.width();
    in.height = m_image.height();
    in.mapLocation = m_mapLocation;
    in.pixelsPerMeter = m_pixelsPerMeter;
    in.dot = dotDiameter();
    in.terminatorRadiusScale = m_terminatorRadiusScale;
    in.strokeWidthFactor = m_strokeWidthFactor;
    in.showReceive = d.integer(QStringLiteral("GCMShowRXAntenna")) == 1;
    in.showTransmit = d.integer(QStringLiteral("GCMShowTXAntenna")) == 1;
    in.showTerminator = d.integer(QStringLiteral("GCMShowTerminator")) == 1;
    in.showTarget = d.integer(QStringLiteral("GCMShowTargetPoint")) == 1;
    in.showWorkedCountries = d.integer(QStringLiteral("GCMShowWorkedCountries")) == 1;
    in.twoTransmitters = d.integer(QStringLiteral("RadioConfiguration")) == 0;
    in.unidirectionalLongPath = d.boolean(QStringLiteral("SetUnidirectionalPatternToLongPath"));
    in.receive = p_beam(m_rx, m_rxSegment);
    in.transmit1 = p_beam(m_tx1, m_tx1Segment);
    in.transmit2 = p_beam(m_tx2, m_tx2Segment);
    in.terminatorDate = m_terminatorDate;
    in.targetPointColor = m_targetPointColor;
    MapContext& context = MapContext::shared();
    in.target = context.targetLocation();
    const std::optional<MapLogFacts> facts = context.logFacts ? context.logFacts() : std::nullopt;
    in.allowsApproximateTarget = MapContext::allowsApproximateTargetPoint(facts);
    // Worked countries are passed on only while no station is targeted, so a target takes their
    // place on the map.
    if (facts && !in.target && in.showWorkedCountries) {
        in.hasCountryMultipliers = facts->hasCountryMultipliers;
        in.workedCountries = facts->workedCountries;
    }
    // The subclass hook runs last before the build, so it sees the complete input and can change
    // it.
    addChildLayers(in);

    m_layers = m_builder.build(in);
    ++m_rebuilds;

    // Deleting the container's direct children is enough: a clipping disc takes its own children
    // with it. The container itself stays, and with it the flip.
    qDeleteAll(m_topLayer->childItems());
    QGraphicsEllipseItem* disc = nullptr;
    for (const MapOverlays::Layer& layer : std::as_const(m_layers)) {
        auto* item = new QGraphicsPathItem(layer.path);
        item->setBrush(layer.fill.isValid() ? QBrush(layer.fill) : QBrush(Qt::NoBrush));
        item->setPen(layer.stroke.isValid() ? QPen(layer.stroke, layer.lineWidth) : QPen(Qt::NoPen));
        item->setData(0, int(layer.kind));
        // Clipped layers share one disc, created at the first of them. They are therefore stacked
        // together at that place among the other layers.
        if (layer.clippedToDisc) {
            if (!disc) {
                // The radius is half the width even if the height differs: a 2000 by 1000 image
                // gets a radius of 1000 about its centre.
                const double r = in.width / 2;
                disc = new QGraphicsEllipseItem(in.width / 2 - r, in.height / 2 - r, 2 * r, 2 * r);
                disc->setPen(Qt::NoPen);
                disc->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
                disc->setParentItem(m_topLayer);
            }
            item->setParentItem(disc);
        } else {
            item->setParentItem(m_topLayer);
        }
    }
    emit overlaysRebuilt();
}

QRectF MapView::sceneRectOfLayer(MapOverlays::LayerKind kind) const
{
    QRectF out;
    if (!m_topLayer)
        return out;
    // The search goes down the whole tree because clipped layers sit one level deeper, inside the
    // disc. The disc carries no kind, and without the isValid test its missing value would read as
    // 0 and could match a real kind.
    std::function<void(QGraphicsItem*)> visit = [&](QGraphicsItem* item) {
        for (QGraphicsItem* child : item->childItems()) {
            if (child->data(0).isValid() && child->data(0).toInt() == int(kind))
                out = out.united(child->sceneBoundingRect());
            visit(child);
        }
    };
    visit(m_topLayer);
    return out;
}

QImage MapView::renderMap() const
{
    // Drawn at the image's own size from the layers of the last rebuild, independent of scrolling.
    // The dot size still reflects the zoom at that rebuild.
    QImage out(m_image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(0, 0, m_image);
    MapOverlays::paint(painter, m_layers, m_image.width(), m_image.height());
    return out;
}

void MapView::p_antennaSelectionDidChange(const QVariantMap& info)
{
    const QVariant antenna = info.value(QStringLiteral("Antenna"));
    // A missing entry converts to 0, which selects the first radio.
    const int radio = info.value(QStringLiteral("WhichRadio")).toInt();
    if (!antenna.isValid() || !antenna.canConvert<YXAntenna>()) {
        // No antenna for that radio: its beams go (radio 1's receive beam with its transmit beam).
        if (radio != 0) {
            m_tx2.reset();
            m_tx2Segment.reset();
        } else {
            m_tx1.reset();
            m_tx1Segment.reset();
            m_rx.reset();
            m_rxSegment.reset();
            m_rxName.clear();
        }
        updateOverlayLayers();
        return;
    }
    const YXAntenna a = antenna.value<YXAntenna>();
    const QVariant seg = info.value(QStringLiteral("BandSegment"));
    std::optional<BandSegment> segment;
    if (seg.isValid() && seg.canConvert<BandSegment>())
        segment = seg.value<BandSegment>();
    // There is a single receive slot, so a receive-only antenna replaces the previous one
    // whichever radio reports it, and the transmit antennas stay as they are.
    if (a.receiveOnly) {
        m_rx = a;
        m_rxSegment = segment;
        m_rxName = a.antennaName;
    } else if (radio != 0) {
        m_tx2 = a;
        m_tx2Segment = segment;
    } else {
        m_tx1 = a;
        m_tx1Segment = segment;
    }
    updateOverlayLayers();
}

// ---- Mouse ----

QPointF MapView::imagePointOfViewPoint(QPoint viewPoint) const
{
    // The scene already accounts for zoom and scrolling, so only the flip remains: scene point
    // (300, 200) in an image 1000 pixels high becomes (300, 800).
    const QPointF s = mapToScene(viewPoint);
    return {s.x(), m_image.height() - s.y()};
}

QPoint MapView::viewPointOfImagePoint(QPointF p) const
{
    return mapFromScene(QPointF(p.x(), m_image.height() - p.y()));
}

double MapView::bearingOfImagePoint(QPointF p) const
{
    // With x as the first argument, the angle runs clockwise from the top of the map. In a 2000 by
    // 2000 image the point (2000, 1000) gives pi/2, or 90 degrees; (500, 1000) gives -pi/2, which
    // the correction below turns into 270 degrees.
    double a = std::atan2(p.x() - m_image.width() / 2.0, p.y() - m_image.height() / 2.0);
    if (a < 0)
        a += 2 * kPi;
    return a;
}

namespace {
double reverse(double a)
{
    // For an input from 0 up to 2 pi the result stays in that range: 270 degrees becomes 450 and
    // then 90.
    a += kPi;
    if (a >= 2 * kPi)
        a -= 2 * kPi;
    return a;
}
} // namespace

void MapView::pointRotatorAt(QPointF imagePoint, bool longPath)
{
    double a = bearingOfImagePoint(imagePoint);
    if (longPath)
        a = reverse(a);
    // Bearings are radians up to here; the rotator action takes degrees.
    if (setRotatorBearing)
        setRotatorBearing(a * 180 / kPi);
    if (MapContext::shared().makeCurrentLogKey)
        MapContext::shared().makeCurrentLogKey();
}

void MapView::pointReceiveAntennaAt(QPointF imagePoint, bool longPath)
{
    double a = bearingOfImagePoint(imagePoint);
    if (longPath)
        a = reverse(a);
    // Passed on in radians, unlike the rotator bearing.
    if (changeReceiveAntennaBearing)
        changeReceiveAntennaBearing(a);
    if (MapContext::shared().makeCurrentLogKey)
        MapContext::shared().makeCurrentLogKey();
}

void MapView::centerOnImagePoint(QPointF imagePoint)
{
    centerOn(imagePoint.x(), m_image.height() - imagePoint.y());
}

QPointF MapView::p_scrollOrigin() const
{
    // A scroll position is the pair of scroll bar values, in view pixels, so a stored one fits
    // only the zoom it was taken at.
    return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())};
}

void MapView::p_scrollTo(QPointF origin)
{
    horizontalScrollBar()->setValue(int(std::lround(origin.x())));
    verticalScrollBar()->setValue(int(std::lround(origin.y())));
}

void MapView::p_commandClick(QPointF imagePoint, unsigned keys)
{
    // Shift selects the long path for either antenna, and Control selects the receive antenna
    // instead of the rotator.
    const bool longPath = keys & ModifierKeys::Shift;
    if (keys & ModifierKeys::Control)
        pointReceiveAntennaAt(imagePoint, longPath);
    else
        pointRotatorAt(imagePoint, longPath);
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !hasImage()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const unsigned keys = ModifierKeys::fromQt(event->modifiers());
    const QPoint at = event->position().toPoint();
    // The order of the tests matters: Command wins over all other keys, and Option with Control
    // must be tested before Option alone, or zooming could never be reached.
    if (keys & ModifierKeys::Command) {
        p_commandClick(imagePointOfViewPoint(at), keys);
    } else if ((keys & ModifierKeys::Option) && (keys & ModifierKeys::Control)) {
        if (keys & ModifierKeys::Shift)
            zoomOut();
        else
            zoomIn();
    } else if (keys & ModifierKeys::Option) {
        centerOnImagePoint(imagePointOfViewPoint(at));
    } else {
        // Every drag is measured from this start, not from the last move. The current point is set
        // as well, so that a release without a drag stores the position unchanged.
        m_scrollStartPoint = at;
        m_scrollStartOrigin = p_scrollOrigin();
        m_currentScrollPoint = m_scrollStartOrigin;
    }
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !(event->modifiers() & Qt::ShiftModifier) || !hasImage()) {
        event->ignore();
        return;
    }
    // The cursor changes at the first move, not at the press, so a plain click does not flash the
    // closed hand.
    if (!m_panning) {
        m_panning = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    const QPoint delta = event->position().toPoint() - m_scrollStartPoint;
    // The offset is subtracted so that the map follows the pointer: dragging 30 pixels right
    // lowers the horizontal value by 30.
    m_currentScrollPoint = m_scrollStartOrigin - QPointF(delta);
    p_scrollTo(m_currentScrollPoint);
    // At an edge the scroll bars clamp the value, so the position actually reached is what the
    // release will store.
    m_currentScrollPoint = p_scrollOrigin();
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panning) {
        m_panning = false;
        viewport()->unsetCursor();
    }
    if (hasImage() && !m_scrollPointKey.isEmpty())
        UserDefaults::standard().setString(m_scrollPointKey, pointText(m_currentScrollPoint));
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event)
{
    // The wheel neither scrolls nor zooms the map.
    event->accept();
}

QMenu* MapView::makeContextMenu(QPointF p, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The image point is captured by value, so the entries act on the place where the menu was
    // opened even if the map has since been scrolled or zoomed.
    menu->addAction(tr("Point Rotator Here"), this, [this, p] { pointRotatorAt(p, false); });
    menu->addAction(tr("Point Rotator Long Path"), this, [this, p] { pointRotatorAt(p, true); });
    menu->addAction(tr("Receive Antenna Toward Here"), this, [this, p] { pointReceiveAntennaAt(p, false); });
    menu->addAction(tr("Receive Antenna Long Path"), this, [this, p] { pointReceiveAntennaAt(p, true); });
    menu->addSeparator();
    menu->addAction(tr("Center Here"), this, [this, p] { centerOnImagePoint(p); });
    menu->addAction(tr("Zoom In"), this, [this] { zoomIn(); });
    menu->addAction(tr("Zoom Out"), this, [this] { zoomOut(); });
    return menu;
}

void MapView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!hasImage())
        return;
    QMenu* menu = makeContextMenu(imagePointOfViewPoint(event->pos()), this);
    // popup returns at once, so the menu must delete itself on closing; otherwise each one would
    // stay until the view is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
