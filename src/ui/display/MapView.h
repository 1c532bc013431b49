#pragma once
// The view both map windows draw on: the map image (azimuthal equidistant, centred on
// mapLocation, north up) in a graphics view, with one path item per overlay layer. The paths
// are built in image coordinates with y growing northward and flipped once by their parent
// item. Zoom is the view's scale. Mouse commands point the rotator or choose the receive
// antenna by bearing, pan and zoom; a context menu offers the same commands, since desktops
// take some modifier clicks for themselves.
#include <QDateTime>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "display/MapOverlays.h"
#include "model/QLLocation.h"
#include "station/YXAntenna.h"

class QGraphicsItem;
class QGraphicsPixmapItem;
class QMenu;
class Timer;

class MapView : public QGraphicsView {
    Q_OBJECT
public:
    explicit MapView(const QString& scrollPointPreferenceKey, QWidget* parent = nullptr);
    ~MapView() override;

    // ---- The image and its scale (set by a subclass when it opens a map) ----
    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }
    std::optional<QLLocation> mapLocation() const { return m_mapLocation; }
    double pixelsPerMeter() const { return m_pixelsPerMeter; }
    double storedDotDiameter() const { return m_dotDiameter; }
    double terminatorRadiusScale() const { return m_terminatorRadiusScale; }
    QString locator() const { return m_locator; }
    QColor targetPointColor() const { return m_targetPointColor; }
    QString scrollPointPreferenceKey() const { return m_scrollPointKey; }

    // The dot size in image pixels at the present zoom: the stored size divided by the zoom.
    double dotDiameter() const;
    double zoomFactor() const;
    void setZoomFactor(double factor);

    // ---- Commands ----
    void updateOverlayLayers();
    void zoomImageToFit();
    void zoomIn();
    void zoomOut();
    void centerMap();
    // The bearing in radians (clockwise from north, [0, 2π)) of an image point from the centre.
    double bearingOfImagePoint(QPointF imagePoint) const;
    // A view point (widget coordinates) as an image point, y up.
    QPointF imagePointOfViewPoint(QPoint viewPoint) const;
    QPoint viewPointOfImagePoint(QPointF imagePoint) const;
    // Points rotator 1 at the bearing of the image point (the reverse bearing with longPath).
    void pointRotatorAt(QPointF imagePoint, bool longPath);
    // Picks the receive antenna whose main lobe points closest to the image point's bearing.
    void pointReceiveAntennaAt(QPointF imagePoint, bool longPath);
    void centerOnImagePoint(QPointF imagePoint);
    // The context menu's commands for an image point.
    QMenu* makeContextMenu(QPointF imagePoint, QWidget* parent);

    // ---- The grey line's date ----
    bool terminatorDateIsNow() const { return m_terminatorDateIsNow; }
    void setTerminatorDateIsNow(bool now);
    QDateTime terminatorDate() const { return m_terminatorDate; }
    void setTerminatorDate(const QDateTime& date); // a fixed date: stops following now

    // ---- Antennas (from the antenna controller's selection notices) ----
    QString radioRXAntennaName() const { return m_rxName; }
    bool hasReceiveAntenna() const { return m_rx.has_value(); }
    bool hasTransmitAntenna(int radio) const { return radio == 0 ? m_tx1.has_value() : m_tx2.has_value(); }

    // The layers of the last rebuild, lowest first, and the lines it logged.
    const QList<MapOverlays::Layer>& layers() const { return m_layers; }
    // The scene rectangle (y down, image pixels) a layer of the last rebuild covers.
    QRectF sceneRectOfLayer(MapOverlays::LayerKind kind) const;
    int rebuildCount() const { return m_rebuilds; }
    // The overlays drawn over the image, at the image's size (pictures and tests).
    QImage renderMap() const;

    // Where the rotator and antenna commands go (the station's controllers unless replaced).
    std::function<void(double degrees)> setRotatorBearing;
    std::function<void(double radians)> changeReceiveAntennaBearing;

signals:
    void overlaysRebuilt();

protected:
    // Sets the image and the scale; the subclass calls it from its openMap.
    void setMap(const QImage& image, std::optional<QLLocation> centre, double pixelsPerMeter, double dotDiameter,
                double terminatorRadiusScale, const QString& locator, const QColor& targetPointColor);
    // Keeps the centre and scale of the map shown before (a map whose keyword is unusable).
    void setImageOnly(const QImage& image, const QColor& targetPointColor);
    // The subclass's own layers.
    virtual void addChildLayers(MapOverlays::Input& input);
    // Applies the stored zoom, or fits and stores the fitted factor.
    void applyStoredZoom(const QString& zoomKey);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void p_antennaSelectionDidChange(const QVariantMap& info);
    void p_placeItems();
    std::optional<MapOverlays::Beam> p_beam(const std::optional<YXAntenna>& antenna,
                                            const std::optional<BandSegment>& segment) const;
    void p_scrollTo(QPointF origin);
    QPointF p_scrollOrigin() const;
    void p_commandClick(QPointF imagePoint, unsigned keys);

    QString m_scrollPointKey;
    QImage m_image;
    std::optional<QLLocation> m_mapLocation;
    double m_pixelsPerMeter = 0;
    double m_dotDiameter = 0;
    double m_terminatorRadiusScale = 1;
    double m_strokeWidthFactor = 0.2;
    QString m_locator;
    QColor m_targetPointColor = Qt::yellow;

    std::optional<YXAntenna> m_rx, m_tx1, m_tx2;
    std::optional<BandSegment> m_rxSegment, m_tx1Segment, m_tx2Segment;
    QString m_rxName;

    bool m_terminatorDateIsNow = true;
    QDateTime m_terminatorDate;
    std::unique_ptr<Timer> m_timer;

    QPoint m_scrollStartPoint;
    QPointF m_scrollStartOrigin;
    QPointF m_currentScrollPoint;
    bool m_panning = false;

    QGraphicsPixmapItem* m_pixmapItem = nullptr;
    QGraphicsItem* m_topLayer = nullptr; // parent of the overlays: flips y once
    MapOverlays::Builder m_builder;
    QList<MapOverlays::Layer> m_layers;
    int m_rebuilds = 0;
};
