/*
 * Runs the spectrum windows, one controller for each pair of radio and display type, kept in a
 * registry and made on first request. setRadio() subscribes a controller to its radio's
 * panadapter; frames then arrive in handlePanadapterData(), are averaged on the calling thread and
 * handed to the controller's own thread for drawing. Settings live in the user defaults under keys
 * made from a name, the radio and the type. Pointer positions are turned into frequencies by the
 * radio's panadapter and matched with nearby activities, and p_click() then picks a tuning,
 * logging or activity command from the modifier keys and the radio configuration.
 */
#include "ui/display/PanadapterController.h"

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "platform/Logging.h"
#include "platform/ModifierKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "ui/bandmap/ActivityActions.h"
#include "ui/display/PanadapterOverlayView.h"
#include "ui/display/PanadapterSettingsController.h"
#include "ui/display/PanadapterWindow.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QMetaObject>
#include <QThread>
#include <cmath>

namespace {
// Loops over the types follow this order, so lists of controllers come out as A, B, Y, Z for each
// radio.
constexpr char16_t kTypes[4] = {u'A', u'B', u'Y', u'Z'};

// radio × 4 + type index → controller, for the rest of the run.
QHash<int, PanadapterController*>& registry()
{
    // The table holds plain pointers and is emptied only by destroyAllForTesting(). A controller's
    // destructor does not take its entry out, so deleting one elsewhere would leave a dangling
    // pointer here.
    static QHash<int, PanadapterController*> r;
    return r;
}

// Radio 1 with type Y gives 1 × 4 + 2 = 6, and valid slots run from 0 to 7. An unknown type or
// radio gives -1, a key under which nothing is ever stored, so lookups with it find nothing.
int slotOf(char16_t type, int radio)
{
    const int t = type == u'A' ? 0 : type == u'B' ? 1 : type == u'Y' ? 2 : type == u'Z' ? 3 : -1;
    return (t < 0 || radio < 0 || radio > 1) ? -1 : radio * 4 + t;
}

QString typeTitle(char16_t type)
{
    switch (type) {
    case u'A': return QStringLiteral("Main Receiver Panadapter");
    case u'B': return QStringLiteral("Sub Receiver Panadapter");
    case u'Y': return QStringLiteral("Main Receiver Mini-Pan");
    case u'Z': return QStringLiteral("Sub Receiver Mini-Pan");
    default: return QString();
    }
}

QString trackingNotification()
{
    return QStringLiteral("K4TrackingModeChanged");
}

// Read afresh at each click, so a changed configuration applies to the next one. p_click() sets
// only 0 apart: there the modifiers choose between radio one and radio two, while other values use
// the radio bound to the window.
qint64 configuration()
{
    return UserDefaults::standard().integer(QStringLiteral("RadioConfiguration"));
}

// Null when no log hook is installed or no log is current; callers must test for it.
OperatingPosition* currentPosition()
{
    const ActivityEnvironment& env = ActivityController::environment();
    Log* log = env.currentLog ? env.currentLog() : nullptr;
    return log ? OperatingPosition::forLog(log) : nullptr;
}

// A null radio or a zero frequency is ignored, so callers can pass a hub's answer without testing
// it.
void tune(Radio* radio, quint64 hz)
{
    if (radio && hz > 0)
        radio->changeReceiveFrequency(hz, hz, QString());
}

// The line is wiped first so that the two frequencies are written into the fresh entry. A null
// line is ignored.
void setLineFrequency(QsoEntryController* line, quint64 hz)
{
    if (!line)
        return;
    line->wipe();
    line->qso().mainReceiveFrequency = hz;
    line->qso().setTransmitFrequency(hz);
}
} // namespace

// ---- names and settings ----

QStringList PanadapterController::settingNames()
{
    // The order matters: defaults() pairs these names with its values by index.
    return {QStringLiteral("PanTrackingMode"),    QStringLiteral("PanSpanMode"),
            QStringLiteral("PanCenterFrequencyMode"), QStringLiteral("panSpanWidthNarrow"),
            QStringLiteral("panSpanWidthMedium"), QStringLiteral("panSpanWidthWide"),
            QStringLiteral("panSpanWidthFocus"),  QStringLiteral("panSmoothingFactor"),
            QStringLiteral("panToolbarVisibility")};
}

QVariantMap PanadapterController::defaults()
{
    // One value for each name in settingNames(), in the same order: index 5 pairs panSpanWidthWide
    // with 200. A name added there without a value here would read past the end of this list. Two
    // radios, four types and nine names give 72 entries.
    const QVariantList values = {0, 1, 1, 5, 50, 200, 5, 5.0, true};
    const QStringList names = settingNames();
    QVariantMap d;
    for (int radio = 0; radio < 2; ++radio)
        for (char16_t type : kTypes)
            for (int i = 0; i < names.size(); ++i)
                d.insert(settingKey(names[i], radio, type), values[i]);
    return d;
}

void PanadapterController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

// Radios count from 0 in the code and from 1 in the keys: radio 0 with type A gives Radio1-A, and
// so panSmoothingFactorRadio1-A. Changing this form would cut users off from their stored
// settings.
QString PanadapterController::uniqueSuffix(int radio, char16_t type)
{
    return QStringLiteral("Radio%1-%2").arg(radio + 1).arg(QChar(type));
}

QString PanadapterController::settingKey(const QString& name, int radio, char16_t type)
{
    return name + uniqueSuffix(radio, type);
}

QString PanadapterController::titleFor(int radio, char16_t type)
{
    return QStringLiteral("Radio %1 %2").arg(radio + 1).arg(typeTitle(type));
}

// reopenAll() builds this same string by hand, and the two must stay alike or open windows would
// not be found again at the next start.
QString PanadapterController::uniqueWindowNibName() const
{
    return QStringLiteral("PanadapterWindow") + uniqueSuffix(m_radioNumber, m_type);
}

// ---- the registry ----

PanadapterController* PanadapterController::controllerForPanadapter(char16_t type, int radio)
{
    const int slot = slotOf(type, radio);
    if (slot < 0)
        return nullptr;
    if (PanadapterController* c = registry().value(slot))
        return c;
    // The constructor already builds the window, and the entry is made only after it returns. Code
    // run from the constructor must not look this controller up: existingController() would find
    // nothing, and this method would make a second one.
    auto* c = new PanadapterController(type, radio);
    registry().insert(slot, c);
    return c;
}

// Unlike controllerForPanadapter(), this never makes a controller; it returns null instead.
PanadapterController* PanadapterController::existingController(char16_t type, int radio)
{
    return registry().value(slotOf(type, radio));
}

QList<PanadapterController*> PanadapterController::controllersForRadio(int radio)
{
    QList<PanadapterController*> out;
    for (char16_t type : kTypes)
        if (PanadapterController* c = registry().value(slotOf(type, radio)))
            out.append(c);
    return out;
}

QList<PanadapterController*> PanadapterController::allControllers()
{
    return controllersForRadio(0) + controllersForRadio(1);
}

void PanadapterController::reopenAll()
{
    for (int radio = 0; radio < 2; ++radio)
        for (char16_t type : kTypes) {
            // The key is worked out without a controller, so windows that were closed at the last
            // quit cost nothing here.
            const QString key =
                visibilityPreferenceKey(QStringLiteral("PanadapterWindow") + uniqueSuffix(radio, type));
            if (UserDefaults::standard().boolean(key))
                controllerForPanadapter(type, radio)->showPanadapter();
        }
}

void PanadapterController::saveAllVisibilityStates()
{
    // The qualified name calls the base class's version directly, bypassing any override.
    for (PanadapterController* c : allControllers())
        c->AuxiliaryWindowController::saveVisibilityState();
}

void PanadapterController::destroyAllForTesting()
{
    // The list is taken before the registry is cleared, since allControllers() reads the registry.
    // Clearing comes before the deletes, so no lookup can return a controller that is being
    // destroyed.
    const QList<PanadapterController*> all = allControllers();
    registry().clear();
    for (PanadapterController* c : all) {
        c->setRadio(nullptr);
        delete c;
    }
}

// ---- life ----

PanadapterController::PanadapterController(char16_t type, int radio)
    // Each window keeps its own frame: "PanadapterWindow_Radio1_A".
    : AuxiliaryWindowController(QStringLiteral("PanadapterWindow_Radio%1_%2").arg(radio + 1).arg(QChar(type))),
      m_type(type), m_radioNumber(radio),
      m_settings(std::make_unique<PanadapterSettingsController>(this))
{
    const UserDefaults& d = UserDefaults::standard();
    const QString smoothingKey = settingKey(QStringLiteral("panSmoothingFactor"));
    m_averager.setSmoothingFactor(d.doubleValue(smoothingKey)); // clamped to [1, 10]
    m_averager.setSmoothingFactorPreferenceKey(smoothingKey);
    // A tracking change of this radio's K4 (main display only).
    NotificationCenter::defaultCenter().addObserver(this, trackingNotification(), [this](const Notification& n) {
        if (m_type != u'A')
            return;
        // A notice sent by a Radio is matched by radio number, so it counts even when that radio
        // is not bound to this window. Any other sender must be the very object held in m_radio.
        const auto* sender = qobject_cast<const Radio*>(n.object);
        if (sender ? sender->whichRadio() != m_radioNumber : n.object != m_radio.data())
            return;
        const int mode = n.userInfo.value(QStringLiteral("K4TrackingMode")).toInt();
        // The change is applied on the controller's own thread, as it touches the window. The mode
        // is stored and shown but not sent to the radio, which is where the notice came from.
        QMetaObject::invokeMethod(this, [this, mode] {
            UserDefaults::standard().setInteger(settingKey(QStringLiteral("PanTrackingMode")), mode);
            if (m_windowWidget)
                m_windowWidget->selectTrackingMode(mode);
            emit trackingModeChanged(mode);
        });
    });
    window(); // the window is made with its controller
}

PanadapterController::~PanadapterController()
{
    // The observer and the subscription go first, so that no notice or new frame is directed at a
    // controller being taken down. The subscription is cancelled only while its radio still
    // exists.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_subscribedTo && m_subscribedRadio)
        m_subscribedTo->removeDbBinSubscriber(this, m_type);
    m_settings.reset();
    delete m_windowWidget;
}

QWidget* PanadapterController::makeWindow()
{
    auto* w = new PanadapterWindow(this);
    m_windowWidget = w;
    const UserDefaults& d = UserDefaults::standard();
    // At this point only the display type decides; showPanadapter() decides again once it knows
    // whether the radio can be controlled.
    w->showReducedToolbar(isMiniPan());
    w->setToolbarVisible(d.boolean(settingKey(QStringLiteral("panToolbarVisibility"))));
    w->selectPreset(int(d.integer(settingKey(QStringLiteral("PanSpanMode")))));
    w->selectTrackingMode(int(d.integer(settingKey(QStringLiteral("PanTrackingMode")))));
    return w;
}

PanadapterWindow* PanadapterController::panadapterWindow()
{
    window();
    return m_windowWidget;
}

// Null both when no radio is bound and when the bound radio has no panadapter. A result that is
// not null does not mean frames are coming, since the radio may not supply this display type.
PanadapterProtocol* PanadapterController::panadapterRadio() const
{
    return m_radio ? m_radio->panadapter() : nullptr;
}

// ---- binding ----

bool PanadapterController::p_supplies(Radio* radio) const
{
    PanadapterProtocol* pan = radio ? radio->panadapter() : nullptr;
    return pan && pan->suppliesDbBinDataForType(m_type);
}

void PanadapterController::showPanadapter()
{
    // A radio is looked for at each show while none is bound. A missing hub, a disabled radio or
    // one without a panadapter all end in setRadio(nullptr), which the first time marks the
    // display as unavailable.
    if (!m_radio) {
        RadioController* hub = RadioController::sharedInstance();
        Radio* r = hub && hub->radioIsEnabled(m_radioNumber) ? hub->radio(m_radioNumber) : nullptr;
        setRadio(r && r->panadapter() ? r : nullptr);
    }
    PanadapterProtocol* pan = panadapterRadio();
    // A full-size display also gets the reduced toolbar when its radio cannot be controlled.
    // Without a panadapter the type alone decides.
    if (m_windowWidget)
        m_windowWidget->showReducedToolbar(isMiniPan() || (pan && !pan->canControlPanadapter()));
    if (pan)
        pan->updatePanadapterStatus();
    showWindow();
}

void PanadapterController::setRadio(Radio* radio)
{
    // Setting the same radio again does nothing, which avoids a second subscription. The very
    // first call always goes through, even with null, so that the reason for having no display is
    // announced.
    if (!m_radioNeverSet && radio == m_radio.data())
        return;
    m_radioNeverSet = false;
    if (m_subscribedTo) {
        // The radio the frames came from (unless it is gone already).
        if (m_subscribedRadio)
            m_subscribedTo->removeDbBinSubscriber(this, m_type);
        m_subscribedTo = nullptr;
    }
    // The radio is kept even if it turns out below not to supply this type, so commands that go
    // through panadapterRadio() can still reach it.
    m_radio = radio;
    // Clears what the previous radio drew before any frame of the new one arrives.
    if (m_windowWidget)
        m_windowWidget->drawnView()->reset();
    if (!p_supplies(radio)) {
        disablePanadapter(QStringLiteral("No panadapter data source is enabled"));
        return;
    }
    m_subscribedTo = radio->panadapter();
    m_subscribedRadio = radio;
    m_subscribedTo->addDbBinSubscriber(this, m_type);
    updateOverlays();
    enablePanadapter();
}

void PanadapterController::enablePanadapter()
{
    // The fields are set before the signal goes out, so a receiver that asks back sees the new
    // state.
    m_canShow = true;
    m_reason.clear();
    emit availabilityChanged(true, QString());
}

void PanadapterController::disablePanadapter(const QString& reason)
{
    m_canShow = false;
    m_reason = reason;
    emit availabilityChanged(false, reason);
}

// ---- frames ----

void PanadapterController::handlePanadapterData(const PanadapterData& frame)
{
    if (frame.type != m_type) {
        qCWarning(lcRadioBase, "Error. Panadapter for %s should never see data for %s",
                  qUtf8Printable(QString(QChar(m_type))), qUtf8Printable(QString(QChar(frame.type ? frame.type : u'?'))));
        return;
    }
    // Averaging runs on the thread that delivers the frame. The reset flag tells that the average
    // was restarted, and it travels with its frame so that the overlays and the drawing act on it
    // together.
    const bool reset = m_averager.addData(frame);
    std::optional<PanadapterData> copy = m_averager.averagedData();
    // Without an average there is nothing to draw, and the frame ends here.
    if (!copy)
        return;
    // The averaged copy is moved into the call, so the drawing side shares no data with the
    // averager. From another thread the call is queued, and it is dropped if the controller is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this, reset, averaged = std::move(*copy)] {
        if (reset)
            updateOverlays();
        // Until the radio reports its reference level, the one its frames carry is used.
        if (m_referenceLevel == 0 && averaged.referenceLevel != 0 && std::isfinite(averaged.referenceLevel))
            m_referenceLevel = qint64(averaged.referenceLevel);
        ++m_framesShown;
        if (m_windowWidget)
            m_windowWidget->drawnView()->handleData(averaged, reset);
    });
}

void PanadapterController::updateReferenceLevel(qint64 level, int displayType)
{
    // Reports for other display types leave the level as it is.
    if (displayType != 1)
        return;
    m_referenceLevel = level;
    // Read by the data thread when it next restarts the average (an atomic).
    m_averager.setReferenceLevel(double(level));
}

void PanadapterController::updateActivities(const QList<Activity>& activities, quint64 band)
{
    if (!m_windowWidget)
        return;
    // There are three outcomes: with no radio the overlays are emptied, on the radio's own band
    // they take the new list, and a list for another band leaves the old one in place. The
    // overlays are redrawn in all three cases.
    const quint64 radioBand = m_radio ? Bands::bandForFrequency(m_radio->mainReceiveFrequency()) : 0;
    for (PanadapterOverlayView* o : m_windowWidget->overlays()) {
        if (!m_radio)
            o->setActivitySet({});
        else if (radioBand == band)
            o->setActivitySet(activities);
        o->update();
    }
}

void PanadapterController::updateOverlays()
{
    if (!m_windowWidget)
        return;
    ++m_overlayRefreshes;
    for (PanadapterOverlayView* o : m_windowWidget->overlays())
        o->update();
}

// ---- commands ----

void PanadapterController::recenterPanadapter()
{
    // Mini-pans are left out: only types A and B are recentred, and only if the radio says it can
    // do it.
    PanadapterProtocol* pan = panadapterRadio();
    if (pan && pan->canRecenterPanadapter() && (m_type == u'A' || m_type == u'B'))
        pan->recenterPanadapter(vfo());
}

void PanadapterController::changeSpanMode(int preset)
{
    // Presets run from 0 to 3. Anything else is dropped before it reaches the preferences.
    if (preset < 0 || preset > 3)
        return;
    // Stored first because configurePanadapter() is not given the preset as an argument.
    UserDefaults::standard().setInteger(settingKey(QStringLiteral("PanSpanMode")), preset);
    if (m_windowWidget)
        m_windowWidget->selectPreset(preset);
    m_settings->configurePanadapter();
    emit spanModeChanged(preset);
}

// The user's side of a tracking change: besides storing and showing the mode, it sends it to the
// radio. trackingModeChanged is emitted only by the notice handler in the constructor.
void PanadapterController::changeTrackingMode(int mode)
{
    UserDefaults::standard().setInteger(settingKey(QStringLiteral("PanTrackingMode")), mode);
    if (m_windowWidget)
        m_windowWidget->selectTrackingMode(mode);
    if (PanadapterProtocol* pan = panadapterRadio())
        pan->changePanadapterTrackingMode(mode);
}

void PanadapterController::changeToolbarVisibility(bool visible)
{
    if (m_windowWidget)
        m_windowWidget->setToolbarVisible(visible);
    UserDefaults::standard().setBool(settingKey(QStringLiteral("panToolbarVisibility")), visible);
}

// The factor goes only to the averager, which was given its preference key in the constructor.
void PanadapterController::setSmoothingFactor(double factor)
{
    m_averager.setSmoothingFactor(factor);
}

void PanadapterController::showSettings()
{
    m_settings->showWindow();
}

// ---- the pointer ----

std::optional<Activity> PanadapterController::p_activityNear(quint64 hz, quint64* bandOut) const
{
    // The band is reported even when no activity is found, so callers can still reach that band's
    // activity window. Band 0 counts as no band. Only a band whose activity controller already
    // exists can yield an activity, and the first entry of its list is taken without further
    // comparison.
    const quint64 band = Bands::bandForFrequency(hz);
    if (bandOut)
        *bandOut = band;
    ActivityController* window = band ? ActivityController::existingControllerForBandNumber(band) : nullptr;
    if (!window)
        return std::nullopt;
    const QList<Activity> near = window->activitiesNearFrequency(hz);
    if (near.isEmpty())
        return std::nullopt;
    return near.first();
}

void PanadapterController::mouseMovedToX(double x, double width)
{
    PanadapterProtocol* pan = panadapterRadio();
    if (!pan || !m_windowWidget)
        return;
    // The frequency is signed, and zero or less means there is none under the pointer. It must be
    // tested before the cast, as -1 would turn into a huge unsigned number.
    const qint64 f = pan->frequencyForViewX(x, width, m_type);
    quint64 band = 0;
    const std::optional<Activity> near = f > 0 ? p_activityNear(quint64(f), &band) : std::nullopt;
    ActivityController* window = band ? ActivityController::existingControllerForBandNumber(band) : nullptr;
    // With an activity near, the overlays are redrawn at each move; without one, only those still
    // showing a mark are.
    for (PanadapterOverlayView* o : m_windowWidget->overlays()) {
        if (near) {
            o->setActivityNearTrackingCursor(near);
            o->update();
        } else if (o->activityNearTrackingCursor()) {
            o->setActivityNearTrackingCursor(std::nullopt);
            o->update();
        }
    }
    // m_nearest holds the result of the last move. The selection is cleared only on a move that
    // leaves an activity, so moving over empty spectrum does not keep undoing a selection made in
    // the activity window.
    ActivityView* view = window ? window->existingView() : nullptr;
    if (near && view)
        view->selectActivity(*near);
    else if (!near && m_nearest && view)
        view->deselectAll();
    m_nearest = near;
}

namespace {
std::function<void()>& makeCurrentLogKeyHook()
{
    static std::function<void()> fn;
    return fn;
}
} // namespace

// An empty function turns the step off, since mouseDownAtX() tests the hook before calling it.
void PanadapterController::setMakeCurrentLogKey(std::function<void()> fn)
{
    makeCurrentLogKeyHook() = std::move(fn);
}

void PanadapterController::mouseDownAtX(double x, double width, unsigned keys)
{
    PanadapterProtocol* pan = panadapterRadio();
    // Without a radio there is no frequency under the pointer: the click is ignored.
    if (pan) {
        const qint64 f = pan->frequencyForViewX(x, width, m_type);
        if (f > 0)
            p_click(quint64(f), keys);
    }
    // Done for each click, with or without a radio: following is switched off and the cursor's
    // present position is passed back in.
    if (m_windowWidget)
        for (PanadapterOverlayView* o : m_windowWidget->overlays())
            o->followCursor(false, o->trackingCursorX());
    // The operator types on in the log window.
    if (const std::function<void()>& key = makeCurrentLogKeyHook())
        key();
}

// Control is tested before Command, so the two together act as Control. Shift alone works only in
// configuration 0, and a modifier other than Command, Shift and Control does nothing by itself.
void PanadapterController::p_click(quint64 f, unsigned keys)
{
    using namespace ModifierKeys;
    quint64 band = 0;
    const std::optional<Activity> activity = p_activityNear(f, &band);
    ActivityController* window = band ? ActivityController::existingControllerForBandNumber(band) : nullptr;
    OperatingPosition* position = currentPosition();
    RadioController* hub = RadioController::sharedInstance();
    const qint64 config = configuration();
    const bool command = keys & Command, shift = keys & Shift, control = keys & Control;
    if (keys == None) {
        if (config != 0) {
            if (activity) {
                // The sent serial is blanked in a copy, leaving the activity found in the window
                // unchanged.
                Activity grab = *activity;
                grab.sentExchange.setSerial(QString());
                if (position)
                    ActivityActions::definePounceQso(*position, grab, true);
            } else {
                // On empty spectrum the line with the transmit focus is wiped and the window's own
                // radio is tuned. The tuning does not depend on a log being open.
                if (position)
                    if (QsoEntryController* line = position->entryControllerWithTransmitFocus())
                        line->wipe();
                tune(m_radio, f);
            }
        } else if (activity) {
            // In configuration 0 a plain click works on radio one, whichever radio this window
            // shows.
            if (position)
                ActivityActions::defineQsoForRadio(*position, *activity, 0);
        } else {
            if (position)
                if (QsoEntryController* line = position->entryControllerForRadioOne())
                    line->wipe();
            tune(hub ? hub->radio1() : nullptr, f);
        }
    } else if (control) {
        // Control starts a run or pounce line on a free frequency, so it does nothing on an
        // activity or without a log.
        if (activity || !position)
            return;
        if (config != 0) {
            // Both focuses move to the run side before its line is filled and the radio tuned.
            position->changeKeyboardFocusToRun();
            position->changeTransmitFocusToRun();
            setLineFrequency(position->entryControllerForRun(), f);
            tune(m_radio, f);
        } else {
            // In configuration 0 Shift chooses the second radio. Control and Shift at 14025000 Hz
            // give r = 1: both focuses go to the pounce side, radio two's line gets 14025000 for
            // receive and transmit, and radio index 1 is tuned.
            const int r = shift ? 1 : 0;
            if (shift) {
                position->changeKeyboardFocusToPounce();
                position->changeTransmitFocusToPounce();
                setLineFrequency(position->entryControllerForRadioTwo(), f);
            } else {
                position->changeKeyboardFocusToRun();
                position->changeTransmitFocusToRun();
                setLineFrequency(position->entryControllerForRadioOne(), f);
            }
            // Submode 1 is changed to 0 for the chosen radio before it is tuned; other submodes
            // stay.
            if (hub && hub->subModeForRadio(r) == 1)
                hub->change2T2RSubmode(0, r);
            tune(hub ? hub->radio(r) : nullptr, f);
        }
    } else if (command && shift) {
        // Reject is tested before a plain Command, which deletes.
        if (activity && window)
            ActivityActions::rejectActivity(*window, *activity);
    } else if (command) {
        // Command on empty spectrum does nothing, as there is no activity to delete.
        if (activity && window)
            ActivityActions::deleteActivity(*window, *activity);
    } else if (shift && config == 0) {
        // The same as a plain click in configuration 0, but for radio two: an activity is handed
        // over with index 1, and on empty spectrum the line is wiped and the radio tuned.
        if (activity) {
            if (position)
                ActivityActions::defineQsoForRadio(*position, *activity, 1);
        } else {
            if (position)
                if (QsoEntryController* line = position->entryControllerForRadioTwo())
                    line->wipe();
            tune(hub ? hub->radio2() : nullptr, f);
        }
    }
}
