/*
 * Makes the voice keyer of each radio and the menu items for the keyers and the message editors.
 * connect() builds two keyers on one shared radio link, registers each as the shared instance and
 * with the engine, and then disposes of the one it replaces. connectMenus() is independent of
 * that: it needs the application and adds the editors and items once for it.
 */
#include "app/wiring/VoiceKeyerProgram.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>

#include "app/AppController.h"
#include "app/QtTextSpeaker.h"
#include "audio/QtAudioDevices.h"
#include "ui/MenuRouter.h"
#include "ui/messages/MessagesEditorPanelController.h"
#include "messages/MessagesController.h"
#include "messages/VoiceKeyer.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"

namespace {

// Radio control as the voice keyer reaches it.
class HubVoiceKeyerLink : public VoiceKeyerRadioLink {
public:
    // The hub is looked up at every call, so the link holds no pointer that could go stale.
    bool assertPTT() override { return RadioController::sharedInstance()->assertPTT(); }
    bool deassertPTT() override { return RadioController::sharedInstance()->deassertPTT(); }
    void setVoicesynthIsPlaying(bool playing) override
    {
        RadioController::sharedInstance()->voicesynthIsPlaying = playing;
    }
    void setVoicesynthMessageQueueItem(const MessageQueueItemPtr& item) override
    {
        // The item is dereferenced here and in playDVRMessage(), so it must not be null.
        RadioController::sharedInstance()->voicesynthMessageQueueItem = radioItem(*item);
    }
    void setDvrIsPlaying(bool playing) override { RadioController::sharedInstance()->dvrIsPlaying = playing; }
    void playDVRMessage(const MessageQueueItemPtr& item) override
    {
        RadioController::sharedInstance()->playDVRMessage(radioItem(*item));
    }

private:
    // Copies the fields radio control works with into its own plain type, turning the identifiers
    // and the mode into int.
    static RadioMessageItem radioItem(const MessageQueueItem& item)
    {
        RadioMessageItem r;
        r.message = item.message;
        r.messageID = int(item.messageID);
        r.playID = int(item.playID);
        r.qsoMode = int(item.qsoMode);
        return r;
    }
};

// Weak pointers: once an editor is deleted they read null, so the accessors return null and
// connectMenus() makes new ones.
QPointer<MorseMessagesEditorPanelController> g_morseEditor;
QPointer<DataMessagesEditorPanelController> g_dataEditor;

} // namespace

AuxiliaryWindowController* VoiceKeyerProgram::morseMessagesEditor()
{
    return g_morseEditor.data();
}

AuxiliaryWindowController* VoiceKeyerProgram::dataMessagesEditor()
{
    return g_dataEditor.data();
}

void VoiceKeyerProgram::connectMenus()
{
    AppController* app = AppController::sharedInstance();
    // Checking the parent tells editors of this application from those left by another, so only a
    // repeated call for the same one is skipped.
    if (!app || (g_morseEditor && g_morseEditor->parent() == app))
        return;
    g_morseEditor = new MorseMessagesEditorPanelController(app);
    g_dataEditor = new DataMessagesEditorPanelController(app);
    MenuRouter& menus = app->menuRouter();
    menus.addSeparator(QStringLiteral("Messages"));
    menus.addAction(QStringLiteral("Messages"), QObject::tr("CW Messages Editor"), [] {
        if (g_morseEditor)
            g_morseEditor->showWindow();
    })->setObjectName(QStringLiteral("MorseMessagesEditor"));
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Data Messages Editor"), [] {
        if (g_dataEditor)
            g_dataEditor->showWindow();
    })->setObjectName(QStringLiteral("DataMessagesEditor"));
    // The voice keyer type items: with Ctrl held they toggle the radio's type and show the window.
    for (int tag = 0; tag < 2; ++tag) {
        // The tag counts from 0 and the title from 1: tag 0 shows as Radio 1 but is named
        // VoiceKeyerType0.
        QAction* a = menus.addAction(QStringLiteral("Messages"), QObject::tr("Radio %1 Voice Keyer").arg(tag + 1),
                                     [app, tag] {
                                         // The modifier keys are read at the moment of the click,
                                         // not when the menu is built.
                                         app->changeVoiceKeyerType(tag, QGuiApplication::queryKeyboardModifiers());
                                     });
        a->setObjectName(QStringLiteral("VoiceKeyerType%1").arg(tag));
        a->setData(tag);
    }
    menus.addAction(QStringLiteral("Window"), QObject::tr("Voice Keyer"), [app] {
        if (AuxiliaryWindowController* w = app->voiceKeyerController())
            w->showWindow();
        else
            app->informUser(QObject::tr("The voice keyer needs a speech voice: none is installed"), true);
    })->setObjectName(QStringLiteral("VoiceKeyerWindow"));
}

void VoiceKeyerProgram::connect(MessagesController* engine)
{
    // Static because both keyers keep using its address after this function returns.
    static HubVoiceKeyerLink link;
    QtAudioDevices::install();
    // Made afresh at each wiring of the program, with speakers of the factory in force then.
    for (int r = 0; r < 2; ++r) {
        // Fetched before setSharedInstance() overwrites the slot, since this is the last chance to
        // reach the old keyer.
        VoiceKeyer* old = VoiceKeyer::sharedInstanceForRadio(r);
        auto* keyer = new VoiceKeyer(r, engine, &link, QtTextSpeaker::makeProgramSpeaker(), engine);
        VoiceKeyer::setSharedInstance(r, keyer);
        engine->setVoiceKeyer(r, keyer);
        // The old keyer goes only after the shared slot and the engine hold the new one, so
        // neither is left pointing at a deleted object. Its speech is stopped first.
        if (old) {
            old->stopSpeaking();
            delete old;
        }
    }
}
