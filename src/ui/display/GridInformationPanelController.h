#pragma once
// The grid information panel: for the station being worked, its eight-character locator, the
// bearing to it and back, the distance, and the place the reverse geocoder names for the
// locator (nothing leaves the machine unless the operator switched an online geocoder on).
// While the panel is hidden, target changes are ignored.
#include <QPointer>
#include <QString>

#include "platform/ReverseGeocoder.h"
#include "ui/AuxiliaryWindowController.h"

class QLabel;

class GridInformationPanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    static inline const QString kInitialStatus = QStringLiteral("This space is reserved for geocoding error reports.");

    explicit GridInformationPanelController(QObject* parent = nullptr);

    QString targetGrid() const { return m_targetGrid; }
    QString bearing() const { return m_bearing; }
    QString reverseBearing() const { return m_reverseBearing; }
    QString distance() const { return m_distance; }
    bool hasPlacemark() const { return m_hasPlacemark; }
    GeocodedPlace placemark() const { return m_placemark; }
    QString errorDescription() const { return m_errorDescription; }

    // The target changed (acts only while the panel is visible).
    void targetLocationDidChange();
    void doReverseGeocode();

signals:
    void changed();

protected:
    QWidget* makeWindow() override;

private:
    void p_show();
    QString m_targetGrid, m_bearing, m_reverseBearing, m_distance;
    bool m_hasPlacemark = false;
    GeocodedPlace m_placemark;
    QString m_errorDescription = kInitialStatus;
    QPointer<QLabel> m_labels[6];
};
