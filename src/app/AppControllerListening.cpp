// Two-radio listening, audio routing presets, Escape, the station position and spoken status
// of the application object.
#include "app/AppController.h"

#include <QLoggingCategory>
#include <QPointer>

#include "log/CurrentLogActions.h"
#include "app/ListeningLinks.h"
#include "app/QtTextSpeaker.h"
#include "contest/ContestRulesBase.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Countries.h"
#include "model/QLLocation.h"
#include "platform/Logging.h"
#include "platform/PositionSource.h"
#include "platform/ReverseGeocoder.h"
#include "platform/Speaker.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "ui/messages/VoiceKeyerWindowController.h"

// Routes receive audio and transmit focus between two radios, keeps the sent grid in step with a
// position source, and speaks serial numbers and entry status. The state for this sits in one
// structure, created on demand by p_listening(). Routing commands read the operating mode from the
// settings, where configuration 0 means two transmitters, and pass the result through
// applyRouting() to whichever devices are linked. Position updates and entry-line changes arrive
// as signals and are compared with the last known value, so that only real changes are stored,
// reported or spoken. The links, the position factory and the speaker are supplied through
// setters, and the code copes with their absence.
struct AppListeningState {
    ListeningLinks links;
    std::unique_ptr<Speaker> speaker;
    std::function<std::unique_ptr<PositionSource>()> positionFactory;
    // Null while no position service is running; startLocationManager() uses that to avoid
    // starting a second one.
    std::unique_ptr<PositionSource> location;
    // Connections to the entry lines being watched, kept so that they can be cut when another
    // position is observed.
    QList<QMetaObject::Connection> statusConnections;
    // Last status seen on each entry line, index 0 for radio one and 1 for radio two.
    QString status[2];
    // Limits the message about a missing speech engine to one appearance.
    bool toldNoSpeechEngine = false;
};

namespace {

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// Read from the settings on each call, so a changed mode takes effect at the next command. Value 0
// selects two-transmitter operation, and initializeRouting() accepts 0 to 2.
int configuration()
{
    return int(defaults().integer(QStringLiteral("RadioConfiguration")));
}

void inform(const QString& text, bool show)
{
    StatusLog::shared().informUser(text, show);
}

// The SO2R box settings of one-transmitter (column 0) and 2T2R (column 1) operation, in the
// order they are written.
struct RoutingRow {
    // Setting that receives the value of the chosen column as a boolean.
    const char* key;
    int oneTransmitter;
    int twoTransmitters;
};
constexpr RoutingRow kRoutingRows[] = {
    {"AudioRoutingNotTransmitting0", 1, 0},    {"AudioRoutingNotTransmitting1", 0, 0},
    {"AudioRoutingNotTransmitting2", 0, 1},    {"AudioRoutingRadio1Transmitting0", 1, 0},
    {"AudioRoutingRadio1Transmitting1", 0, 1}, {"AudioRoutingRadio1Transmitting2", 0, 0},
    {"AudioRoutingRadio1Transmitting3", 0, 0}, {"AudioRoutingRadio2Transmitting0", 1, 1},
    {"AudioRoutingRadio2Transmitting1", 0, 0}, {"AudioRoutingRadio2Transmitting2", 0, 0},
    {"AudioRoutingRadio2Transmitting3", 0, 0}, {"SO2RBlend", 0, 1},
};

// Printable ASCII only, trimmed.
QString speakable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out.append(c);
    return out.trimmed();
}

void diagnostic(const QString& text)
{
    qCWarning(lcApp).noquote() << text;
}

// The county lines of a reverse geocoding, or its failure in the system log.
void reportPlaces(const QString& grid, double latitude, double longitude)
{
    ReverseGeocoder::shared().reverseGeocode(
        latitude, longitude, [grid](const QList<GeocodedPlace>& places, const QString& error) {
            if (!error.isEmpty()) {
                diagnostic(QStringLiteral("reverse geocode failed with error: %1").arg(error));
                return;
            }
            for (const GeocodedPlace& p : places)
                inform(QStringLiteral("New grid %1 is in %2 county, %3")
                           .arg(grid, p.subAdministrativeArea, p.administrativeArea),
                       true);
        });
}

} // namespace

// Created on first use, even from const methods. A shared pointer can hold a type that is
// incomplete where the member is declared, which allows the structure to be defined here.
AppListeningState& AppController::p_listening() const
{
    if (!m_listening)
        m_listening = std::make_shared<AppListeningState>();
    return *m_listening;
}

void AppController::setListeningLinks(const ListeningLinks& links)
{
    p_listening().links = links;
}

const ListeningLinks& AppController::listeningLinks() const
{
    return p_listening().links;
}

// ---- Applying a routing ------------------------------------------------------------------------

namespace {
// Common path of the three listening commands. Links that are not set are skipped, so a routing
// can be applied with some of the devices missing. The keypad number is 0 for radio 1, 1 for radio
// 2 and 2 for both.
void applyRouting(const ListeningLinks& l, void (So2rBoxRouting::*box)(), bool radio1, bool radio2,
                  int keypad)
{
    if (l.so2rBox)
        (l.so2rBox->*box)();
    // The flags are set before the simulator and the keypad are told, so the new state is in place
    // when they react.
    if (l.radios) {
        l.radios->setListeningOnRadio1(radio1);
        l.radios->setListeningOnRadio2(radio2);
    }
    if (l.simulator)
        l.simulator->updateAudioRouting();
    if (l.keypad)
        l.keypad->audioRoutingChangedTo(keypad);
}
} // namespace

void AppController::listenToRadio1()
{
    applyRouting(p_listening().links, &So2rBoxRouting::chooseReceive1, true, false, 0);
}

// The box switches to receiver 2 in either mode, but the radio flags differ: with two transmitters
// they become off and on, with one transmitter they stay on and off, as for radio 1.
void AppController::listenToRadio2()
{
    const bool twoTransmitters = configuration() == 0;
    applyRouting(p_listening().links, &So2rBoxRouting::chooseReceive2, !twoTransmitters, twoTransmitters, 1);
}

void AppController::listenToBothRadios()
{
    // Radio 2 is flagged as heard only with two transmitters; with one, the box alone does the
    // mixing.
    applyRouting(p_listening().links, &So2rBoxRouting::chooseReceiveBoth, true, configuration() == 0, 2);
}

// Brings settings, box and radios into line with the operating mode, and runs again whenever
// RadioConfiguration changes. An out-of-range mode returns before anything is written.
void AppController::initializeRouting()
{
    const int config = configuration();
    if (config < 0 || config > 2)
        return;
    const bool twoTransmitters = config == 0;
    // Example: "AudioRoutingNotTransmitting2" is stored as false with one transmitter and as true
    // with two.
    for (const RoutingRow& row : kRoutingRows)
        defaults().setBool(QLatin1String(row.key),
                           (twoTransmitters ? row.twoTransmitters : row.oneTransmitter) != 0);
    // The blend is applied after the loop, because SO2RBlend is one of the rows just written.
    const ListeningLinks& l = p_listening().links;
    if (l.so2rBox)
        l.so2rBox->changeBlend();
    if (!twoTransmitters) {
        // The plain command is used, not the Action variant, so the stored receive choice survives
        // one-transmitter operation and applies again when two transmitters return.
        listenToRadio1();
        if (l.radios)
            l.radios->transmitRadio1();
        return;
    }
    // Selects the present transmit radio again instead of forcing radio 1: index 1 leads to
    // transmitRadio2(), anything else to transmitRadio1().
    if (l.radios) {
        if (l.radios->whichRadioIsTransmit() == 1)
            l.radios->transmitRadio2();
        else
            l.radios->transmitRadio1();
    }
    switch (defaults().integer(QStringLiteral("ReceiveAudioRoutingNotTransmitting"))) {
    case 2:
        listenToBothRadios();
        break;
    case 1:
        listenToRadio2();
        break;
    case 0:
        listenToRadio1();
        break;
    default:
        break; // an unknown stored routing changes nothing
    }
}

// ---- Menu actions and presets ------------------------------------------------------------------

void AppController::listenToRadio1Action()
{
    defaults().setInteger(QStringLiteral("ReceiveAudioRoutingNotTransmitting"), 0);
    listenToRadio1();
}

void AppController::listenToRadio2Action()
{
    defaults().setInteger(QStringLiteral("ReceiveAudioRoutingNotTransmitting"), 1);
    listenToRadio2();
}

void AppController::listenToBothRadiosAction()
{
    defaults().setInteger(QStringLiteral("ReceiveAudioRoutingNotTransmitting"), 2);
    listenToBothRadios();
}

namespace {
// Stores a complete routing preset in one go. The alternating CQ setting follows the 2BSIQ flag,
// so leaving that preset switches both off. The caller still has to apply the listening state
// itself.
void writePreset(bool bsiq, int radio1Transmitting, int radio2Transmitting, int notTransmitting)
{
    defaults().setBool(QStringLiteral("Enable2BSIQAudioRouting"), bsiq);
    defaults().setBool(QStringLiteral("AutoEnableAlternatingCQ"), bsiq);
    defaults().setInteger(QStringLiteral("ReceiveAudioRoutingRadio1Transmitting"), radio1Transmitting);
    defaults().setInteger(QStringLiteral("ReceiveAudioRoutingRadio2Transmitting"), radio2Transmitting);
    defaults().setInteger(QStringLiteral("ReceiveAudioRoutingNotTransmitting"), notTransmitting);
}
} // namespace

// Stores 2 as the idle routing and applies it at once by listening to both radios. Focus and
// transmit radio stay as they are.
void AppController::drux2T2R2BSIQAction()
{
    writePreset(true, 1, 0, 2);
    listenToBothRadios();
}

// Ties listening, keyboard focus and transmitter to radio 1. The focus step is skipped without a
// current position and the transmit step without a radio link, but the preset is stored in either
// case.
void AppController::drux2T2RRadio1Action()
{
    writePreset(false, 0, 0, 0);
    listenToRadio1();
    if (OperatingPosition* position = currentPosition())
        position->focusRunQsoEntry();
    if (RadioRouting* r = p_listening().links.radios)
        r->transmitRadio1();
}

void AppController::drux2T2RRadio2Action()
{
    writePreset(false, 1, 1, 1);
    listenToRadio2();
    if (OperatingPosition* position = currentPosition())
        position->focusPounceQsoEntry();
    if (RadioRouting* r = p_listening().links.radios)
        r->transmitRadio2();
}

// ---- Immediate Morse mode, Escape, the QTC window ------------------------------------------------

void AppController::immediateMorseModeDidChange(bool on)
{
    if (!on)
        return;
    if (configuration() != 0) {
        makeCurrentLogKey();
        return;
    }
    OperatingPosition* position = currentPosition();
    if (!position)
        return;
    RadioRouting* radios = p_listening().links.radios;
    const bool bsiq = defaults().boolean(QStringLiteral("Enable2BSIQAudioRouting"));
    if (position->keyboardFocus() == 1) {
        // The radio is left alone when it already transmits on this side, which avoids a needless
        // switch.
        if (position->transmitFocus() != 1 && radios)
            radios->transmitRadio2();
        if (bsiq)
            listenToRadio2();
    } else if (position->keyboardFocus() == 0) {
        if (position->transmitFocus() != 0 && radios)
            radios->transmitRadio1();
        if (bsiq)
            listenToRadio1();
    }
}

// Escape handling. With 2BSIQ routing on two transmitters it first settles the routing, then ends
// a repeating CQ; in any mode it finishes by stopping transmission.
void AppController::p_cancelRouting()
{
    const ListeningLinks& l = p_listening().links;
    if (defaults().boolean(QStringLiteral("Enable2BSIQAudioRouting")) && configuration() == 0) {
        const bool runAndPounce = l.messages && l.messages->is2T2RRunAndPounce();
        // Has to be asked before stopTransmitting() below, which would change the answer.
        if (l.messages && l.messages->messageIsTransmitting()) {
            if (runAndPounce && defaults().boolean(QStringLiteral("AutoEnableAlternatingCQ")) && l.radios) {
                // Radio 2 is tested first, so it wins when both submodes are 1. If neither is 1,
                // the transmit radio stays where it is.
                if (defaults().integer(QStringLiteral("Radio2Submode")) == 1)
                    l.radios->changeTransmitRadio(1);
                else if (defaults().integer(QStringLiteral("Radio1Submode")) == 1)
                    l.radios->changeTransmitRadio(0);
            }
        } else {
            // Nothing is being sent, so Escape returns to hearing both radios. The Action variant
            // is used, which also stores this as the idle routing.
            listenToBothRadiosAction();
        }
        // runAndPounce can be true only when the messages link is set, so the pointer needs no
        // second test.
        if (runAndPounce)
            l.messages->abortRepeatCQ();
    }
    if (l.messages)
        l.messages->stopTransmitting();
}

// Lets listening and transmitting follow the keyboard focus, but only for two transmitters with
// 2BSIQ routing. Without a current position the focus counts as 0, which means radio 1.
void AppController::p_qtcWindowDidBecomeMainRouting()
{
    if (configuration() != 0 || !defaults().boolean(QStringLiteral("Enable2BSIQAudioRouting")))
        return;
    OperatingPosition* position = currentPosition();
    const qint64 focus = position ? position->keyboardFocus() : 0;
    if (focus != 0)
        listenToRadio2();
    else
        listenToRadio1();
    if (RadioRouting* r = p_listening().links.radios)
        r->changeTransmitRadio(focus != 0 ? 1 : 0);
}

void AppController::addObservers()
{
    defaults().observe(QStringLiteral("RadioConfiguration"), this,
                       [this](const QVariant&) { initializeRouting(); });
    // Switching the setting on prepares a speaker. Switching it off leaves the speaker in place,
    // because p_qsoEntryStatusChange() tests the setting at each change.
    defaults().observe(QStringLiteral("ShouldSpeakStatusChanges"), this, [this](const QVariant& v) {
        if (v.toBool())
            p_createSpeechSynthesizer();
    });
}

// ---- Station position --------------------------------------------------------------------------

QLLocation AppController::myLocation() const
{
    return QLLocation(defaults().string(QStringLiteral("SentExchangeGrid")));
}

bool AppController::locationForCall(const QString& call, QLLocation* location)
{
    return locationForCall(Countries::sharedCountries(), call, location);
}

// The output pointer may be null when the caller only wants to know whether the call sign is
// recognised. For an unknown call the location is left untouched.
bool AppController::locationForCall(const Countries& countries, const QString& call, QLLocation* location)
{
    const MultiplierInfoPtr info = countries.infoForCall(call, kCqList);
    if (!info)
        return false;
    if (location)
        location->setCoordinate({info->latitude, info->longitude});
    return true;
}

void AppController::setPositionSourceFactory(std::function<std::unique_ptr<PositionSource>()> factory)
{
    p_listening().positionFactory = std::move(factory);
}

// Null when the service is stopped. The structure keeps ownership, and the pointer must not be
// held past releaseManager().
PositionSource* AppController::locationManager() const
{
    return p_listening().location.get();
}

void AppController::possiblyStartLocationManager()
{
    if (defaults().boolean(QStringLiteral("SentExchangeGridAutoset")))
        startLocationManager();
}

namespace {
// Shuts the position source down and makes room for a new one. clearAutoset also turns the
// automatic start off, so that a refused or failed service is not tried again at the next
// possiblyStartLocationManager().
void releaseManager(AppListeningState& s, bool clearAutoset)
{
    if (s.location) {
        s.location->stopUpdates();
        s.location->disconnect();
        // This can run inside a signal of the source itself, so deletion is left to the event
        // loop. Releasing the pointer first prevents a second delete and shows the service as
        // stopped at once.
        s.location.release()->deleteLater();
    }
    if (clearAutoset)
        defaults().setBool(QStringLiteral("SentExchangeGridAutoset"), false);
}
} // namespace

// Does nothing if a source exists already. Without a factory, or when the factory returns null,
// the user is told that access is not authorised and no state changes.
void AppController::startLocationManager()
{
    AppListeningState& s = p_listening();
    if (s.location)
        return;
    std::unique_ptr<PositionSource> source = s.positionFactory ? s.positionFactory() : nullptr;
    if (!source) {
        inform(QStringLiteral("Access to Location Service is not authorized"), false);
        return;
    }
    inform(QStringLiteral("Starting Location Service updating of sent grid"), false);
    s.location = std::move(source);
    PositionSource* src = s.location.get();

    auto authorizationChanged = [this, src](int status) {
        AppListeningState& st = p_listening();
        // Ignores a late report from a source that has since been released or replaced.
        if (st.location.get() != src)
            return;
        switch (status) {
        case PositionSource::NotDetermined:
            inform(QStringLiteral("Location Service access not determined"), false);
            // The outcome is not awaited here; it comes back through the authorizationChanged
            // signal and this same function.
            src->requestAuthorization();
            break;
        case PositionSource::Restricted:
            inform(QStringLiteral("Location Service access restricted"), false);
            releaseManager(st, true);
            break;
        case PositionSource::Denied:
            inform(QStringLiteral("Location Service access denied"), true);
            inform(
                QStringLiteral("Allow QuorvelLogger to use the location service in the privacy settings of "
                               "your desktop"),
                true);
            releaseManager(st, true);
            break;
        case PositionSource::Authorized:
            src->startUpdates();
            break;
        default:
            break;
        }
    };
    connect(src, &PositionSource::authorizationChanged, this, authorizationChanged);
    connect(src, &PositionSource::failed, this, [this, src](int code) {
        AppListeningState& st = p_listening();
        // A refusal of access is left to the authorizationChanged handler, so it is not reported a
        // second time as a failure.
        if (st.location.get() != src || code == PositionSource::AccessDenied)
            return;
        QString text;
        if (code == PositionSource::Unknown)
            text = QStringLiteral("Location Service failed with unknown error.");
        else if (code == PositionSource::Network)
            text = QStringLiteral("Location Service failed with network error.");
        else
            text = QStringLiteral("Location Service failed with unhandled error code %1").arg(code);
        releaseManager(st, true);
        inform(text, false);
        inform(QStringLiteral("Perhaps your WiFi is off."), false);
    });
    connect(src, &PositionSource::positionUpdated, this, [this](const PositionFix& fix) {
        const QLLocation here(fix.latitude, fix.longitude);
        const QString square = here.extendedSquare();
        // A fix inside the square already stored is dropped, so small movements neither rewrite
        // the setting nor cause messages and place lookups.
        if (square == myLocation().extendedSquare())
            return;
        // Must come before the calls to myLocation() below, which read this setting; otherwise the
        // log would get the old grid.
        defaults().setString(QStringLiteral("SentExchangeGrid"), square);
        CurrentLogActions::updateSentGrid(qobject_cast<Log*>(currentLog()), myLocation());
        inform(QStringLiteral("Grid updated to %1 with horizontal accuracy %2 meters")
                   .arg(square, QString::number(fix.horizontalAccuracy, 'f', 1)),
               true);
        reportPlaces(myLocation().extendedSquare(), fix.latitude, fix.longitude);
    });
    // The authorisation is reported once the manager exists; updates start on "authorised".
    authorizationChanged(src->authorizationStatus());
}

void AppController::toggleLocationService(bool on)
{
    if (on) {
        startLocationManager();
        return;
    }
    // A stop requested by the user keeps the autoset setting as it is, unlike a stop caused by an
    // error or a refusal.
    releaseManager(p_listening(), false);
    inform(QStringLiteral("Stopping Location Service updating of sent grid"), false);
}

// Checks the grid and asks for the county at its coordinate. SentExchangeGrid is not written here.
void AppController::changeGrid(const QString& grid)
{
    if (!QLLocation::isValidLocator(grid)) {
        inform(QStringLiteral("%1 is not a valid grid").arg(grid), true);
        return;
    }
    const QLLocation centre(grid);
    const QLLocation::Coordinate c = centre.coordinate();
    reportPlaces(grid, c.latitude, c.longitude);
}

// ---- Speech ------------------------------------------------------------------------------------

void AppController::setSpeaker(std::unique_ptr<Speaker> speaker)
{
    p_listening().speaker = std::move(speaker);
}

Speaker* AppController::voiceSynth() const
{
    return p_listening().speaker.get();
}

// Interrupts whatever is being said, unless it is the same text in the same voice. An empty text
// therefore just silences the speaker.
void AppController::p_speakString(const QString& text, const QString& voice)
{
    Speaker* speaker = voiceSynth();
    if (!speaker)
        return;
    // Cleaned before the comparison, because the current utterance holds the cleaned text; raw
    // text with a dropped character would never match and would restart the speech.
    const QString say = speakable(text);
    const Utterance current = speaker->currentUtterance();
    if (!current.isEmpty() && current.text == say && current.voice == voice)
        return; // already being said
    speaker->stop();
    if (!say.isEmpty())
        speaker->say(say, voice);
}

// Speaks only for contests that send a serial number. The number shown in the entry line with
// transmit focus is preferred; if there is none, the log's next serial number is used.
void AppController::speakNextSerial()
{
    auto* log = qobject_cast<Log*>(currentLog());
    OperatingPosition* position = currentPosition();
    const ContestRulesBase* rules = CurrentLogActions::contestRulesOf(log);
    if (!log || !rules || !rules->hasSentSerial())
        return;
    QString serial;
    if (QsoEntryController* line = position ? position->entryControllerWithTransmitFocus() : nullptr)
        serial = line->sentSerialText();
    if (serial.isEmpty())
        serial = QString::number(log->summary().nextSerialNumber);
    p_speakString(serial);
}

// Speaks the status of the line with keyboard focus: 0 takes the run line and 1 the pounce line.
// If neither applies the text stays empty, which stops the current speech.
void AppController::speakRadio1Status()
{
    OperatingPosition* position = currentPosition();
    if (!position)
        return;
    QString text;
    if (position->keyboardFocus() == 0 && position->entryControllerForRun())
        text = position->entryControllerForRun()->entryStatus();
    else if (position->keyboardFocus() == 1 && position->entryControllerForPounce())
        text = position->entryControllerForPounce()->entryStatus();
    p_speakString(text);
}

void AppController::speakRadio2Status()
{
    OperatingPosition* position = currentPosition();
    if (position && position->entryControllerForRadioTwo())
        p_speakString(position->entryControllerForRadioTwo()->entryStatus());
}

// The setting is read at each change, so speech can be switched on and off without reconnecting.
// The start of the key path decides which radio's status is spoken.
void AppController::p_qsoEntryStatusChange(const QString& keyPath, const QString& oldValue,
                                           const QString& newValue)
{
    if (!defaults().boolean(QStringLiteral("ShouldSpeakStatusChanges")) || oldValue == newValue)
        return;
    if (keyPath.startsWith(QLatin1String("entryControllerForRadioOne.")))
        speakRadio1Status();
    else
        speakRadio2Status();
}

// Watches the two entry lines of the given position in place of those watched before. A null
// position just ends the watching.
void AppController::p_observeEntryStatusOfLog(OperatingPosition* position)
{
    AppListeningState& s = p_listening();
    // Old connections are cut first, or a line of the former log could still trigger speech.
    for (const QMetaObject::Connection& c : std::as_const(s.statusConnections))
        disconnect(c);
    s.statusConnections.clear();
    if (!position)
        return;
    const QsoEntryController* lines[2] = {position->entryControllerForRadioOne(),
                                          position->entryControllerForRadioTwo()};
    for (int i = 0; i < 2; ++i) {
        const QsoEntryController* line = lines[i];
        if (!line)
            continue;
        // The starting status is recorded, so the first display change that leaves it the same
        // stays silent.
        s.status[i] = line->entryStatus();
        const QString keyPath = i == 0 ? QStringLiteral("entryControllerForRadioOne.entryStatus")
                                       : QStringLiteral("entryControllerForRadioTwo.entryStatus");
        s.statusConnections << connect(line, &QsoEntryController::displayChanged, this,
                                       [this, line, i, keyPath] {
                                           AppListeningState& st = p_listening();
                                           const QString now = line->entryStatus();
                                           // displayChanged also arrives when the status is the
                                           // same, so equal values are filtered out here.
                                           if (now == st.status[i])
                                               return;
                                           // The new status is stored before it is announced, and
                                           // the old one is handed on for the comparison in
                                           // p_qsoEntryStatusChange().
                                           const QString old = std::exchange(st.status[i], now);
                                           p_qsoEntryStatusChange(keyPath, old, now);
                                       });
    }
}

// Keeps an existing speaker, even one that is not available, and makes one only if there is none.
// The message about a missing engine appears only while spoken status changes are wanted, and once
// at most.
void AppController::p_createSpeechSynthesizer()
{
    AppListeningState& s = p_listening();
    if (s.speaker && s.speaker->isAvailable())
        return;
    if (!s.speaker)
        s.speaker = QtTextSpeaker::makeProgramSpeaker();
    if ((!s.speaker || !s.speaker->isAvailable()) && !s.toldNoSpeechEngine &&
        defaults().boolean(QStringLiteral("ShouldSpeakStatusChanges"))) {
        s.toldNoSpeechEngine = true;
        inform(QStringLiteral("Status changes are not spoken: no speech engine is installed"), false);
    }
}

// Reports whether the voice keyer can be used and creates its window controller if so. Without a
// speaker the answer is 2, the "no speech engine" case.
void AppController::p_possiblyInstantiateVoiceKeyer()
{
    // Personal voices have no counterpart on this platform: with a voice installed the answer is
    // "authorised", without one "unsupported".
    const int answer = voiceSynth() ? voiceSynth()->personalVoiceAuthorizationStatus() : 2;
    switch (answer) {
    case 0:
        inform(QStringLiteral("The speech engine has not yet said whether QuorvelLogger may use its voices"), false);
        break;
    case 1:
        inform(QStringLiteral("The speech engine does not let QuorvelLogger use its voices"), false);
        break;
    case 2:
        inform(QStringLiteral("The voice keyer is not available: no speech engine is installed"), false);
        break;
    case 3:
        inform(QStringLiteral("The voice keyer can use the voices of the speech engine"), false);
        // Every installed voice of the engine counts as personal here.
        if (voiceSynth() && !voiceSynth()->speechVoices().isEmpty()) {
            // Created only once; a later call finds the existing controller and leaves it alone.
            if (!voiceKeyerController())
                setToolWindow(ToolWindow::VoiceKeyer, new VoiceKeyerWindowController(this));
            break;
        }
        inform(QStringLiteral("Cannot use the voice keyer: the speech engine has no voices installed"), false);
        // With no voice to use, both radios get keyer type 0 in the settings.
        defaults().setInteger(QStringLiteral("Radio1VoiceKeyerType"), 0);
        defaults().setInteger(QStringLiteral("Radio2VoiceKeyerType"), 0);
        break;
    default:
        break;
    }
}
