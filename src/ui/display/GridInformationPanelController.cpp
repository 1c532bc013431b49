/*
 * Shows bearings, distance and place name for the current target in a small form. A target change
 * computes the texts from the operator's own location and the target's locator, then starts a
 * reverse geocoding request whose answer arrives through a callback. Results are kept in members,
 * and p_show copies them to the labels and emits changed. The members therefore hold good with or
 * without a window.
 */
#include "ui/display/GridInformationPanelController.h"

#include <QFormLayout>
#include <QRegularExpression>
#include <QLabel>
#include <QWidget>

#include "model/QLLocation.h"
#include "ui/display/MapContext.h"

GridInformationPanelController::GridInformationPanelController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("GridInformationTool"), parent)
{
    connect(&MapContext::shared(), &MapContext::targetLocationChanged, this,
            &GridInformationPanelController::targetLocationDidChange);
}

void GridInformationPanelController::targetLocationDidChange()
{
    // A hidden panel does no work, so no geocoding request is started for it.
    if (!isWindowVisible())
        return;
    const std::optional<QLLocation> target = MapContext::shared().targetLocation();
    // Without a target every target-related text is emptied, so that nothing of the last station
    // remains. The error text is left alone.
    if (!target) {
        m_hasPlacemark = false;
        m_placemark = {};
        m_targetGrid.clear();
        m_bearing.clear();
        m_reverseBearing.clear();
        m_distance.clear();
        p_show();
        return;
    }
    const QString L = target->extendedSquare();
    const MapContext& context = MapContext::shared();
    // Without a location provider a default QLLocation serves as the origin.
    const QLLocation M = context.myLocation ? context.myLocation() : QLLocation();
    m_bearing = QString::asprintf("%.0f°", M.bearingToLocator(L));
    m_reverseBearing = QString::asprintf("%.0f°", M.bearingFromLocator(L));
    // The arc length is in metres: 12345678 becomes "12346 km".
    m_distance = QString::asprintf("%.0f km", M.arcLengthToLocator(L) / 1000);
    m_targetGrid = L;
    // The request reads m_targetGrid, so it must come after the assignment above.
    doReverseGeocode();
    p_show();
}

void GridInformationPanelController::doReverseGeocode()
{
    if (!QLLocation::isValidLocator(m_targetGrid))
        return;
    const QLLocation::Coordinate c = QLLocation(m_targetGrid).coordinate();
    // The callback may run after the controller is gone; the guarded pointer then reads null and
    // the answer is dropped.
    QPointer<GridInformationPanelController> self(this);
    ReverseGeocoder::shared().reverseGeocode(c.latitude, c.longitude,
                                             [self](const QList<GeocodedPlace>& places, const QString& error) {
                                                 if (!self)
                                                     return;
                                                 if (!places.isEmpty()) {
                                                     // A found place clears the error text, including the
                                                     // initial status line.
                                                     self->m_errorDescription.clear();
                                                     self->m_placemark = places.first();
                                                     self->m_hasPlacemark = true;
                                                 } else if (!error.isEmpty()) {
                                                     self->m_errorDescription = error;
                                                 }
                                                 self->p_show();
                                             });
}

QWidget* GridInformationPanelController::makeWindow()
{
    auto* w = new QWidget;
    w->setWindowTitle(tr("Grid Information"));
    w->setObjectName(windowNibName());
    auto* form = new QFormLayout(w);
    static const char* titles[6] = {"Grid", "Bearing", "Reverse Bearing", "Distance", "Place", ""};
    static const char* names[6] = {"targetGrid", "bearing", "reverseBearing", "distance", "placemark", "errorDescription"};
    for (int i = 0; i < 6; ++i) {
        m_labels[i] = new QLabel(w);
        m_labels[i]->setObjectName(QString::fromLatin1(names[i]));
        m_labels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tr(titles[i]), m_labels[i]);
    }
    // The new labels are empty, so they are filled at once from the values already held, such as
    // the initial status text.
    p_show();
    return w;
}

void GridInformationPanelController::p_show()
{
    // Blank parts are dropped before joining, so an empty first part and "Bavaria" give "Bavaria"
    // without a leading comma.
    const QString place = m_hasPlacemark ? QStringList{m_placemark.subAdministrativeArea, m_placemark.administrativeArea}
                                               .filter(QRegularExpression(QStringLiteral("\\S")))
                                               .join(QStringLiteral(", "))
                                         : QString();
    const QString texts[6] = {m_targetGrid, m_bearing, m_reverseBearing, m_distance, place, m_errorDescription};
    // The labels are null until makeWindow has run, and the QPointers become null again if the
    // window is destroyed. changed is emitted in either case.
    for (int i = 0; i < 6; ++i)
        if (m_labels[i])
            m_labels[i]->setText(texts[i]);
    emit changed();
}
