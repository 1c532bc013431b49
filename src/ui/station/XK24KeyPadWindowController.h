#pragma once
// The Keypad window's controller: it gives each of the 24 keys of the XK-24 keypad an action
// chosen in the window (one of the built-in actions, or a script of the operator's own in the
// scripts folder), carries the action out when the key is pressed (a short press for radio 1,
// a long press for radio 2), runs scripts with a JSON description of both radios, and lights
// the keys to show the antenna in use on each radio, antenna conflicts (blinking), each
// panadapter's span, the audio routing and the keyboard Morse mode.
//
// Scripts run as child processes without a shell, one argument (the data file's path), never
// holding up the program: past the time-out ("XK24ScriptTimeoutSeconds") a script is killed.
// Only names found in the scripts folder run.
//
// One instance, a member of the device list. Main thread only.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "platform/ExternalDevice.h"
#include "ui/AuxiliaryWindowController.h"

class HidBackend;
class QProcess;
class Timer;
class XK24KeyPad;
class XK24KeyPadWindow;

// What the keypad reaches in the application object; the wiring fills it. An empty one is
// not called.
struct KeypadApplicationActions {
    std::function<void()> listenToRadio1;
    std::function<void()> listenToRadio2;
    std::function<void()> listenToBothRadios;
    std::function<void()> drux2T2R2BSIQ;
    std::function<void()> drux2T2RRadio1;
    std::function<void()> drux2T2RRadio2;
    std::function<void()> cancel;
    std::function<void()> toggleKeyboardMode;
};

class XK24KeyPadWindowController : public AuxiliaryWindowController, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("XK24KeyPadWindowController");
    static inline const QString kVisibleAtQuitKey = QStringLiteral("XK24KeypadWindowIsVisibleAtQuit");
    static inline const QString kScriptTimeoutKey = QStringLiteral("XK24ScriptTimeoutSeconds");
    static inline const QString kScriptPrefix = QStringLiteral("\U0001F4C4");  // 📄
    static inline const QString kMissingPrefix = QStringLiteral("\u274C");     // ❌
    static constexpr qsizetype kScriptOutputLimit = 64 * 1024;
    static constexpr double kBlinkSeconds = 0.5;

    // The registry's instance of that name, made on first call.
    static XK24KeyPadWindowController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    static QVariantMap defaults();
    static void registerDefaults();
    // "XK24Action%1SelectedValue" of a key.
    static QString actionKey(qint64 keyID);
    // The 42 built-in action names, in their order.
    static const QStringList& nonScriptActionNames();

    explicit XK24KeyPadWindowController(std::shared_ptr<HidBackend> backend = {}, QObject* parent = nullptr);
    ~XK24KeyPadWindowController() override;

    XK24KeyPad& keyPad() { return *m_keyPad; }
    XK24KeyPadWindow* keyPadWindow();

    void setApplicationActions(KeypadApplicationActions actions) { m_app = std::move(actions); }
    // Where scripts are looked for (default: the application's scripts folder) and where their
    // data files go (default: the system's temporary folder).
    void setScriptsFolder(std::optional<QString> folder) { m_scriptsFolder = std::move(folder); }
    void setDataFileFolder(std::optional<QString> folder) { m_dataFileFolder = std::move(folder); }

    // A key (1 to 24) pressed for radio 0 or 1.
    void handleKeyPadKeyPress(qint64 keyID, int whichRadio);
    // 0 radio 1, 1 radio 2, 2 both radios.
    void audioRoutingChangedTo(int routing);
    void immediateMorseModeChanged(bool on);

    void updateKeyIDMaps();
    void updateScriptActionNames();
    void clearTransmitAntennaBacklights(int radio);
    void stopBlinking(int radio);
    // Writes the data file and answers its path; empty when it could not be written.
    QString createScriptJsonFile(qint64 keyID, int whichRadio);
    // The data file's JSON for a key and radio.
    QByteArray scriptJson(qint64 keyID, int whichRadio) const;
    void runScript(const QString& scriptName, qint64 keyID, int whichRadio);

    QStringList actionNames() const { return m_actionNames; }
    QString didHitKeyString() const { return m_didHitKeyString; }
    const QList<qint64>& antennaKeyIDs() const { return m_antennaKeyIDs; }
    const QList<qint64>& rxAntennaKeyIDs() const { return m_rxAntennaKeyIDs; }
    qint64 conflictAntennaID(int radio) const { return m_conflictAntennaID[radio ? 1 : 0]; }
    int runningScriptCount() const { return int(m_runs.size()); }

    // ExternalDevice: launch starts following the keypad; quit remembers the window.
    void launch() override;
    void quit() override;
    void reopenWindow() override;

signals:
    void actionNamesChanged();
    // A script ended (normally, failed to start, or killed after its time-out).
    void scriptFinished(const QString& scriptName);

protected:
    QWidget* makeWindow() override;

private:
    struct ScriptRun;
    void p_runAction(const QString& action, qint64 keyID, int radio);
    void p_antennaSelectionDidChange(const QVariantMap& info);
    void p_antennaSelectionDidConflict(const QVariantMap& info);
    void p_panSpanWidthDidChange(const QVariantMap& info);
    void p_setBacklight(int radio, int state, qint64 keyID);
    void p_refreshWindow();
    void p_scriptOutput(ScriptRun* run);
    void p_scriptEnded(ScriptRun* run, const QString& message, bool failed);
    QString p_scriptsFolder() const;

    std::unique_ptr<XK24KeyPad> m_keyPad;
    KeypadApplicationActions m_app;
    std::optional<QString> m_scriptsFolder;
    std::optional<QString> m_dataFileFolder;
    QStringList m_actionNames;
    QHash<QString, QString> m_scriptPaths; // "📄name" -> the file found by the last scan

    QList<qint64> m_antennaKeyIDs;
    QList<qint64> m_rxAntennaKeyIDs;
    qint64 m_panKeyIDs[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}}; // [A, B][narrow, medium, wide, focus]
    qint64 m_audioRoutingKeyIDs[3] = {0, 0, 0};
    qint64 m_immediateMorseModeID = 0;

    qint64 m_conflictAntennaID[2] = {-1, -1};
    qint64 m_conflictKeyID[2] = {0, 0};
    bool m_blinkOn[2] = {false, false};
    std::unique_ptr<Timer> m_blinkTimer[2];

    QString m_didHitKeyString;
    QPointer<XK24KeyPadWindow> m_window;
    std::vector<std::unique_ptr<ScriptRun>> m_runs;
};
