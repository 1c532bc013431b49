#pragma once
// The SO2R controller: one member of the device list in front of the two YCCC switch boxes,
// the SO2R box on USB and the SO2R Mini on a serial line. It forwards the program's routing
// requests (receive on radio 1, 2 or both, transmit focus, blend, audio maps) to the one in
// use, opens and closes the Mini, keeps the audio-routing choices in the settings, and tells
// the keyer manager (through keyerChosen) which keyer to use when the box's keyer is chosen
// ("UseYcccSo2rBoxKeyer"). Main thread only.
#include "platform/ExternalDevice.h"
#include "platform/MorseKeyer.h"
#include "radio/RadioHubLinks.h"
#include "station/YcccSo2rBox.h"
#include "station/YcccSo2rMini.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class YcccSo2rController : public QObject,
                           public ExternalDevice,
                           public RadioSo2rControl,
                           public YcccSo2rMiniDelegate {
    Q_OBJECT
public:
    ~YcccSo2rController() override;

    static inline const QString kDeviceName = QStringLiteral("YcccSo2rController");
    // The registry's instance of that name, made on first call.
    static YcccSo2rController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();

    YcccSo2rBox* box() const { return m_box.get(); }
    YcccSo2rMini* mini() const { return m_mini.get(); }
    // The keyer last chosen: the box's or the Mini's keyer, or none (the WinKeyer is used).
    MorseKeyer* keyer() const { return m_keyer; }
    bool useMini() const { return m_useMini; }
    bool isAvailable() const { return m_box->isAvailable() || m_mini->isAvailable(); }
    bool receiveOnRadio2() const;
    bool receiveOnBoth() const;
    QString firmwareVersionString() const { return m_box->firmwareVersionString(); }
    QString miniIdentification() const { return m_mini->miniIdentification(); }

    // Routing, to the Mini when it is chosen, else to the box; the maps always to the box.
    void chooseReceive1();
    void chooseReceive2();
    void chooseReceiveBoth();
    void focusRadio1ForTransmit() override;
    void focusRadio2ForTransmit() override;
    void changeBlend();
    void changeRadio1Map();
    void changeRadio2Map();

    // The Mini keyer's commands.
    void sendMiniKeyerCommand(const QByteArray& bytes);

    // What the program's listening does (listen to radio 1, 2, both; set up the routing).
    struct Listening {
        std::function<void()> listenToRadio1;
        std::function<void()> listenToRadio2;
        std::function<void()> listenToBothRadios;
        std::function<void()> initializeRouting;
    };
    void setListening(Listening listening) { m_listening = std::move(listening); }
    // The transmitting radio of radio control (0 or 1).
    void setTransmitRadioProvider(std::function<int()> provider);

    // Window actions.
    // Whether the port named by "MiniPortName" exists.
    bool chooseMiniPort();
    bool miniHasValidPort() const { return m_miniHasValidPort; }
    void toggleBlend(bool on);
    // tag 0 to 3.
    void changeRadio1Map(int tag);
    void changeRadio2Map(int tag);
    // tag 0 to 2: listens at once.
    void changeAudioRoutingNotTransmitting(int tag);
    // tag 0 to 3: stored only.
    void changeAudioRoutingRadio1Transmitting(int tag);
    void changeAudioRoutingRadio2Transmitting(int tag);

    // YcccSo2rMiniDelegate.
    void portWasRemovedFromSystem(SerialPort* port) override;
    void initializeRouting() override;

    // ExternalDevice. Launching starts following the USB box.
    void launch() override { m_box->start(); }
    void sleep() override {}
    void awake() override {}
    void quit() override;
    void reenable() override;
    void reopenWindow() override;

    // The window's visibility, asked at quit; showing it.
    void setWindowHooks(std::function<bool()> isVisible, std::function<void()> show)
    {
        m_windowVisible = std::move(isVisible);
        m_showWindow = std::move(show);
    }
    bool wasEnabled() const { return m_wasEnabled; }

signals:
    // The keyer the keyer manager is to use; none: its WinKeyer.
    void keyerChosen(MorseKeyer* keyer);
    // Something the window shows changed.
    void stateChanged();

private:
    YcccSo2rController();
    void p_changeKeyer();
    void p_openMini();
    void p_closeMini();
    void p_disableMini();
    void p_storeChoice(const char* prefix, int count, int tag, const char* integerKey);

    std::unique_ptr<YcccSo2rBox> m_box;
    std::unique_ptr<YcccSo2rMini> m_mini;
    MorseKeyer* m_keyer = nullptr;
    bool m_useMini = false;
    bool m_appIsQuitting = false;
    bool m_wasEnabled = false;
    bool m_miniHasValidPort = false;
    Listening m_listening;
    std::function<bool()> m_windowVisible;
    std::function<void()> m_showWindow;
};
