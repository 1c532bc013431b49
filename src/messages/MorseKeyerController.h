#pragma once
// The CW keyer manager: the one object through which the program keys CW. It stands in front
// of the current keyer (the WinKeyer, or an SO2R keyer the SO2R controller hands over), keys
// the message engine's CW items, sends the other station's call character by character while
// it may still be typed (type-ahead), keeps one speed per radio or entry line, and turns the
// keyer's reports into actions of the engine. It registers the "WK" settings.
// Main thread only.
#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "messages/MessageOutputs.h"
#include "platform/ExternalDevice.h"
#include "platform/MorseKeyer.h"

class MessagesController;
class YcccSo2rController;

class MorseKeyerController : public QObject,
                             public ExternalDevice,
                             public CwKeyerOutput,
                             public MorseKeyerDelegate {
    Q_OBJECT
public:
    explicit MorseKeyerController(QObject* parent = nullptr);
    ~MorseKeyerController() override;

    static inline const QString kDeviceName = QStringLiteral("MorseKeyerController");
    // The program's instance: the device registry's of that name, made on first call.
    static MorseKeyerController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

    // The "WK" settings; registered once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();

    // Wiring. The engine receives ends, sent calls and button presses; the WinKeyer is the
    // keyer of type 0 (current unless an SO2R keyer is handed over).
    void setEngine(MessagesController* engine) { m_engine = engine; }
    MessagesController* engine() const { return m_engine; }
    void setWinKeyer(WinKeyerControl* winKeyer);
    // The radio that transmits in two-transmitter operation (0 or 1); absent: radio 1.
    void setTransmitRadioProvider(std::function<int()> provider) { m_transmitRadio = std::move(provider); }
    // Whether the SO2R box is connected; absent: it is not.
    void setSo2rBoxAvailable(std::function<bool()> provider) { m_boxAvailable = std::move(provider); }
    // Follows the SO2R controller: the keyer it chooses becomes current (none: the WinKeyer),
    // and its box says whether the box keyer can key. The choice in force is taken at once.
    void followSo2rController(YcccSo2rController* so2r);
    // The Escape action a paddle break-in runs; absent: the engine's stop.
    void setEscapeAction(std::function<void()> action) { m_escape = std::move(action); }
    // The keyer window: whether it is shown, and showing it.
    void setWindowHooks(std::function<bool()> isVisible, std::function<void()> show)
    {
        m_windowVisible = std::move(isVisible);
        m_showWindow = std::move(show);
    }

    // CwKeyerOutput, for the message engine.
    bool cwMessageIsPlaying() const override { return m_cwMessageIsPlaying; }
    bool canSendCW() const override { return canSendCW(false); }
    int paddleBreakState() const override { return m_paddleBreakState; }
    void sendMessageString(const MessageQueueItemPtr& item) override;
    void stopSending() override; // also the keyer's report that it aborted

    bool canSendCW(bool alert) const;
    // Keyboard keying: forgets any message, checks for a keyer (with the alert) and keys c.
    void sendCharacter(QChar c);
    void incrementSpeed();
    void decrementSpeed();
    // The transmitting radio or line changed (radio 0 or 1, speed in WPM).
    void changeRadioSpeed(int radio, int wordsPerMinute);
    void changeSpeed(int radio);
    // Sets the current keyer's speed (a spotted station's speed, say).
    void setKeyerSpeed(int wordsPerMinute);
    void keyDown();
    void pttEnable();
    void pttDisable();
    void changeKeyer(MorseKeyer* keyer);
    void toggleEnable(bool on);

    MorseKeyer* keyer() const { return m_keyer; }
    WinKeyerControl* winKeyer() const { return m_winKeyer; }
    qint64 keyerType() const { return m_keyerType; }
    bool typeAheadIsActive() const { return m_typeAheadIsActive; }
    int tuneState() const { return m_tuneState; }
    QString hisCallAsSent() const { return m_hisCallAsSent; }
    // The speed key of the radio or line in use; empty when none is.
    QString speedKeyInUse() const;

    // MorseKeyerDelegate.
    void didSendCharacter() override;
    void didSendMessage() override;
    void didBeginPaddleBreak() override;
    void didEndPaddleBreak() override;
    void didPressButton(int button) override;
    void updateSpeedPreferenceValue(qint64 wordsPerMinute) override;
    void keyerPortWasRemovedFromSystem(MorseKeyer* keyer) override;

    // ExternalDevice.
    void sleep() override;
    void awake() override;
    void quit() override;
    void reenable() override;
    void reopenWindow() override;

    // Opens the WinKeyer on "WKPortName"; closes it.
    void openWinKeyer();
    void closeWinKeyer();

signals:
    void tuneStateChanged(int state);
    void keyingStateChanged();

private:
    void p_endMessage();
    void p_keyRest();
    void p_sendNextMessageCharacter();
    void p_startTypeAhead();
    void p_typeAheadStep();
    void p_callAlignment(const QString& call);
    void p_observeSpeeds();
    void p_stopObservingSpeeds();
    void p_speedChanged(int radio, const QVariant& value);
    void p_setTuneState(int state);
    bool p_twoTransmitters() const;
    int p_transmitFocus() const;
    QString p_keyable(const QString& text) const;

    MessagesController* m_engine = nullptr;
    WinKeyerControl* m_winKeyer = nullptr;
    MorseKeyer* m_keyer = nullptr;
    std::function<int()> m_transmitRadio;
    std::function<bool()> m_boxAvailable;
    std::function<void()> m_escape;
    std::function<bool()> m_windowVisible;
    std::function<void()> m_showWindow;

    MessageQueueItemPtr m_queueItem;
    qint64 m_keyerType = 0;
    QString m_hisCallAsSent;
    QString m_message;
    qsizetype m_nextMessageCharacterIndex = 0;
    bool m_keyingByCharacter = false;
    bool m_appIsQuitting = false;
    qsizetype m_nextHisCallCharacterIndex = 0;
    bool m_cwMessageIsPlaying = false;
    bool m_typeAheadIsActive = false;
    int m_paddleBreakState = 0;
    int m_tuneState = 0;
    bool m_observing = false;
    qint64 m_lastSpeed[2] = {0, 0};
    QObject m_speedObserver;
    QPointer<YcccSo2rController> m_so2r;
};
