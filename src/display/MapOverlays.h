#pragma once
// The overlays of the azimuthal maps as pure geometry: every path is in image coordinates with
// the origin at the lower left and y growing northward; the view flips them once. A map image
// W pixels wide has its projection centre at C = (W/2, H/2) and its rim at W/2.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

#include "display/Terminator.h"
#include "model/QLLocation.h"

namespace MapOverlays {

// Degrees to radians after one wrap into [0, 360).
double normalizeAngle(double degrees);

// The image point of p on a map centred on `centre`, drawn at pixelsPerMeter about C.
QPointF project(const QLLocation& centre, double pixelsPerMeter, QPointF C, const QLLocation& p);

// Twelve spokes, every 30°, from one dot away from C to 99 % of the map radius W/2.
QPainterPath compassRose(QPointF C, double width, double dot);

// The line from C toward T, stopping at the rim of a dot of diameter `dot` round T, and that dot.
QPainterPath targetPath(QPointF C, QPointF T, double dot);

// One circle of the diameter round each point.
QPainterPath dots(const QList<QPointF>& centres, double diameter);

// One lobe of an antenna pattern: its bearing and width, degrees.
struct Lobe {
    double bearing = 0;
    double width = 0;
};
// The lobes of a pattern type at antenna bearing B with main-lobe width w (degrees). A pattern
// that draws nothing gives no lobe; a refused one also gives the line to log in *logLine.
QList<Lobe> patternLobes(const QString& antennaName, const QString& patternTypeName, double B, double w,
                         bool unidirectionalLongPath, QString* logLine);
// The sectors of the map disc (radius about C) for the lobes, even-odd.
QPainterPath patternPath(QPointF C, double radius, const QList<Lobe>& lobes);

// The shaded region of one terminator computation about C with disc radius R: contour points
// scaled by radiusScale × R; the night side of the disc. Not clipped: the caller masks it with
// the disc.
QPainterPath terminatorPath(const Terminator& t, const Terminator::Point* contour, QPointF C, double R,
                            double radiusScale);

// The worked squares (four-character locators) as quadrilaterals at 95 % of their size.
QPainterPath workedSquaresPath(const QLLocation& centre, double pixelsPerMeter, QPointF C,
                               const QStringList& squares);

// An antenna as the pattern drawing needs it.
struct Beam {
    QString antennaName;
    QString patternTypeName;
    double bearing = 0; // degrees, the antenna controller's bearing of the main lobe
    double width = 0;   // degrees
};

// Everything one rebuild of the overlays reads.
struct Input {
    double width = 0;  // image pixels
    double height = 0;
    std::optional<QLLocation> mapLocation;
    double pixelsPerMeter = 0;
    double dot = 0; // effective dot size in image pixels
    double terminatorRadiusScale = 1;
    double strokeWidthFactor = 0.2;
    bool showReceive = false;
    bool showTransmit = false;
    bool showTerminator = false;
    bool showTarget = false;
    bool showWorkedCountries = false;
    bool twoTransmitters = false; // "RadioConfiguration" 0
    bool unidirectionalLongPath = false;
    std::optional<Beam> receive, transmit1, transmit2;
    QDateTime terminatorDate;
    std::optional<QLLocation> target;
    bool allowsApproximateTarget = true;
    bool hasCountryMultipliers = false;
    QList<QLLocation> workedCountries;
    // The grid map's worked squares (none on the great-circle map).
    bool drawsWorkedSquares = false;
    QStringList workedSquares;
    QColor targetPointColor = Qt::yellow;
};

enum class LayerKind {
    ReceiveAntenna,
    Transmit2Antenna,
    Transmit1Antenna,
    TwilightBefore,
    TwilightAfter,
    TerminatorLine,
    WorkedSquares,
    CompassRose,
    Target,
};

struct Layer {
    LayerKind kind;
    QPainterPath path;
    QColor fill;   // invalid: no fill
    QColor stroke; // invalid: no stroke
    double lineWidth = 0;
    bool clippedToDisc = false; // masked by the map disc (centre C, radius W/2)
};

// The layer colours.
QColor workedSquareColor();
QColor umbraFillColor();
QColor graticuleStrokeColor();
QColor receiveAntennaFillColor();
QColor transmit1AntennaFillColor();
QColor transmit2AntennaFillColor();

// Builds the layers, lowest first. The three terminator paths are kept and reused while the
// date, centre and scale hold, so a rotator report does not trace the grey line again.
class Builder {
public:
    QList<Layer> build(const Input& input, QStringList* logLines = nullptr);
    int terminatorComputations() const { return m_computations; }

private:
    struct TerminatorKey {
        qint64 msecs = 0;
        double latitude = 0, longitude = 0, width = 0, height = 0, scale = 0;
        bool operator==(const TerminatorKey&) const = default;
    };
    std::optional<TerminatorKey> m_key;
    // The worked countries' dots, kept while the countries, centre and scale hold.
    QList<double> m_dotsKey;
    QPainterPath m_dots;
    QPainterPath m_terminator[3];
    Terminator m_terminatorComputation;
    int m_computations = 0;
};

} // namespace MapOverlays

namespace MapOverlays {
// Paints the layers onto an image-sized surface (y down), flipping the y-up paths once and
// masking the terminator layers with the map disc.
void paint(QPainter& painter, const QList<Layer>& layers, double width, double height);
} // namespace MapOverlays
