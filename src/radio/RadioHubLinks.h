#pragma once
#include <QString>
#include <QtGlobal>

class Radio;

// The current log as radio control sees it. Implemented by the wiring of the log; the hub
// calls nothing when no log is open (no sink installed, or hasLog() answers no).
class RadioLogSink {
public:
    virtual ~RadioLogSink() = default;
    virtual bool hasLog() const = 0;
    virtual void radioMainReceiveFrequencyDidChange(quint64 hz, int radio) = 0;
    virtual void radioSubReceiveFrequencyDidChange(quint64 hz, int radio) = 0;
    virtual void radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio) = 0;
    // The entry line (0 run, 1 pounce) re-reads its transmit frequency offset.
    virtual void updateTransmitFrequencyOffset(int line) = 0;
    virtual int keyboardFocus() const = 0;
    virtual int transmitFocus() const = 0;
    virtual void setTransmitFocus(int focus) = 0;
    virtual void changeTransmitFocusToRun() = 0;
    virtual void changeTransmitFocusToPounce() = 0;
    virtual void toggleQsoEntryFocus() = 0;
    virtual QString nextStackedCall() const = 0; // empty when none
    virtual QString hisCallToSend() const = 0;   // empty when none
    // Status text under the entry line with the keyboard focus.
    virtual void setEntryStatus(const QString& text) = 0;
};

// The message engine's side used by the hub.
class RadioMessageEngine {
public:
    virtual ~RadioMessageEngine() = default;
    virtual void stopTransmitting() = 0;
    virtual void cacheSentCall(const QString& call, int radio) = 0;
    // No message waits behind the one being sent (a radio's encoder closes its text then).
    virtual bool queueIsEmpty() const { return true; }
    // A message waits for a radio to return to receive, and the radio it is to go out on.
    virtual bool hasDelayedMessage() const { return false; }
    virtual int delayedMessageRadio() const { return 0; }
};

// The CW keyer controller: speed and output for a radio.
class RadioKeyerControl {
public:
    virtual ~RadioKeyerControl() = default;
    virtual void changeRadioSpeed(int radio, int wordsPerMinute) = 0;
};

// The SO2R switch box.
class RadioSo2rControl {
public:
    virtual ~RadioSo2rControl() = default;
    virtual void focusRadio1ForTransmit() = 0;
    virtual void focusRadio2ForTransmit() = 0;
};

// Panadapter windows of a radio: attach a radio (nullptr detaches).
class RadioPanadapterLink {
public:
    virtual ~RadioPanadapterLink() = default;
    virtual void setRadioForPanadapters(int radio, Radio* driverOrNull) = 0;
    // The window of a display type ("A", "B", "Y", "Z") of a radio, as the radio's state asks.
    virtual void enablePanadapter(int radio, char16_t type) {}
    virtual void disablePanadapter(int radio, char16_t type, const QString& reason) {}
    // displayType: 1 the radio's screen, 2 its HDMI output.
    virtual void updateReferenceLevel(int radio, char16_t type, double level, int displayType) {}
    virtual void setScale(int radio, char16_t type, double scale) {}
    virtual void updateOverlays(int radio, char16_t type) {}
};

// The decoded-text panel.
class RadioDecodedTextSink {
public:
    virtual ~RadioDecodedTextSink() = default;
    virtual void didReceiveDecodedText(const QString& text) = 0;
    virtual void didSendText(const QString& text) = 0;
};

// The contest simulator's receive offsets. Not running unless a simulator is installed.
class RadioPracticeLink {
public:
    virtual ~RadioPracticeLink() = default;
    virtual bool enabled() const { return false; }
    virtual void offsetClear(int radio) {}
    virtual void offsetUp(int radio) {}
    virtual void offsetDown(int radio) {}
};

// Receive-audio routing of the application.
class RadioListeningLink {
public:
    virtual ~RadioListeningLink() = default;
    virtual void listenToRadio1() = 0;
    virtual void listenToRadio2() = 0;
};

// Everything the hub talks to besides its radios; any member may be null (nothing is called).
struct RadioHubLinks {
    RadioLogSink* log = nullptr;
    RadioMessageEngine* messages = nullptr;
    RadioKeyerControl* keyer = nullptr;
    RadioSo2rControl* so2r = nullptr;
    RadioPanadapterLink* panadapters = nullptr;
    RadioDecodedTextSink* decodedText = nullptr;
    RadioPracticeLink* practice = nullptr;
    RadioListeningLink* listening = nullptr;
};

// One transmission handed to the radio's recorder or encoder: the text, its message number
// (11: "*" takes the next stacked call), the recorder's play identifier and the QSO mode.
struct RadioMessageItem {
    QString message;
    int messageID = 0;
    int playID = 0;
    int qsoMode = 0;
};

// What the hub needs of a QSO to tune a radio to it.
struct RadioTuneTarget {
    quint64 mainReceiveFrequency = 0;
    quint64 transmitFrequency = 0;
    QString modeName;
};
