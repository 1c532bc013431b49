/*
 * Runs what the operator has assigned to the keys of an XK-24 keypad and lights the keys to show
 * the station's state. A key press looks up the key's stored action name and p_runAction() carries
 * it out, either through one of the station's controllers or as a script from the scripts folder.
 * Scripts run beside the program as ScriptRun objects, from runScript() until p_scriptEnded(). In
 * the other direction, notifications about antennas and panadapters, and calls about audio routing
 * and Morse mode, find the matching keys through updateKeyIDMaps() and set their backlights.
 */
#include "ui/station/XK24KeyPadWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QUuid>

#include "bandmap/ActivityController.h"
#include "ui/display/PanadapterController.h"
#include "ui/display/PanadapterSettingsController.h"
#include "entry/LogDocumentController.h"
#include "entry/OperatingPosition.h"
#include "messages/MorseKeyerController.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemBeep.h"
#include "platform/UserDefaults.h"
#include "radio/BaseRadio.h"
#include "radio/RadioBands.h"
#include "radio/RadioBaseSerial.h"
#include "radio/RadioController.h"
#include "station/RotatorController.h"
#include "station/XK24KeyPad.h"
#include "station/YXAntenna.h"
#include "station/YXAntennaController.h"
#include "ui/bandmap/ActivityWindowController.h"
#include "ui/station/XK24KeyPadWindow.h"

namespace {
constexpr int kKeys = 24;

UserDefaults& settings()
{
    return UserDefaults::standard();
}

QString storedAction(qint64 keyID)
{
    // Actions are stored by name and looked up afresh at each use, so a new choice in a pop-up
    // counts from the next press.
    return settings().string(XK24KeyPadWindowController::actionKey(keyID));
}

// Printable text of a script's output: what is not printable ASCII (a line end or a tab
// aside) is shown as "\xNN".
QString safeText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed; as uchar, the bytes from 0x80 up compare and print as 128 to 255.
        const uchar u = uchar(c);
        // Works byte by byte: an escape byte shows as \x1b, and a UTF-8 é as \xc3\xa9. A carriage
        // return is dropped, so a CR LF pair becomes a plain line end.
        if ((u >= 0x20 && u < 0x7f) || u == '\n' || u == '\t')
            out.append(QLatin1Char(char(u)));
        else if (u == '\r')
            continue;
        else
            out.append(QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0')));
    }
    return out;
}

QJsonValue orNull(const QVariant& v)
{
    // Lets a script find a key with the value null where a value is not known, instead of finding
    // no key.
    return v.isValid() ? QJsonValue::fromVariant(v) : QJsonValue(QJsonValue::Null);
}
} // namespace

// One script run: its process, its data file, what it printed and its time-out.
struct XK24KeyPadWindowController::ScriptRun {
    QString name;
    QString dataFile;
    // Has no parent. p_scriptEnded() releases it and sets this to null; the destructor deletes
    // those still running.
    QProcess* process = nullptr;
    QByteArray output;
    // Set when output was dropped at the size limit; the final message then ends with an ellipsis.
    bool truncated = false;
    // Set once by p_scriptEnded(), so that a finish, a failed start and a time-out cannot each
    // report the same run.
    bool ended = false;
    std::unique_ptr<Timer> timeout;
};

// ---- Registry and settings ----------------------------------------------------------------------

XK24KeyPadWindowController* XK24KeyPadWindowController::sharedInstance()
{
    // The registry holds the instance, and is given make() to create it with.
    return ExternalDeviceRegistry::shared().sharedInstance<XK24KeyPadWindowController>(kDeviceName,
                                                                                       &XK24KeyPadWindowController::make);
}

std::unique_ptr<ExternalDevice> XK24KeyPadWindowController::make(const QString&)
{
    return std::make_unique<XK24KeyPadWindowController>();
}

QString XK24KeyPadWindowController::actionKey(qint64 keyID)
{
    // Key 7 is stored as "XK24Action7SelectedValue". Changing the pattern would lose the
    // operators' stored choices.
    return QStringLiteral("XK24Action%1SelectedValue").arg(keyID);
}

QVariantMap XK24KeyPadWindowController::defaults()
{
    // Every key starts with "None", the action p_runAction() returns on at once.
    QVariantMap d{{kVisibleAtQuitKey, false}, {kScriptTimeoutKey, 10.0}};
    for (int k = 1; k <= kKeys; ++k)
        d.insert(actionKey(k), QStringLiteral("None"));
    return d;
}

void XK24KeyPadWindowController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

const QStringList& XK24KeyPadWindowController::nonScriptActionNames()
{
    // The order matters: p_runAction() switches on a name's position here, with "None" at 0 and
    // "Messages > Abort" at 41. Inserting or moving a name shifts the case numbers after it. The
    // names are also what the settings store, so renaming one cuts it off from the keys that hold
    // it.
    static const QStringList names{
        QStringLiteral("None"),
        QStringLiteral("Pan A Narrow"),
        QStringLiteral("Pan A Medium"),
        QStringLiteral("Pan A Wide"),
        QStringLiteral("Pan A Focus"),
        QStringLiteral("Pan B Narrow"),
        QStringLiteral("Pan B Medium"),
        QStringLiteral("Pan B Wide"),
        QStringLiteral("Pan B Focus"),
        QStringLiteral("Morse > Step Speed Up"),
        QStringLiteral("Morse > Step Speed Down"),
        QStringLiteral("Morse > Keyboard Mode"),
        QStringLiteral("Morse > Key Down"),
        QStringLiteral("Radio 1 > Increase Bandwidth"),
        QStringLiteral("Radio 1 > Decrease Bandwidth"),
        QStringLiteral("Radio 1 > Toggle Submode"),
        QStringLiteral("Radio 2 > Toggle Submode"),
        QStringLiteral("Rotator > Set Rotator 1 to Short Path"),
        QStringLiteral("Rotator > Set Rotator 2 to Short Path"),
        QStringLiteral("Rotator > Set Rotator 3 to Short Path"),
        QStringLiteral("Rotator > Set Rotator 1 to Long Path"),
        QStringLiteral("Rotator > Set Rotator 2 to Long Path"),
        QStringLiteral("Rotator > Set Rotator 3 to Long Path"),
        QStringLiteral("Select Antenna for Key ID"),
        QStringLiteral("Select Receive Antenna for Key ID"),
        QStringLiteral("Select Best Antennas"),
        QStringLiteral("Steal Frequency"),
        QStringLiteral("2T2R > Swap Radios"),
        QStringLiteral("2T2R > Swap Antennas"),
        QStringLiteral("2T2R > Listen to Radio 1"),
        QStringLiteral("2T2R > Listen to Radio 2"),
        QStringLiteral("2T2R > Listen to Both Radios"),
        QStringLiteral("Log > Toggle Transmit Focus"),
        QStringLiteral("Log > Delete Last QSO"),
        QStringLiteral("Log > Correct Last QSO"),
        QStringLiteral("2T2R > 2BSIQ"),
        QStringLiteral("2T2R > Radio 1"),
        QStringLiteral("2T2R > Radio 2"),
        QStringLiteral("Activity > Grab to Radio 1"),
        QStringLiteral("Activity > Create"),
        QStringLiteral("Activity > Grab to Radio 2"),
        QStringLiteral("Messages > Abort"),
    };
    return names;
}

// ---- Creation and lifecycle ----------------------------------------------------------------------

XK24KeyPadWindowController::XK24KeyPadWindowController(std::shared_ptr<HidBackend> backend, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("KeypadDevices"), parent),
      m_keyPad(std::make_unique<XK24KeyPad>(std::move(backend)))
{
    m_keyPad->setKeyPressHandler([this](int key, int radio) { handleKeyPadKeyPress(key, radio); });
    // Fills the action names before any window exists; the refresh at its end returns early for
    // now.
    updateScriptActionNames();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // These three observers capture this, and the destructor removes them by the same pointer.
    center.addObserver(this, YXAntennaController::kSelectionDidChangeNotification,
                       [this](const Notification& n) { p_antennaSelectionDidChange(n.userInfo); });
    center.addObserver(this, YXAntennaController::kSelectionDidConflictNotification,
                       [this](const Notification& n) { p_antennaSelectionDidConflict(n.userInfo); });
    center.addObserver(this, PanadapterSettingsController::spanWidthDidChangeNotification(),
                       [this](const Notification& n) { p_panSpanWidthDidChange(n.userInfo); });
}

XK24KeyPadWindowController::~XK24KeyPadWindowController()
{
    // Comes first, so that no notification reaches an object that is being taken apart.
    NotificationCenter::defaultCenter().removeObserver(this);
    for (const std::unique_ptr<ScriptRun>& run : m_runs) {
        if (run->process) {
            // Disconnected before the kill, or the finished handler would call p_scriptEnded(),
            // which takes runs out of the list this loop is walking.
            run->process->disconnect(this);
            run->process->kill();
            // Waits at most one second for each script that is still running.
            run->process->waitForFinished(1000);
            delete run->process;
        }
        if (!run->dataFile.isEmpty())
            QFile::remove(run->dataFile);
    }
    delete m_window;
}

void XK24KeyPadWindowController::launch()
{
    m_keyPad->start();
}

void XK24KeyPadWindowController::quit()
{
    // Kept for reopenWindow(), which shows the window again if it was open at quitting.
    settings().setBool(kVisibleAtQuitKey, isWindowVisible());
}

void XK24KeyPadWindowController::reopenWindow()
{
    if (settings().boolean(kVisibleAtQuitKey))
        showWindow();
}

XK24KeyPadWindow* XK24KeyPadWindowController::keyPadWindow()
{
    return static_cast<XK24KeyPadWindow*>(window());
}

QWidget* XK24KeyPadWindowController::makeWindow()
{
    auto* w = new XK24KeyPadWindow;
    // Set early because updateScriptActionNames() below refreshes through m_window.
    m_window = w;
    for (int k = 1; k <= kKeys; ++k) {
        KeypadActionPopup* popup = w->popup(k);
        // The folder is scanned each time a menu opens, so a script added while the program runs
        // can be chosen without a restart.
        connect(popup, &KeypadActionPopup::menuWillOpen, this, [this] { updateScriptActionNames(); });
        // textActivated reports only what the operator picks; entries set by showActionNames() do
        // not write to the settings.
        connect(popup, &QComboBox::textActivated, this,
                [k](const QString& name) { settings().setString(actionKey(k), name); });
    }
    updateScriptActionNames();
    // Needed when there is no scripts folder: the scan then returns before it refreshes the
    // window.
    p_refreshWindow();
    return w;
}

void XK24KeyPadWindowController::p_refreshWindow()
{
    if (!m_window)
        return;
    QStringList chosen;
    // Key k goes to position k - 1, as showActionNames() expects.
    for (int k = 1; k <= kKeys; ++k)
        chosen << storedAction(k);
    m_window->showActionNames(m_actionNames, chosen);
    m_window->showHit(m_didHitKeyString);
}

// ---- Key presses and actions ------------------------------------------------------------------------

void XK24KeyPadWindowController::handleKeyPadKeyPress(qint64 keyID, int whichRadio)
{
    // Any value but zero counts as the second radio, so the rest can use it as an index of 0 or 1.
    const int radio = whichRadio ? 1 : 0;
    m_didHitKeyString = QStringLiteral("XK-24 Key ID %1 was hit for %2")
                            .arg(keyID)
                            .arg(radio == 0 ? QStringLiteral("Radio 1") : QStringLiteral("Radio 2"));
    if (m_window)
        m_window->showHit(m_didHitKeyString);
    // The line about the hit is shown first, so the operator sees the press even when its action
    // is "None" or fails.
    p_runAction(storedAction(keyID), keyID, radio);
}

// Carries out one action by its name. "None" and the panadapter names are settled first, then the
// other built-in names by their position in nonScriptActionNames(), and last the script names,
// which are not in that list. A name that fits nothing is logged and otherwise ignored.
void XK24KeyPadWindowController::p_runAction(const QString& action, qint64 keyID, int r)
{
    if (action == QLatin1String("None"))
        return;
    // These names are taken apart by their words instead of by position: "Pan B Wide" gives span 2
    // and panadapter B. This is why the switch below starts at 9.
    if (action.startsWith(QLatin1String("Pan"))) {
        int span = -1;
        if (action.contains(QLatin1String("Narrow")))
            span = 0;
        else if (action.contains(QLatin1String("Medium")))
            span = 1;
        else if (action.contains(QLatin1String("Wide")))
            span = 2;
        else if (action.contains(QLatin1String("Focus")))
            span = 3;
        char16_t panadapter = 0;
        if (action.contains(QLatin1String("Pan A")))
            panadapter = u'A';
        else if (action.contains(QLatin1String("Pan B")))
            panadapter = u'B';
        if (span >= 0 && panadapter) {
            // There may be no controller for this panadapter and radio; the press then does
            // nothing.
            if (PanadapterController* pan = PanadapterController::controllerForPanadapter(panadapter, r))
                pan->changeSpanMode(span);
        }
        return;
    }
    // The m_app entries are functions set from outside and may be empty; calling an empty
    // std::function would throw.
    const auto call = [](const std::function<void()>& fn) {
        if (fn)
            fn();
    };
    RadioController* radios = RadioController::sharedInstance();
    // Can be null, so each case that uses it checks first.
    OperatingPosition* position = LogDocumentController::shared().currentPosition();
    // Gives -1 for a script or an unknown name, which takes the default branch to the code after
    // the switch.
    const int index = nonScriptActionNames().indexOf(action);
    switch (index) {
    case 9:
        MorseKeyerController::sharedInstance()->incrementSpeed();
        return;
    case 10:
        MorseKeyerController::sharedInstance()->decrementSpeed();
        return;
    case 11:
        call(m_app.toggleKeyboardMode);
        return;
    case 12:
        MorseKeyerController::sharedInstance()->keyDown();
        return;
    case 13:
    case 14: {
        // The bandwidth actions are for radio 1 only, whichever radio the key was hit for.
        Radio* radio = radios->radio(0);
        const RadioOp op = index == 13 ? RadioOp::StepBandwidthUp : RadioOp::StepBandwidthDown;
        // Not every radio can step its bandwidth, so it is asked before the call.
        if (radio && radio->respondsTo(op)) {
            if (index == 13)
                radio->stepBandwidthUp();
            else
                radio->stepBandwidthDown();
        }
        return;
    }
    case 15:
    case 16:
        // Position 15 is radio 0 and 16 is radio 1.
        radios->toggle2T2RSubmode(index - 15);
        return;
    case 17:
    case 18:
    case 19:
        // Positions 17 to 19 become rotator indexes 0 to 2; the long-path cases do the same from
        // 20.
        RotatorController::sharedInstance()->pointAtQso(index - 17);
        return;
    case 20:
    case 21:
    case 22:
        RotatorController::sharedInstance()->pointAtQsoLongPath(index - 20);
        return;
    case 23:
    case 24:
        // Both names make the same call, in which the key's own ID tells what to select. The
        // difference between them matters to updateKeyIDMaps(), which lists transmit and receive
        // keys apart.
        YXAntennaController::sharedInstance()->changeAntennaForKeyPadID(keyID, r);
        return;
    case 25:
        // Transmit and receive antennas are chosen one after the other, both for the radio the key
        // was hit for.
        YXAntennaController::sharedInstance()->selectBestTransmitAntenna(r);
        YXAntennaController::sharedInstance()->selectBestReceiveAntenna(r);
        return;
    case 26:
        if (position)
            position->stealFrequency();
        return;
    case 27:
        radios->swapRadios();
        return;
    case 28:
        YXAntennaController::sharedInstance()->swap();
        return;
    case 29:
        call(m_app.listenToRadio1);
        return;
    case 30:
        call(m_app.listenToRadio2);
        return;
    case 31:
        call(m_app.listenToBothRadios);
        return;
    case 32:
        if (position)
            position->toggleTransmitFocus();
        return;
    case 33:
        if (position)
            position->deleteLastQso();
        return;
    case 34:
        if (position)
            position->correctLastQso();
        return;
    case 35:
        call(m_app.drux2T2R2BSIQ);
        return;
    case 36:
        call(m_app.drux2T2RRadio1);
        return;
    case 37:
        call(m_app.drux2T2RRadio2);
        return;
    case 38:
    // The two grab actions are not neighbours, since "Activity > Create" sits between them at 39;
    // hence the explicit choice of radio.
    case 40: {
        const int which = index == 38 ? 0 : 1;
        Radio* radio = radios->radio(which);
        // Without a radio the band is 0, and the check below treats anything not above zero as no
        // band.
        const int band = radio ? RadioBands::bandForFrequency(radio->mainReceiveFrequency()) : 0;
        if (band <= 0)
            return;
        ActivityController* store = ActivityController::controllerForBandNumber(quint64(band));
        // The grab is done by the band's window, so nothing happens when that band has no
        // controller or its view is not an ActivityWindowController.
        auto* window = store ? dynamic_cast<ActivityWindowController*>(store->view()) : nullptr;
        if (!window)
            return;
        if (which == 0)
            window->grabToRadioOne();
        else
            window->grabToRadioTwo();
        return;
    }
    case 39:
        if (position)
            position->addActivityForCall();
        return;
    case 41:
        call(m_app.cancel);
        return;
    default:
        break;
    }
    if (action.startsWith(kScriptPrefix)) {
        // runScript() wants the bare file name and adds the prefix itself for its lookup.
        runScript(action.mid(kScriptPrefix.size()), keyID, r);
        return;
    }
    qCWarning(lcKeypad, "Unhandled action %s", qUtf8Printable(action));
}

// ---- Script names ---------------------------------------------------------------------------------

QString XK24KeyPadWindowController::p_scriptsFolder() const
{
    // A folder set on this object replaces the application's own, even when it is empty; an empty
    // one turns scanning off.
    return m_scriptsFolder ? *m_scriptsFolder : AppFolders::applicationScriptsFolder();
}

// Scans the scripts folder and rebuilds the list of action names and the map from script action to
// file path. It runs at construction, when the window is made, when a menu opens and before each
// script run. It also checks the keys' stored actions against the result and marks scripts that
// are gone.
void XK24KeyPadWindowController::updateScriptActionNames()
{
    QStringList names = nonScriptActionNames();
    const QString folder = p_scriptsFolder();
    if (folder.isEmpty())
        return; // the names stay as they are
    // Emptied before the folder is read, so that after a failed read no old path can still be run.
    m_scriptPaths.clear();
    QDir dir(folder);
    // A folder that cannot be read counts as one without scripts: the built-in names remain, and
    // stored script actions are marked missing below.
    if (!dir.exists() || !dir.isReadable()) {
        qCWarning(lcKeypad, "Error reading scripts directory: %s",
                  qUtf8Printable(dir.exists() ? QStringLiteral("%1 cannot be read").arg(folder)
                                              : QStringLiteral("%1 does not exist").arg(folder)));
    } else {
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // Subfolders and hidden files are left out, and below them files the user may not
            // execute. The name test also catches dot files on systems where a leading dot does
            // not hide a file.
            if (entry.isDir() || entry.isHidden() || entry.fileName().startsWith(QLatin1Char('.')))
                continue;
            if (!entry.isExecutable())
                continue;
            // The prefixed name serves as menu entry, stored setting and key of m_scriptPaths, so
            // the three have to be built alike.
            const QString name = kScriptPrefix + entry.fileName();
            names << name;
            m_scriptPaths.insert(name, entry.absoluteFilePath());
        }
    }
    for (int k = 1; k <= kKeys; ++k) {
        const QString action = storedAction(k);
        if (!action.startsWith(kScriptPrefix) || names.contains(action))
            continue;
        qCWarning(lcKeypad, "Warning: Action %s for KeyID=%d no longer exists. Marking as missing", qUtf8Printable(action),
                  k);
        // The file name stays in the setting behind the other prefix. The pop-up shows it as an
        // extra entry, so the operator can see which script the key has lost.
        settings().setString(actionKey(k), kMissingPrefix + action.mid(kScriptPrefix.size()));
    }
    // Sorting touches this copy only. Positions in m_actionNames are for display and must not be
    // used for the switch in p_runAction().
    names.sort();
    m_actionNames = names;
    p_refreshWindow();
    emit actionNamesChanged();
}

// ---- Script data file and running ---------------------------------------------------------------------

QByteArray XK24KeyPadWindowController::scriptJson(qint64 keyID, int whichRadio) const
{
    RadioController* radios = RadioController::sharedInstance();
    QJsonArray list;
    // Both radios get an entry, with ids 0 and 1, even when one is absent, so a script can use
    // active_radio as an index into the list.
    for (int n = 0; n < 2; ++n) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), n);
        Radio* radio = radios->radio(n);
        o.insert(QStringLiteral("enabled"), radios->radioIsEnabled(n));
        if (!radio) {
            // An absent radio keeps the common keys with null values but gets none of the address
            // or serial keys, which depend on how a radio is connected.
            for (const char* key : {"type", "main_frequency", "sub_frequency", "xmit_frequency", "mode", "band",
                                    "power", "is_tcp"})
                o.insert(QLatin1String(key), QJsonValue::Null);
            list.append(o);
            continue;
        }
        o.insert(QStringLiteral("type"), radio->radioTypeName());
        o.insert(QStringLiteral("main_frequency"), qint64(radio->mainReceiveFrequency()));
        o.insert(QStringLiteral("sub_frequency"), qint64(radio->subReceiveFrequency()));
        o.insert(QStringLiteral("xmit_frequency"), qint64(radio->transmitFrequency()));
        const QString mode = RadioModes::qsoModeName(radios->qsoModeForRadio(n));
        // An unknown mode is written as null, not as an empty string.
        o.insert(QStringLiteral("mode"), mode.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(mode));
        o.insert(QStringLiteral("band"), radios->bandForRadio(n));
        o.insert(QStringLiteral("power"), orNull(radio->transmitPower()));
        const bool tcp = radio->isTcp();
        o.insert(QStringLiteral("is_tcp"), tcp);
        std::optional<TransportSettings> settings;
        // Only radios built on BaseRadio offer transport settings; for others the connection
        // values stay null unless the serial case below supplies them.
        if (auto* based = dynamic_cast<BaseRadio*>(radio))
            settings = based->transportSettings();
        if (tcp) {
            QVariant address, port;
            // The kind is checked as well, so values of a serial transport cannot be written as a
            // network address.
            if (settings && settings->kind == TransportSettings::Kind::Network) {
                address = settings->ipAddr;
                port = settings->ipPort;
            }
            o.insert(QStringLiteral("ip_addr"), orNull(address));
            o.insert(QStringLiteral("ip_port"), orNull(port));
        } else {
            QVariant path, baud, parity, stopBits;
            // A RadioBaseSerial reports its own port and line values. Other radios fall back on
            // their transport settings, which supply the device and speed; parity is then written
            // as 0 and stop bits as 1.
            if (auto* serial = dynamic_cast<RadioBaseSerial*>(radio)) {
                // The port may not be there yet; the path then stays invalid and serial_port is
                // written as null, while speed, parity and stop bits are still given.
                if (serial->port())
                    path = serial->port()->systemLocation();
                baud = serial->portSpeed;
                parity = qint64(serial->portParity);
                stopBits = qint64(serial->portStopBits);
            } else if (settings && settings->kind == TransportSettings::Kind::Serial) {
                if (!settings->device.isEmpty())
                    path = settings->device;
                baud = settings->baudRate;
                parity = 0;
                stopBits = 1;
            }
            o.insert(QStringLiteral("serial_port"), orNull(path));
            o.insert(QStringLiteral("serial_baud"), orNull(baud));
            o.insert(QStringLiteral("serial_parity"), orNull(parity));
            o.insert(QStringLiteral("serial_stop_bits"), orNull(stopBits));
        }
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("key_id"), keyID);
    root.insert(QStringLiteral("active_radio"), whichRadio ? 1 : 0);
    root.insert(QStringLiteral("radios"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented); // object keys come sorted
}

// Writes the data a script receives into a new file and returns its path, or an empty string when
// that fails. The caller owns the file and has to remove it; p_scriptEnded() does so for a run.
QString XK24KeyPadWindowController::createScriptJsonFile(qint64 keyID, int whichRadio)
{
    const QString folder = m_dataFileFolder ? *m_dataFileFolder : QDir::tempPath();
    // A new UUID for each run keeps scripts that run at the same time from sharing a file.
    const QString path =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
    QFile file(path);
    // Made new, readable by this user only, before anything is written to it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcKeypad, "Unable to write JSON to %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return {};
    }
    const QByteArray json = scriptJson(keyID, whichRadio);
    // write() may only have filled the buffer, so a full disk can show up first at flush(). Either
    // failure removes the file, and no script is handed half of the data.
    if (file.write(json) != json.size() || !file.flush()) {
        qCWarning(lcKeypad, "Unable to write JSON to %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        file.close();
        QFile::remove(path);
        return {};
    }
    // Closed before the path is returned, so the script finds the file complete and not held open
    // here.
    file.close();
    return path;
}

// Starts a script without waiting for it. The run is set up and connected, placed in m_runs, and
// only then started; its end comes later through the finished, error or time-out handler, all of
// which lead to p_scriptEnded(). Several scripts can run at once.
void XK24KeyPadWindowController::runScript(const QString& scriptName, qint64 keyID, int whichRadio)
{
    // Only a name the last scan of the scripts folder found runs ("../x" or a path never does).
    updateScriptActionNames();
    // An unknown name gives an empty path, which the next check refuses.
    const QString program = m_scriptPaths.value(kScriptPrefix + scriptName);
    if (program.isEmpty() || scriptName.contains(QLatin1Char('/'))) {
        qCWarning(lcKeypad, "%s is not a script of the scripts folder; it is not run", qUtf8Printable(scriptName));
        return;
    }
    auto run = std::make_unique<ScriptRun>();
    // The handlers keep this plain pointer. It stays valid when the unique_ptr moves into m_runs,
    // because the ScriptRun itself does not move.
    ScriptRun* r = run.get();
    r->name = scriptName;
    r->dataFile = createScriptJsonFile(keyID, whichRadio);
    r->process = new QProcess;
    // Error output is collected together with normal output, so the final message holds both.
    r->process->setProcessChannelMode(QProcess::MergedChannels);
    // A script that reads its input gets the end of file at once instead of waiting for text
    // nobody can type.
    r->process->setStandardInputFile(QProcess::nullDevice());
    // Relative paths in a script start from the script's own folder.
    r->process->setWorkingDirectory(QFileInfo(program).absolutePath());
    connect(r->process, &QProcess::readyRead, this, [this, r] { p_scriptOutput(r); });
    connect(r->process, &QProcess::finished, this, [this, r](int exitCode, QProcess::ExitStatus status) {
        // Picks up what arrived after the last readyRead, before the message is put together from
        // the output.
        p_scriptOutput(r);
        if (status == QProcess::CrashExit)
            p_scriptEnded(r, QStringLiteral("%1 Expection occurred %2").arg(r->name, r->process->errorString()), true);
        else
            p_scriptEnded(r,
                          QStringLiteral("%1 Output (rc=%2): %3")
                              .arg(r->name)
                              .arg(exitCode)
                              .arg(safeText(r->output) + (r->truncated ? QStringLiteral("…") : QString())),
                          exitCode != 0);
    });
    connect(r->process, &QProcess::errorOccurred, this, [this, r](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so its end is reported from here. A
        // crash does emit finished and is left to the handler above.
        if (error == QProcess::FailedToStart)
            p_scriptEnded(r, QStringLiteral("%1 Expection occurred %2").arg(r->name, r->process->errorString()), true);
    });
    r->timeout = Clock::shared().createTimer();
    r->timeout->setCallback([this, r] {
        if (r->ended)
            return;
        const double seconds = settings().doubleValue(kScriptTimeoutKey);
        // From here on the time-out reports the end. Otherwise the kill in p_scriptEnded() would
        // set off the finished handler as well.
        r->process->disconnect(this);
        // Called after the disconnect, so what the script had printed so far is still taken from
        // the process.
        p_scriptOutput(r);
        p_scriptEnded(r, QStringLiteral("%1 did not end within %2 s and was stopped").arg(r->name).arg(seconds), true);
    });
    double seconds = settings().doubleValue(kScriptTimeoutKey);
    // A stored zero or negative time does not mean no limit; the script then gets the default ten
    // seconds.
    if (seconds <= 0)
        seconds = 10.0;
    // Stored before the start, because start() may report a failure at once, and p_scriptEnded()
    // then has to find the run in the list.
    m_runs.push_back(std::move(run));
    r->timeout->start(seconds, false);
    // Without a data file the script still runs, only with no argument.
    const QStringList arguments = r->dataFile.isEmpty() ? QStringList() : QStringList{r->dataFile};
    // Nothing may use r after this call, as the run can already have ended inside it.
    r->process->start(program, arguments, QIODevice::ReadOnly);
}

// Takes what the process has printed and keeps it up to kScriptOutputLimit bytes in all. With 10
// bytes of room left, a chunk of 25 adds its first 10 and sets truncated.
void XK24KeyPadWindowController::p_scriptOutput(ScriptRun* run)
{
    if (!run->process)
        return;
    // Everything is read even when there is no room left, so a script that prints a lot does not
    // pile up data in the process object.
    const QByteArray chunk = run->process->readAll();
    const qsizetype room = kScriptOutputLimit - run->output.size();
    if (chunk.size() > room) {
        run->output.append(chunk.left(qMax<qsizetype>(room, 0)));
        run->truncated = true;
    } else {
        run->output.append(chunk);
    }
}

// The single place where a run ends, however it came about: it stops the timer, removes the data
// file, reports the message, lets go of the process and takes the run off the list. Only the first
// call for a run has an effect.
void XK24KeyPadWindowController::p_scriptEnded(ScriptRun* run, const QString& message, bool failed)
{
    if (run->ended)
        return;
    // Set before anything else is done, so that a call arriving during the clean-up returns at
    // once.
    run->ended = true;
    if (run->timeout)
        run->timeout->stop();
    if (!run->dataFile.isEmpty() && QFile::exists(run->dataFile) && !QFile::remove(run->dataFile)) {
        SystemBeep::beep();
        // A file left behind is reported but does not stop the rest of the clean-up.
        qCWarning(lcKeypad, "%s Unable to remove temporary JSON file %s: %s", qUtf8Printable(run->name),
                  qUtf8Printable(run->dataFile), "it cannot be removed");
    }
    if (failed)
        SystemBeep::beep();
    qCWarning(lcKeypad, "%s", qUtf8Printable(message));
    // Copied because the run is given away below, and the signal at the end still needs its name.
    const QString name = run->name;
    // The process object goes once its signal has returned. A killed one ends at once; it is
    // reaped here so that nothing of it outlives the run.
    QProcess* process = run->process;
    // Cleared so that p_scriptOutput() no longer reads from a process that is on its way out.
    run->process = nullptr;
    if (process) {
        process->disconnect(this);
        // True after a time-out, when the script is still going. The wait holds up the program for
        // two seconds at most.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(2000);
        }
        // Deleted later because this may be running inside one of the process's own signals.
        process->deleteLater();
    }
    auto it = std::find_if(m_runs.begin(), m_runs.end(), [run](const auto& p) { return p.get() == run; });
    if (it != m_runs.end()) {
        // Taken out of the list before the erase, which would otherwise destroy the run, and with
        // it the timer, on the spot.
        std::unique_ptr<ScriptRun> keep = std::move(*it);
        m_runs.erase(it);
        // keep's timer may be the one calling us: let it go after the call.
        QMetaObject::invokeMethod(this, [held = std::shared_ptr<ScriptRun>(std::move(keep))] {}, Qt::QueuedConnection);
    }
    // Comes last, when the run has left the list, so a listener may start the next script from
    // here.
    emit scriptFinished(name);
}

// ---- Key maps and backlights -------------------------------------------------------------------------

void XK24KeyPadWindowController::updateKeyIDMaps()
{
    // The columns follow the span modes 0 to 3 used by changeSpanMode() and the PanSpanMode
    // notification; row 0 is panadapter A, row 1 is B.
    static const char* const pans[2][4] = {{"Pan A Narrow", "Pan A Medium", "Pan A Wide", "Pan A Focus"},
                                           {"Pan B Narrow", "Pan B Medium", "Pan B Wide", "Pan B Focus"}};
    // In the order of the routing values 0 to 2 that audioRoutingChangedTo() receives.
    static const char* const routing[3] = {"2T2R > Listen to Radio 1", "2T2R > Listen to Radio 2",
                                           "2T2R > Listen to Both Radios"};
    // Antenna actions may sit on many keys, so these are lists and must start empty, or each
    // refresh would add the same keys again.
    m_antennaKeyIDs.clear();
    m_rxAntennaKeyIDs.clear();
    for (qint64 k = 1; k <= kKeys; ++k) {
        const QString action = storedAction(k);
        if (action == QLatin1String("Select Antenna for Key ID"))
            m_antennaKeyIDs << k;
        else if (action == QLatin1String("Select Receive Antenna for Key ID"))
            m_rxAntennaKeyIDs << k;
        // Each of these actions has room for one key, and the highest key wins: with "Pan A Wide"
        // on keys 3 and 9, m_panKeyIDs[0][2] becomes 9.
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < 4; ++s)
                if (action == QLatin1String(pans[p][s]))
                    m_panKeyIDs[p][s] = k;
        for (int i = 0; i < 3; ++i)
            if (action == QLatin1String(routing[i]))
                m_audioRoutingKeyIDs[i] = k;
        if (action == QLatin1String("Morse > Keyboard Mode"))
            m_immediateMorseModeID = k;
    }
}

// Blue stands for radio 1 (index 0) and red for radio 2, so one key can show the state of both
// radios at once. A state of 1 lights the key and 0 darkens it.
void XK24KeyPadWindowController::p_setBacklight(int radio, int state, qint64 keyID)
{
    if (radio == 0)
        m_keyPad->changeBlueBacklight(state, keyID);
    else
        m_keyPad->changeRedBacklight(state, keyID);
}

// Clears only the colour of the given radio; the other radio's antenna stays lit. It uses
// m_antennaKeyIDs as last built, so callers refresh the maps first.
void XK24KeyPadWindowController::clearTransmitAntennaBacklights(int radio)
{
    for (qint64 k : m_antennaKeyIDs)
        p_setBacklight(radio, 0, k);
}

// Ends the blinking of one radio and forgets the conflict, where -1 stands for none. The key may
// be left lit by the last tick; both callers clear the radio's antenna lights afterwards.
void XK24KeyPadWindowController::stopBlinking(int radio)
{
    const int r = radio ? 1 : 0;
    m_conflictAntennaID[r] = -1;
    if (m_blinkTimer[r])
        m_blinkTimer[r]->stop();
    m_blinkTimer[r].reset();
}

void XK24KeyPadWindowController::p_antennaSelectionDidChange(const QVariantMap& info)
{
    const QVariant value = info.value(QStringLiteral("Antenna"));
    // A notification without an antenna in it is ignored.
    if (!value.isValid() || !value.canConvert<YXAntenna>())
        return;
    const YXAntenna antenna = value.value<YXAntenna>();
    // A missing WhichRadio reads as 0, the first radio.
    const int radio = info.value(QStringLiteral("WhichRadio")).toInt() ? 1 : 0;
    // Done for each notification, since the operator may have moved actions to other keys since
    // the last one.
    updateKeyIDMaps();
    // An antenna that belongs to no key changes no lights.
    if (!antenna.keyID)
        return;
    const qint64 key = *antenna.keyID;
    if (!antenna.receiveOnly && m_antennaKeyIDs.contains(key)) {
        if (m_conflictAntennaID[radio] != -1)
            stopBlinking(radio);
        // Clearing all before lighting one leaves the chosen antenna as the only transmit key lit
        // in this radio's colour.
        clearTransmitAntennaBacklights(radio);
        p_setBacklight(radio, 1, key);
    } else if (antenna.receiveOnly && m_rxAntennaKeyIDs.contains(key)) {
        // Receive antennas use blue whichever radio is named, so one receive key is lit for the
        // whole station.
        for (qint64 k : m_rxAntennaKeyIDs)
            m_keyPad->changeBlueBacklight(0, k);
        m_keyPad->changeBlueBacklight(1, key);
    }
}

void XK24KeyPadWindowController::p_antennaSelectionDidConflict(const QVariantMap& info)
{
    const QVariant value = info.value(QStringLiteral("Antenna"));
    if (!value.isValid() || !value.canConvert<YXAntenna>())
        return;
    const YXAntenna antenna = value.value<YXAntenna>();
    const int radio = info.value(QStringLiteral("WhichRadio")).toInt() ? 1 : 0;
    updateKeyIDMaps();
    // A blink from an earlier conflict has to end before the lights are cleared, or its next tick
    // would light the old key again.
    stopBlinking(radio);
    clearTransmitAntennaBacklights(radio);
    m_conflictAntennaID[radio] = antenna.antennaID.value_or(-1);
    m_conflictKeyID[radio] = antenna.keyID.value_or(0);
    // The first tick turns this around, so the key stays dark for one interval and then lights.
    m_blinkOn[radio] = false;
    // One timer per radio, so conflicts on both radios can blink side by side in their own
    // colours.
    m_blinkTimer[radio] = Clock::shared().createTimer();
    m_blinkTimer[radio]->setCallback([this, radio] {
        m_blinkOn[radio] = !m_blinkOn[radio];
        p_setBacklight(radio, m_blinkOn[radio] ? 1 : 0, m_conflictKeyID[radio]);
    });
    m_blinkTimer[radio]->start(kBlinkSeconds, true);
}

void XK24KeyPadWindowController::p_panSpanWidthDidChange(const QVariantMap& info)
{
    bool ok = false;
    const int mode = info.value(QStringLiteral("PanSpanMode")).toInt(&ok);
    const int radio = info.value(QStringLiteral("WhichRadio")).toInt();
    const int vfo = info.value(QStringLiteral("WhichVFO")).toInt();
    // ok tells a missing mode from mode 0. The other checks keep the indexes below inside the 2 by
    // 4 map; a missing WhichVFO reads as 0 and is refused here.
    if (!ok || mode < 0 || mode > 3 || (radio != 0 && radio != 1) || (vfo != 1 && vfo != 2))
        return;
    updateKeyIDMaps();
    // VFO 1 stands for the Pan A keys and VFO 2 for Pan B. Mode 2 on VFO 2 of the second radio
    // therefore lights the "Pan B Wide" key in red.
    const qint64* keys = m_panKeyIDs[vfo - 1];
    for (int s = 0; s < 4; ++s)
        p_setBacklight(radio, 0, keys[s]);
    p_setBacklight(radio, 1, keys[mode]);
}

void XK24KeyPadWindowController::audioRoutingChangedTo(int routing)
{
    updateKeyIDMaps();
    for (qint64 k : m_audioRoutingKeyIDs)
        m_keyPad->changeRedBacklight(0, k);
    // Any other value leaves the three routing keys dark.
    if (routing >= 0 && routing <= 2)
        m_keyPad->changeRedBacklight(1, m_audioRoutingKeyIDs[routing]);
}

void XK24KeyPadWindowController::immediateMorseModeChanged(bool on)
{
    // The maps are refreshed first, so the key shows the mode from the first change on.
    updateKeyIDMaps();
    // Red is used here whatever the radio, as for the routing keys.
    m_keyPad->changeRedBacklight(on ? 1 : 0, m_immediateMorseModeID);
}
