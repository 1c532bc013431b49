/*
 * Hooks the application's supporting services into the registry of program points and the menus.
 * connect() registers the value transformers and the menu commands at once, while the handlers it
 * gives to ProgramRegistry do their work when their point is reached. At AddObservers the
 * application and the radio hub are linked through one shared adapter: the application calls its
 * radio side, and the hub calls its listening side. Both link sets are read, changed and written
 * back, so entries placed there by other wiring survive.
 */
#include "app/wiring/PeripheryProgram.h"
#include "app/ProgramRegistry.h"

#include <QAction>
#include <QKeySequence>

#include "app/AppController.h"
#include "log/CurrentLogActions.h"
#include "app/ListeningLinks.h"
#include "ui/MenuRouter.h"
#include "ui/preferences/PreferencesController.h"
#include "app/QtPositionSource.h"
#include "ui/application/SentExchangeEditorController.h"
#include "ui/ValueTransformers.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/LogSettingsSheet.h"
#include "ui/log/LogSettingsSheetDialog.h"
#include "ui/log/LogWindow.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"

namespace {

// Radio control as two-radio listening reaches it.
class RadioControllerRouting : public RadioRouting, public RadioListeningLink {
public:
    // The hub is looked up on every call, so the adapter holds no pointer of its own and can live
    // as long as the program.
    RadioController* radios() const { return RadioController::sharedInstance(); }
    void setListeningOnRadio1(bool on) override { radios()->listeningOnRadio1 = on; }
    void setListeningOnRadio2(bool on) override { radios()->listeningOnRadio2 = on; }
    void transmitRadio1() override { radios()->transmitRadio1(); }
    void transmitRadio2() override { radios()->transmitRadio2(); }
    void changeTransmitRadio(int radio) override { radios()->changeTransmitRadio(radio); }
    int whichRadioIsTransmit() const override { return radios()->whichRadioIsTransmit(); }
    // Radio control asks the application to route the audio.
    void listenToRadio1() override { AppController::sharedInstance()->listenToRadio1(); }
    // This direction runs from the hub back to the application, the reverse of the calls above;
    // the same object is installed at both ends in connect().
    void listenToRadio2() override { AppController::sharedInstance()->listenToRadio2(); }
};

// Until the message engine takes this link over, Escape stops the radios' own transmission.
class RadioTransmissionStop : public MessageEngineRouting {
public:
    bool messageIsTransmitting() const override
    {
        // One flag out of the four is enough: a voice recording being played counts as a message
        // even while both transmit flags are false.
        const RadioController* r = RadioController::sharedInstance();
        return r->transmittingOnRadio1 || r->transmittingOnRadio2 || r->dvrIsPlaying || r->dataIsPlaying;
    }
    bool is2T2RRunAndPounce() const override
    {
        UserDefaults& d = UserDefaults::standard();
        // Both conditions must hold. With RadioConfiguration 0 and submodes 1 and 0 the answer is
        // true; with equal submodes, or another configuration, it is false.
        return d.integer(QStringLiteral("RadioConfiguration")) == 0 &&
               d.integer(QStringLiteral("Radio1Submode")) != d.integer(QStringLiteral("Radio2Submode"));
    }
    // Empty because this class keeps no repeating message that could be aborted.
    void abortRepeatCQ() override {}
    void stopTransmitting() override { RadioController::sharedInstance()->stopTransmitting(); }
};

RadioControllerRouting& radioRouting()
{
    // Built at the first call and kept until the program ends. Its address is stored in the links
    // of both the application and the hub, so it must be one lasting object.
    static RadioControllerRouting routing;
    return routing;
}

LogSettingsController* settingsControllerFor(Log* log)
{
    if (!log)
        return nullptr;
    // Looks among the log's direct children for a controller made earlier and creates one when
    // there is none. A null log gives null, which the menu command relies on.
    auto* c = log->findChild<LogSettingsController*>(QString(), Qt::FindDirectChildrenOnly);
    return c ? c : new LogSettingsController(log, log);
}

void addCommands(AppController* app)
{
    MenuRouter& menus = app->menuRouter();
    // The application's Preferences and settings-pane commands come here.
    ProgramRegistry::shared().at(ProgramPoint::ShowPreferences, [](const QVariantMap& info) {
        // A request without an identifier reads as an empty string and opens the preferences
        // window as it stands; otherwise the named pane is shown.
        const QString pane = info.value(QStringLiteral("identifier")).toString();
        if (pane.isEmpty())
            MBPreferencesController::sharedController()->showWindow();
        else
            MBPreferencesController::sharedController()->showSettingsForIdentifier(pane);
    });
    menus.addAction(QStringLiteral("File"), QObject::tr("Log Settings…"), [] {
        // The sheet goes on the current log's window.
        Log* log = CurrentLogActions::currentLog();
        QWidget* window = LogWindow::current();
        // The current log window may belong to a log other than the current one. Its sheet would
        // then edit one log while hanging on another's window, so the document controller's window
        // is taken instead.
        if (!window || LogWindow::current()->log() != log)
            window = qobject_cast<QWidget*>(LogDocumentController::shared().currentWindow());
        // With no current log the controller is null and the command does nothing.
        if (LogSettingsController* c = settingsControllerFor(log))
            LogSettingsSheetDialog::showDocumentSettingsSheet(c, window);
    });
    ProgramRegistry::shared().at(ProgramPoint::ShowSentExchangeEditor, [](const QVariantMap&) {
        if (SentExchangeEditorController* editor =
                SentExchangeEditorController::editorForLog(CurrentLogActions::currentLog()))
            editor->showWindow();
    });
    menus.addSeparator(QStringLiteral("Radio"));
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Listen to Radio 1"),
                    [app] { app->listenToRadio1Action(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Listen to Radio 2"),
                    [app] { app->listenToRadio2Action(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Listen to Both Radios"),
                    [app] { app->listenToBothRadiosAction(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("2T2R 2BSIQ"),
                    [app] { app->drux2T2R2BSIQAction(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("2T2R Radio 1"),
                    [app] { app->drux2T2RRadio1Action(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("2T2R Radio 2"),
                    [app] { app->drux2T2RRadio2Action(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Speak Next Serial"),
                    [app] { app->speakNextSerial(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Speak Radio 1 Status"),
                    [app] { app->speakRadio1Status(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Speak Radio 2 Status"),
                    [app] { app->speakRadio2Status(); });
}

} // namespace

namespace PeripheryProgram {

void connect()
{
    ValueTransformer::registerStandardTransformers();
    AppController* app = AppController::sharedInstance();
    addCommands(app);

    ProgramRegistry::shared().at(ProgramPoint::SetupPreferences,
                           [](const QVariantMap&) { PreferencesController::setupPreferences(); });
    ProgramRegistry::shared().at(ProgramPoint::SpeechSynthesizer, [](const QVariantMap&) {
        AppController::sharedInstance()->p_createSpeechSynthesizer();
    });
    ProgramRegistry::shared().at(ProgramPoint::PossiblyStartLocationManager, [](const QVariantMap&) {
        AppController* a = AppController::sharedInstance();
        // The factory has to be in place before the next call, which may need a position source.
        a->setPositionSourceFactory(&QtPositionSource::createDefault);
        a->possiblyStartLocationManager();
    });
    ProgramRegistry::shared().at(ProgramPoint::AddObservers, [](const QVariantMap&) {
        AppController* a = AppController::sharedInstance();
        // Works on a copy of the links and puts it back below, so the simulator entry set by the
        // practice wiring is not lost.
        ListeningLinks links = a->listeningLinks();
        links.radios = &radioRouting();
        // Fills the message link when it is still empty. A link that is already there stays, and
        // the static object remains valid for as long as the application may point to it.
        if (!links.messages) {
            static RadioTransmissionStop stop;
            links.messages = &stop;
        }
        a->setListeningLinks(links);
        RadioHubLinks hub = RadioController::sharedInstance()->links();
        hub.listening = &radioRouting();
        RadioController::sharedInstance()->setLinks(hub);
        // Comes last, so that the observers start with both sets of links filled in.
        a->addObservers();
    });
    ProgramRegistry::shared().at(ProgramPoint::PossiblyInstantiateVoiceKeyer, [](const QVariantMap&) {
        AppController::sharedInstance()->p_possiblyInstantiateVoiceKeyer();
    });
}

} // namespace PeripheryProgram
