/*
 * Registers the handlers that bring radio control up, and leaves most of the work until the
 * registry runs them. connect() sets the network-radio factory, the transmit-focus hook and two
 * program points; the serial-port point then configures the ports and, once per application
 * object, builds the windows and menu rows around the shared RadioController. g_textDecode ties
 * the halves together: installTextDecode fills it, and the menu row, the panel point and the
 * visibility query read it.
 */
#include "app/wiring/RadioControlProgram.h"
#include "app/ProgramRegistry.h"

#include "app/AppController.h"
#include "app/wiring/RadioMenu.h"
#include "entry/QsoEntryController.h"
#include "entry/LogDocumentController.h"
#include "devices/icomlan/IcomLanManager.h"
#include "radio/DecodedTextPanel.h"
#include "radio/RadioController.h"
#include "io/SerialPortRegistry.h"
#include "ui/MenuRouter.h"
#include "ui/radio/PortDeviceNameEditor.h"
#include "ui/radio/RadioFrequencyEditorWindow.h"
#include "ui/radio/RadiosWindowController.h"
#include "ui/radio/TextDecodeWindow.h"

#include <QPointer>

namespace {
// Null until installTextDecode has run, and again once the controller is destroyed, so a reader
// has to test it before use.
QPointer<TextDecodePanelController> g_textDecode;

// Asks the current log's position for the line with keyboard focus at the moment of the call. With
// no current position the result is null, and the panel hooks then drop the text.
QsoEntryController* keyboardFocusLine()
{
    OperatingPosition* position = LogDocumentController::shared().currentPosition();
    return position ? position->entryControllerWithKeyboardFocus() : nullptr;
}

// The decoded-text panel: the hub's decoded-text sink, a tool window of the application, in
// the Window menu and shown by the keyboard-mode request.
void installTextDecode(AppController* app, RadioController* hub)
{
    auto* panel = new DecodedTextPanel(hub, app);
    QPointer<AppController> appGuard(app);
    panel->setEntryHooks({[](const QString& s) {
                              if (QsoEntryController* line = keyboardFocusLine())
                                  line->fillFocusedEntryFieldWithString(s);
                          },
                          [](const QString& s) {
                              if (QsoEntryController* line = keyboardFocusLine())
                                  line->fillCallFieldWithString(s);
                          },
                          [appGuard] {
                              if (appGuard)
                                  appGuard->makeCurrentLogKey();
                          }});
    // The links are copied, changed in one field and set back, so whatever else is joined to the
    // hub stays joined.
    RadioHubLinks links = hub->links();
    links.decodedText = panel;
    hub->setLinks(links);
    // The hub never keeps a panel that is gone (the application object can be replaced).
    RadioDecodedTextSink* sink = panel;
    // When destroyed is emitted only the QObject part of the panel is left, so the sink pointer
    // was taken beforehand and serves for comparison only. The link is cleared only if it still
    // names this panel; a newer panel that took its place is left alone.
    QObject::connect(panel, &QObject::destroyed, hub, [hub, sink](QObject*) {
        RadioHubLinks now = hub->links();
        if (now.decodedText == sink) {
            now.decodedText = nullptr;
            hub->setLinks(now);
        }
    });
    g_textDecode = new TextDecodePanelController(panel, app);
    app->setToolWindow(AppController::ToolWindow::TextDecode, g_textDecode);
    app->menuRouter().addAction(QStringLiteral("Window"), QObject::tr("Decoded Text"), [] {
        if (g_textDecode)
            g_textDecode->showWithSendFocus();
    });
}
} // namespace

TextDecodePanelController* RadioControlProgram::textDecodePanel()
{
    return g_textDecode;
}

void RadioControlProgram::connect()
{
    // ICOM radios on the network reach their transceiver through the network protocol's manager.
    ICOMLan::registerDefaults();
    CIV::LanManager::setFactory([](const CIV::LanManager::Login& login) -> std::unique_ptr<CIV::LanManager> {
        return std::make_unique<ICOMLan::LanManager>(login.transport, login.username, login.password, login.hostName,
                                                     login.wantCIV, login.wantAudio);
    });
    // A log's transmit focus reaches the transmitting radio's driver.
    LogDocumentController::shared().setTransmitRadioFocusHook(
        [](qint64 focus) { RadioController::sharedInstance()->transmitFocusDidChange(int(focus)); });
    ProgramRegistry::shared().at(ProgramPoint::ShowTextDecodePanel, [](const QVariantMap&) {
        if (g_textDecode)
            g_textDecode->showWithSendFocus();
    });
    ProgramRegistry::shared().at(ProgramPoint::ConfigureSerialPorts, [](const QVariantMap&) {
        SerialPortRegistry& registry = SerialPortRegistry::shared();
        registry.configureSerialPorts();
        registry.establishSerialPortObservers();
        AppController* app = AppController::sharedInstance();
        // The port setup above runs on every call, even without an application object. The
        // RadioMenu made below is a child of app, so finding one means the windows and rows
        // already exist and a second run adds no duplicates; a new application object has none and
        // gets its own set.
        if (!app || app->findChild<RadioMenu*>())
            return;
        RadioController* hub = RadioController::sharedInstance();
        auto* window = new RadiosWindowController(hub, app);
        new RadioMenu(app->menuRouter(), hub, window, app);
        installTextDecode(app, hub);
        auto* frequencies = new RadioFrequencyEditorController(hub, app);
        // The row holds a guarded pointer, so choosing it after the window's controller is gone
        // does nothing.
        app->menuRouter().addAction(QStringLiteral("Radio"), QObject::tr("Radio Frequencies…"),
                                    [frequencies = QPointer(frequencies)] {
                                        if (frequencies)
                                            frequencies->showWindow();
                                    });
        auto* names = new PortDeviceNameEditor(app);
        app->menuRouter().addAction(QStringLiteral("Radio"), QObject::tr("Serial Port Names…"),
                                    [names = QPointer(names)] {
                                        if (names)
                                            names->showWindow();
                                    });
    });
}

bool RadioControlProgram::textDecodeWindowIsVisible()
{
    return g_textDecode && g_textDecode->isWindowVisible();
}
