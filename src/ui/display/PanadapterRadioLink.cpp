/*
 * Carries calls about a radio's panadapters over to the main thread, where the controllers are
 * looked up and changed. Each function captures its arguments by value in a lambda for onMain, so
 * the lookup happens when the lambda runs, not when it was posted. A radio and type without a
 * controller is skipped and none is created for it.
 */
#include "ui/display/PanadapterRadioLink.h"

#include "radio/Radio.h"
#include "ui/display/PanadapterController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <cmath>

namespace {
template <typename Fn>
void onMain(Fn fn)
{
    // On the main thread, or with no application object, fn runs before the call returns;
    // otherwise it waits for the event loop and the caller sees no effect yet.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        fn();
    else
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
} // namespace

void PanadapterRadioLink::setRadioForPanadapters(int radio, Radio* driverOrNull)
{
    // Every window of that radio made so far; a window made later binds when shown.
    QPointer<Radio> driver = driverOrNull;
    onMain([radio, driver, hadOne = driverOrNull != nullptr] {
        // A null driver has two causes: null was passed, so the windows are unbound, or the radio
        // was deleted while the call waited, and then nothing changes.
        if (hadOne && !driver)
            return;
        for (PanadapterController* c : PanadapterController::controllersForRadio(radio))
            c->setRadio(driver.data());
    });
}

void PanadapterRadioLink::enablePanadapter(int radio, char16_t type)
{
    onMain([radio, type] {
        if (PanadapterController* c = PanadapterController::existingController(type, radio))
            c->enablePanadapter();
    });
}

void PanadapterRadioLink::disablePanadapter(int radio, char16_t type, const QString& reason)
{
    onMain([radio, type, reason] {
        if (PanadapterController* c = PanadapterController::existingController(type, radio))
            c->disablePanadapter(reason);
    });
}

void PanadapterRadioLink::updateReferenceLevel(int radio, char16_t type, double level, int displayType)
{
    // NaN and infinity have no defined conversion to qint64. The cast below drops the fraction:
    // -73.8 becomes -73, and 0.6 becomes 0, which the overlay does not draw.
    if (!std::isfinite(level))
        return;
    onMain([radio, type, level, displayType] {
        if (PanadapterController* c = PanadapterController::existingController(type, radio))
            c->updateReferenceLevel(qint64(level), displayType);
    });
}

void PanadapterRadioLink::setScale(int radio, char16_t type, double scale)
{
    onMain([radio, type, scale] {
        if (PanadapterController* c = PanadapterController::existingController(type, radio))
            c->setScale(scale);
    });
}

void PanadapterRadioLink::updateOverlays(int radio, char16_t type)
{
    onMain([radio, type] {
        if (PanadapterController* c = PanadapterController::existingController(type, radio))
            c->updateOverlays();
    });
}
