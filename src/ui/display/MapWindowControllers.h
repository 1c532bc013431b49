#pragma once
// The great-circle and grid map windows: the map view under a row of controls (the overlay
// switches, the grey line's date in UTC, choosing a map, zoom and centre).
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"

class GreatCircleMapView;
class MaidenheadMapView;
class MapView;
class QCheckBox;

class MapWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    MapWindowController(const QString& windowName, const QString& zoomKey, QObject* parent = nullptr);

    // Shows the window; the first time, loads the last map.
    void showMapWindow();
    // Reopens the window with its map when it was open at the last quit.
    void reopen() override;
    // Opens the map stored under the URL key (the support folder's copy), or the default.
    virtual void loadMap() = 0;
    // Asks for a TIFF file and opens it.
    void chooseMap();
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void centerMap();
    // Rebuilds the overlays on a later turn of the event loop.
    void updateOverlay();

    virtual MapView* mapView() = 0;
    QDateTimeEdit* datePicker() const { return m_datePicker; }

protected:
    virtual bool openMapFile(const QString& path) = 0;
    QWidget* buildWindow(MapView* view, const QString& title);
    // The stored map's copy in the support folder, or empty.
    static QString storedMapPath(const QString& urlKey);

private:
    void p_storeZoom();
    QString m_zoomKey;
    QPointer<QDateTimeEdit> m_datePicker;
    QPointer<QLabel> m_receiveName;
};

class GreatCircleMapController : public MapWindowController {
    Q_OBJECT
public:
    explicit GreatCircleMapController(QObject* parent = nullptr);
    void loadMap() override;
    MapView* mapView() override;
    GreatCircleMapView* greatCircleMapView();

protected:
    QWidget* makeWindow() override;
    bool openMapFile(const QString& path) override;

private:
    QPointer<GreatCircleMapView> m_view;
};

class MaidenheadMapController : public MapWindowController {
    Q_OBJECT
public:
    explicit MaidenheadMapController(QObject* parent = nullptr);
    void loadMap() override;
    MapView* mapView() override;
    MaidenheadMapView* maidenheadMapView();

protected:
    QWidget* makeWindow() override;
    bool openMapFile(const QString& path) override;

private:
    QPointer<MaidenheadMapView> m_view;
};
