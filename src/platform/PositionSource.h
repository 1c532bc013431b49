#pragma once
// The computer's position as the program uses it. A source reports fixes, failures and
// changes of its authorisation; the program has none when the machine offers no position
// service (that counts as location services switched off).
#include <functional>
#include <memory>
#include <QObject>

struct PositionFix {
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = 0; // metres
};

Q_DECLARE_METATYPE(PositionFix)

class PositionSource : public QObject {
    Q_OBJECT
public:
    // Authorisation: 0 not determined, 1 restricted, 2 denied, 3 authorised.
    enum Authorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
    // Failure codes: 0 unknown, 1 access denied, 2 network, others unhandled.
    enum Failure { Unknown = 0, AccessDenied = 1, Network = 2 };

    using QObject::QObject;
    ~PositionSource() override = default;

    virtual int authorizationStatus() const { return Authorized; }
    virtual void requestAuthorization() {}
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    virtual bool isUpdating() const = 0;

signals:
    void positionUpdated(const PositionFix& fix);
    void failed(int code);
    void authorizationChanged(int status);
};

// Makes the machine's position source; null when there is none.
using PositionSourceFactory = std::function<std::unique_ptr<PositionSource>()>;
