/*
 * Translates Qt's position signals into the fixes, denials and failures of PositionSource. The
 * constructor connects the signals once; startUpdates and stopUpdates then switch the Qt source
 * and keep the flag behind isUpdating, which errors also clear.
 */
#include "app/QtPositionSource.h"

#include <QGeoPositionInfoSource>

QtPositionSource::QtPositionSource(QGeoPositionInfoSource* source, QObject* parent)
    : PositionSource(parent), m_source(source)
{
    // The source must not be null, as it is used at once. Being a child, it is deleted with this
    // object.
    m_source->setParent(this);
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (!info.isValid())
            return;
        PositionFix fix;
        fix.latitude = info.coordinate().latitude();
        fix.longitude = info.coordinate().longitude();
        // Accuracy is an optional attribute, so 0.0 here means that none was reported, not a
        // perfect fix.
        fix.horizontalAccuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                                     ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                                     : 0.0;
        emit positionUpdated(fix);
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
        switch (e) {
        case QGeoPositionInfoSource::AccessError:
            m_authorization = Denied;
            m_updating = false;
            emit authorizationChanged(Denied);
            break;
        case QGeoPositionInfoSource::ClosedError:
        case QGeoPositionInfoSource::UnknownSourceError:
            m_updating = false;
            emit failed(Unknown);
            break;
        default: // no error, or a timeout without a fix: updates go on
            break;
        }
    });
}

QtPositionSource::~QtPositionSource() = default;

std::unique_ptr<PositionSource> QtPositionSource::createDefault()
{
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    // Null means no usable default source; callers must test for it.
    if (!source)
        return nullptr;
    return std::make_unique<QtPositionSource>(source);
}

void QtPositionSource::startUpdates()
{
    // Set before the source starts, so an error reported during the start can clear the flag
    // without being overwritten.
    m_updating = true;
    m_source->startUpdates();
}

void QtPositionSource::stopUpdates()
{
    m_updating = false;
    m_source->stopUpdates();
}
