#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/ExternalDevice.h"
#include "radio/Radio.h"
#include "radio/RadioDelegate.h"
#include "radio/RadioHubLinks.h"

class SecretStore;
namespace RadioTypes {
struct BuildContext;
}

// The one object through which the program reaches the station's two transceivers.
// It chooses each radio's driver by type name, enables and disables them, turns every
// driver report into log updates and the radio notifications, shows the failure alerts,
// handles two-radio operation and is the controller behind the Radios window and menu.
// Main thread only.
class RadioController : public QObject, public ExternalDevice, public RadioDelegate {
    Q_OBJECT
public:
    // Notification names.
    static inline const QString kMainReceiveNotification =
        QStringLiteral("RadioMainReceiveFrequencyDidChangeNotification");
    static inline const QString kSubReceiveNotification =
        QStringLiteral("RadioSubReceiveFrequencyDidChangeNotification");
    static inline const QString kTransmitNotification =
        QStringLiteral("RadioTransmitFrequencyDidChangeNotification");
    static inline const QString kBandNotification = QStringLiteral("RadioBandDidChangeNotification");
    static inline const QString kModeNotification = QStringLiteral("RadioModeDidChangeNotification");
    static inline const QString kDidEndDVRPlay = QStringLiteral("RadioDidEndDVRPlay");
    static inline const QString kDidEndDataPlay = QStringLiteral("RadioDidEndDataPlay");

    explicit RadioController(RadioHubLinks links = {}, QObject* parent = nullptr);
    ~RadioController() override;

    static inline const QString kDeviceName = QStringLiteral("RadioController");
    // The program's hub: the device registry's instance of that name, made on first use.
    static RadioController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    // Registers the hub's defaults (called by the program entry before anything else).
    static void registerDefaults();
    static QVariantMap defaults();

    void setLinks(const RadioHubLinks& links) { m_links = links; }
    const RadioHubLinks& links() const { return m_links; }
    // The keyring the LAN passwords are read from (default: the program's).
    void setSecretStore(SecretStore* store) { m_secrets = store; }

    // Radio access.
    Radio* radio(int n) const; // 0, 1, or 2 for the transmit radio; nullptr otherwise
    Radio* radio1() const { return m_radios[0]; }
    Radio* radio2() const { return m_radios[1]; }
    static QString radioTypeNameKey(int n);
    static QString radioEnabledKey(int n);
    static QString radioPortNameKey(int n);
    static QString radioConnectionTypeKey(int n);
    static QString lanUserKey(int n);
    static QString lanPasswordSecretKey(int n); // keyring entry of the LAN password
    bool radioIsEnabled(int n) const;
    int bandForRadio(int n) const;
    int rxBandForRadio(int n) const;
    int qsoModeForRadio(int n) const;
    QString transmitRadioModeName() const;
    int transmitBand() const;
    static bool isValidFrequency(quint64 hz);
    int whichRadioDidChange(Radio* r) const { return r ? int(r->whichRadio()) : -1; }
    QStringList radioTypesArray() const;

    // Tunes a radio to a QSO. Returns at once; in one-transmitter operation the band
    // notification follows after the change delay, then `then` runs.
    void goToQso(const RadioTuneTarget& qso, int n, std::function<void()> then = {});

    // LAN password of an ICOM radio on the network: kept in the keyring only (empty removes it).
    void setLanPassword(int n, const QString& password, std::function<void(bool ok)> done = {});

    // RadioDelegate.
    void modeDidChange(quint64 radioMode, Radio* radio) override;
    void mainReceiveFrequencyDidChange(quint64 hz, Radio* radio) override;
    void subReceiveFrequencyDidChange(quint64 hz, Radio* radio) override;
    void transmitFrequencyDidChange(quint64 hz, Radio* radio, int oldBand, int newBand) override;
    void didReceivedDecodedText(const QString& text) override;
    void radioDidEncounterError(int n, const QLError& error) override;
    void portWasRemovedFromSystem(SerialPort* port, int n) override;
    void radioDidEnable(int n) override;
    void radioDidDisable(int n) override;
    void radioPortDidClose(int n) override;
    void radioDidNotRespond(int n, double timeoutSeconds) override;

    // ExternalDevice.
    void sleep() override;
    void awake() override;
    void quit() override;
    void reenable() override;
    void reopenWindow() override;
    // The Radios window is shown through this hook (installed by the window's owner).
    void setWindowHooks(std::function<void()> show, std::function<bool()> isVisible);

    // Two-radio operation.
    int whichRadioIsTransmit() const { return m_transmitRadio; }
    void changeTransmitRadio(int r);
    // The log's transmit focus changed: the transmit radio hears it when it answers the call.
    void transmitFocusDidChange(int focus);
    void toggleTransmitRadio();
    void transmitRadio1();
    void transmitRadio2();
    bool keyboardFocusMatchesTransmitRadio() const;
    void possiblySwitchTransmitRadio();
    bool neitherRadioIsTransmitting() const;
    void change2T2RSubmode(int subMode, int r);
    int subModeForRadio(int r) const;
    void toggle2T2RSubmode(int r);
    void swapRadios();
    void stopTransmitting();
    bool assertPTT();
    bool deassertPTT();
    bool isModeSSB() const;
    void playDVRMessage(const RadioMessageItem& item);
    void recordDVRMessage(int messageNumber);
    void cancelDVRRecording();
    void saveDVRRecording();
    void sendCharacter(QChar c);
    void playDataMessage(const RadioMessageItem& item);
    QVariant transmitPowerForRadio(int r) const;
    void changeTransmitPower(const QVariant& watts, int r);
    void bumpRadio();
    void transceiveOnRadio(int r, qint64 offsetHz);
    void moveFrequencyUpOrDown(bool up, int r, bool usingVfoA);
    void changeSubReceiver(const RadioTuneTarget& qso);
    // Keeps only A–Z, 0–9 and "/" of a call put into a message.
    static QString sanitizedCall(const QString& call);

    // Playing states (the message engine reads and clears them).
    std::optional<RadioMessageItem> dvrMessageQueueItem, voicesynthMessageQueueItem, dataMessageQueueItem;
    bool dvrIsPlaying = false, voicesynthIsPlaying = false, dataIsPlaying = false;
    bool listeningOnRadio1 = true, listeningOnRadio2 = false;
    bool transmittingOnRadio1 = false, transmittingOnRadio2 = false;

    // Operator actions; radio = -1 means the transmit radio, else the sender's tag rule.
    static int radioForTag(std::optional<int> tag);
    Radio* radioForSender(std::optional<int> tag) const;
    void changeMode(int qsoMode, int n);
    void changeModeState(quint64 radioMode, int n);
    void changeBandTo(int band, std::optional<int> tag);
    // The band actions by their menu names ("160" … "6m": changeBandTo160 … changeBandTo6m);
    // 0 for a name that is none of them.
    static int bandForBandAction(const QString& name);
    void changeBandToAction(const QString& name, std::optional<int> tag);
    void performOp(RadioOp op, std::optional<int> tag); // the simple VFO/RIT/receiver actions
    void changeP3TrackingMode(int tag);
    void changeP3Preset(int tag);
    void changeRadioType(int n, const QString& name);
    // Frequency entry from the window: texts in kHz. False when a text is not a number.
    bool changeRadioFrequencies(int n, const QString& rxKHz, const QString& txKHz);
    // Exact decimal kHz text to hertz ("14025.1" -> 14025100). nullopt for bad text.
    static std::optional<quint64> parseKHz(const QString& text);

    // Capability flags and window state.
    void enableRadioMenuItems(int n);
    bool capability(int n, const QString& flag) const;
    // The flags computed so far for radio n (flags that radio has not got are absent).
    QHash<QString, bool> capabilities(int n) const;
    QString menuItemTitle(int n) const { return m_menuTitle[n]; }
    int modeState(int n, const QString& mode) const { return m_modeStates[n].value(mode); }
    QString receiveFrequencyKHZString(int n) const { return m_rxText[n]; }
    QString transmitFrequencyKHZString(int n) const { return m_txText[n]; }
    bool radioBumpedUp(int n) const { return m_bumpedUp[n]; }
    bool radioBumpedDown(int n) const { return m_bumpedDown[n]; }
    bool isEnabledFlag(int n) const { return m_enabledFlag[n]; }
    static const QStringList& capabilityFlagNames();

signals:
    void radioStateChanged(int n); // frequency texts, flags, type or driver of radio n
    void transmitRadioChanged(int r);

private:
    enum class Instantiation { Built, Pending, Refused };
    Instantiation p_instantiateRadio(int n);
    void p_instantiatePhantomRadio(int n);
    Radio* p_buildSimulatedRadio(int n);
    RadioTypes::BuildContext p_buildContext(int n);
    SecretStore& p_secretStore() const;
    void p_installRadio(int n, Radio* driver, const QString& connection);
    void p_enableRadio(int n);
    void p_disableRadio(int n);
    void p_observeEnabledKey(int n);
    void p_enabledKeyChanged(int n, bool value);
    void p_setEnabledKey(int n, bool value);
    void p_announceRadio0();
    void p_postEnd(const QString& name);
    bool p_isCurrent(Radio* r) const;
    int p_config() const;
    void p_alert(const QString& message, const QString& informative);
    void p_status(const QString& text, bool show = false);
    QString p_typeName(int n) const;

    RadioHubLinks m_links;
    SecretStore* m_secrets = nullptr;
    std::array<quint64, 2> m_enableGeneration{0, 0};
    std::array<QPointer<Radio>, 2> m_radios;
    int m_transmitRadio = 0;
    bool m_appIsQuitting = false;
    bool m_errorAlertOpen = false;
    std::array<bool, 2> m_wasEnabled{false, false};
    std::array<bool, 2> m_bumpedUp{false, false};
    std::array<bool, 2> m_bumpedDown{false, false};
    std::array<bool, 2> m_enabledFlag{false, false};
    std::array<bool, 2> m_observing{false, false};
    std::array<bool, 2> m_inKeyChange{false, false};
    std::array<bool, 2> m_suppressKeyAction{false, false};
    static constexpr int kFlagCount = 68;
    std::array<std::array<bool, kFlagCount>, 2> m_caps{};
    std::array<std::array<bool, kFlagCount>, 2> m_capsWritten{};
    std::array<QHash<QString, int>, 2> m_modeStates;
    std::array<QString, 2> m_menuTitle;
    std::array<QString, 2> m_rxText, m_txText;
    std::function<void()> m_showWindow;
    std::function<bool()> m_windowVisible;
};
