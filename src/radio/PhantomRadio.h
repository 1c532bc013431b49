/*
 * Declares a simulated driver whose short overrides funnel into a few shared methods: VFO steps
 * into the delta methods, mode changes into setModeAndReport, sub receiver switches into
 * enableSubRX. Main and sub receive frequencies serve as VFO A and B. The defaults need
 * registering before the first radio is constructed, because the constructor already reads the
 * stored values.
 */
#pragma once
#include "radio/RadioBaseSerial.h"

// The radio type "Phantom": a radio without hardware. It keeps its frequencies and mode in
// the user defaults ("PhantomRadio1…", "PhantomRadio2…") and reports every change to its
// delegate as a real driver does, so the whole logger runs with no radio attached.
class PhantomRadio : public RadioBaseSerial {
    Q_OBJECT
public:
    PhantomRadio(const QString& typeName, const QString& portKey, int which, RadioDelegate* delegate,
                 QObject* parent = nullptr);

    static void registerDefaults();
    static QVariantMap defaults();

    void initializeState();
    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    QString connectionProperties() const override { return {}; }

    bool respondsTo(RadioOp op) const override;
    void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) override;
    void changeBand(int band) override;
    bool hasBand(int band) const override;
    void toggleSplit() override;
    // VFO steps are 50 Hz, against 20 Hz for the RIT steps.
    void vfoAUp() override { changeVFOAByDelta(50); }
    void vfoADown() override { changeVFOAByDelta(-50); }
    void vfoBUp() override { changeVFOBByDelta(50); }
    void vfoBDown() override { changeVFOBByDelta(-50); }
    void ritXitUp() override;
    void ritXitDown() override;
    void ritXitClear() override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    // The fixed mode numbers here and below agree with RadioModes::radioModeFromQsoMode; change
    // them together.
    void changeModeToFSK() override { setModeAndReport(10); }
    void changeModeToPSK() override { setModeAndReport(11); }
    void changeModeToData() override { setModeAndReport(5); }
    void changeModeToFM() override { setModeAndReport(8); }
    void changeMode(const QString& qsoModeName);
    void updateTransmitFreq(quint64 hz);
    void changeVFOAByDelta(qint64 delta);
    void changeVFOBByDelta(qint64 delta);
    void subRxOn() override { enableSubRX(true); }
    void subRxOff() override { enableSubRX(false); }
    void toggleSubReceiver() override { enableSubRX(!subReceiverIsOn()); }
    void enableSubRX(bool on);
    // VFO 1 gives width A and any other number width B; the filter methods change A alone.
    double passbandWidth(int vfo) override { return double(vfo == 1 ? passbandWidthA : passbandWidthB); }
    void narrowRXFilter() override;
    void widenRXFilter() override;
    void changeSetPower(const QVariant& watts) override { setTransmitPower(watts); }
    void transmitMode() override;
    void receiveMode() override;
    void toggleRXInput() override;
    void toggleRXOutput() override;

    // Not kept in the user defaults, so each new radio starts without split.
    bool splitIsOn = false;
    bool enabled = false;
    quint64 passbandWidthA = 400;
    quint64 passbandWidthB = 400;

private:
    bool passesBandTest(quint64 hz) const;
    QString key(const char* what) const;
    void store(const char* what, quint64 value) const;
    // Named mode changes end here, so storing and reporting stay in one place.
    void setModeAndReport(quint64 mode);
};
