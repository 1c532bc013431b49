#pragma once
#include "ui/display/MapView.h"

// The map of the whole earth about the place its image names: the image's first IPTC keyword
// is the Maidenhead locator of its centre, its width one great circle.
class GreatCircleMapView : public MapView {
    Q_OBJECT
public:
    static constexpr double kEarthCircumference = 40031606.15829118; // sphere of radius 6371228 m

    explicit GreatCircleMapView(QWidget* parent = nullptr);

    // Opens the map at path (empty or missing: the default image); a file from elsewhere is
    // copied into the support folder first. False, with the message shown, when the file is no
    // usable map: the map shown before stays, or the default image when there was none.
    bool openMap(const QString& path);
    QString title() const { return m_title; }
    // The error text of the last refused file or failed copy.
    QString lastError() const { return m_lastError; }

signals:
    void titleChanged(const QString& title);

private:
    bool p_openFile(const QString& path);
    QString m_title;
    QString m_lastError;
};
