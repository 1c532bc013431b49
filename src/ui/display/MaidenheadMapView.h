#pragma once
#include "ui/display/MapView.h"

// The regional grid map: its image's first IPTC keyword is "latitude:longitude:span" (degrees;
// the span is the arc the image width covers). It marks every grid square of the current log
// and redraws after each QSO with a grid.
class MaidenheadMapView : public MapView {
    Q_OBJECT
public:
    explicit MaidenheadMapView(QWidget* parent = nullptr);

    // Opens the map at path (empty or missing: the default image); a file from elsewhere is
    // copied into the support folder first. False, with the message shown, when the file is no
    // usable map image: the map shown before stays, or the default image when there was none.
    bool openMap(const QString& path);
    QString title() const { return m_title; }
    QString lastError() const { return m_lastError; }

signals:
    void titleChanged(const QString& title);

protected:
    void addChildLayers(MapOverlays::Input& input) override;

private:
    bool p_openFile(const QString& path);
    QString m_title;
    QString m_lastError;
};
