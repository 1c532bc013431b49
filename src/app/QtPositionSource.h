#pragma once
// The computer's position through QtPositioning. A machine without a position plugin has no
// source (location services count as switched off). Qt's access error is a denial; its other
// errors are failures; a timeout without a fix is not one (updates go on).
#include "platform/PositionSource.h"

class QGeoPositionInfoSource;

class QtPositionSource : public PositionSource {
    Q_OBJECT
public:
    // Takes the source over (it becomes a child).
    explicit QtPositionSource(QGeoPositionInfoSource* source, QObject* parent = nullptr);
    ~QtPositionSource() override;

    // The default source of the machine, or null.
    static std::unique_ptr<PositionSource> createDefault();

    int authorizationStatus() const override { return m_authorization; }
    void startUpdates() override;
    void stopUpdates() override;
    bool isUpdating() const override { return m_updating; }

private:
    QGeoPositionInfoSource* m_source;
    int m_authorization = Authorized;
    bool m_updating = false;
};
